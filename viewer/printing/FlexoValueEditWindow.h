// The point value window of the curve editor: a small borderless FLTK window, kept above
// the others, with the output value and the input percent of one curve node. Each input is
// checked against its range on every change; OK is active only while both are valid. OK and
// CANCEL hide the window and queue their action on the editor's layer master, so the viewer
// finishes the edit on a later pass of the main loop.
#pragma once

#include "widgets/valueEditWindow.h"

#include <memory>
#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Input;
class Fl_Widget;
class qorSplineEditorDialog;

class FlexoValueEditWindow : public valueEditWindow {
public:
    FlexoValueEditWindow(int x, int y, int w, int h);
    ~FlexoValueEditWindow() override;

    // Builds and shows the window with the two numbers (one decimal each), both valid.
    void init(float value, float percent, const float valueRange[2], const float percentRange[2], std::string okAction,
              std::string cancelAction, std::shared_ptr<qorSplineEditorDialog> editor);
    float getValue();
    float getPercent();
    // Checks an input after an edit: a comma becomes the decimal point and a character
    // typed that cannot belong to a number is removed again; the text left is valid when
    // it is a whole number within the range, otherwise (empty, "-", ".", "1.2.3", out of
    // range) the message box shows the range. Leading blanks, control characters and
    // bytes from 128 on are cut first.
    bool validateNumber(Fl_Input* input, float minimum, float maximum);
    void setActivateOK(bool on);

    static void cb_value_changed(Fl_Widget* widget, void* window);
    static void cb_percent_changed(Fl_Widget* widget, void* window);
    static void cb_OK(Fl_Widget* widget, void* window);
    static void cb_cancel(Fl_Widget* widget, void* window);
    void cb_OK_i();
    void cb_cancel_i();

    Fl_Button* mCancelButton = nullptr;
    Fl_Button* mOKButton = nullptr;
    Fl_Box* mMessageBox = nullptr;
    Fl_Input* mValueInput = nullptr;
    Fl_Input* mPercentInput = nullptr;
    std::string mOKAction;
    std::string mCancelAction;
    float mValueRange[2] = {0, 100};
    float mPercentRange[2] = {0, 100};
    // Weak: the editor owns this window.
    std::weak_ptr<qorSplineEditorDialog> mEditor;
    bool mValueValid = true;
    bool mPercentValid = true;
    // The message box's label, which FLTK does not copy.
    std::string mMessage;

private:
    void queue(const std::string& action);
};
