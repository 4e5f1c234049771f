// Text for the HTML pages the viewer writes: the print job's pages and the measurement
// report escape their text the same way. The body is with the print rules
// (viewer/printing/printRules.cpp).
#pragma once

#include <string>
#include <string_view>

namespace printRules {

// Text for HTML: &, <, > and the double quote as character references.
std::string html(std::string_view text);

} // namespace printRules
