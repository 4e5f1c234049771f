// The point value window: its controls, the check of its two numbers and its two buttons.
#include "viewer/printing/FlexoValueEditWindow.h"

#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "viewer/printing/qorSplineEditorDialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>


namespace {

// Blanks, control characters and bytes from 128 on cannot start a number.
bool blankControlOrHigh(unsigned char c) { return c <= ' ' || c >= 128; }

// The cast is unchecked, so what the callbacks receive must have been a FlexoValueEditWindow
// pointer before it became void.
FlexoValueEditWindow* self(void* window) { return static_cast<FlexoValueEditWindow*>(window); }

// Used for the starting text of both inputs and for the limits in the message, so all of them show
// one decimal. The getters read that text back: a value of 12.34 is shown as 12.3, and 12.3 is
// what getValue() returns even without an edit.
std::string number(float value) { return uiUtils::float2String(value, 1); }

} // namespace

FlexoValueEditWindow::FlexoValueEditWindow(int x, int y, int w, int h) : valueEditWindow(x, y, w, h) {}

FlexoValueEditWindow::~FlexoValueEditWindow()
{
    // The input manager polls the current value window on every pass.
    if (gWINDOWFlexo == this)
        gWINDOWFlexo = nullptr;
    // The pointers are cleared together with the controls, as getValue(), getPercent() and
    // validateNumber() test them for null before use.
    closeQuietly({mValueInput, mPercentInput, mOKButton, mCancelButton}, [this] {
        mValueInput = mPercentInput = nullptr;
        mOKButton = mCancelButton = nullptr;
        mMessageBox = nullptr;
    });
}

// Both ranges must point to two floats, minimum first. They are copied, so the caller's arrays
// need not outlive the call.
void FlexoValueEditWindow::init(float value, float percent, const float valueRange[2], const float percentRange[2],
                                std::string okAction, std::string cancelAction,
                                std::shared_ptr<qorSplineEditorDialog> editor)
{
    mOKAction = std::move(okAction);
    mCancelAction = std::move(cancelAction);
    mValueRange[0] = valueRange[0];
    mValueRange[1] = valueRange[1];
    mPercentRange[0] = percentRange[0];
    mPercentRange[1] = percentRange[1];
    mEditor = editor;
    // Without a native window no control is built, but the actions, ranges and editor above are
    // already stored.
    if (!mWindow)
        return;

    const float s = uiScaler::scaleValue(1.0f);
    // Scaled sizes are cut to whole pixels: at a scale of 1.5, at(25) gives 37.
    const auto at = [s](float v) { return int(s * v); };
    const int W = mWindow->w(), H = mWindow->h();
    beginControls();

    // Buttons are placed from the right and bottom edges. At scale 1 CANCEL covers W-190 to W-110
    // and OK W-100 to W-20, which leaves a gap of 10.
    const auto button = [&](int x, const char* label, Fl_Callback* callback) {
        return addButton(x, H - at(30), at(80), at(22), label, at(12), callback);
    };
    mCancelButton = button(W - at(190), "CANCEL", cb_cancel);
    mOKButton = button(W - at(100), "OK", cb_OK);

    mMessageBox = new Fl_Box(at(25), at(12), W - at(50), at(30), "");
    mMessageBox->labelfont(FL_HELVETICA_BOLD);
    mMessageBox->labelsize(at(14));
    mMessageBox->labelcolor(FL_RED);

    const auto input = [&](int y, const char* label, Fl_Callback* callback, float shown) {
        Fl_Input* in = addInput(W / 2 - at(30), at(y), at(90), at(22), label, at(12), callback);
        // Setting the text from code does not run the FLTK callback, so no check happens here.
        in->value(number(shown).c_str());
        return in;
    };
    mValueInput = input(60, "Value:", cb_value_changed, value);
    mPercentInput = input(90, "Percent:", cb_percent_changed, percent);
    // The starting numbers are taken as valid without a check, so the caller has to pass numbers
    // within the ranges.
    mValueValid = mPercentValid = true;
    setActivateOK(true);

    showWithFocus(mValueInput);
}

float FlexoValueEditWindow::getValue() { return mValueInput ? uiUtils::string2Float(mValueInput->value()) : 0.0f; }

float FlexoValueEditWindow::getPercent()
{
    return mPercentInput ? uiUtils::string2Float(mPercentInput->value()) : 0.0f;
}

bool FlexoValueEditWindow::validateNumber(Fl_Input* input, float minimum, float maximum)
{
    if (!input)
        return false;
    // Assigning may move the string's buffer while the box's label still points to the old one.
    // Each path from here to a return calls show(), which sets the label anew.
    mMessage = minimum == maximum ? "Can only be " + number(minimum)
                                  : "Must be between " + number(minimum) + " And " + number(maximum);
    int position = 0;
    std::string text = numberText(input, position, blankControlOrHigh);
    const auto show = [this](const char* message) {
        if (mMessageBox) {
            mMessageBox->label(message);
            mMessageBox->redraw();
        }
    };
    if (text.empty()) {
        show(mMessage.c_str());
        return false;
    }
    // Comes before the removal of characters that cannot belong to a number, so that a typed "1,5"
    // is kept as 1.5.
    commaAsPoint(input, text, position);
    // A character typed that cannot belong to a number is removed again, and what is left
    // is checked as any other text: a number out of range stays invalid.
    dropTypedNonNumber(input, text, position);
    // Only a whole number is a value: "-", "." or "1.2.3" would otherwise be read as 0, 0
    // and 1.2, and OK would write that.
    if (!completeNumber(text)) {
        show(mMessage.c_str());
        return false;
    }
    const float read = uiUtils::string2Float(text);
    // Both limits belong to the range: with 0 to 100, 100 passes and 100.1 does not.
    if (read < minimum || read > maximum) {
        show(mMessage.c_str());
        return false;
    }
    show("");
    return true;
}

void FlexoValueEditWindow::setActivateOK(bool on) { setButtonActive(mOKButton, on); }

void FlexoValueEditWindow::queue(const std::string& action)
{
    // The editor may be gone by now; the action is then handed on with a null layer master.
    const auto editor = mEditor.lock();
    hideAndQueue(editor ? editor->layerMaster() : nullptr, action);
}

void FlexoValueEditWindow::cb_value_changed(Fl_Widget* widget, void* window)
{
    FlexoValueEditWindow* w = self(window);
    w->mValueValid = w->validateNumber(static_cast<Fl_Input*>(widget), w->mValueRange[0], w->mValueRange[1]);
    // Each callback renews only its own flag, but OK needs both: correcting the value leaves OK
    // inactive while the percent is still invalid.
    w->setActivateOK(w->mValueValid && w->mPercentValid);
}

void FlexoValueEditWindow::cb_percent_changed(Fl_Widget* widget, void* window)
{
    FlexoValueEditWindow* w = self(window);
    w->mPercentValid = w->validateNumber(static_cast<Fl_Input*>(widget), w->mPercentRange[0], w->mPercentRange[1]);
    w->setActivateOK(w->mValueValid && w->mPercentValid);
}

void FlexoValueEditWindow::cb_OK(Fl_Widget*, void* window) { self(window)->cb_OK_i(); }

void FlexoValueEditWindow::cb_cancel(Fl_Widget*, void* window) { self(window)->cb_cancel_i(); }

// The numbers do not travel with the action; they stay in the inputs, where getValue() and
// getPercent() read them.
void FlexoValueEditWindow::cb_OK_i() { queue(mOKAction); }

void FlexoValueEditWindow::cb_cancel_i() { queue(mCancelAction); }
