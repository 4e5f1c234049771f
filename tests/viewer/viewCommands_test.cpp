// The viewer's commands on the selected image: rotation, zoom (and the effects view's
// own zoom), the docked offsets, and markups drawn on the image and stored into a note.
#include "viewerImagesFixture.h"

#include "qor_overdraw/qor_uiobjects.h"
#include "qor_3D/SHRMManagerBase.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/notes/qorNotesState.h"

namespace {

// Nothing here needs a window.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

using viewertest::ViewerImages;

using ViewCommands = ViewerImages;

TEST_F(ViewCommands, RotationReadsBackReducedWithItsSign)
{
    EXPECT_EQ(viewer->getRotation(), 0) << "nothing selected";
    auto img = item(11, 0, 0);
    select(img);
    struct Case {
        int32_t set;
        int32_t read;
    };
    for (const Case c : {Case{450, 90}, Case{-90, -90}, Case{720, 0}, Case{-450, -90}, Case{359, 359}, Case{0, 0}}) {
        SCOPED_TRACE(c.set);
        viewer->setRotation(c.set);
        EXPECT_FLOAT_EQ(img->mView->getImage()->mRotation, float(c.set));
        EXPECT_EQ(viewer->getRotation(), c.read);
    }
    // A rotation too large for an integer still reads back as one within a turn.
    img->mView->getImage()->mRotation = 1e20f;
    EXPECT_GT(viewer->getRotation(), -360);
    EXPECT_LT(viewer->getRotation(), 360);

    // Without a proof image the command does nothing.
    img->mView->mImage.reset();
    viewer->setRotation(90);
    EXPECT_EQ(viewer->getRotation(), 0);
}

// The tool bar's rotate button turns the picture a quarter turn clockwise, coming back to
// upright after the fourth.
TEST_F(ViewCommands, TheRotateButtonStepsAQuarterTurnAndWrapsToUpright)
{
    auto img = item(11, 0, 0);
    select(img);
    struct Case {
        int32_t from;
        int32_t to;
    };
    for (const Case c : {Case{0, 90}, Case{90, 180}, Case{180, 270}, Case{270, 0}}) {
        SCOPED_TRACE(c.from);
        viewer->setRotation(c.from);
        viewer->rotate90();
        // Held within a turn as stored, not only as read back.
        EXPECT_FLOAT_EQ(img->mView->getImage()->mRotation, float(c.to));
    }
}

TEST_F(ViewCommands, ZoomActsOnTheSelectedViewOrResetsTheEffectsViews)
{
    auto img = item(12, 0, 0);
    select(img);
    img->mView->mActualSizeRatio = 2.0f;

    viewer->setZoom(-1);
    EXPECT_FLOAT_EQ(img->mView->getZoomFactor(), 0.2f);
    viewer->setZoomFactorRelativeToActualSize(1.5f);
    EXPECT_FLOAT_EQ(img->mView->getZoomFactor(), 3.0f);
    EXPECT_FLOAT_EQ(viewer->getZoomFactorRelativeToActualSize(), 1.5f);

    // The effects view: a chain of three object views, each with a zoom of its own.
    auto front = std::make_shared<qorObjectView>(nullptr, "");
    front->mZoom = 0.5f;
    front->mBackView = std::make_shared<qorObjectView>(nullptr, "");
    front->mBackView->mZoom = 2.0f;
    front->mBackView->mBackView = std::make_shared<qorObjectView>(nullptr, "");
    front->mBackView->mBackView->mZoom = 3.0f;
    img->mObjectView = front;
    viewer->mFxMode = true;

    viewer->setZoom(4.0f);
    for (auto view = front; view; view = view->mBackView)
        EXPECT_FLOAT_EQ(view->mZoom, 1.0f);
    EXPECT_FLOAT_EQ(img->mView->getZoomFactor(), 3.0f) << "the image view keeps its zoom";

    viewer->setZoomFactorRelativeToActualSize(0.25f);
    for (auto view = front; view; view = view->mBackView)
        EXPECT_FLOAT_EQ(view->mZoom, 0.25f);
    EXPECT_FLOAT_EQ(img->mView->getZoomFactor(), 3.0f);

    // An image that is not ready takes neither.
    img->mSetupState = 3;
    viewer->setZoom(2.0f);
    viewer->setZoomFactorRelativeToActualSize(2.0f);
    viewer->mFxMode = false;
    viewer->setZoom(2.0f);
    viewer->setZoomFactorRelativeToActualSize(2.0f);
    EXPECT_FLOAT_EQ(front->mZoom, 0.25f);
    EXPECT_FLOAT_EQ(img->mView->getZoomFactor(), 3.0f);
    EXPECT_EQ(viewer->getZoomFactorRelativeToActualSize(), 0.0f);
}

TEST_F(ViewCommands, DockedOffsetsAreStoredTopLeftBottomRight)
{
    viewer->setLayoutDockedOffsets(0, 450, 36, 120);
    const qorRect* offsets = viewer->dockedOffset();
    ASSERT_NE(offsets, nullptr);
    EXPECT_EQ(offsets->top, 36);
    EXPECT_EQ(offsets->left, 0);
    EXPECT_EQ(offsets->bottom, 120);
    EXPECT_EQ(offsets->right, 450);
}

class Markups : public ViewCommands {
protected:
    void SetUp() override
    {
        ViewCommands::SetUp();
        img = item(11, 0, 0);
        select(img);
        layer = markups(img);
        layer->createAnnotationNode(std::string("77"));
        markup = layer->getMarkupByID("77");
        note.NoteID = 77;
        note.setText("Red & <blue> \"too\"");
    }

    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorAnnotationsLayer> layer;
    std::shared_ptr<qorAnnotationNode> markup;
    qorProofNote note;
};

TEST_F(Markups, StoringTheMarkupKeepsTheNotesText)
{
    const std::string before = note.markupXML;
    ASSERT_NE(before.find("<text>"), std::string::npos) << before;

    viewer->saveAnnotationShapes(&note);

    EXPECT_NE(note.markupXML.find("id=\"77\""), std::string::npos) << note.markupXML;
    EXPECT_EQ(note.getText(), "Red & <blue> \"too\"");
    EXPECT_EQ(note.markupXML.find("<?xml"), std::string::npos) << "stored as the element alone";

    // A note whose markup the layer does not hold is left as it is.
    qorProofNote unknown;
    unknown.NoteID = 78;
    unknown.setText("kept");
    const std::string unknownBefore = unknown.markupXML;
    viewer->saveAnnotationShapes(&unknown);
    EXPECT_EQ(unknown.markupXML, unknownBefore);
}

TEST_F(Markups, DrawingStartsAndEndsOnTheSelectedImageOnly)
{
    viewer->startDrawAnnotation("rect", "77", 1, 0, 0, 3);
    EXPECT_TRUE(viewer->mNotes->mDrawingAnnotation);
    EXPECT_EQ(layer->mToolType, "rect");
    EXPECT_EQ(layer->mDrawOwnerID, "77");
    // Every markup item is drawn in the one markup line thickness, whatever was asked.
    EXPECT_FLOAT_EQ(layer->mDrawLineThickness, uiScaler::scaleValue(2.5f));

    // Ended without a note: nothing is stored.
    const std::string before = note.markupXML;
    viewer->endDrawAnnotation();
    EXPECT_FALSE(viewer->mNotes->mDrawingAnnotation);
    EXPECT_TRUE(layer->mToolType.empty());
    EXPECT_EQ(note.markupXML, before);

    // Ended with the note: its markup is stored.
    viewer->startDrawAnnotation("oval", "77", 0, 1, 0, 1);
    viewer->endDrawAnnotation(&note);
    EXPECT_FALSE(viewer->mNotes->mDrawingAnnotation);
    EXPECT_NE(note.markupXML.find("id=\"77\""), std::string::npos);

    // Nothing selected, or a selected image without its layer master: the flag stays.
    for (const bool drawing : {true, false}) {
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::to_string(drawing) + " selected " + std::to_string(selected));
            viewer->mSelectedImg.reset();
            if (selected) {
                auto bare = item(12, 0, 1);
                select(bare);
            }
            viewer->mNotes->mDrawingAnnotation = drawing;
            viewer->startDrawAnnotation("pen", "77", 0, 0, 1, 2);
            EXPECT_EQ(viewer->mNotes->mDrawingAnnotation, drawing);
            viewer->endDrawAnnotation(&note);
            EXPECT_EQ(viewer->mNotes->mDrawingAnnotation, drawing);
        }
    }
    EXPECT_TRUE(layer->mToolType.empty());
}

TEST_F(Markups, EditingAndDeletingReachTheSelectedImagesMarkups)
{
    viewer->enableAnnotationEditing("77", true);
    EXPECT_TRUE(markup->mEditingEnabled);
    viewer->enableAnnotationEditing("77", false);
    EXPECT_FALSE(markup->mEditingEnabled);

    viewer->mSelectedImg.reset();
    viewer->deleteAnnotationWithID("77");
    EXPECT_EQ(layer->getMarkupByID("77"), markup) << "nothing selected: nothing deleted";
    select(img);
    viewer->deleteAnnotationWithID("77");
    EXPECT_EQ(layer->getMarkupByID("77"), nullptr);
}

} // namespace

namespace {

using FxPointer = viewertest::ViewerImages;

TEST_F(FxPointer, AShownEffectsViewTakesTheDragOfTheSelectedImage)
{
    auto img = item(12, 0, 0);
    select(img);
    img->mObjectView = std::make_shared<qorObjectView>(nullptr, "");
    auto& view = *img->mObjectView;
    view.mSHRMManager = new SHRMManagerBase; // a scene is set up
    view.mObjectInteractor->trackball.w = view.mObjectInteractor->trackball.h = 200;
    const auto dragged = [&] {
        const Imath::Quatf before = view.getObjectRotation();
        img->mouseEvent(0, 100, 100, 0, 0);
        img->mouseEvent(2, 140, 100, 0, 0);
        img->mouseEvent(1, 140, 100, 0, 0);
        return !(view.getObjectRotation() == before);
    };
    struct Case {
        bool fxMode, showFx, turns;
    };
    for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        viewer->mFxMode = c.fxMode;
        img->mShowFx = c.showFx;
        EXPECT_EQ(dragged(), c.turns) << c.fxMode << c.showFx;
    }
    viewer->mFxMode = false;
}

} // namespace
