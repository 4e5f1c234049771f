// The fields of a page request and its answer as they travel between the web process and
// the main program over the request socket: URI-escaped, so that a field holds no tab and
// no line end. Inline because both sides use it and neither links the other.
#pragma once

#include <glib.h>

#include <string>

inline std::string escapeField(const std::string& text)
{
    gchar* e = g_uri_escape_string(text.c_str(), nullptr, FALSE);
    std::string out(e);
    g_free(e);
    return out;
}

// A field that does not unescape (a broken "%" sequence) reads as empty.
inline std::string unescapeField(const std::string& text)
{
    gchar* u = g_uri_unescape_string(text.c_str(), nullptr);
    std::string out(u ? u : "");
    g_free(u);
    return out;
}
