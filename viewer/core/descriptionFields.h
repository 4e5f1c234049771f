// The pieces of description the viewer's writers place again and again.
#pragma once

#include "qor_overdraw/uiBuilder.h"

#include <cstdint>
#include <string>

// A text field of the id in its box at (x, y), its text aligned and coloured so in the font
// size; everything else keeps the toolkit's defaults for the writer to change.
inline uiTextFieldParams placedTextField(const std::string& id, const std::string& x, const std::string& y,
                                         const std::string& width, const std::string& height, const std::string& align,
                                         const std::string& color, int32_t fontSize, const std::string& text)
{
    return {.id = id,
            .x = x,
            .y = y,
            .width = width,
            .height = height,
            .align = align,
            .color = color,
            .fontSize = fontSize,
            .text = text};
}

// A click image of the picture in its box at (x, y); everything else keeps the toolkit's
// defaults.
inline uiClickImageParams placedClickImage(const std::string& x, const std::string& y, const std::string& width,
                                           const std::string& height, const std::string& source)
{
    return {.x = x, .y = y, .width = width, .height = height, .source = source};
}

// A bar 40 pixels high across the window at `y`, that fades in and out with the others, is
// dark with a shadow, takes the mouse moves over it and lays its buttons out from the left.
inline uiGroupParams barGroup(const std::string& id, const std::string& type, const std::string& y)
{
    uiGroupParams group;
    group.id = id;
    group.type = type;
    group.groupBox.x = "0";
    group.groupBox.y = y;
    group.groupBox.width = "100%";
    group.groupBox.height = "40";
    group.groupBox.visible = true;
    group.groupBox.fadeEffect = true;
    group.returnTrueIfContainsMouseOnMoveEvent = true;
    group.needsAutomaticHorizontalAlignment = true;
    group.noStrip = false;
    group.stripBox.color = "rgba(10%,10%,10%,100%)";
    group.stripBox.shadow = true;
    return group;
}
