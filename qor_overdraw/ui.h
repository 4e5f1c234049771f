// Theme colours: the colour text (UI description syntax) of each theme colour.
#pragma once

#include <memory>
#include <string>

namespace ui {

// 0 layout background, 1 side-panel boxes, 3 context menus; 2 and 4 to 14 spare.
enum COLORS : int {
    kLayoutBackground = 0,
    kPanelBox = 1,
    kSpareWhite = 2,
    kContextMenu = 3,
    kLastColor = 14,
};

class colors {
public:
    virtual ~colors() = default;
    virtual std::string get(COLORS id) = 0;
};

class darkThemeColors : public colors {
public:
    // Identifiers outside 0 to 14 give an empty text.
    std::string get(COLORS id) override;
};

// The theme of the whole run, made at start-up.
extern std::unique_ptr<colors> mColor;

std::string getColor(COLORS id);
inline std::string getColor(int id) { return getColor(static_cast<COLORS>(id)); }

} // namespace ui
