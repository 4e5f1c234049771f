// The thumbnails' descriptions: the geometry and ids of an image tile and of an image
// thumbnail sticker, and the folder tiles' icons and item counts.
#include "foundation/Base64.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_overdraw/uiDescriptionTree.h"
#include "viewer/core/thumbDescriptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace lumivane_test;

namespace {

// Every case starts with fresh id counters and the UI scale at 1.
class ThumbDescriptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        uiBuilder::sGroupCount = uiBuilder::sStripCount = uiBuilder::sObjectCount = 0;
        uiBuilder::sDisableTextFieldTextures = false;
        uiScaler::mScale = 1;
    }
};

TEST_F(ThumbDescriptions, Geometry)
{
    const std::vector<DescriptionCase> cases = {
        {"an image tile 100 by 120",
         [] {
             uiBuilder b;
             return buildThumbObject(b, "http://h/f", "A", "rev 2", 0, 0, 100, 120, 7, 0, 9, 0, true, "", "", "open()",
                                     "", false);
         },
         // The picture, then two text lines 15 pixels apart, the second ending inside the tile.
         {{"image", 0, "width", "70"},
          {"image", 0, "height", "82"},
          {"image", 0, "fileID", "7"},
          {"image", 0, "pageNumber", "0"},
          {"image", 0, "fileOpenIcon", "<absent>"},
          {"textField", 0, "y", "82"},
          {"textField", 0, "tooltip", "<absent>"},
          {"textField", 1, "y", "97"},
          {"textField", 1, "text", "rev 2"},
          {"HBox", 0, "imageName", "A"}}},
        {"an image thumbnail 200 by 200",
         [] {
             uiBuilder b;
             addImageThumbnail(b, "pic", "x.png", "0", "0", 200, 200, 4, "black", "", true);
             return b.mEntries;
         },
         {{"image", 0, "id", "pic_image"},
          {"image", 0, "width", "195"},
          {"image", 0, "margin", "5"},
          {"HBox", 0, "positionCentered", "1"}}},
    };
    expectDescriptions(cases, [this] { SetUp(); });
}

// The tile's picture is the image folder's "icon.jpg", whether or not the folder's address
// ends with its "/" (the proof server's image locations do): an address with an empty
// segment has no place in the download cache and would never be fetched.
TEST_F(ThumbDescriptions, PictureAddressJoinsTheFolderWithOneSeparator)
{
    const struct {
        const char* folder;
        const char* picture;
    } cases[] = {
        {"https://h:8443/ProofImages/101/a.tiles/", "https://h:8443/ProofImages/101/a.tiles/icon.jpg"},
        {"https://h:8443/ProofImages/101/a.tiles", "https://h:8443/ProofImages/101/a.tiles/icon.jpg"},
    };
    for (const auto& c : cases) {
        uiBuilder b;
        const Tree tree(
            buildThumbObject(b, c.folder, "A", "", 0, 0, 120, 135, 1, 1, 2, 0, true, "", "", "", "", false));
        ASSERT_TRUE(tree.parsed()) << c.folder;
        EXPECT_EQ(Base64::decode(tree.attr("image", 0, "source64")), c.picture) << c.folder;
    }
}

TEST_F(ThumbDescriptions, FolderTiles)
{
    struct Case {
        int count;
        bool home;
        const char* want;
    };
    for (const Case& c :
         {Case{0, false, "0 items"}, Case{1, false, "1 item"}, Case{5, false, "5 items"}, Case{3, true, " "}}) {
        uiBuilder b;
        const Tree tree(buildFolderThumbObject(b, "u", "F", 0, 0, 100, 100, 4, "", c.count, true, c.home, "o()"));
        EXPECT_EQ(tree.attr("textField", 1, "text"), c.want);
        EXPECT_EQ(tree.attr("image", 0, "source64"),
                  Base64::encode(c.home ? "toolbar/folderHome.png" : "toolbar/folderUp.png"));
        EXPECT_EQ(tree.attr("image", 0, "home"), c.home ? "true" : "false");
    }
}

} // namespace
