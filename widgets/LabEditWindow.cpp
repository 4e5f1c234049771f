// The Lab entry window: its controls, the checks of its fields and its two buttons.
#include "widgets/LabEditWindow.h"

#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <algorithm>

namespace {

// The product is cut toward zero, not rounded: with s = 0.57 the width 510 gives 290 (from 290.7)
// and the height 270 gives 153 (from 153.9).
int scaled(float s, int value) { return static_cast<int>(s * float(value)); }
int fontSize(int size) { return static_cast<int>(uiScaler::scaleValue(float(size))); }

// Blanks and control characters cannot start a number.
bool blankOrControl(unsigned char c) { return c < 33; }

LabEditWindow* self(void* window) { return static_cast<LabEditWindow*>(window); }

} // namespace

LabEditWindow::LabEditWindow(int x, int y, int w, int h) : valueEditWindow(x, y, w, h) {}

LabEditWindow::~LabEditWindow()
{
    // The text-input manager refreshes this window on every pass while it is the one
    // named there; a freed window must not stay named.
    if (gWINDOWLab == this)
        gWINDOWLab = nullptr;
    // The title box takes no input and has no callback, so it is not in the list and is merely
    // cleared with the rest. Clearing the pointers matters because getName, getLABvalues and the
    // checks test them for null before use.
    closeQuietly({mNameInput, mLInput, mAInput, mBInput, mAppendLabButton, mAddButton, mCancelButton}, [this] {
        mNameInput = mLInput = mAInput = mBInput = nullptr;
        mAppendLabButton = nullptr;
        mAddButton = mCancelButton = nullptr;
        mTitleBox = nullptr;
    });
}

float LabEditWindow::controlScale() { return uiScaler::scaleValue(0.57f); }

qorRect LabEditWindow::centredOn(const qorRect& owner)
{
    // With s = 0.57 the window is 290 by 153. An owner from left 100 to right 1100 gives left =
    // 100 + (1000 - 290) / 2 = 455 and right = 745. The position is cut to whole pixels before the
    // size is added, so right - left stays exactly w. An owner smaller than the window gives a
    // negative offset, so the window overhangs it evenly.
    const float s = controlScale();
    const int w = scaled(s, 510), h = scaled(s, 270);
    const double left = owner.left + ((owner.right - owner.left) - w) / 2.0;
    const double top = owner.top + ((owner.bottom - owner.top) - h) / 2.0;
    return {double(int(top)), double(int(left)), double(int(top) + h), double(int(left) + w)};
}

LabEditWindow* LabEditWindow::open(const qorRect& ownerWindow, std::vector<std::string> existingNames,
                                   std::string addAction, std::string cancelAction,
                                   std::shared_ptr<labEditOwner> widget)
{
    const qorRect r = centredOn(ownerWindow);
    auto* window = new LabEditWindow(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    // init runs before gWINDOWLab is set, so the window is named to the text-input manager once
    // its inputs exist, not while they are still null.
    window->init(std::move(existingNames), std::move(addAction), std::move(cancelAction), std::move(widget));
    gWINDOWLab = window;
    return window;
}

void LabEditWindow::init(std::vector<std::string> existingNames, std::string addAction, std::string cancelAction,
                         std::shared_ptr<labEditOwner> widget)
{
    mExistingNames = std::move(existingNames);
    mAddAction = std::move(addAction);
    mCancelAction = std::move(cancelAction);
    mWidget = std::move(widget);
    // The arguments are stored before this test. Without a native window no control is made: the
    // inputs stay null, getName gives an empty string, getLABvalues gives zeros and both checks
    // give false.
    if (!mWindow)
        return;

    const float s = controlScale();
    const auto at = [s](int v) { return scaled(s, v); };
    beginControls();

    const auto button = [&](int x, const char* label, Fl_Callback* callback) {
        return addButton(at(x), at(220), at(130), at(36), label, fontSize(12), callback);
    };
    mCancelButton = button(200, "CANCEL", cb_cancel);
    mAddButton = button(340, "ADD", cb_add);

    mAppendLabButton =
        new Fl_Check_Button(at(70), at(185), at(130), at(20), " Append LAB values at the end of the name");
    mAppendLabButton->labelcolor(fl_rgb_color(170, 170, 170));
    mAppendLabButton->labelfont(FL_HELVETICA);
    mAppendLabButton->labelsize(fontSize(10));
    // Setting value() from code does not run an FLTK callback, so this preset is not reported back
    // to the owner as a change. Without an owner the box starts unticked.
    mAppendLabButton->value(mWidget && mWidget->appendLabToName() ? 1 : 0);
    mAppendLabButton->callback(cb_appendLab_changed, this);

    const bool colours = mWidget && mWidget->colorsMode();
    mTitleBox = new Fl_Box(at(25), at(12), at(430), at(44), colours ? "Spot Color Name" : "Paper Name");
    mTitleBox->labelcolor(FL_WHITE);
    mTitleBox->labelfont(FL_HELVETICA_BOLD);
    mTitleBox->labelsize(fontSize(12));

    const auto input = [&](int x, int y, int w, int h, const char* label, Fl_Callback* callback) {
        return addInput(at(x), at(y), at(w), at(h), label, fontSize(12), callback);
    };
    mNameInput = input(25, 72, 430, 44, "", cb_name_changed);
    mLInput = input(70, 130, 90, 42, "L ", cb_L_changed);
    mAInput = input(200, 130, 90, 42, "A ", cb_A_changed);
    mBInput = input(330, 130, 90, 42, "B ", cb_B_changed);

    if (mWidget) {
        // The owner's three floats are read once, here. A null pointer leaves the inputs empty,
        // and later changes of the owner's colour do not reach this window.
        const float* lab = colours ? mWidget->colorLab() : mWidget->whitePointLab();
        if (lab) {
            mLInput->value(uiUtils::float2String(lab[0], 2).c_str());
            mAInput->value(uiUtils::float2String(lab[1], 2).c_str());
            mBInput->value(uiUtils::float2String(lab[2], 2).c_str());
        }
    }
    // The name starts empty, so ADD starts off even when L, a and b are preset. The first edit
    // that leaves all four fields valid turns it on through checkAddStatus.
    setActivateAdd(false);

    showWithFocus(mNameInput);
}

void LabEditWindow::getLABvalues(float out[3])
{
    Fl_Input* inputs[3] = {mLInput, mAInput, mBInput};
    // The inputs are read as they stand, without limits. The ranges hold because _validateNumber
    // rewrites a field that is out of range as it is edited. A missing input counts as 0.
    for (int i = 0; i < 3; ++i)
        out[i] = inputs[i] ? uiUtils::string2Float(inputs[i]->value()) : 0.0f;
}

std::string LabEditWindow::getName()
{
    std::string name = mNameInput ? mNameInput->value() : "";
    // The replacement is one for one, so "50%&Red" becomes "50", two blanks and "Red", and the
    // length stays the same.
    for (char& c : name)
        if (c == '%' || c == '&' || c == '~')
            c = ' ';
    return name;
}

void LabEditWindow::checkAddStatus()
{
    // The chain stops at the first invalid field, so the fields after it are neither coloured nor
    // limited in this pass. That is why the callbacks check their own field before they call this.
    setActivateAdd(_validateNumber(mLInput, -100.0f, 100.0f) && _validateNumber(mAInput, -127.0f, 128.0f) &&
                   _validateNumber(mBInput, -127.0f, 128.0f) && _validateName());
}

void LabEditWindow::setActivateAdd(bool on) { setButtonActive(mAddButton, on); }

bool LabEditWindow::_validateNumber(Fl_Input* input, float low, float high)
{
    if (!input)
        return false;
    int position = 0;
    std::string text = numberText(input, position, blankOrControl);
    // An empty field is incomplete rather than wrong: ADD stays off, but the text colour goes back
    // to black so that the next character does not start out red.
    if (text.empty()) {
        input->textcolor(FL_BLACK);
        return false;
    }
    commaAsPoint(input, text, position);
    const bool dropped = dropTypedNonNumber(input, text, position);
    // Only a whole number is a value: "-", "." or "1.2.3" would otherwise be read as 0, 0
    // and 1.2. Such a field is shown in red and keeps ADD off until it is mended.
    const bool complete = completeNumber(text);
    input->textcolor(complete ? FL_BLACK : fl_rgb_color(255, 0, 0));
    input->redraw();
    // A pass that has just removed a character does not limit the value as well. Otherwise 150 in
    // L becomes 100, while a value inside the range leaves the text as typed.
    if (complete && !dropped) {
        const float value = uiUtils::string2Float(text);
        const float limited = std::clamp(value, low, high);
        if (limited != value)
            input->value(uiUtils::float2String(limited, -1).c_str());
    }
    return complete;
}

bool LabEditWindow::_validateName()
{
    if (!mNameInput)
        return false;
    // Trailing blanks are cut from this copy only, so "Red " collides with an existing "Red" while
    // the field keeps what the user typed. The comparison is exact, including upper and lower
    // case.
    std::string name = mNameInput->value() ? mNameInput->value() : "";
    while (!name.empty() && static_cast<unsigned char>(name.back()) < 33)
        name.pop_back();
    mNameInput->textcolor(FL_BLACK);
    bool valid = !name.empty();
    if (valid && std::find(mExistingNames.begin(), mExistingNames.end(), name) != mExistingNames.end()) {
        mNameInput->textcolor(fl_rgb_color(255, 0, 0));
        valid = false;
    }
    mNameInput->redraw();
    return valid;
}

void LabEditWindow::queue(const std::string& action)
{
    // Both buttons end here and differ only in the action string. The fields are not sent along,
    // so whoever runs the action must read getName and getLABvalues before letting go of the
    // window.
    hideAndQueue(mWidget ? mWidget->labLayerMaster() : nullptr, action);
}

void LabEditWindow::cb_cancel(Fl_Widget*, void* window) { self(window)->queue(self(window)->mCancelAction); }

void LabEditWindow::cb_add(Fl_Widget*, void* window) { self(window)->queue(self(window)->mAddAction); }

void LabEditWindow::cb_appendLab_changed(Fl_Widget* widget, void* window)
{
    // The tick goes to the owner as soon as it changes, not on ADD, so CANCEL does not take it
    // back.
    if (auto& owner = self(window)->mWidget)
        owner->setAppendLabToName(static_cast<Fl_Check_Button*>(widget)->value() != 0);
}

void LabEditWindow::cb_name_changed(Fl_Widget*, void* window)
{
    // checkAddStatus reaches the name only when all three numbers are valid. Without this call a
    // name already in use would not turn red while L, a or b is still empty.
    self(window)->_validateName();
    self(window)->checkAddStatus();
}

void LabEditWindow::cb_L_changed(Fl_Widget* widget, void* window)
{
    // These limits repeat those in checkAddStatus, which checks the field again straight
    // afterwards. Change both together, or the second pass will limit the value differently.
    self(window)->_validateNumber(static_cast<Fl_Input*>(widget), -100.0f, 100.0f);
    self(window)->checkAddStatus();
}

void LabEditWindow::cb_A_changed(Fl_Widget* widget, void* window)
{
    // With L still empty, checkAddStatus stops at L. This call is what turns a typed 200 into 128
    // and colours a faulty a value in that case.
    self(window)->_validateNumber(static_cast<Fl_Input*>(widget), -127.0f, 128.0f);
    self(window)->checkAddStatus();
}

void LabEditWindow::cb_B_changed(Fl_Widget* widget, void* window)
{
    self(window)->_validateNumber(static_cast<Fl_Input*>(widget), -127.0f, 128.0f);
    self(window)->checkAddStatus();
}
