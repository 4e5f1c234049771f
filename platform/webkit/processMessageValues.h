// The values of a process message as they travel in a WebKit user message, one GVariant
// each. Inline because both sides read them and neither links the other.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "platform/webkit/cefLayer.h"

// A message value from its GVariant, a boxed one unwrapped; a kind no value holds reads as
// the empty value.
inline CefValue cefValueFromVariant(GVariant* v)
{
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        CefValue r = cefValueFromVariant(inner);
        g_variant_unref(inner);
        return r;
    }
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN))
        return bool(g_variant_get_boolean(v));
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32))
        return int(g_variant_get_int32(v));
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_DOUBLE))
        return g_variant_get_double(v);
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
        return std::string(g_variant_get_string(v, nullptr));
    return std::monostate{};
}

// A message value as a GVariant (floating); the empty value as empty() makes it, for the
// two sides have always sent it differently.
template <class Empty>
GVariant* cefValueToVariant(const CefValue& v, Empty empty)
{
    if (auto* b = std::get_if<bool>(&v))
        return g_variant_new_boolean(*b);
    if (auto* i = std::get_if<int>(&v))
        return g_variant_new_int32(*i);
    if (auto* d = std::get_if<double>(&v))
        return g_variant_new_double(*d);
    if (auto* s = std::get_if<std::string>(&v))
        return g_variant_new_string(s->c_str());
    return empty();
}

// A message's arguments as the parameters of a user message: one floating "av" GVariant.
template <class Empty>
GVariant* cefArgumentsToVariant(const std::vector<CefValue>& values, Empty empty)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
    for (const auto& v : values)
        g_variant_builder_add(&builder, "v", cefValueToVariant(v, empty));
    return g_variant_builder_end(&builder);
}

// Appends the values a user message's parameters carry (none without parameters): each
// child of a container, and with withSingle a single value as well.
inline void cefArgumentsFromVariant(GVariant* params, std::vector<CefValue>& values, bool withSingle)
{
    if (!params)
        return;
    if (g_variant_is_container(params)) {
        GVariantIter iter;
        g_variant_iter_init(&iter, params);
        while (GVariant* child = g_variant_iter_next_value(&iter)) {
            values.push_back(cefValueFromVariant(child));
            g_variant_unref(child);
        }
    } else if (withSingle) {
        values.push_back(cefValueFromVariant(params));
    }
}
