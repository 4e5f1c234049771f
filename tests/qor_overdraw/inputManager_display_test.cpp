// The input manager's lists on one X screen (Xvfb): creation, deletion, close and end
// requests, and the editor window wrapper's refresh countdown.
#include <gtest/gtest.h>

#include "app/qorViewerInstance.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/testSupport.h"
#include "windowTestSupport.h"

#include <FL/Fl_Window.H>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace window_test;

namespace {

int gDeleted = 0;

struct CountedField : qorUIInputField {
    using qorUIInputField::qorUIInputField;
    ~CountedField() override { ++gDeleted; }
};

struct Lists {
    size_t pendingCreations, actives, pendingDeletions;
    int deleted;
};

struct Case {
    const char* name;
    // Acts on a manager whose first `created` fields have windows; returns a result to
    // compare with `result`.
    std::function<bool(kxInputManager&, std::vector<qorUIInputField*>&)> act;
    bool result;
    Lists after;
};

TEST(InputManager, ListsAfterEachRequest)
{
    fl_open_display();
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    const std::vector<Case> cases = {
        {"close requested closes every active field and is cleared",
         [](kxInputManager& m, auto&) {
             m.mCloseRequested = true;
             const bool first = m.checkCloseActives();
             return first && !m.mCloseRequested;
         },
         true,
         {0, 3, 3, 0}},
        {"a second check without a request does nothing",
         [](kxInputManager& m, auto&) {
             m.mCloseRequested = true;
             m.checkCloseActives();
             return m.checkCloseActives();
         },
         false,
         {0, 3, 3, 0}},
        {"terminate deletes every window at once",
         [](kxInputManager& m, auto&) {
             m.terminate();
             return true;
         },
         true,
         {0, 0, 0, 3}},
        {"a field scheduled twice for deletion is deleted once",
         [](kxInputManager& m, auto& f) {
             m.scheduleFLDeletion(f[0]);
             m.scheduleFLDeletion(f[0]);
             return m.manageDeletions(true);
         },
         false,
         {0, 2, 0, 1}},
        {"deleting without all takes the oldest waiting field only",
         [](kxInputManager& m, auto& f) {
             m.scheduleFLDeletion(f[1]);
             m.scheduleFLDeletion(f[0]);
             const bool deleted = m.manageDeletions(false);
             return deleted && m.pendingDeletions() == std::vector<qorUIInputField*>{f[0]};
         },
         true,
         {0, 2, 1, 1}},
        {"nothing waiting: no deletion",
         [](kxInputManager& m, auto&) { return m.manageDeletions(false) || m.manageDeletions(true); },
         false,
         {0, 3, 0, 0}},
        {"null fields are ignored",
         [](kxInputManager& m, auto&) {
             m.scheduleFLCreation(nullptr);
             m.scheduleFLDeletion(nullptr);
             m.storeAsActive(nullptr);
             return m.manage();
         },
         false,
         {0, 3, 0, 0}},
        {"an end request without a text element is cleared without effect",
         [](kxInputManager& m, auto& f) {
             m.endActivesEditingExcept(f[2]);
             const bool requested = f[0]->mEndRequested && f[1]->mEndRequested && !f[2]->mEndRequested;
             m.manage();
             return requested && !f[0]->mEndRequested && !f[1]->mEndRequested;
         },
         true,
         {0, 3, 0, 0}},
        {"closing schedules the active fields only",
         [](kxInputManager& m, auto& f) {
             m.removeFromActive(f[2]);
             m.closeActives();
             return m.pendingDeletions().size() == 2;
         },
         true,
         {0, 2, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qorUIInputField*> fields;
        gDeleted = 0;
        {
            kxInputManager manager;
            for (int i = 0; i < 3; ++i) {
                auto* field = new CountedField(master, nullptr);
                field->setData("<inputField x='" + std::to_string(20 + i * 120) + "' y='20' width='100' height='20'/>");
                manager.scheduleFLCreation(field);
                fields.push_back(field);
            }
            // The window of each newly scheduled field exists at once.
            for (auto* field : fields)
                ASSERT_NE(field->window(), nullptr);
            // Each field's first pass hands out its focus request.
            for (auto* field : fields)
                field->mFocusRequested = false;
            EXPECT_EQ(c.act(manager, fields), c.result);
            const Lists now{manager.pendingCreations().size(), manager.actives().size(),
                            manager.pendingDeletions().size(), gDeleted};
            EXPECT_EQ(now.pendingCreations, c.after.pendingCreations);
            EXPECT_EQ(now.actives, c.after.actives);
            EXPECT_EQ(now.pendingDeletions, c.after.pendingDeletions);
            EXPECT_EQ(now.deleted, c.after.deleted);
        }
        // Leaving, the manager deletes what it still holds.
        kxInputManager::installInHost();
    }
    master->term();
}

TEST(InputManager, APassWithNothingToDoReportsNoActivity)
{
    fl_open_display();
    kxInputManager manager;
    EXPECT_FALSE(manager.manage());
    Fl_Window other(10, 10, 50, 50);
    other.show();
    ASSERT_TRUE(waitMapped(&other));
    // An FLTK window exists but no input has the focus: the pass returns at once.
    EXPECT_FALSE(manager.manage());
}

TEST(InputManager, AnEditorWindowIsRefreshedByItsFirstFourShownPasses)
{
    fl_open_display();
    myFl_Window hidden(10, 10, 60, 40);
    hidden.window()->end();
    hidden.checkUpdate();
    EXPECT_EQ(hidden.updateCountdown(), 4);
    EXPECT_FALSE(hidden.window()->shown());

    myFl_Window shown(100, 10, 60, 40);
    shown.window()->end();
    shown.window()->show();
    ASSERT_TRUE(waitMapped(shown.window()));
    for (int i = 0; i < 6; ++i)
        shown.checkUpdate();
    EXPECT_EQ(shown.updateCountdown(), 0);
    shown.hide();
    EXPECT_FALSE(shown.window()->shown());
}

// Set in the program this test starts again: that run is the one that opens the field.
constexpr const char* kExitingRun = "LUMIVANE_INPUT_EXIT_RUN";

// A text element of a viewer opens its edit field. Without a display, FLTK ends the
// process from inside the field's window creation, while the field holds its own lock.
[[noreturn]] void openAFieldWithoutADisplay()
{
    // The program's own X server stands, but this run is not to find it.
    unsetenv("DISPLAY");
    auto instance = qorViewerInstance::createInstance("inputExitTest");
    auto master = std::make_shared<qorLayerMaster>(instance, nullptr);
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    auto text = std::make_shared<qorUITextField>(master, nullptr);
    text->mParentRectOverride = {0, 0, 1080, 1920};
    myXmlDoc doc("<textField editable='true' x='100' y='60' width='200' height='24' editCallback='edit(?*)'/>");
    text->updateProperties(xmlDocGetRootElement(doc.mDoc));
    const qorRect& r = text->mBox.mAbsolute;
    text->mousePressed(true, {float(r.left + 5), float(r.top + 5)});
    std::fputs("the field was opened without a display\n", stderr);
    std::_Exit(0);
}

TEST(InputManagerAtExit, AnExitFromInsideAFieldsWindowWorkEndsTheProcess)
{
    if (std::getenv(kExitingRun))
        openAFieldWithoutADisplay();
    // A fresh process of this program, which has never reached a display: FLTK then ends it
    // with exit() while the field's window is being made, and the exit must not wait for
    // the field's lock.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const lumivane_test::ProcessResult run = lumivane_test::runProcess(
        {"/usr/bin/env", std::string(kExitingRun) + "=1", self, "--gtest_filter=InputManagerAtExit.*"},
        lumivane_test::kWaitLimit);
    EXPECT_FALSE(run.timedOut) << "the process hung in its exit";
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("Can't open display"), std::string::npos) << run.err;
}

} // namespace
