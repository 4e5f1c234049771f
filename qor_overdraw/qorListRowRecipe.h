// The arguments a list row's description is written from, kept by a long list for the rows
// it has not built yet.
#pragma once

#include <cstdint>
#include <string>

// What a list row is built from: the arguments of its description. A long list keeps these
// for the rows nobody has looked at yet and builds each row when it is first shown or read.
struct qorListRowRecipe {
    std::string id, x, y, width, text, data, extra, color, textColor;
    int32_t height = 24;
    int32_t fontSize = 12;
    // Read as the row's own description (kept with the row), as a row of plain attributes
    // is; otherwise read once as an object tree, as a row given whole is.
    bool ownDescription = false;
    // Whether its text is drawn without a texture, as the builder was set when the row came.
    bool noTextures = false;
    // A separator row (built at once: it has no text, data or tag to wait with).
    bool separation = false;
    // The width of the list when it last placed the row (negative: never placed).
    double placedWidth = -1;
};

// The attributes of a plain "listItem" entry of a list's description, with the defaults a
// missing attribute takes.
struct qorListItemEntry {
    std::string text, data, image, colorSwatch, textColor = "white", width, id, parentBranch;
    int32_t fontSize = 12;
    // "height": the distance from one row to the next.
    int32_t pitch = 24;
    int32_t itemsHeight = 24;
    bool branch = false;
};
