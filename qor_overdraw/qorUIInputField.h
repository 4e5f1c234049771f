// The edit field of a text element: a small borderless FLTK window with one input laid
// over the element. Every change and the final commit go back into the element and out
// as UI actions, the text Base64-encoded inside the action.
#pragma once

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"
#include "qor_overdraw/qor_uirender.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class Fl_Input_;
class Fl_Widget;
class Fl_Window;
class qorFaceTextDriver;
class qorLayerMaster;
class qorUITextField;

class qorUIInputField : public qorUIRender {
public:
    qorUIInputField(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUITextField> textField);
    ~qorUIInputField() override;

    void setData(const std::string& xml);
    void updateProperties(xmlNodePtr node) override;
    void render() override {}

    void create();
    // The element's input place moved or changed its size (x, y, width and height in view
    // pixels, as the description gives them): the box follows, and so does a window already
    // shown, with its input laid out again for a new size.
    void moveTo(int32_t x, int32_t y, int32_t width, int32_t height);
    void addToRunningLoop();
    void removeFromRunningLoop();
    void setFocus();
    bool textChanged();
    // Whether the field's window holds the X keyboard focus.
    bool windowHoldsKeyboard() const;
    void validateNumber(bool& unchanged);
    void collectText(bool done);
    bool manageInputAction();
    void updateTextColor(const qorVector4& colour);
    bool ignoreDisplayUpdate() { return false; }

    // The action text with the Base64 form of text put in at its "?*)" marker.
    static std::string insertText(const std::string& action, const std::string& text);

    Fl_Window* window() const { return mWindow; }
    Fl_Input_* input() const { return mInput; }

    std::shared_ptr<qorUITextField> mTextField;
    qorMutex mMutex{""};
    int mCursorPosition = 0;
    std::string mInitialText;
    std::string mCurrentText;
    std::string mEmptyValue;
    // The face file the element paints its text with, or one of FLTK's faces by name
    // ("helvetica", "helvetica_bold").
    std::string mFontName = "helvetica";
    int mFontSize = 11;
    int mMaxCharacters = 500;
    bool mNumber = false;
    int mNumberMax = 200000;
    int mNumberMin = -200000;
    bool mMultiline = false;
    bool mSecret = false;
    qorVector4 mBackgroundColor{1, 1, 1, 1};
    qorVector4 mTextColor{0, 0, 0, 1};
    qorVector4 mSelectionColor{0.5f, 0.5f, 0.5f, 1};
    std::string mReturnAction;
    std::string mChangedAction;
    bool mDone = false;
    bool mChanged = false;
    bool mNative = false;
    bool mTopmost = false;
    bool mRunning = false;
    bool mFocusRequested = false;
    bool mEndRequested = false;

private:
    // The box laid out from its x, y, width and height, and the window's top left on the
    // desktop for it.
    void layOutBox();
    std::pair<int, int> windowOrigin() const;
    // The window's width and height for the box as laid out.
    std::pair<int, int> windowSize() const;
    // The input's top and height inside a window h high, so that its line stands where the
    // element paints its own.
    std::pair<int, int> inputLine(int h) const;

    Fl_Window* mWindow = nullptr;
    Fl_Input_* mInput = nullptr;
    // Places the input's text as the element's pixmap font places it.
    std::unique_ptr<qorFaceTextDriver> mTextDriver;
};

void qorUIInputField_callback(Fl_Widget* widget, void* data);
