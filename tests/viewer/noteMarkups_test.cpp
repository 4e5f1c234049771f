// The note markups on the image items: an image shows the markups its notes carry once
// its overlay is set up, and again after the proof's notes change.
#include "viewerImagesFixture.h"

#include "viewer/notes/noteMarkups.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Nothing here needs a window.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

using namespace viewertest;

class NoteMarkups : public ViewerImages {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        qorLayerMaster::installInHost();
    }
    void TearDown() override
    {
        ViewerImages::TearDown();
        qorLayerMasterCore::setFactory(nullptr);
    }
    // A note of the proof image `id` whose markup holds the shapes given; no shapes: a note
    // without markup text.
    std::shared_ptr<qorProofNote> note(int32_t imageId, int32_t noteId, const std::string& shapes)
    {
        auto made = std::make_shared<qorProofNote>();
        made->NoteID = noteId;
        if (!shapes.empty()) {
            made->markupXML = "<markup>" + shapes + "</markup>";
            made->setText("note " + std::to_string(noteId));
        }
        proofImages::getProofImageByID(params.get(), imageId)->notes.push_back(made);
        return made;
    }
    static std::vector<std::string> ids(const std::shared_ptr<qorImg>& img)
    {
        std::vector<std::string> out;
        auto master = img->mLayerMaster.lock();
        auto layer = master ? master->findAnnotations() : nullptr;
        if (!layer)
            return {"<no markup layer>"};
        for (const auto& node : layer->mNodes)
            out.push_back(node->mID + ":" + std::to_string(node->mItems.size()));
        return out;
    }
};

TEST_F(NoteMarkups, ShownOnceTheOverlayIsSetUpAndAgainAfterANotesUpdate)
{
    note(11, 501, R"~(<shape type="rect" left="1" top="2" right="30" bottom="40"/><shape type="oval"/>)~");
    note(11, 502, "");
    auto plain = std::make_shared<qorProofNote>();
    plain->NoteID = 503;
    plain->setText("no markup"); // a markup text with the note's text and no shapes
    proofImages::getProofImageByID(params.get(), 11)->notes.push_back(plain);
    note(12, 601, R"~(<shape type="measure" left="1" top="1" right="9" bottom="9"/>)~");

    auto img = item(11, 0, 0);
    auto other = item(12, 0, 1);
    select(img);
    img->enableOverdraw();
    other->enableOverdraw();
    // Markup ids are the note ids; each image shows its own notes' markups.
    EXPECT_EQ(ids(img), (std::vector<std::string>{"501:2", "503:0"}));
    EXPECT_EQ(ids(other), std::vector<std::string>{"601:1"});

    // A notes update: the selected image shows the markups as the notes now have them.
    note(11, 504, R"~(<shape type="rect"/>)~");
    viewer->notesUpdated();
    EXPECT_EQ(ids(img), (std::vector<std::string>{"501:2", "503:0", "504:1"}));
    EXPECT_EQ(ids(other), std::vector<std::string>{"601:1"}) << "only the selected image is read again";

    // Emptied with the notes gone.
    proofImages::getProofImageByID(params.get(), 11)->notes.clear();
    viewer->notesUpdated();
    EXPECT_TRUE(ids(img).empty());
    clearNoteMarkupsOf(other);
    EXPECT_TRUE(ids(other).empty());
}

TEST_F(NoteMarkups, HighlightsAndUnselectingAskTheMarkupLayer)
{
    note(11, 501, R"~(<shape type="rect" left="1" top="2" right="30" bottom="40"/>)~");
    auto img = item(11, 0, 0);
    select(img);
    img->enableOverdraw();
    auto layer = img->mLayerMaster.lock()->findAnnotations();
    EXPECT_FALSE(img->hasHighlightedMarkups());
    layer->selectMarkupWithID("501", true, true);
    EXPECT_TRUE(img->hasHighlightedMarkups());
    img->unselectNotesShapes();
    EXPECT_FALSE(img->hasHighlightedMarkups());
    EXPECT_EQ(layer->mCurrentNode.lock(), nullptr);
}

} // namespace
