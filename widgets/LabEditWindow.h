// The Lab entry window: a small borderless FLTK window, kept above the others, in which the
// user types a new colour's name and its L, a and b values. It never talks to the server:
// ADD and CANCEL hide it and queue the owner's action on the owner's layer master, and the
// owner reads the name and values back. ADD is active only while every field is valid.
#pragma once

#include "foundation/qorGeometry.h"
#include "widgets/valueEditWindow.h"

#include <memory>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Input;
class Fl_Widget;
class qorLayerMaster;

// What the window needs of the widget that opens it.
class labEditOwner {
public:
    virtual ~labEditOwner() = default;
    // Receives the ADD and CANCEL actions.
    virtual std::shared_ptr<qorLayerMaster> labLayerMaster() = 0;
    // Whether the Lab values are appended to the name when the colour is made.
    virtual bool appendLabToName() = 0;
    virtual void setAppendLabToName(bool on) = 0;
    // Colours mode: a spot colour's name, preset from colorLab; otherwise a paper's,
    // preset from whitePointLab.
    virtual bool colorsMode() = 0;
    virtual const float* colorLab() = 0;
    virtual const float* whitePointLab() = 0;
};

class LabEditWindow : public valueEditWindow {
public:
    LabEditWindow(int x, int y, int w, int h);
    ~LabEditWindow() override;

    // The controls' scale: every coordinate and size is int(s x value).
    static float controlScale();
    // The window's place, centred on the owner's window (screen pixels, top-down as X11
    // counts them): top, left, bottom, right.
    static qorRect centredOn(const qorRect& ownerWindow);
    // Makes, builds and shows a window centred on the owner's window and makes it the one
    // the text-input manager refreshes (gWINDOWLab).
    static LabEditWindow* open(const qorRect& ownerWindow, std::vector<std::string> existingNames,
                               std::string addAction, std::string cancelAction, std::shared_ptr<labEditOwner> widget);

    // Stores the arguments, builds the controls, presets L, a and b from the owner and
    // shows the window above the others with the focus in the name.
    void init(std::vector<std::string> existingNames, std::string addAction, std::string cancelAction,
              std::shared_ptr<labEditOwner> widget);

    // L, a and b as the inputs hold them.
    void getLABvalues(float out[3]);
    // The name with every "%", "&" and "~" as a blank; nothing else changed.
    std::string getName();
    // ADD on exactly while L, a, b and the name are valid.
    void checkAddStatus();
    void setActivateAdd(bool on);
    // A number field after an edit: a comma becomes the decimal point; a character that
    // cannot belong to a number is removed again; a number outside low..high becomes the
    // nearest limit. Leading blanks and control characters are trimmed first. False, and
    // the text in red, while the field holds no whole number (empty, "-", ".", "1.2.3").
    bool _validateNumber(Fl_Input* input, float low, float high);
    // The name without its trailing blanks: false when empty or already used (then shown
    // in red).
    bool _validateName();

    static void cb_cancel(Fl_Widget* widget, void* window);
    static void cb_add(Fl_Widget* widget, void* window);
    static void cb_appendLab_changed(Fl_Widget* widget, void* window);
    static void cb_name_changed(Fl_Widget* widget, void* window);
    static void cb_L_changed(Fl_Widget* widget, void* window);
    static void cb_A_changed(Fl_Widget* widget, void* window);
    static void cb_B_changed(Fl_Widget* widget, void* window);

    Fl_Button* mCancelButton = nullptr;
    Fl_Button* mAddButton = nullptr;
    Fl_Box* mTitleBox = nullptr;
    Fl_Input* mNameInput = nullptr;
    Fl_Input* mLInput = nullptr;
    Fl_Input* mAInput = nullptr;
    Fl_Input* mBInput = nullptr;
    Fl_Check_Button* mAppendLabButton = nullptr;
    std::vector<std::string> mExistingNames;
    std::string mAddAction;
    std::string mCancelAction;
    std::shared_ptr<labEditOwner> mWidget;

private:
    void queue(const std::string& action);
};
