// The floating bar: its images list (the filter, the labels, the choice that opens an image
// by its key), its build with a caption, its fading at rest and under the pointer, and the
// right clicks it lets through.
#include "viewerImagesFixture.h"

#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorFloatingBar.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorUIObjectThumb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

class FloatingBar : public viewertest::ViewerImages {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer));
        viewer->mBaseURL = viewertest::kServer;
        viewer->mImagesRect = viewer->mViewRect = {0, 0, 600, 800};
        // The overlay's view, as its window would give it.
        viewer->layerMaster()->mViewportRect = viewer->layerMaster()->mContainerRect = viewer->mImagesRect;
        // One file of three pages, the third in its second version, and a single image.
        const struct {
            const char* name;
            int32_t page, version;
        } images[] = {{"Cover.tif", 1, 0}, {"Cover.tif", 2, 0}, {"Cover.tif", 3, 2}, {"Back.tif", 1, 1}};
        for (size_t i = 0; i < std::size(images); ++i) {
            params->images[i]->name = images[i].name;
            params->images[i]->pageNumber = images[i].page;
            params->images[i]->parentFileVersion = images[i].version;
        }
    }
    std::shared_ptr<qorFloatingBar> bar() const
    {
        return std::dynamic_pointer_cast<qorFloatingBar>(viewer->findGroup("floatingBar"));
    }
    std::shared_ptr<qorUIObjectComboBox> dropdown() const
    {
        auto group = bar();
        return group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("imagesDropdown")) : nullptr;
    }
    std::vector<std::string> labels() const
    {
        std::vector<std::string> out;
        auto list = dropdown();
        for (int i = 0; list && list->getItem(i); ++i)
            out.push_back(list->getItem(i)->getText());
        return out;
    }
    qorTransformVector at(float x, float y) const { return {x, y, false, false, viewer->layerMaster()}; }
};

} // namespace

TEST_F(FloatingBar, TheListKeepsWhatTheFilterAllowsAndItsLabelsNamePageAndVersion)
{
    const std::string base = viewertest::kServer;
    const struct {
        const char* what;
        std::map<std::string, bool> filter;
        bool useFilter;
        std::vector<std::string> labels;
    } cases[] = {
        {"no filter",
         {},
         false,
         {"Cover.tif", "Cover.tif (Page 2)", "Cover.tif (Page 3) - File Version: 2", "Back.tif - File Version: 1"}},
        {"one left out, one not in the map",
         {{base + "/ProofImages/12.tiles", false}, {base + "/ProofImages/13.tiles", true}},
         true,
         {"Cover.tif", "Cover.tif (Page 3) - File Version: 2", "Back.tif - File Version: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.useFilter)
            viewer->createFloatingBar(c.filter);
        else
            viewer->createFloatingBar();
        EXPECT_EQ(labels(), c.labels);
    }
}

TEST_F(FloatingBar, ChoosingAnEntryOpensThatPageAndTheCurrentImageIsShownSelected)
{
    viewer->createFloatingBar();
    auto list = dropdown();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->mChangedSelectionAction, "changeURL");
    // The page-3 entry carries the image's key, as a thumbnail does: it finds page 3.
    auto third = list->getItem(2);
    ASSERT_TRUE(third);
    const std::string key = thumbImageKeyFromArgument(third->getData());
    EXPECT_EQ(viewer->getProofImageIndex(key), 2);
    // A key that leaves page and version out would find the first page.
    EXPECT_EQ(viewer->getProofImageIndex(viewertest::kServer + params->images[2]->imageLocation +
                                         imagesListLabel(*params->images[2])),
              -1);

    viewer->mCurrentProofImage = params->images[2];
    viewer->updateImagesListDropdownSelection();
    EXPECT_EQ(list->getSelectedIndex(), 2);
}

TEST_F(FloatingBar, WithACaptionOnlyTheListShowsFadedUntilThePointerComes)
{
    viewer->mConfig.setFloating(false);
    viewer->createFloatingBar();
    auto group = bar();
    ASSERT_TRUE(group);
    ASSERT_TRUE(viewer->mConfig.captionEnabled());
    // Only the dropdown: the window's own buttons are left out with a caption.
    ASSERT_EQ(group->objects().size(), 1u);
    EXPECT_EQ(group->objects()[0]->mId, "imagesDropdown");
    EXPECT_EQ(group->mPriority, 3);
    EXPECT_TRUE(group->isToolbar());

    group->onAlignObjects();
    const qorRect r = group->getRect();
    // The bar spans the window less 454 pixels at its top.
    ASSERT_EQ(r.right - r.left, 800 - 454);
    ASSERT_EQ(r.bottom - r.top, 16);
    const struct {
        const char* what;
        qorVector2 pointer;
        bool hover;
    } moves[] = {
        {"at rest", {-1, -1}, false},
        {"over the bar", {static_cast<float>(r.left + 5), static_cast<float>(r.top + 5)}, true},
        {"away again", {static_cast<float>(r.left + 5), static_cast<float>(r.bottom + 200)}, false},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        if (m.pointer.x >= 0)
            group->mouseMoved(at(m.pointer.x, m.pointer.y));
        EXPECT_EQ(group->mHover, m.hover);
        group->setVisibility(true);
        EXPECT_EQ(group->mOpacity, m.hover ? 255 : 1);
        EXPECT_EQ(dropdown()->mVisible, m.hover);
    }

    // The open list keeps the bar opaque while the pointer is over it.
    dropdown()->setOpen();
    const qorRect list = dropdown()->getRect(false);
    group->mouseMoved(at(static_cast<float>(list.left + 3), static_cast<float>(list.bottom - 3)));
    EXPECT_TRUE(group->mHover);
    group->mouseMoved(at(static_cast<float>(list.right + 50), static_cast<float>(list.bottom + 50)));
    EXPECT_FALSE(group->mHover);
    EXPECT_FALSE(dropdown()->isOpen());

    // Right clicks go on to the images below.
    EXPECT_FALSE(group->mouseRightPressed(true, at(static_cast<float>(r.left + 5), static_cast<float>(r.top + 5))));
}

TEST_F(FloatingBar, TheListIsAsWideAsItsLongestLabelWithinTheLayout)
{
    // The window's width and what is docked at its right; the bar is built before the
    // first frame (none has set the images rectangle), as it is when the thumbnails come
    // in early.
    const struct {
        size_t length;
        double viewWidth, dockedRight;
        int width;
    } cases[] = {{27, 800, 0, 250}, {40, 800, 0, 360}, {40, 500, 0, 308}, {40, 954, 454, 308}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " in " + std::to_string(c.viewWidth) + " less " +
                     std::to_string(c.dockedRight));
        for (auto& image : params->images) {
            image->name = std::string(c.length, 'n');
            image->pageNumber = 1;
            image->parentFileVersion = 0;
        }
        viewer->mViewRect = {0, 0, 600, c.viewWidth};
        viewer->mDockedOffset = {0, 0, 0, c.dockedRight};
        viewer->mImagesRect = {};
        const std::string entry = viewer->createImagesListDropdown(nullptr);
        const size_t at = entry.find("content='") + 9;
        const std::string text = Base64::decode(entry.substr(at, entry.find('\'', at) - at));
        // The box of the list: its width and its place, centred.
        const size_t box = text.find("<HBox");
        ASSERT_NE(box, std::string::npos) << text;
        const std::string head = text.substr(box, text.find('>', box) - box);
        // Either quote character may enclose the values.
        for (const std::string& attribute :
             {"width='" + std::to_string(c.width) + "'", "x='50%-" + std::to_string(c.width / 2) + "'"}) {
            std::string doubleQuoted = attribute;
            std::replace(doubleQuoted.begin(), doubleQuoted.end(), '\'', '"');
            EXPECT_TRUE(head.find(attribute) != std::string::npos || head.find(doubleQuoted) != std::string::npos)
                << head;
        }
    }
}

TEST_F(FloatingBar, ABarBuiltBeforeTheFirstFrameOpensItsListUnderAClickAtItsMiddle)
{
    // The program's window: 1200 wide, the side panel docked at its right; no frame drawn.
    viewer->mConfig.setFloating(false);
    viewer->mViewRect = viewer->layerMaster()->mViewportRect =
        viewer->layerMaster()->mContainerRect = {0, 0, 800, 1200};
    viewer->mDockedOffset = {0, 0, 0, 454};
    viewer->mImagesRect = {};
    // The list opens with its button, whose pictures come from the resources.
    viewer->layerMaster()->mResourcesPath =
        (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "resources").string();
    viewer->mCurrentProofImage = params->images[3];
    viewer->createFloatingBar();
    auto group = bar();
    ASSERT_TRUE(group);
    group->onAlignObjects();
    const qorRect r = group->getRect();
    const float middle = static_cast<float>((r.left + r.right) / 2), y = static_cast<float>(r.top + 8);
    // The label box lies across the bar's middle, as wide as the longest label asks (36
    // characters, 9 pixels each).
    const qorRect label = dropdown()->getLabelBoxRect();
    EXPECT_EQ(label.right - label.left, 324);
    EXPECT_NEAR((label.left + label.right) / 2, middle, 1);
    // The pointer over the bar shows the list's label; a click there opens the list.
    group->mouseMoved(at(middle, y));
    group->setVisibility(true);
    ASSERT_TRUE(dropdown()->mVisible);
    EXPECT_TRUE(group->mousePressed(true, at(middle, y)));
    group->mousePressed(false, at(middle, y));
    EXPECT_TRUE(dropdown()->isOpen());
}

TEST_F(FloatingBar, ALongProofsListWaitsToBuildItsEntriesButAnswersForEveryOne)
{
    // Two hundred images, every third a second page: far more entries than the list shows.
    viewer->mViewerParams = params = viewertest::proofOfImages(11, 210);
    std::vector<std::string> expected;
    for (size_t i = 0; i < params->images.size(); ++i) {
        auto& image = params->images[i];
        image->name = "Image " + std::to_string(i / 3) + ".tif";
        image->pageNumber = static_cast<int32_t>(i % 3) + 1;
        expected.push_back(imagesListLabel(*image));
    }
    viewer->mCurrentProofImage = params->images[150];
    viewer->createFloatingBar();
    auto list = dropdown();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->mRows.size(), params->images.size());
    size_t waiting = 0;
    for (const auto& row : list->mRows)
        waiting += row && row->isPending();
    EXPECT_GT(waiting, params->images.size() - 10) << "the entries are built as they are shown or read";
    // The current image is selected though its entry was never built.
    EXPECT_EQ(list->getSelectedIndex(), 150);

    // Read through the list, every entry is there with its label and the key that opens it.
    EXPECT_EQ(labels(), expected);
    for (const int at : {0, 149, 150, 199}) {
        SCOPED_TRACE(at);
        auto entry = list->getItem(at);
        ASSERT_TRUE(entry);
        EXPECT_EQ(viewer->getProofImageIndex(thumbImageKeyFromArgument(entry->getData())), at);
        EXPECT_EQ(entry->mSelected, at == 150);
    }
}

TEST_F(FloatingBar, TheListGivenItsEntriesIsTheListReadFromItsWholeDescription)
{
    // The bar hands its list the rows as entries; read from the whole description of the
    // list (every row written in it), the same list must come out, row for row: a short list
    // built at once and a long one kept pending, with names that need escaping.
    struct Row {
        std::string text, data, tag, x, y, w, h, field;
        bool pending = false, selected = false;
        int32_t index = 0, itemHeight = 0, fontSize = 0;
        bool operator==(const Row&) const = default;
    };
    const auto snapshot = [](qorUIObjectComboBox& list, bool build) {
        std::vector<Row> rows;
        for (int i = 0; i < static_cast<int>(list.mRows.size()); ++i) {
            auto row = build ? list.getItem(i) : list.mRows[static_cast<size_t>(i)];
            if (!row) {
                rows.push_back({});
                continue;
            }
            rows.push_back({row->getText(), row->getData(), row->mColorTag, row->mBox.mX, row->mBox.mY, row->mBox.mW,
                            row->mBox.mH, row->mTextField ? row->mTextField->text() : "", row->isPending(),
                            row->mSelected, row->mIndex, row->mItemHeight,
                            row->mTextField ? row->mTextField->mFontSize : 0});
        }
        return rows;
    };
    const auto colours = [](qorUIObjectComboBox& list) {
        std::vector<std::array<float, 8>> out;
        for (auto& row : list.mRows) {
            const qorVector4 a = row->mColor;
            const qorVector4 b = row->mTextField ? row->mTextField->mColor : qorVector4{};
            out.push_back({a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w});
        }
        return out;
    };
    const auto rects = [](qorUIObjectComboBox& list) {
        std::vector<std::array<double, 4>> out;
        for (auto& row : list.mRows) {
            const qorRect r = row->getRect(false);
            out.push_back({r.left, r.top, r.right, r.bottom});
        }
        return out;
    };
    for (const size_t count : {size_t{4}, size_t{210}}) {
        SCOPED_TRACE(count);
        viewer->mViewerParams = params = viewertest::proofOfImages(11, static_cast<int32_t>(10 + count));
        for (size_t i = 0; i < count; ++i) {
            auto& image = params->images[i];
            image->name = i % 2 ? "Brochure & \"Flyer\" <" + std::to_string(i) + ">'s.tif"
                                : "Image " + std::to_string(i) + ".tif";
            image->pageNumber = static_cast<int32_t>(i % 3) + 1;
            image->parentFileVersion = static_cast<int32_t>(i % 4);
        }
        viewer->mCurrentProofImage = params->images[count - 2];
        viewer->createFloatingBar();
        auto list = dropdown();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->mRows.size(), count);
        const std::string label = list->getLabel(true);
        const int selected = list->getSelectedIndex();
        const qorRect box = list->getRect(false);
        const std::vector<Row> before = snapshot(*list, false);
        const std::vector<Row> beforeBuilt = snapshot(*list, true);
        const auto beforeColours = colours(*list);
        const auto beforeRects = rects(*list);
        list->checkEnableScrollbar();
        const int32_t range = list->mVScrollRange;

        // The same list object read from the whole description, then selected and laid out
        // as the bar does after making it.
        const std::string entry = viewer->createImagesListDropdown(nullptr);
        const size_t at = entry.find("content='") + 9;
        const std::string whole = Base64::decode(entry.substr(at, entry.find('\'', at) - at));
        ASSERT_NE(whole.find("<listItem"), std::string::npos);
        list->setDefinition(whole);
        list->mChangedSelectionAction = "changeURL";
        viewer->updateImagesListDropdownSelection();
        EXPECT_EQ(list->getLabel(true), label);
        EXPECT_EQ(list->getSelectedIndex(), selected);
        const qorRect readBox = list->getRect(false);
        EXPECT_EQ(readBox.left, box.left);
        EXPECT_EQ(readBox.top, box.top);
        EXPECT_EQ(readBox.right, box.right);
        EXPECT_EQ(readBox.bottom, box.bottom);
        const std::vector<Row> after = snapshot(*list, false);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(after[i] == before[i]) << "row " << i << ": " << before[i].text << " / " << after[i].text;
        const std::vector<Row> afterBuilt = snapshot(*list, true);
        for (size_t i = 0; i < afterBuilt.size(); ++i)
            EXPECT_TRUE(afterBuilt[i] == beforeBuilt[i])
                << "built row " << i << ": " << beforeBuilt[i].field << " / " << afterBuilt[i].field;
        EXPECT_EQ(colours(*list), beforeColours);
        EXPECT_EQ(rects(*list), beforeRects);
        list->checkEnableScrollbar();
        EXPECT_EQ(list->mVScrollRange, range);
    }
}
