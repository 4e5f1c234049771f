// The notes panel of a busy proof: 300 notes with two replies each, built from the image's
// notes (filter, rights, each note's markup shown) and laid out once with every row
// measured, as opening the notes panel does. Prints the median and the best of several
// runs beside the goal (100 ms) as a ratio (below 1 meets it), on an offscreen EGL context.
// The rows a long panel leaves waiting are built as the first paint builds them (those in
// view); "--whole" builds every row with the panel, as short panels are, for comparison.
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/notes/noteMarkups.h"
#include "viewer/notes/qorNotesPanel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNotes = 300;
constexpr int kReplies = 2;
// An odd count, so the median after sorting is one measured run: index 11 / 2 = 5, the sixth
// fastest.
constexpr int kRuns = 11;
constexpr double kGoalMs = 100.0;
constexpr int kWidth = 1920, kHeight = 1080;

// The steady clock has an arbitrary starting point, so only the difference of two readings means
// something; it never steps back while a run is being timed.
double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct BareView : QORImageViewGL {
    using QORImageViewGL::QORImageViewGL;
    uint32_t displayID() override { return 0; }
    void setNeedsDisplay() override {}
};

// A parent of -1 marks a top note. The rectangle's left edge follows the id, which spreads the
// markups out: id 1003 gives left 3 and right 63. Ids 500 apart land on the same place.
std::shared_ptr<qorProofNote> makeNote(int32_t id, int32_t parent, const std::string& user, const std::string& text)
{
    auto note = std::make_shared<qorProofNote>();
    note->NoteID = id;
    note->ParentNoteID = parent;
    note->Username = user;
    note->firstName = user == "me" ? "Pat" : "Sam";
    note->lastName = "Reviewer";
    note->createDate = "2026-12-02 10:00:00";
    note->markupXML = "<markup><shape type='rect' left='" + std::to_string(id % 500) + "' top='20' right='" +
                      std::to_string(id % 500 + 60) + "' bottom='90' color='rgb(100%,0%,0%)'/></markup>";
    note->setText(text);
    return note;
}

} // namespace

int main(int argc, char** argv)
{
    const bool whole = argc > 1 && std::strcmp(argv[1], "--whole") == 0;
    // The largest size_t serves as the threshold, so the panel's 900 rows never reach it. It is
    // static and has to be set before the first panel is built.
    if (whole)
        qorNotesListPanel::sPendingRowsFrom = size_t(-1);
    // The scratch folder is declared before the context and the viewer, so it is destroyed after
    // them. The variables below point into it before the viewer is set up, which keeps the user's
    // own folders out of the run.
    lumivane_test::TempDir root;
    setenv("LUMIVANE_SHARED_DIR", (root.str() + "/shared").c_str(), 1);
    setenv("XDG_DATA_HOME", (root.str() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root.str() + "/cache").c_str(), 1);
    setenv("HOME", (root.str() + "/home").c_str(), 1);
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!context.ok()) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", context.error().c_str());
        return 1;
    }
    qorViewer::installInHost();
    auto instance = qorViewerInstance::createInstance("bench");
    auto viewer = instance->KXCreateViewer_MainThread();
    if (!viewer)
        return 1;
    // The rectangle's order is top, left, bottom, right, hence the height before the width.
    viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
    viewer->enableOverdraw();
    // The overlay covers the view, so that the panel has its full height of rows in view.
    qorViewport& view = viewer->viewport();
    view.mViewport = view.mContainer = {0, 0, double(kHeight), double(kWidth)};
    if (auto master = std::dynamic_pointer_cast<qorLayerMaster>(viewer->layerMaster()))
        master->mContainerRect = master->mViewportRect = view.mContainer;
    auto params = std::make_shared<qorViewerParams>();
    params->username = "me";
    viewer->mViewerParams = params;
    auto proof = std::make_shared<qorProofImage>(nullptr);
    proof->proofImageID = 11;
    proof->name = "busy.tif";
    proof->height = 4000;
    const std::string longText = "A note long enough to wrap over several lines of the row: the ink on the left "
                                 "edge of the cover runs too heavy, please check the cyan and the black.";
    for (int k = 0; k < kNotes; ++k) {
        // Each note takes a block of three ids, itself and its two replies: k = 1 gives 1003, with
        // replies 1004 and 1005. Blocks never overlap, so ids stay unique.
        const int32_t id = 1000 + k * (kReplies + 1);
        // Odd k belongs to the current user "me", even k to another one. Every third note has the
        // long text, so 100 of the 300 top rows wrap and heights differ.
        auto top = makeNote(id, -1, k % 2 ? "me" : "sam", k % 3 ? "Short note " + std::to_string(k) : longText);
        for (int r = 1; r <= kReplies; ++r)
            top->replies.push_back(makeNote(id + r, id, r % 2 ? "sam" : "me", "Reply " + std::to_string(r)));
        proof->notes.push_back(top);
    }
    params->images.push_back(proof);
    viewer->mCurrentProofImage = proof;

    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    // The same id as the proof image above, which ties this image to the proof's notes.
    img->setProofImageId(11);
    img->mView = std::make_shared<BareView>();
    img->mView->mImage = std::make_unique<QORImage>();
    // The size is set by hand because no image file is opened; the height matches the proof's
    // 4000.
    img->mView->mImage->mWidth = 6000;
    img->mView->mImage->mHeight = 4000;
    img->mView->setViewRectSize(1400, 1000);
    auto master = std::make_shared<qorLayerMaster>(instance, img->mView);
    img->mLayerMaster = master;
    master->createAnnotationLayer(0);
    // Needs the annotation layer created just above. It runs once, outside the timed loop, so
    // reading the markup XML is not part of the figures.
    applyNoteMarkupsTo(params.get(), img);
    viewer->mSelectedImg = img;

    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        // The previous run's panel is taken down before the clock starts, so only building is
        // timed.
        viewer->removeGroup("notes");
        const double t0 = now();
        viewer->createNotesListPanel();
        auto panel = viewer->getNotesPanel();
        // Counts all 900 rows, those still waiting to be built included; a panel that came out
        // short would give a flattering time.
        if (!panel || panel->rowCount() != size_t(kNotes * (kReplies + 1))) {
            std::fprintf(stderr, "the panel was not built with its %d rows\n", kNotes * (kReplies + 1));
            return 1;
        }
        // Layout comes first, since which rows are in view depends on it.
        panel->onAlignObjects();
        panel->buildShownRows();
        times.push_back(now() - t0);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2], best = times.front();
    // The last run's panel is still up, because the loop removes a panel only at the start of a
    // run; the built row count printed is that run's.
    auto panel = viewer->getNotesPanel();
    std::printf("notes panel of %d notes with %d replies each, build and first layout (%s, %zu rows built), %d "
                "runs:\n",
                kNotes, kReplies, whole ? "every row" : "rows in view", panel ? panel->builtRowCount() : size_t(0),
                kRuns);
    std::printf("  median %8.2f ms, best %8.2f ms (goal %.0f ms), median's ratio to the goal %.2f\n", median, best,
                kGoalMs, median / kGoalMs);
    // The panel and the image go before the viewer, and the viewer before its instance. The GL
    // context, declared earlier in main, still exists throughout.
    viewer->removeGroup("notes");
    img->term();
    viewer->mSelectedImg.reset();
    viewer.reset();
    qorViewerInstance::removeInstanceRef(instance);
    return 0;
}
