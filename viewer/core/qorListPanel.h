// A side panel that lists rows under its header (the notes and the sign-offs panels): the
// rows area beside the scroll bar, the rows stacked down it, scrolled and painted, a press
// on the area's empty part; and the pieces of description both panels' builders write.
#pragma once

#include "viewer/core/qorPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A row of such a list: the id its description names ("noteID") and how many lines its
// text takes.
class qorListRow : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;

    // The box, then the row's id (-1 where the description names none).
    bool parseHeaderBox(xmlNodePtr node) override;

    int32_t mNoteID = -1;
    int32_t mLinesCount = 0;
};

class qorListPanel : public qorPanel {
public:
    using qorPanel::qorPanel;

    // The rows area placed below the header, right of a shown scroll bar; the rows stacked
    // in it (stackRows); then what waited for the layout (rowsStacked) and a new frame.
    void onAlignObjects() override;
    // A pending lock check and layout first; the background, the scroll bar with the rows'
    // offset it gives, the visible objects, then the header.
    void onPaintOpenGLContext() override;
    // The header first, then the rows; a press-down nobody takes on the rows area is the
    // panel's own (pressOnEmptyRows).
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    // The header moves with the panel.
    void setOffsetX(int x) override;
    // Shows or hides the header's object of that id (its users combo), if both are there.
    void showHeaderObject(const std::string& id, bool show);

    // ---- the descriptions the panels are built from ----
    // A described object for a group's document, its content in Base64.
    static std::string object64(const std::string& id, const std::string& content, const std::string& type);
    // The panel's own box at the window's right edge with its vertical scroll bar, drawn
    // in `scrollBarLook` (its colour attributes).
    static std::string panelBody(int32_t width, const std::string& scrollBarLook);
    // How a row names its author: "Me" for the user's own, else the first and last name,
    // else the user name.
    static std::string authorLabel(bool own, const std::string& firstName, const std::string& lastName,
                                   const std::string& userName);
    // The users filter: the four fixed choices and who they let through.
    struct UsersFilter {
        UsersFilter();
        // The fixed choices, in the order the combo lists them.
        std::vector<std::string> choices() const;
        // Whether a row by the author of that label shows under `filter`.
        bool shows(const std::string& filter, const std::string& label) const;
        std::string all, mine, notMine, none, me;
    };
    // The "Filter: " label (its text already made an attribute value) and the users combo
    // of group `group` (object `comboId`, `width` wide, reporting to `action`).
    static std::string usersFilterObjects(const std::string& labelText, const std::string& group,
                                          const std::string& comboId, int32_t width,
                                          const std::vector<std::string>& users, const std::string& action);
    // The built header shows the panels' lock and the filter chosen in its users combo.
    static void showHeaderState(const std::shared_ptr<qorUIGroup>& header, bool locked, const std::string& comboId,
                                const std::string& filter);

protected:
    // Whether the rows can be laid out now.
    virtual bool rowsCanBeLaidOut() = 0;
    // Stacks the rows down `parent`, the rows area.
    virtual void stackRows(const qorRect& parent) = 0;
    // What waited for the layout (a row to centre, lines to count again).
    virtual void rowsStacked() = 0;
    // Rows still to be made for the view, or at a point the mouse is on: for a list that
    // makes its rows as they come into view; one that makes all its rows at its build (the
    // sign-offs) has none to make.
    virtual void rowsNeededInView() {}
    virtual void rowsNeededAt(const qorTransformVector& /*point*/) {}
    // The scroll bar fitted to the rows for this paint, before the rows take its offset.
    virtual void scrollBarFitted() {}
    // A press-down on the rows area that no row took.
    virtual void pressOnEmptyRows() = 0;
    // Puts a row at `y` of the rows area; false (nothing placed) for a hidden row.
    static bool placeRow(qorUIObjectRect& row, const qorRect& parent, const std::string& y);
};
