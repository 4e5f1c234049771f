// The dark theme, the only one.
#include "qor_overdraw/ui.h"

namespace ui {

std::unique_ptr<colors> mColor = std::make_unique<darkThemeColors>();

std::string darkThemeColors::get(COLORS id)
{
    // Identifiers 4 to 14 have no case of their own and come out black; 15 or -1 passes the range
    // test in neither direction and gives an empty text.
    switch (static_cast<int>(id)) {
    case 0: return "rgb(80%,80%,80%)";
    case 1: return "rgba(50%,50%,50%,60%)";
    case 2:
    case 3: return "rgba(100%,100%,100%,100%)";
    default: return id >= 4 && id <= kLastColor ? "black" : "";
    }
}

std::string getColor(COLORS id) { return mColor->get(id); }

} // namespace ui
