// The curve editor's point value window on the test's X server: opened by the viewer for a
// node of the open editor, typed into through FLTK's event dispatch, and closed with OK or
// CANCEL, whose actions the viewer then runs.
#include "viewerImagesFixture.h"

#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "server/qorPrintProcess.h"
#include "server/qorServerPrefs.h"
#include "support/fltkWindowTestSupport.h"
#include "support/testSupport.h"
#include "viewer/printing/FlexoValueEditWindow.h"
#include "viewer/printing/qorSplineEditorDialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// Drives the point value window with real key and button events and checks what it shows, what it
// queues and what the viewer then writes to the curve. SetUp gives the first image a print
// process, and open() resets the editor's five nodes and brings the window up on one of them. The
// tests then type through setText() and click through press(). A button only queues an action; the
// test calls the matching viewer method itself, and that call writes or drops the numbers and
// closes the window. The display setting is kept because SetUp needs DISPLAY.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

class PointWindow : public viewertest::ViewerImages {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        if (!std::getenv("DISPLAY"))
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
        fl_open_display();
        // A fatal failure inside a helper only leaves the helper; the macro makes SetUp stop too,
        // so no test body runs on a half-built overlay.
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer));
        img = item(11, 0, 0);
        select(img);
        proof = params->images[0];
        params->serverPrefs.initPrintProcesses("");
        qorPrintProcess press;
        press.mName = "Press A";
        params->serverPrefs.addPrintProcess(press, "Press A");
        // The image holds its own copy of the process, and it is this copy whose curve is compared
        // after OK.
        proof->printProcess = press;
        viewer->mCurrentProofImage = proof;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp was skipped or failed, so the viewer may not
        // exist.
        if (viewer) {
            // The fixture's own pointer still keeps the editor object alive here, so the global
            // window pointer has to be cleared by this call, not by the editor's destructor.
            viewer->freeSplineEditor();
            EXPECT_EQ(gWINDOWFlexo, nullptr) << "no reference to a freed window";
        }
        Fl::check();
        ViewerImages::TearDown();
    }
    // Opens the editor on an image with those channels and the window on the node.
    void open(bool rgb, int index)
    {
        // The channel names decide the limit of the value field: 255 for the RGB names, 100 for
        // the CMYK ones.
        img->mChannelNames = rgb ? std::vector<std::string>{"Red", "Green", "Blue"}
                                 : std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"};
        if (!editor) {
            viewer->showEditPrintProcess(false);
            editor = viewer->findSplineEditor();
            ASSERT_TRUE(editor);
        }
        // Set again on each call, since the editor is reused and an earlier OK may have changed a
        // node. Node 2 is value 30 at percent 15, between neighbours at 10 and 20.
        editor->mValues = {0, 20, 30, 40, 100};
        editor->mPercents = {0, 10, 15, 20, 100};
        // Emptied so that a later comparison of the whole queue sees just the action of the
        // pressed button.
        viewer->layerMaster()->clearDelayedActions();
        viewer->editFlexoProcessPercentageStart(index);
        window = editor->mValueWindow;
        ASSERT_TRUE(window);
        ASSERT_EQ(gWINDOWFlexo, window);
        // X maps a window asynchronously, so events are pumped until it can really be seen before
        // keys and clicks are sent.
        ASSERT_TRUE(pumpUntil([&] { return viewable(window->window()); }));
    }
    void key(Fl_Input* input, int keysym, const char* text) { typeKey(window->window(), input, keysym, text); }
    // Replaces the text by typing it, key by key; an empty text is typed as a backspace.
    void setText(Fl_Input* input, const std::string& typed)
    {
        // Setting the value from code does not run FLTK's callback, so at least one key must
        // follow. For an empty text a "1" is placed first, giving the backspace something to
        // delete.
        input->value(typed.empty() ? "1" : "");
        // With the cursor at the end, the backspace removes the "1".
        input->position(input->size());
        if (typed.empty())
            key(input, FL_BackSpace, "");
        for (char c : typed) {
            char text[2] = {c, 0};
            // Where char is signed, a byte such as 0xC3 would become a negative key number without
            // the cast. Each byte is a key event of its own, so a two-byte UTF-8 letter arrives as
            // two.
            key(input, static_cast<unsigned char>(c), text);
        }
    }
    void press(Fl_Button* button) { pressMiddle(window->window(), button); }
    // A label may be null, and a std::string must not be built from null.
    std::string message() const { return window->mMessageBox->label() ? window->mMessageBox->label() : ""; }

    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorProofImage> proof;
    std::shared_ptr<qorSplineEditorDialog> editor;
    // Not owned. It is valid from open() until the viewer's Done or Cancel call closes the window,
    // and must be fetched again by the next open().
    FlexoValueEditWindow* window = nullptr;
};

TEST_F(PointWindow, RangesMessagesAndTheOKButtonFollowWhatIsTyped)
{
    // Percents must stay 0.1 clear of both neighbours: node 2 lies between 10 and 20, hence 10.1
    // to 19.9. The literal with high bytes is split before its 7 because a hex escape would
    // swallow that digit.
    struct Case {
        const char* what;
        bool rgb;
        int index;
        bool percentField;
        std::string typed;
        // expected
        std::string shown, message;
        bool ok;
    } cases[] = {
        {"CMYK value above 100", false, 2, false, "150", "150", "Must be between 0 And 100", false},
        {"RGB value up to 255", true, 2, false, "200", "200", "", true},
        {"RGB value above 255", true, 2, false, "256", "256", "Must be between 0 And 255", false},
        {"percent past the next node", false, 2, true, "25", "25", "Must be between 10.1 And 19.9", false},
        {"percent between its neighbours", false, 2, true, "12.5", "12.5", "", true},
        {"the last node stays at 100", false, 4, true, "99", "99", "Can only be 100", false},
        {"a letter is removed and counts as valid", false, 2, false, "12x", "12", "", true},
        {"leading blanks are cut", false, 2, false, "  7", "7", "", true},
        {"leading control characters and high bytes are cut", false, 2, false,
         "\x01\xc3\xa9"
         "7",
         "7", "", true},
        {"an empty input", false, 2, false, "", "", "Must be between 0 And 100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open(c.rgb, c.index));
        EXPECT_TRUE(window->mOKButton->active()) << "both numbers start valid";
        EXPECT_FALSE(window->window()->border());
        Fl_Input* input = c.percentField ? window->mPercentInput : window->mValueInput;
        setText(input, c.typed);
        EXPECT_EQ(std::string(input->value()), c.shown);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(window->mOKButton->active() != 0, c.ok);
    }
}

TEST_F(PointWindow, ACommaIsTheDecimalPointAndOnlyAWholeNumberInRangeTurnsOKOn)
{
    // The value field of a CMYK image (0 to 100). ok: the field holds a whole number in
    // range, OK is on, no message, and `value` is what OK hands over; otherwise OK is off
    // and the range is shown.
    struct Case {
        std::string typed;
        const char* shown;
        bool ok;
        // Compared only when ok is true; the 0 in the other rows is a filler.
        float value;
    } cases[] = {
        {"50,5", "50.5", true, 50.5f},  {"7,", "7.", true, 7.0f},     {",5", ".5", true, 0.5f},
        {"12", "12", true, 12.0f},      {"-", "-", false, 0},         {".", ".", false, 0},
        {"+", "+", false, 0},           {"1.2.3", "1.2.3", false, 0}, {"1,2,3", "1.2.3", false, 0},
        {"4-", "4-", false, 0},         {"x", "", false, 0},          {"150x", "150", false, 0},
        {"99,5x", "99.5", true, 99.5f},
    };
    // One window serves all rows, so OK must also come back on after a refused text, as "99,5x"
    // does after "150x".
    ASSERT_NO_FATAL_FAILURE(open(false, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE("typed " + c.typed);
        setText(window->mValueInput, c.typed);
        EXPECT_STREQ(window->mValueInput->value(), c.shown);
        EXPECT_EQ(window->mOKButton->active() != 0, c.ok);
        EXPECT_EQ(message(), c.ok ? "" : "Must be between 0 And 100");
        if (c.ok)
            EXPECT_FLOAT_EQ(window->getValue(), c.value);
    }
}

TEST_F(PointWindow, OKWritesBothNumbersAndAppliesCancelChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(open(false, 2));
    EXPECT_STREQ(window->mValueInput->value(), "30");
    EXPECT_STREQ(window->mPercentInput->value(), "15");
    EXPECT_EQ(editor->getObjectProperty("mask", "visible"), "true");
    setText(window->mValueInput, "45");
    // 12.5 fits between the neighbours' percents, while the 45 above exceeds the next node's value
    // of 40: values are held to the channel range, not to their neighbours.
    setText(window->mPercentInput, "12.5");
    img->mSetupState = qorImg::kSetupReady;
    press(window->mOKButton);
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{"editFlexoProcessValueDone()"});
    viewer->editFlexoProcessValueDone();
    EXPECT_EQ(editor->mValues, (std::vector<float>{0, 20, 45, 40, 100}));
    EXPECT_EQ(editor->mPercents, (std::vector<float>{0, 10, 12.5f, 20, 100}));
    // Nodes are written percent first, then value, each number followed by a bar, so the edited
    // node reads 12.5|45|.
    EXPECT_EQ(proof->printProcess.mCurves["All"], "0|0|10|20|12.5|45|20|40|100|100|");
    EXPECT_EQ(img->mSetupState, 12) << "applied to the image";
    EXPECT_EQ(editor->mValueWindow, nullptr);
    EXPECT_EQ(gWINDOWFlexo, nullptr);
    EXPECT_EQ(editor->getObjectProperty("mask", "visible"), "false");

    ASSERT_NO_FATAL_FAILURE(open(false, 2));
    // 5 is a valid number, so the unchanged 30 below shows that Cancel dropped it, not that the
    // range check refused it.
    setText(window->mValueInput, "5");
    press(window->mCancelButton);
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{"editFlexoProcessValueCancel()"});
    viewer->editFlexoProcessValueCancel();
    EXPECT_EQ(editor->mValues, (std::vector<float>{0, 20, 30, 40, 100}));
    EXPECT_FALSE(editor->mEditBoxUp);
    EXPECT_EQ(gWINDOWFlexo, nullptr);
}

} // namespace
