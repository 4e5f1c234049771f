// The input windows of the panes under a channel row (the effects box's name, the ink pane's
// curve cells) in a live overlay, across the channels panel built anew: a row moved, or a
// proof update building it for the image selected again.
#include "channelPanesFixture.h"
#include "proofPanelSupport.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPrintProcess.h"
#include "server/qorViewerParams.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/qorPanelsState.h"

#include <FL/Fl_Input_.H>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

class ChannelPaneEditing : public viewertest::ChannelPanesFixture {
protected:
    void TearDown() override
    {
        viewer->mFxMode = img->mShowFx = false;
        ChannelPanesFixture::TearDown();
    }
    std::shared_ptr<qorUITextField> cell(const std::shared_ptr<qorChannelsPanel>& panel, int k)
    {
        auto grid = panel->findUIObjectRect("channelInfoFlexoCurve");
        return grid ? grid->findTextField("cellValue" + std::to_string(k)) : nullptr;
    }
    std::shared_ptr<qorUIObjectRadioControl> radio(const std::shared_ptr<qorChannelsPanel>& panel)
    {
        return std::dynamic_pointer_cast<qorUIObjectRadioControl>(panel->findUIObject("channelInfoProcess"));
    }
};

// An input window up in a pane under a row when the panel is built anew (as moving a row
// builds it, or a proof update, which takes the panels away and builds the open one for the
// image item built anew, then once more as it ends, then as the item is set up) is up again
// in the new panel: the pane open under the same row, the window over the same field with the
// text typed and not handed over, its cursor where it was, asking for the keyboard; keys typed
// next join that text and ending the typing commits it (SAVE stores the grid as typed); the
// effects box's field waits for the panel built once the item shows its 3-D view again. Over
// another image, where the row no longer holds that channel, for the effects box once the
// image no longer shows its 3-D view, or once another panel took the channels panel's place,
// the pane stays closed and no window opens.
TEST_F(ChannelPaneEditing, AnOpenInputWindowOfAPaneOutlivesThePanelBuiltAnew)
{
    const std::string key = "Gold 50 20 -10";
    struct Field {
        const char* what;
        bool effects;
        // Opens the pane under row 4 and gives back the field typed in.
        std::function<std::shared_ptr<qorUITextField>(const std::shared_ptr<qorChannelsPanel>&)> open;
        const char *before, *after;
    };
    const Field fields[] = {
        {"the effects box's name", true,
         [&](const std::shared_ptr<qorChannelsPanel>& panel) -> std::shared_ptr<qorUITextField> {
             viewer->showChannelInfo(4);
             auto choice = std::dynamic_pointer_cast<qorUIObjectRadioControl>(panel->findUIObject("channelFxInfoBox"));
             if (!choice)
                 return nullptr;
             choice->setSelectedByData("Custom");
             viewer->channelInfoFXSelected("Custom");
             auto box = panel->findUIObjectRect("channelFxEditName");
             return box ? box->findTextField("fxName") : nullptr;
         },
         "Gold", " foil"},
        {"a cell of the ink pane's curve grid", false,
         [&](const std::shared_ptr<qorChannelsPanel>& panel) {
             viewer->showChannelInfo(4);
             radio(panel)->setSelected(1);
             viewer->channelInfoProcessSelected(ApplicationServices::translate("Custom"));
             // Another cell typed and handed over before, not saved.
             viewer->flexoCurveCellEdited(1, Base64::encode("55"));
             return cell(panel, 2);
         },
         "6", "1"},
    };
    enum class Change { none, otherImage, channelMoved, flat, otherPanel, viewBackLate };
    const struct {
        Change change;
        const char* what;
    } changes[] = {{Change::none, "the same image"},
                   {Change::otherImage, "another image"},
                   {Change::channelMoved, "the row's channel moved"},
                   {Change::flat, "the image no longer in its 3-D view"},
                   {Change::otherPanel, "another panel opened before the image item is set up"},
                   {Change::viewBackLate, "a panel built before the item shows its 3-D view again"}};
    for (const Field& f : fields) {
        for (const bool byUpdate : {false, true}) {
            for (const auto& c : changes) {
                // Only the effects box goes with the 3-D view.
                if (c.change == Change::flat && !f.effects)
                    continue;
                // Only an update leaves the field waiting for the item's set-up.
                if ((c.change == Change::otherPanel || c.change == Change::viewBackLate) && !byUpdate)
                    continue;
                // The item a proof update built anew shows its 3-D view again as its set-up ends.
                if (c.change == Change::viewBackLate && !f.effects)
                    continue;
                SCOPED_TRACE(std::string(f.what) + (byUpdate ? ", built again by a proof update" : ", built anew") +
                             ", " + c.what);
                viewer->mCurrentProofImage = proof;
                proof->printProcess.mCurves.erase(key);
                viewer->mFxMode = img->mShowFx = f.effects;
                auto panel = openPanel();
                ASSERT_TRUE(panel);
                auto field = f.open(panel);
                ASSERT_NE(field, nullptr);
                ASSERT_TRUE(field->mEditable);
                // Keys the input window holds and has not handed over yet.
                field->startEditing(0);
                ASSERT_NE(field->mEditField, nullptr);
                ASSERT_NE(field->mEditField->input(), nullptr);
                field->mEditField->input()->value(f.before);
                field->mEditField->input()->position(1, 1);
                if (c.change == Change::otherImage)
                    viewer->mCurrentProofImage = params->images[1];
                if (c.change == Change::channelMoved)
                    std::swap(img->mChannelNames[4], img->mChannelNames[5]);
                if (c.change == Change::flat)
                    img->mShowFx = false;
                if (byUpdate) {
                    // As the running program's update: the field held as it starts, the panels
                    // taken away and the image items built anew, which have their channels once
                    // they are set up; the open panel built for the image selected again, then
                    // once more as the update ends, and again by the item's set-up.
                    viewer->holdChannelEditing();
                    viewer->removePanels();
                    const std::vector<std::string> names = img->mChannelNames;
                    img->mChannelNames.clear();
                    viewer->setPanelSelected("channels");
                    viewer->togglePanel("channels", true);
                    viewer->togglePanel("channels", true);
                    if (c.change == Change::otherPanel)
                        viewer->togglePanel("infos", true);
                    img->mChannelNames = names;
                    if (c.change == Change::viewBackLate) {
                        // The channels known, the panel built once more while the item is
                        // still flat; then its set-up ends with the 3-D view.
                        img->mShowFx = false;
                        img->mShowFxOnceSetUp = true;
                        viewer->togglePanel(viewer->panelSelected(), true);
                        img->mShowFx = true;
                        img->mShowFxOnceSetUp = false;
                    }
                    viewer->togglePanel(viewer->panelSelected(), true);
                    // The user comes back to the channels panel.
                    if (c.change == Change::otherPanel)
                        viewer->togglePanel("channels", true);
                } else {
                    viewer->togglePanel("channels", true);
                }
                if (c.change == Change::channelMoved)
                    std::swap(img->mChannelNames[4], img->mChannelNames[5]);
                panel = viewer->getChannelsPanel();
                ASSERT_TRUE(panel);
                auto box = f.effects ? panel->findUIObjectRect("channelFxEditName")
                                     : panel->findUIObjectRect("channelInfoFlexoCurve");
                const int32_t openRow = f.effects ? panel->mFxChannel : panel->mOpenPaneRow;
                if (c.change == Change::flat) {
                    // The panel of a flat image has no effects box; the ink pane stays closed.
                    EXPECT_EQ(box, nullptr);
                    EXPECT_EQ(panel->mOpenPaneRow, -1);
                    EXPECT_FALSE(panel->objectShows("channelInfoHeader"));
                    continue;
                }
                ASSERT_NE(box, nullptr);
                field = box->findTextField(f.effects ? "fxName" : "cellValue2");
                ASSERT_NE(field, nullptr);
                if (c.change != Change::none && c.change != Change::viewBackLate) {
                    EXPECT_EQ(openRow, -1);
                    EXPECT_FALSE(box->isVisible());
                    EXPECT_FALSE(field->mEditing);
                    EXPECT_EQ(field->mEditField, nullptr);
                    continue;
                }
                EXPECT_EQ(openRow, 4);
                EXPECT_TRUE(box->isVisible());
                EXPECT_TRUE(field->mEditing);
                ASSERT_NE(field->mEditField, nullptr);
                auto input = field->mEditField->input();
                ASSERT_NE(input, nullptr);
                EXPECT_EQ(std::string(input->value()), f.before);
                EXPECT_EQ(input->position(), 1);
                EXPECT_TRUE(field->mEditField->mFocusRequested) << "the window asks for the keyboard";
                // More keys, then the typing ends: the field takes the whole text.
                input->value((std::string(f.before) + f.after).c_str());
                field->endEditing(false);
                EXPECT_EQ(field->text(), std::string(f.before) + f.after);
                if (f.effects) {
                    viewer->saveChannelFXInfo();
                    continue;
                }
                EXPECT_EQ(cell(panel, 1)->text(), "55") << "the grid shows the cells as typed";
                EXPECT_EQ(radio(panel)->mSelection, 1);
                viewer->saveChannelInfo();
                const auto nodes = qorPrintProcess::parseProcessDataString(proof->printProcess.mCurves[key]);
                ASSERT_GT(nodes.size(), 2u);
                EXPECT_EQ(nodes[1].output, 55);
                EXPECT_EQ(nodes[2].output, 61);
            }
        }
    }
}

} // namespace
