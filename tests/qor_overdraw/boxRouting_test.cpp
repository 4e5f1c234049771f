// Who gets a box object's presses, releases and moves: its images, text fields,
// separation lines, buttons and scroll bars in turn, then the box itself with its pressed
// and hover looks and its click handling.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

// What every probe shares: the record of who was asked, and who answers "taken".
struct Script {
    // Each entry is the name of the one asked plus a sign, so "image+" is a press offered to the
    // image.
    std::vector<std::string> log;
    std::set<std::string> takers;
    // Logs before answering, so those who decline appear as well as the one who takes the event.
    // The log thus shows both the order and the point where the asking stopped.
    bool ask(const std::string& who, const char* what)
    {
        log.push_back(who + what);
        return takers.count(who) != 0;
    }
};
const char* sign(bool down) { return down ? "+" : "-"; }

// Records moves as well as presses, although no row expects "image~": a box that offered moves to
// its images would fail the comparison of logs.
struct ProbeImage : qorUIImage {
    ProbeImage(std::shared_ptr<qorLayerMaster> m, Script& s) : qorUIImage(m, nullptr), script(s) {}
    bool mousePressed(bool down, qorViewPoint) override { return script.ask("image", sign(down)); }
    bool mouseMoved(qorViewPoint) override { return script.ask("image", "~"); }
    Script& script;
};
// Has no override for moves, so a move handed to a text field would leave no entry. A release
// would show as "text-", which no row expects.
struct ProbeText : qorUITextField {
    ProbeText(std::shared_ptr<qorLayerMaster> m, Script& s) : qorUITextField(m, nullptr), script(s) {}
    bool mousePressed(bool down, qorViewPoint) override { return script.ask("text", sign(down)); }
    Script& script;
};
struct ProbeLine : qorUISeparationLine {
    ProbeLine(std::shared_ptr<qorLayerMaster> m, Script& s) : qorUISeparationLine(m, nullptr), script(s) {}
    bool mousePressed(bool down, qorViewPoint) override { return script.ask("line", sign(down)); }
    bool mouseMoved(qorViewPoint) override { return script.ask("line", "~"); }
    Script& script;
};
// Serves for both bars; the name given at construction tells "hbar" from "vbar" in the log and in
// the takers.
struct ProbeBar : qorUIScrollBar {
    ProbeBar(std::shared_ptr<qorLayerMaster> m, Script& s, const char* n)
        : qorUIScrollBar(m, nullptr, true), script(s), name(n)
    {}
    bool mousePressed(bool down, qorViewPoint) override { return script.ask(name, sign(down)); }
    bool mouseMoved(qorViewPoint) override { return script.ask(name, "~"); }
    // The expected logs still contain the bars, so the box has to offer them events even while
    // they report themselves invisible.
    bool isVisible() override { return false; } // takes no room from the box
    Script& script;
    std::string name;
};
struct ProbeButton : qorUIObject {
    ProbeButton(std::shared_ptr<qorLayerMaster> m, Script& s) : qorUIObject(m, nullptr), script(s) {}
    bool mousePressed(bool down, const qorTransformVector&) override { return script.ask("button", sign(down)); }
    bool mouseMoved(const qorTransformVector&) override { return script.ask("button", "~"); }
    bool isVisible() override { return true; }
    Script& script;
};

// The box's own click handling is recorded and answers as the case says.
struct RoutedBox : qorUIObjectRect {
    RoutedBox(std::shared_ptr<qorLayerMaster> m, Script& s) : qorUIObjectRect(m, nullptr), script(s) {}
    bool onClick(const qorTransformVector&, bool pressed) override
    {
        script.log.push_back(std::string("click") + sign(pressed));
        // With no answer queued the click is declined. A plain box whose row gives no answers
        // therefore logs "click-" twice on a release nobody takes.
        if (answers.empty())
            return false;
        // One answer is used up per call. With {true} the first "click-" is taken, and a second
        // call would already find the queue empty and decline.
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    Script& script;
    std::deque<bool> answers;
};

enum Kind { Press, Release, Move };
struct Event {
    Kind kind;
    bool inside;
    std::set<std::string> takers;
    // What the box itself returns, which can differ from what a taker answered: with
    // ignoreMouseEvent the bar takes the press and the box still answers false.
    bool result;
    std::vector<std::string> log; // who was asked, in order
};
// The events of a row run in order on one box, so a later event starts from the look the earlier
// one left. The last two members have defaults, and most rows leave them out.
struct Case {
    const char* name;
    std::string header;
    std::vector<Event> events;
    int stateAfter; // 0 untouched, 1 normal, 2 pressed, 3 hover
    bool mouseOverAfter;
    std::deque<bool> clickAnswers = {};
    bool visible = true;
};

// The full round of a press, without the box's own click. It also applies when "hbar" takes the
// press, because "vbar" is asked regardless.
const std::vector<std::string> kAllPress = {"image+", "text+", "line+", "button+", "hbar+", "vbar+"};
const std::vector<std::string> kAllRelease = {"image-", "line-", "button-", "hbar-", "vbar-"};
const std::vector<std::string> kAllMove = {"line~", "button~", "hbar~", "vbar~"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BoxRouting, PressesReleasesAndMovesGoToElementsChildrenBarsThenTheBox)
{
    // An image, text field, line or button that takes an event ends the round at once; a bar does
    // not. A press taken by "hbar" still asks "vbar" and skips "click+", while the release it
    // takes runs "click-" once, against twice when nobody takes it.
    const Case cases[] = {
        {"an image press leaves the box untouched",
         "",
         {{Press, true, {"image"}, true, {"image+"}}, {Release, true, {"image"}, true, {"image-"}}},
         0,
         false},
        {"text fields get presses, never releases",
         "",
         {{Press, true, {"text"}, true, {"image+", "text+"}},
          {Release, true, {}, true, plus(kAllRelease, {"click-", "click-"})}},
         1,
         false},
        {"a separation line takes the press before buttons and bars",
         "",
         {{Press, true, {"line"}, true, {"image+", "text+", "line+"}}},
         0,
         false},
        {"a child button takes the press before the bars",
         "",
         {{Press, true, {"button"}, true, {"image+", "text+", "line+", "button+"}}},
         0,
         false},
        {"both bars are asked; a bar's press leaves the normal look and no click",
         "",
         {{Press, true, {"hbar"}, true, kAllPress}, {Release, true, {"hbar"}, true, plus(kAllRelease, {"click-"})}},
         1,
         false},
        {"the box takes a press inside and runs its click once",
         "",
         {{Press, true, {}, true, plus(kAllPress, {"click+"})}},
         2,
         false},
        {"a press outside only resets the look", "", {{Press, false, {}, false, kAllPress}}, 1, false},
        {"a release declined twice still counts as taken by a plain box",
         "",
         {{Release, true, {}, true, plus(kAllRelease, {"click-", "click-"})}},
         1,
         false},
        {"a release the click handling takes is not run again",
         "",
         {{Release, true, {}, true, plus(kAllRelease, {"click-"})}},
         1,
         false,
         {true}},
        {"ignoreMouseEvent: everyone else is asked, the box answers false",
         "ignoreMouseEvent='true'",
         {{Press, true, {"hbar"}, false, kAllPress},
          {Release, true, {}, false, kAllRelease},
          {Move, true, {"vbar"}, true, kAllMove},
          {Move, true, {}, false, kAllMove}},
         0,
         false},
        {"a strip box declines presses and moves but shows its looks",
         "isStripBox='true'",
         {{Press, true, {}, false, plus(kAllPress, {"click+"})}, {Move, true, {}, false, kAllMove}},
         3,
         true},
        {"moving onto a child button clears the hover",
         "",
         {{Move, true, {}, true, kAllMove}, {Move, true, {"button"}, true, {"line~", "button~"}}},
         0,
         false},
        {"moving off the box clears the hover",
         "",
         {{Move, true, {}, true, kAllMove}, {Move, false, {}, false, kAllMove}},
         0,
         false},
        {"an invisible box asks nobody",
         "",
         {{Press, true, {"image"}, false, {}}, {Move, true, {"line"}, false, {}}},
         0,
         false,
         {},
         false},
        {"a disabled box asks nobody",
         "enabled='false'",
         {{Press, true, {"image"}, false, {}}, {Release, true, {}, false, {}}, {Move, true, {"line"}, false, {}}},
         0,
         false},
    };
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    // Large enough to hold both test points, so the point at x 200 is outside the box but not
    // outside the viewport.
    master->mOwnViewport.mViewport = {0, 0, 300, 400};
    master->mOwnViewport.mContainer = master->mOwnViewport.mViewport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must outlive the box and the probes, which hold references to it; declared first, it is
        // destroyed last.
        Script script;
        auto box = std::make_shared<RoutedBox>(master, script);
        // The box covers x 10 to 60 and y 10 to 30, and the row's header adds its attributes to
        // the same element.
        box->setDefinition("<root><HBox x='10' y='10' width='50' height='20' " + c.header + "/></root>");
        box->answers = c.clickAnswers;
        if (!c.visible)
            box->mVisible = false;
        box->mImages.push_back(std::make_shared<ProbeImage>(master, script));
        box->mTextFields.push_back(std::make_shared<ProbeText>(master, script));
        box->mSeparations.push_back(std::make_shared<ProbeLine>(master, script));
        box->mButtons.push_back(std::make_shared<ProbeButton>(master, script));
        box->mHScrollBar = std::make_shared<ProbeBar>(master, script, "hbar");
        box->mVScrollBar = std::make_shared<ProbeBar>(master, script, "vbar");
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            SCOPED_TRACE(i);
            script.log.clear();
            script.takers = e.takers;
            // x 20 falls between 10 and 60, x 200 past the right edge; y 15 is within the box's
            // height in both cases.
            const qorTransformVector at(e.inside ? 20.0f : 200.0f, 15.0f, false, true, master);
            const bool result = e.kind == Move ? box->mouseMoved(at) : box->mousePressed(e.kind == Press, at);
            EXPECT_EQ(result, e.result);
            EXPECT_EQ(script.log, e.log);
        }
        // Checked only after the last event. For the strip box this means the hover look from the
        // move, not the pressed look before it.
        EXPECT_EQ(box->mState, c.stateAfter);
        EXPECT_EQ(box->mMouseOver, c.mouseOverAfter);
        // The checks in the loop are EXPECT and not ASSERT, so a failing row still gets here and
        // the next row still runs.
        box->term();
    }
}

} // namespace
