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

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace {

const Fl_Color kButtonColour = fl_rgb_color(40, 40, 40);
const Fl_Color kInactiveColour = fl_rgb_color(80, 80, 80);

// Every change, leaving the field and Enter whether or not the text changed.
constexpr int kAllChanges = FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY;

FlexoValueEditWindow* self(void* window) { return static_cast<FlexoValueEditWindow*>(window); }

std::string number(float value) { return uiUtils::float2String(value, 1); }

} // namespace

FlexoValueEditWindow::FlexoValueEditWindow(int x, int y, int w, int h) : myFl_Window(x, y, w, h) {}

FlexoValueEditWindow::~FlexoValueEditWindow()
{
    // The input manager polls the current value window on every pass.
    if (gWINDOWFlexo == this)
        gWINDOWFlexo = nullptr;
    // A focused input calls its callback as it is deleted; the controls go quiet first.
    lock();
    for (Fl_Widget* control : std::initializer_list<Fl_Widget*>{mValueInput, mPercentInput, mOKButton, mCancelButton})
        if (control)
            control->when(FL_WHEN_NEVER);
    delete mWindow;
    mWindow = nullptr;
    mValueInput = mPercentInput = nullptr;
    mOKButton = mCancelButton = nullptr;
    mMessageBox = nullptr;
    unlock();
}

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
    if (!mWindow)
        return;

    const float s = uiScaler::scaleValue(1.0f);
    const auto at = [s](float v) { return int(s * v); };
    const int W = mWindow->w(), H = mWindow->h();
    mWindow->begin();
    mWindow->color(fl_rgb_color(30, 30, 30));
    mWindow->clear_border();

    const auto button = [&](int x, const char* label, Fl_Callback* callback) {
        auto* b = new Fl_Button(x, H - at(30), at(80), at(22), label);
        b->box(FL_FLAT_BOX);
        b->color(kButtonColour);
        b->labelcolor(FL_WHITE);
        b->labelfont(FL_HELVETICA);
        b->labelsize(at(12));
        b->callback(callback, this);
        return b;
    };
    mCancelButton = button(W - at(190), "CANCEL", cb_cancel);
    mOKButton = button(W - at(100), "OK", cb_OK);

    mMessageBox = new Fl_Box(at(25), at(12), W - at(50), at(30), "");
    mMessageBox->labelfont(FL_HELVETICA_BOLD);
    mMessageBox->labelsize(at(14));
    mMessageBox->labelcolor(FL_RED);

    const auto input = [&](int y, const char* label, Fl_Callback* callback, float shown) {
        auto* in = new Fl_Input(W / 2 - at(30), at(y), at(90), at(22), label);
        in->box(FL_FLAT_BOX);
        in->color(FL_WHITE);
        in->textcolor(FL_BLACK);
        in->textsize(at(12));
        in->labelcolor(FL_WHITE);
        in->labelfont(FL_HELVETICA);
        in->labelsize(at(12));
        in->when(kAllChanges);
        in->callback(callback, this);
        in->value(number(shown).c_str());
        return in;
    };
    mValueInput = input(60, "Value:", cb_value_changed, value);
    mPercentInput = input(90, "Percent:", cb_percent_changed, percent);
    mValueValid = mPercentValid = true;
    setActivateOK(true);

    mWindow->end();
    mWindow->resizable(mWindow);
    mValueInput->take_focus();
    mWindow->redraw();
    mWindow->show();
    make_window_always_on_top(mWindow);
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
    mMessage = minimum == maximum ? "Can only be " + number(minimum)
                                  : "Must be between " + number(minimum) + " And " + number(maximum);
    std::string text = input->value() ? input->value() : "";
    int position = input->position();
    // What cannot start a number is cut once, so the check below always looks at the
    // number itself and ends.
    size_t lead = 0;
    while (lead < text.size() &&
           (static_cast<unsigned char>(text[lead]) <= ' ' || static_cast<unsigned char>(text[lead]) >= 128))
        ++lead;
    if (lead > 0) {
        text.erase(0, lead);
        input->value(text.c_str());
        position = std::max(0, position - int(lead));
        input->position(std::min(position, int(text.size())));
    }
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
    position = std::clamp(position, 0, int(text.size()));
    if (position > 0) {
        const char typed = text[size_t(position) - 1];
        if (!std::isdigit(static_cast<unsigned char>(typed)) && typed != '+' && typed != '-' && typed != '.') {
            text.erase(size_t(position) - 1, 1);
            input->value(text.c_str());
            input->position(position - 1);
            show("");
            return true;
        }
    }
    const float read = uiUtils::string2Float(text);
    if (read < minimum || read > maximum) {
        show(mMessage.c_str());
        return false;
    }
    show("");
    return true;
}

void FlexoValueEditWindow::setActivateOK(bool on)
{
    if (!mOKButton)
        return;
    if (on)
        mOKButton->activate();
    else
        mOKButton->deactivate();
    mOKButton->color(on ? kButtonColour : kInactiveColour);
    mOKButton->redraw();
}

void FlexoValueEditWindow::queue(const std::string& action)
{
    hide();
    if (auto editor = mEditor.lock())
        if (auto master = editor->layerMaster())
            master->addDelayedAction(action);
}

void FlexoValueEditWindow::cb_value_changed(Fl_Widget* widget, void* window)
{
    FlexoValueEditWindow* w = self(window);
    w->mValueValid = w->validateNumber(static_cast<Fl_Input*>(widget), w->mValueRange[0], w->mValueRange[1]);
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

void FlexoValueEditWindow::cb_OK_i() { queue(mOKAction); }

void FlexoValueEditWindow::cb_cancel_i() { queue(mCancelAction); }
