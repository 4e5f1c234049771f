// The notes panel of a busy proof: 300 notes with two replies each, built from the image's
// notes (filter, rights, each note's markup shown) and laid out once with every row
// measured, as opening the notes panel does. Prints the median and the best of several
// runs beside the goal (100 ms) as a ratio (below 1 meets it), on an offscreen EGL context.
// The rows a long panel leaves waiting are built as the first paint builds them (those in
// view); "--whole" builds every row with the panel, as short panels are, for comparison.
#include "benchSupport.h"
#include "imageViewBench.h"
#include "panelBench.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/QORImage.h"
#include "viewer/notes/noteMarkups.h"
#include "viewer/notes/qorNotesPanel.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNotes = 300;
constexpr int kReplies = 2;
constexpr int kRuns = 11;
constexpr double kGoalMs = 100.0;
constexpr int kWidth = 1920, kHeight = 1080;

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
    if (whole)
        qorNotesListPanel::sPendingRowsFrom = size_t(-1);
    bench::PanelScene scene(kWidth, kHeight);
    if (!scene.ready())
        return 1;
    auto& viewer = scene.viewer();
    // The overlay covers the view, so that the panel has its full height of rows in view.
    qorViewport& view = viewer->viewport();
    view.mViewport = view.mContainer = {0, 0, double(kHeight), double(kWidth)};
    if (auto master = std::dynamic_pointer_cast<qorLayerMaster>(viewer->layerMaster()))
        master->mContainerRect = master->mViewportRect = view.mContainer;
    auto proof = scene.session->openProof();
    auto params = viewer->mViewerParams;
    params->username = "me";
    proof->proofImageID = 11;
    proof->name = "busy.tif";
    proof->height = 4000;
    const std::string longText = "A note long enough to wrap over several lines of the row: the ink on the left "
                                 "edge of the cover runs too heavy, please check the cyan and the black.";
    for (int k = 0; k < kNotes; ++k) {
        const int32_t id = 1000 + k * (kReplies + 1);
        auto top = makeNote(id, -1, k % 2 ? "me" : "sam", k % 3 ? "Short note " + std::to_string(k) : longText);
        for (int r = 1; r <= kReplies; ++r)
            top->replies.push_back(makeNote(id + r, id, r % 2 ? "sam" : "me", "Reply " + std::to_string(r)));
        proof->notes.push_back(top);
    }

    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    img->setProofImageId(11);
    img->mView = std::make_shared<bench::BenchView>();
    img->mView->mImage = std::make_unique<QORImage>();
    img->mView->mImage->mWidth = 6000;
    img->mView->mImage->mHeight = 4000;
    img->mView->setViewRectSize(1400, 1000);
    auto master = std::make_shared<qorLayerMaster>(scene.session->instance, img->mView);
    img->mLayerMaster = master;
    master->createAnnotationLayer(0);
    applyNoteMarkupsTo(params.get(), img);
    viewer->mSelectedImg = img;

    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        viewer->removeGroup("notes");
        const double t0 = bench::nowMs();
        viewer->createNotesListPanel();
        auto panel = viewer->getNotesPanel();
        if (!panel || panel->rowCount() != size_t(kNotes * (kReplies + 1))) {
            std::fprintf(stderr, "the panel was not built with its %d rows\n", kNotes * (kReplies + 1));
            return 1;
        }
        panel->onAlignObjects();
        panel->buildShownRows();
        times.push_back(bench::nowMs() - t0);
    }
    const bench::Figures figures = bench::figuresOf(times);
    auto panel = viewer->getNotesPanel();
    std::printf("notes panel of %d notes with %d replies each, build and first layout (%s, %zu rows built), %d "
                "runs:\n",
                kNotes, kReplies, whole ? "every row" : "rows in view", panel ? panel->builtRowCount() : size_t(0),
                kRuns);
    std::printf("  median %8.2f ms, best %8.2f ms (goal %.0f ms), median's ratio to the goal %.2f\n", figures.median,
                figures.minimum, kGoalMs, figures.median / kGoalMs);
    viewer->removeGroup("notes");
    img->term();
    viewer->mSelectedImg.reset();
    return 0;
}
