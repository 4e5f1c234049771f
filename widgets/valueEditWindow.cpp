// The entry windows' shared look, controls and number-check steps.
#include "widgets/valueEditWindow.h"

#include "qor_overdraw/qorLayerMaster.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cctype>

namespace {

// Shared by addButton and setButtonActive, so a button that is enabled again gets back the colour
// it was created with.
const Fl_Color kButtonColour = fl_rgb_color(40, 40, 40);
const Fl_Color kInactiveColour = fl_rgb_color(80, 80, 80);

// Every change, leaving the field and Enter whether or not the text changed.
constexpr int kAllChanges = FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY;

} // namespace

valueEditWindow::valueEditWindow(int x, int y, int w, int h) : myFl_Window(x, y, w, h) {}

// Leaving a field can run its callback, and deleting the window takes the focus away, so callbacks
// are switched off first. The window deletes its child controls too, so the pointers passed in are
// invalid afterwards.
void valueEditWindow::quietAndDelete(std::initializer_list<Fl_Widget*> controls)
{
    for (Fl_Widget* control : controls)
        if (control)
            control->when(FL_WHEN_NEVER);
    delete mWindow;
    mWindow = nullptr;
}

// Widgets created after begin become children of this window until showWithFocus calls end, so
// controls are added between the two.
void valueEditWindow::beginControls()
{
    mWindow->begin();
    mWindow->color(fl_rgb_color(30, 30, 30));
    mWindow->clear_border();
}

void valueEditWindow::showWithFocus(Fl_Widget* first)
{
    // Closes the group opened in beginControls; without it, widgets created later would land in
    // this window too.
    mWindow->end();
    mWindow->resizable(mWindow);
    first->take_focus();
    mWindow->redraw();
    mWindow->show();
    make_window_always_on_top(mWindow);
}

Fl_Button* valueEditWindow::addButton(int x, int y, int w, int h, const char* label, int labelSize,
                                      Fl_Callback* callback)
{
    // FLTK keeps the label pointer without copying the text, so the label must live as long as the
    // button; the same holds for addInput.
    auto* b = new Fl_Button(x, y, w, h, label);
    b->box(FL_FLAT_BOX);
    b->color(kButtonColour);
    b->labelcolor(FL_WHITE);
    b->labelfont(FL_HELVETICA);
    b->labelsize(labelSize);
    b->callback(callback, this);
    return b;
}

Fl_Input* valueEditWindow::addInput(int x, int y, int w, int h, const char* label, int size, Fl_Callback* callback)
{
    auto* in = new Fl_Input(x, y, w, h, label);
    in->box(FL_FLAT_BOX);
    in->color(FL_WHITE);
    in->textcolor(FL_BLACK);
    in->textfont(FL_HELVETICA);
    in->textsize(size);
    in->labelcolor(FL_WHITE);
    in->labelfont(FL_HELVETICA);
    in->labelsize(size);
    in->when(kAllChanges);
    in->callback(callback, this);
    return in;
}

void valueEditWindow::setButtonActive(Fl_Button* button, bool on)
{
    if (!button)
        return;
    if (on)
        button->activate();
    else
        button->deactivate();
    button->color(on ? kButtonColour : kInactiveColour);
    button->redraw();
}

// Removes the leading characters that cut accepts and keeps the cursor at the same character. With
// "  12", the cursor at 4 and blanks cut, the text becomes "12" and the position 2.
std::string valueEditWindow::numberText(Fl_Input* input, int& position, bool (*cut)(unsigned char))
{
    std::string text = input->value() ? input->value() : "";
    position = input->position();
    // Cut once, so the checks after this always look at the number itself and end.
    size_t lead = 0;
    while (lead < text.size() && cut(static_cast<unsigned char>(text[lead])))
        ++lead;
    if (lead > 0) {
        text.erase(0, lead);
        input->value(text.c_str());
        position = std::max(0, position - int(lead));
        // Setting the value moves the cursor, so it is put back, kept inside the shortened text.
        input->position(std::min(position, int(text.size())));
    }
    position = std::clamp(position, 0, int(text.size()));
    return text;
}

// Looks only at the character before the cursor, and needs a position within the text, as
// numberText returns it. A comma is dropped here unless commaAsPoint has already replaced it in
// the same text.
bool valueEditWindow::dropTypedNonNumber(Fl_Input* input, std::string& text, int position)
{
    if (position <= 0)
        return false;
    const char typed = text[size_t(position) - 1];
    if (std::isdigit(static_cast<unsigned char>(typed)) || typed == '+' || typed == '-' || typed == '.')
        return false;
    text.erase(size_t(position) - 1, 1);
    input->value(text.c_str());
    input->position(position - 1);
    return true;
}

// Replaces one character by another, so the length and the cursor position stay valid.
void valueEditWindow::commaAsPoint(Fl_Input* input, std::string& text, int position)
{
    if (text.find(',') == std::string::npos)
        return;
    std::replace(text.begin(), text.end(), ',', '.');
    input->value(text.c_str());
    input->position(position);
}

// Accepts one leading sign, at most one point and at least one digit: "-.5" and "5." pass, while
// "", "-", "." and "1.2.3" do not.
bool valueEditWindow::completeNumber(const std::string& text)
{
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

void valueEditWindow::hideAndQueue(const std::shared_ptr<qorLayerMaster>& master, const std::string& action)
{
    // The window is hidden even without a master; only the action is then left out.
    hide();
    if (master)
        master->addDelayedAction(action);
}
