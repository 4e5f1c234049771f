// The sign-offs side panel: one row per sign-off of the current image (author, date, status
// in its colour, comments; a cross over a void one) under a header with the new-sign-off
// button, the users filter and the folding entry form (status, comments, password, all
// files, Done and Cancel).
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "viewer/core/qorListPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorLayerMaster;
class qorProofImage;
class qorProofSignoff;
class qorSignoffsListPanel;
class qorUITextField;
class qorViewer;

// One row of the sign-offs panel (object type "signoffItem").
class qorSignoffItem : public qorListRow {
public:
    using qorListRow::qorListRow;
    ~qorSignoffItem() override;

    void setOpacity(int opacity) override { qorUIObjectRect::setOpacity(opacity); }
    void onPaintOpenGLContext() override;
    qorRect getRect(bool withScrollBars) override { return qorUIObjectRect::getRect(withScrollBars); }
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override { return qorUIObjectRect::parseChildren(node); }

    // Marks the sign-off void: its status turns grey and the row shows a cross.
    void setVoid();
    std::shared_ptr<qorUITextField> getStatusTextField() { return findTextField("statusText"); }
    std::shared_ptr<qorUITextField> getTextField() { return findTextField("comments"); }
    int32_t calculateTextLinesCount();
    // The row's height from its comment lines: the comments' line height per line plus 100.
    void resizeAndSetDirty();

    std::shared_ptr<qorSignoffsListPanel> panel() const { return mPanel.lock(); }

    // Not owned: the image's list holds the sign-off.
    std::weak_ptr<qorProofSignoff> mSignoff;
    bool mVoid = false;
    std::weak_ptr<qorSignoffsListPanel> mPanel;
};

// The header with the entry form (group type "signoffsHeader").
class qorSignoffsHeader : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorSignoffsHeader() override;

    void term() override;
    void onAlignObjects() override;
    qorRect getParentBox() override;
    void closeAllEditingOnFocus() override {}

    // Status, comments and password emptied (the password wiped), editing ended.
    void clearInputFields();
    // Closes the form's text inputs without taking over what they hold.
    void endEditing();
    void setSignoffStatus(const std::string& status);
    void setSignoffComments(const std::string& text);
    // The typed password as the field holds it; the empty text clears it.
    void setSignoffPassword(const std::string& text);
    void showWarning(bool show);
    void showPasswordWarning(bool show);
    void enableDone(bool on);
    void checkEnableDone();
    // Whether the form shows anything (a panel that shows its form does not dock).
    bool formShown() const { return mEditing || mShowComments || mShowPassword || mShowAllFiles; }
    // The password row's text element hands its text here directly, so that the typed
    // password never travels as action text.
    void attachPasswordField();
    // The text element of a form row, or null.
    std::shared_ptr<qorUITextField> rowField(const std::string& row, const std::string& field);

    std::shared_ptr<qorViewer> viewer() const;

    std::weak_ptr<qorSignoffsListPanel> mPanel;
    bool mEditing = false;
    bool mShowComments = false;
    bool mCommentsRequired = false;
    bool mShowPassword = false;
    bool mShowAllFiles = true;
    std::string mStatus;
    std::string mComments;
    // A secret: never logged, never shown, wiped as soon as it is no longer needed.
    std::string mPassword;
};

// The sign-offs panel ("signoffsPanel"): rows area under the header, scrolled rows.
class qorSignoffsListPanel : public qorListPanel {
public:
    explicit qorSignoffsListPanel(const std::shared_ptr<qorLayerMaster>& master);
    ~qorSignoffsListPanel() override;

    void term() override;
    void addObjectRef(const std::shared_ptr<qorUIObject>& object, const std::shared_ptr<qorUIObjectsLayer>& layer,
                      int index) override;
    // Nothing is taken without the viewer.
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool checkDocking(const qorTransformVector& point) override;
    void closeAllEditingOnFocus() override {}

    std::vector<std::shared_ptr<qorSignoffItem>> signoffItems() const;
    std::shared_ptr<qorSignoffItem> getSignoffItemForID(int32_t id) const;
    // The row listed under that id, linked or not (a row made under a local id).
    std::shared_ptr<qorSignoffItem> getSignoffItemForRowID(int32_t id) const;
    void centerScrollOnSignoff(const std::shared_ptr<qorSignoffItem>& row);
    void deleteSignoffItem(int32_t id);
    // Opens (no status, Done disabled) or closes the entry form.
    void setEnableCreateDialog(bool open);
    std::shared_ptr<qorSignoffsHeader> header() const;

    std::shared_ptr<qorProofImage> mProofImage;
    int32_t mCenterOnSignoffID = 0;
    bool mRecountLines = false;

protected:
    // Only a panel built from its description lays out rows.
    bool rowsCanBeLaidOut() override;
    // Each row as high as its comments need, 12 pixels below the one above it.
    void stackRows(const qorRect& parent) override;
    // The lines counted again are done with; the sign-off asked for is centred.
    void rowsStacked() override;
    // Ends the selection of the current image's notes.
    void pressOnEmptyRows() override;
};

std::shared_ptr<qorUIObject> createSignoffItemObject(std::shared_ptr<qorLayerMaster> master,
                                                     std::shared_ptr<qorUIObject> parent);
std::shared_ptr<qorUIGroup> createSignoffsListPanelGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createSignoffsHeaderGroup(std::shared_ptr<qorLayerMaster> master);

// The scroll position that brings a row to the middle of the list (rows' top F and bottom
// L, the row's top T and bottom B, the visible height V, the bar's range); `current` when
// nothing can scroll.
float signoffScrollPosition(double T, double B, double F, double L, double V, float range, float current);
