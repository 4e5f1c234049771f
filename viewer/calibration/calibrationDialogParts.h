// The pieces the calibration dialogs and panes are described with: their log channel, the
// anchor they stand on, the full-view catcher, the framed box with its title bar, the
// buttons of their bottom bars, and the object entries of the window documents.
#pragma once

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calibrationDialogs {

// The calibration dialogs' log channel (switched off unless asked for).
inline logz& log()
{
    static logz channel("desktopConfig", "", false);
    return channel;
}

inline std::string tr(const char* text) { return ApplicationServices::translate(text); }

// The dialogs stand on a quarter of the view when the viewer covers two or more displays,
// else on its middle.
inline std::string anchor(const std::vector<int32_t>& displays) { return displays.size() >= 2 ? "25%" : "50%"; }

// One object entry of a window document, its description carried in Base64.
inline std::string entry(const std::string& id, const std::string& type, const std::string& content,
                         bool needsAlignment = false)
{
    return "<object64 id='" + id + "' type='" + type + "'" + (needsAlignment ? " needsAlignment='true'" : "") +
           " content='" + Base64::encode(content) + "'/>";
}

// The invisible box over the whole view that keeps the mouse from what lies under a dialog.
inline std::string catcher()
{
    return "<root><HBox align='absolute' backgroundVisible='false' mouseEventsOnInvisible='true' x='0' y='0'"
           " width='100%' height='100%' color='rgba(0%,0%,0%,0%)' fadeEffect='false'"
           " returnTrueIfContainsMouseOnMoveEvent='true'/></root>";
}

// The group box of a dialog (id and type) over its catcher, opening the window document.
inline std::string groupStart(const std::string& id, const std::string& type)
{
    return "<root><groupBox id='" + id + "' type='" + type + "' content='" + Base64::encode(catcher()) + "'/>";
}

// The framed box 500 wide at the anchor, with its title bar.
inline std::string titledFrame(const std::string& a, const std::string& y, int height, int cornerSize, int shadowSize,
                               const std::string& title)
{
    return "<root><HBox x='" + a + "-250' y='" + y + "' width='500' height='" + std::to_string(height) +
           "' align='top' spacing='4' cornerSize='" + std::to_string(cornerSize) + "' shadow='on' shadowSize='" +
           std::to_string(shadowSize) +
           "' color='rgba(20%,20%,20%,90%)' fadeEffect='false' content=' '/>"
           "<titleBar hideButton='false' draggable='false' text='" +
           xmlEscape(title) +
           "' x='0' y='0' width='500' height='28' align='left' spacing='4' background='rgba(10%,10%,10%,90%)'"
           " color='rgba(90%,90%,90%,100%)'/></root>";
}

// The dark bar along the bottom of a 500-wide dialog.
inline std::string bottomBar(const std::string& a)
{
    return "<root><HBox x='" + a +
           "-250' y='50%+114' width='500' height='36' shadow='off' color='rgba(15%,15%,15%,100%)'/></root>";
}

// A button of the dialogs: a box with its label field. `extra` holds further box
// attributes (with a leading blank); a label field at y 0 fills the button unless
// `fieldHeight` is given.
inline std::string button(const std::string& x, const std::string& y, const std::string& onClick,
                          const std::string& extra, int width, const std::string& fieldId, int fieldY,
                          const std::string& label, const std::string& fieldHeight = "")
{
    const std::string height = !fieldHeight.empty() ? fieldHeight : (fieldY ? "15" : "100%");
    return "<root><VBox x='" + x + "' y='" + y + "'" + extra + " onClick='" + onClick + "' width='" +
           std::to_string(width) +
           "' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)'"
           " overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
           "<textField id='" +
           fieldId + "' y='" + std::to_string(fieldY) + "' height='" + height +
           "' margin='0' width='100%' align='center' color='white' fontSize='13' notexture='false' text='" +
           xmlEscape(label) + "'/></root>";
}

// A text field of the dialogs' label boxes (height 22, size 11).
inline std::string textField(const std::string& id, const std::string& x, int y, const std::string& width,
                             const std::string& align, const std::string& colour, const std::string& text)
{
    std::string s = "<textField";
    if (!id.empty())
        s += " id='" + id + "'";
    return s + " x='" + x + "' y='" + std::to_string(y) + "' width='" + width + "' height='22' align='" + align +
           "' color='" + colour + "' fontSize='11' notexture='false' text='" + xmlEscape(text) + "'/>";
}

} // namespace calibrationDialogs
