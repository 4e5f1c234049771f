// The Lab entry window on the test's X server: keys and button presses go through FLTK's
// event dispatch, and the ADD button's colour is read back from the window. A stand-in
// owner supplies the layer master that receives ADD and CANCEL and the Lab the fields
// start from.
#include <gtest/gtest.h>

#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "support/fltkWindowTestSupport.h"
#include "support/testSupport.h"
#include "widgets/LabEditWindow.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

struct StandInOwner : labEditOwner {
    std::shared_ptr<qorLayerMaster> labLayerMaster() override { return master; }
    bool appendLabToName() override { return append; }
    void setAppendLabToName(bool on) override { append = on; }
    bool colorsMode() override { return colours; }
    const float* colorLab() override { return colour; }
    const float* whitePointLab() override { return white; }

    std::shared_ptr<qorLayerMaster> master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    bool append = true;
    bool colours = true;
    float colour[3] = {52.378f, 10.0f, -3.5f};
    float white[3] = {95.0f, 0.5f, -2.25f};
};

class LabWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
        fl_open_display();
        owner = std::make_shared<StandInOwner>();
        owner->master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    }
    void TearDown() override
    {
        delete window;
        EXPECT_EQ(gWINDOWLab, nullptr) << "a freed window is no longer refreshed";
        Fl::check();
    }

    void open(std::vector<std::string> names = {"Red", "Blue 2"})
    {
        window =
            LabEditWindow::open({100, 200, 600, 1000}, std::move(names), "createLabColor()", "cancelLabColor()", owner);
        ASSERT_TRUE(pumpUntil([&] { return viewable(window->window()); }));
    }

    // One key typed into the input, through FLTK's dispatch to the focused widget.
    void type(Fl_Input* input, const std::string& keys)
    {
        for (char c : keys) {
            char text[2] = {c, 0};
            typeKey(window->window(), input, static_cast<unsigned char>(c), text);
        }
    }
    void setText(Fl_Input* input, const std::string& text)
    {
        input->value("");
        type(input, text);
    }
    // A press and release at the middle of the button.
    void press(Fl_Button* button) { pressMiddle(window->window(), button); }
    bool addActive() { return window->mAddButton->active() != 0; }
    // The ADD button's face as drawn.
    uint32_t addFace()
    {
        Fl_Button* b = window->mAddButton;
        uint32_t pixel = 0;
        pumpUntil([&] {
            pixel = windowPixel(window->window(), b->x() + 3, b->y() + 3);
            return pixel == (addActive() ? 0x282828u : pixel) && pixel != 0xdeadbeef;
        });
        return pixel;
    }

    std::shared_ptr<StandInOwner> owner;
    LabEditWindow* window = nullptr;
};

TEST_F(LabWindow, OpensCentredAboveWithTheOwnersLabAndAddOff)
{
    const qorRect r = LabEditWindow::centredOn({100, 200, 600, 1000});
    const float s = uiScaler::scaleValue(0.57f);
    EXPECT_EQ(r.right - r.left, int(s * 510));
    EXPECT_EQ(r.bottom - r.top, int(s * 270));
    EXPECT_NEAR((r.left + r.right) / 2, 600, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 350, 1) << "top-down, as X11 counts";

    open();
    EXPECT_EQ(gWINDOWLab, window);
    EXPECT_EQ(window->window()->x(), int(r.left));
    EXPECT_EQ(window->window()->y(), int(r.top));
    EXPECT_FALSE(window->window()->border());
    EXPECT_STREQ(window->mLInput->value(), "52.37");
    EXPECT_STREQ(window->mAInput->value(), "10");
    EXPECT_STREQ(window->mBInput->value(), "-3.5");
    EXPECT_STREQ(window->mTitleBox->label(), "Spot Color Name");
    EXPECT_EQ(window->mAppendLabButton->value(), 1);
    EXPECT_FALSE(addActive());
    EXPECT_EQ(Fl::focus(), window->mNameInput);

    // The text-input manager refreshes it on its passes, a few times.
    const int countdown = window->updateCountdown();
    gFLTKManager.manage();
    EXPECT_EQ(window->updateCountdown(), countdown - 1);

    // Unticking the option reaches the owner.
    window->mAppendLabButton->value(0);
    window->mAppendLabButton->do_callback();
    EXPECT_FALSE(owner->append);
}

TEST_F(LabWindow, PapersAreTitledAndPresetFromTheWhitePoint)
{
    owner->colours = false;
    open();
    EXPECT_STREQ(window->mTitleBox->label(), "Paper Name");
    EXPECT_STREQ(window->mLInput->value(), "95");
    EXPECT_STREQ(window->mAInput->value(), "0.5");
    EXPECT_STREQ(window->mBInput->value(), "-2.25");
}

TEST_F(LabWindow, ValuesCutToZeroFromBelowShowNoMinusSign)
{
    owner->colour[1] = -0.004f;
    owner->colour[2] = -0.0f;
    open();
    EXPECT_STREQ(window->mAInput->value(), "0");
    EXPECT_STREQ(window->mBInput->value(), "0");
}

TEST_F(LabWindow, NumbersAreHeldToTheirRangesAndLettersRemoved)
{
    open();
    struct Case {
        const char* field;
        std::string typed;
        const char* shown;
    } cases[] = {
        {"L", "150", "100"},   {"L", "-150", "-100"}, {"L", "-50", "-50"},  {"a", "200", "128"},
        {"b", "-200", "-127"}, {"L", "4x", "4"},      {"a", "1.5q", "1.5"}, {"b", "7z2", "72"},
    };
    for (const Case& c : cases) {
        Fl_Input* input = std::string(c.field) == "L"   ? window->mLInput
                          : std::string(c.field) == "a" ? window->mAInput
                                                        : window->mBInput;
        setText(input, c.typed);
        EXPECT_STREQ(input->value(), c.shown) << c.field << " typed " << c.typed;
    }
}

TEST_F(LabWindow, ACommaIsTheDecimalPointAndAPartNumberKeepsAddOff)
{
    open();
    setText(window->mNameInput, "Green");
    // add: the field holds a whole number, ADD is on and the text black, and `value` is
    // what ADD hands over; otherwise ADD is off and a text left in the field is red.
    struct Case {
        std::string typed;
        const char* shown;
        bool add;
        float value;
    } cases[] = {
        {"50,5", "50.5", true, 50.5f}, {"-3,25", "-3.25", true, -3.25f},
        {"7,", "7.", true, 7.0f},      {",5", ".5", true, 0.5f},
        {"12", "12", true, 12.0f},     {"-", "-", false, 0},
        {".", ".", false, 0},          {"+", "+", false, 0},
        {"1.2.3", "1.2.3", false, 0},  {"1,2,3", "1.2.3", false, 0},
        {"4-", "4-", false, 0},        {"x", "", false, 0},
    };
    for (const Case& c : cases) {
        setText(window->mLInput, c.typed);
        EXPECT_STREQ(window->mLInput->value(), c.shown) << "typed " << c.typed;
        EXPECT_EQ(addActive(), c.add) << "typed " << c.typed;
        EXPECT_EQ(window->mLInput->textcolor() == fl_rgb_color(255, 0, 0), !c.add && *c.shown) << "typed " << c.typed;
        if (c.add) {
            float lab[3];
            window->getLABvalues(lab);
            EXPECT_FLOAT_EQ(lab[0], c.value) << "typed " << c.typed;
        }
    }
}

TEST_F(LabWindow, AddFollowsTheNameAndTheNumbers)
{
    open({"Red", "Blue 2"});
    const uint32_t off = addFace();
    EXPECT_NE(off, 0x282828u) << "ADD drawn inactive";
    struct Case {
        std::string name;
        bool add;
        bool red;
    } cases[] = {
        {"", false, false},      {"Green", true, false},   {"Red", false, true},
        {"Red  ", false, true},  {" Red", true, false},    {"red", true, false},
        {"Blue 2", false, true}, {"Blue 2 ", false, true}, {"Blue", true, false},
    };
    for (const Case& c : cases) {
        setText(window->mNameInput, c.name);
        EXPECT_EQ(addActive(), c.add) << "'" << c.name << "'";
        EXPECT_EQ(window->mNameInput->textcolor() == fl_rgb_color(255, 0, 0), c.red) << "'" << c.name << "'";
    }
    setText(window->mNameInput, "Green");
    ASSERT_TRUE(addActive());
    EXPECT_EQ(addFace(), 0x282828u) << "ADD drawn active in (40, 40, 40)";
    // An empty number turns ADD off again.
    window->mLInput->value("");
    window->mLInput->do_callback();
    EXPECT_FALSE(addActive());
}

TEST_F(LabWindow, NameSymbolsBecomeBlanksAndTheButtonsQueueTheirActions)
{
    open();
    setText(window->mNameInput, "50% Cyan & Co ~x");
    EXPECT_EQ(window->getName(), "50  Cyan   Co  x");
    float lab[3];
    window->getLABvalues(lab);
    EXPECT_FLOAT_EQ(lab[0], 52.37f);
    EXPECT_FLOAT_EQ(lab[1], 10.0f);
    EXPECT_FLOAT_EQ(lab[2], -3.5f);

    ASSERT_TRUE(addActive());
    press(window->mAddButton);
    EXPECT_FALSE(window->window()->shown()) << "ADD hides the window, which stays for the owner to read";
    EXPECT_EQ(window->getName(), "50  Cyan   Co  x");
    ASSERT_EQ(owner->master->queuedActions(), std::vector<std::string>{"createLabColor()"});

    window->window()->show();
    ASSERT_TRUE(pumpUntil([&] { return viewable(window->window()); }));
    press(window->mCancelButton);
    EXPECT_FALSE(window->window()->shown());
    EXPECT_EQ(owner->master->queuedActions(), (std::vector<std::string>{"createLabColor()", "cancelLabColor()"}));
}

TEST_F(LabWindow, ALeadingBlankInANumberIsTrimmedAndItsCheckEnds)
{
    open();
    for (const char* text : {" 12", "\t\t-3", "  ",
                             "\x01"
                             "5"}) {
        window->mLInput->value(text);
        window->mLInput->position(window->mLInput->size());
        const bool valid = window->_validateNumber(window->mLInput, -100, 100);
        const std::string left = window->mLInput->value();
        EXPECT_TRUE(left.empty() || (left[0] != ' ' && left[0] != '\t' && left[0] != '\x01')) << "'" << text << "'";
        EXPECT_EQ(valid, !left.empty()) << "'" << text << "'";
    }
    EXPECT_STREQ(window->mLInput->value(), "5");
}

} // namespace
