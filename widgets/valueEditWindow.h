// The base of the small borderless entry windows kept above the others (the Lab entry of
// the colour and paper lists, the curve editor's point values): their dark look, their
// flat buttons and inputs, the quiet teardown of their controls and the first steps of
// their number checks. What each window holds and when its OK is on stays with it.
#pragma once

#include "qor_overdraw/kxInputManager.h"

#include <FL/Fl_Widget.H>

#include <initializer_list>
#include <memory>
#include <string>

class Fl_Button;
class Fl_Input;
class qorLayerMaster;

class valueEditWindow : public myFl_Window {
public:
    valueEditWindow(int x, int y, int w, int h);

    // The button's look for on or off, and whether it takes clicks.
    static void setButtonActive(Fl_Button* button, bool on);

protected:
    // Deleting a focused input makes FLTK call its callback as the field is left; that
    // callback reads the window's fields, so the controls go quiet and the window goes
    // while they are all still here. `forget` clears the window's own pointers under the
    // same lock.
    template <typename Forget>
    void closeQuietly(std::initializer_list<Fl_Widget*> controls, Forget forget)
    {
        lock();
        quietAndDelete(controls);
        forget();
        unlock();
    }

    // Opens the window's group, dark and borderless, for the controls that follow.
    void beginControls();
    // Ends the group and shows the window above the others with the focus in `first`.
    void showWithFocus(Fl_Widget* first);

    // A flat dark button with a white label that calls back with this window.
    Fl_Button* addButton(int x, int y, int w, int h, const char* label, int labelSize, Fl_Callback* callback);
    // A flat white input with black text and a white label, that calls back with this
    // window on every change, on leaving the field and on Enter, whether or not the text
    // changed.
    Fl_Input* addInput(int x, int y, int w, int h, const char* label, int size, Fl_Callback* callback);

    // The input's text after an edit with what `cut` says cannot start a number removed
    // from its front (the input and its cursor follow); `position` becomes the cursor
    // within the text returned.
    static std::string numberText(Fl_Input* input, int& position, bool (*cut)(unsigned char));
    // When the character just typed (before `position`) cannot belong to a number, removes
    // it again from the text and the input and says so.
    static bool dropTypedNonNumber(Fl_Input* input, std::string& text, int position);
    // A comma is the decimal point where the user writes numbers that way ("50,5" is
    // 50.5): every comma in the text becomes a point, and the input shows it with the
    // cursor kept at `position`.
    static void commaAsPoint(Fl_Input* input, std::string& text, int position);
    // A whole number as the fields take it: an optional sign, then digits with at most one
    // decimal point among or after them ("50", "-3.5", "5.", ".5"). A lone sign or point,
    // a second point or a sign inside the number is not a value yet.
    static bool completeNumber(const std::string& text);

    // Hides the window and queues the action on the master, if there is one.
    void hideAndQueue(const std::shared_ptr<qorLayerMaster>& master, const std::string& action);

private:
    void quietAndDelete(std::initializer_list<Fl_Widget*> controls);
};
