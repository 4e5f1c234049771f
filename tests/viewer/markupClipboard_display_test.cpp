// A densitometer point copies its read-out to the desktop's clipboard through the image
// item's hook: on the image the X CLIPBOARD selection then holds the stored pixel's text,
// off the image (no pixel data) nothing is copied and the selection keeps what it held.
#include "viewer/imgFixture.h"

#include "qor_overdraw/qorAnnotationsLayer.h"
#include "support/testSupport.h"
#include "viewer/core/qorImgCallbacks.h"

#include "support/clipboardTestSupport.h" // after the test framework: X11 defines None and Bool

using namespace imgtest;

namespace {

class MarkupClipboard : public CpuImgFixture {
protected:
    void SetUp() override
    {
        CpuImgFixture::SetUp();
        reader = XOpenDisplay(nullptr);
        if (!reader)
            LUMIVANE_SKIP_UNLESS_CI() << "no X display to hold the clipboard";
        window = XCreateSimpleWindow(reader, DefaultRootWindow(reader), 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override
    {
        if (reader) {
            XDestroyWindow(reader, window);
            XCloseDisplay(reader);
        }
        CpuImgFixture::TearDown();
    }
    std::string clipboard() { return lumivane_test::clipboardText(reader, window); }

    Display* reader = nullptr;
    Window window = 0;
};

TEST_F(MarkupClipboard, DensitometerCopiesItsReadOutAndNothingWithoutPixelData)
{
    std::shared_ptr<ProbeImg> img;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorAnnotationsLayer> markups;
    ASSERT_NO_FATAL_FAILURE(readyItemWithMarkups(sampleAddress(), img, master, markups));
    master->mZoom = 1;
    master->mImageOrigin = {0, 0};
    master->mViewOffset = {0, 0};
    master->mViewRect = {0, 0, 480, 640};
    master->mRotation = kIdentityMatrix4;

    // The selection starts with text of another copy, made through the same hook.
    writeToClipboard_Callback(img->mView, "copied earlier");
    ASSERT_EQ(clipboard(), "copied earlier");

    struct Case {
        const char* name;
        int x, y;
        bool onImage;
    };
    const Case cases[] = {
        {"left of the image", -40, 50, false},
        {"below the image", 30, 100000, false},
        {"on the image", 30, 50, true},
    };
    std::string held = "copied earlier";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markups->destroyAnnotations();
        markups->mDrawOwnerID = "7";
        auto densito = std::dynamic_pointer_cast<qorAnnotationDensito>(
            markups->createAnnotation("densitometer", {double(c.y), double(c.x), double(c.y), double(c.x)}));
        ASSERT_NE(densito, nullptr);
        auto node = markups->mCurrentNode.lock();
        ASSERT_NE(node, nullptr);
        node->mSelectedItem = densito;
        const std::string readOut = img->mView->getPixelDataString(c.x, c.y, false);
        EXPECT_EQ(readOut.empty(), !c.onImage) << readOut;
        node->writeToClipboard();
        if (c.onImage)
            held = readOut;
        EXPECT_EQ(clipboard(), held);
    }
}

} // namespace
