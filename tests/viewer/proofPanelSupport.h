// What the suites of the viewer's panels share: a recording page for the proof images, the
// channels of an image item, the user's rights, the notices shown, a viewer of a subclass
// made as the host makes it, and a fixture with the first image of the proof open.
#pragma once

#include "viewerImagesFixture.h"

#include "app/qorHostedViewer.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/uiActions.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorProofLink.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/uiDescriptionSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewertest {

// The page the proof images talk to: the scripts sent and run are kept (a run refused, as a
// viewer without a page channel refuses it, while `refuse` holds), and the server ids go to
// the viewer named for them, as the program's own link hands them on.
class RecordingLink : public qorProofLink {
public:
    void callJavaScriptV6(const std::string& script) override { scripts.push_back(script); }
    bool runJavaScript(const std::string& script) override
    {
        if (refuse)
            return false;
        scripts.push_back(script);
        return true;
    }
    void assignProofNoteID(qorProofNote& note, int32_t id) override
    {
        if (auto v = noteIdsTo.lock())
            v->assignProofNoteID(note, id);
    }
    void assignProofSignoffID(qorProofSignoff& signoff, int32_t id) override
    {
        if (auto v = signoffIdsTo.lock())
            v->assignProofSignoffID(signoff, id);
    }
    std::string sessionUsername() const override { return user; }
    std::string signoffModel() const override { return model; }

    // The scripts that begin with the name, in order.
    std::vector<std::string> calls(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const auto& s : scripts)
            if (s.rfind(name + "(", 0) == 0)
                out.push_back(s);
        return out;
    }
    // The fields of the proof-image updates sent, in order: "name=value", or the names alone.
    std::vector<std::string> fields(bool withValues = true) const
    {
        std::vector<std::string> out;
        for (const auto& script : scripts) {
            const std::string head = "updateProofImage('";
            const size_t at = script.find(head);
            if (at == std::string::npos)
                continue;
            const size_t start = at + head.size();
            const lumivane_test::ParsedXml update(
                Base64::decode(script.substr(start, script.find('\'', start) - start)));
            for (size_t i = 0; update.attr("field", "name", i); ++i)
                out.push_back(*update.attr("field", "name", i) +
                              (withValues ? "=" + update.attr("field", "value", i).value_or("") : ""));
        }
        return out;
    }
    std::vector<std::string> fieldNames() const { return fields(false); }

    std::vector<std::string> scripts;
    bool refuse = false;
    std::string user = "ann";
    std::string model = "5.x";
    std::weak_ptr<qorViewer> noteIdsTo, signoffIdsTo;
};

inline std::map<std::string, std::string> rgb(double r, double g, double b)
{
    return {{"R", std::to_string(r)}, {"G", std::to_string(g)}, {"B", std::to_string(b)}};
}

// The item's channels, all shown in one colour at the image's own opacity, without effects,
// over CMYK data whose profile has the four process inks first.
inline void setChannels(qorImg& img, const std::vector<std::string>& names,
                        const std::map<std::string, std::string>& colour = rgb(0.5, 0.25, 1))
{
    img.mChannelNames = names;
    img.mChannelColors.assign(names.size(), colour);
    img.mChannelVisible.assign(names.size(), true);
    img.mChannelOpacity.assign(names.size(), -1.0f);
    img.mChannelFx.assign(names.size(), false);
    img.mHasCMYKData = true;
    img.mProfileChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    img.mProfileChannelIndices = {0, 1, 2, 3};
}

inline void setRight(qorViewerParams& params, const char* name, bool granted)
{
    params.permissions.slots[static_cast<size_t>(qorPermissions::slotOf(name))] = granted;
}

// The texts of the quick notifications the viewer shows, oldest first.
inline std::vector<std::string> notices(const qorViewer& viewer)
{
    std::vector<std::string> out;
    for (auto& n : viewer.mQuickNotifications)
        out.push_back(n->text());
    return out;
}

// One action through the viewer's own command table, as the main loop hands it on.
inline void runViewerCommand(std::shared_ptr<qorViewer> viewer, const std::string& action, void* data, int64_t number)
{
    viewer->viewerChecks(uiActions::getCommand(action), uiActions::getArgs(action), data, number);
}

// Runs the overlay's queued actions pass by pass, as the main loop does, until none is left
// or `passes` have run.
inline void runQueuedActions(qorViewer& viewer, int passes)
{
    for (int pass = 0; pass < passes && !viewer.layerMaster()->queuedActions().empty(); ++pass)
        viewer.layerMaster()->performDelayedActionsMainThread();
}

// A press (or a release) at a point of a side panel, as the overlay hands it on; whether the
// panel took it.
template <class Panel>
bool pressPanel(Panel& panel, const std::shared_ptr<qorLayerMaster>& master, double x, double y, bool pressed)
{
    return panel.mousePressed(pressed,
                              qorTransformVector(static_cast<float>(x), static_cast<float>(y), false, false, master));
}

// The panel header's lock button takes a press at its middle before the panel does, and the
// viewer shows no notice for it.
template <class Panel>
void expectTheLockButtonTakesAPress(Panel& panel, qorViewer& viewer)
{
    auto lockButton = panel.getToolbar()->findUIObject("panelsLockButton");
    ASSERT_TRUE(lockButton);
    const qorRect b = lockButton->getRect(false);
    viewer.removeAllQuickNotifications();
    EXPECT_TRUE(pressPanel(panel, viewer.layerMaster(), (b.left + b.right) / 2, (b.top + b.bottom) / 2, true));
    EXPECT_TRUE(viewer.mQuickNotifications.empty());
}

// A viewer whose calibration check says what the test sets.
class CalibrationSetViewer : public qorViewer {
public:
    using qorViewer::qorViewer;
    bool isCalibrated() override { return calibrated; }
    bool calibrated = true;
};

// The two states in which the viewer refuses to change a proof's notes or sign-offs, each
// with the notice it shows instead.
struct RefusedChange {
    bool locked, calibrated;
    const char* notice;
};
inline const RefusedChange kRefusedChanges[] = {{true, true, "Image Locked"}, {false, false, "Not Calibrated"}};

// Whether the run has an X display for the text inputs the panels open.
inline bool hasXDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A viewer of the subclass for a new instance named `name`, made by the host's factory as the
// program makes its own, over a view of 600 × 800; null when none could be made.
template <class Viewer>
std::shared_ptr<Viewer> openViewerAs(const std::string& name, std::shared_ptr<qorViewerInstance>& instance,
                                     std::shared_ptr<qorViewer>& viewer)
{
    qorViewer::installInHost();
    auto made = makeHostedViewer<Viewer>(name, instance);
    viewer = made;
    return made;
}

// The proof's session: Ann Lee signed in to a server of the given version.
inline void signInAnn(qorViewerParams& params, int32_t proofID, const std::string& serverVersion = {})
{
    params.proofID = proofID;
    params.username = "ann";
    params.firstName = "Ann";
    params.lastName = "Lee";
    if (!serverVersion.empty())
        params.serverVersion = serverVersion;
}

// A proof of the images 11 to `lastImage` that Ann Lee has open in the viewer, the side panels
// locked in place; the proof's parameters.
inline std::shared_ptr<qorViewerParams> openAnnsProof(qorViewer& viewer, int32_t lastImage, int32_t proofID,
                                                      const std::string& serverVersion = {})
{
    auto params = proofOfImages(11, lastImage);
    signInAnn(*params, proofID, serverVersion);
    viewer.mViewerParams = params;
    viewer.mConfig.panelLocked = true;
    return params;
}

// Every image of the proof talks to the page and belongs to the proof.
inline void linkImages(qorViewerParams& params, const std::shared_ptr<qorProofLink>& link, int32_t proofID)
{
    for (auto& image : params.images) {
        image->instance = link;
        image->proofID = proofID;
    }
}

// The viewer's overlay over a view of width × height, its master given back.
inline void liveOverlay(qorViewer& viewer, std::shared_ptr<qorLayerMaster>& master, int width, int height)
{
    ASSERT_NO_FATAL_FAILURE(enableOverlay(viewer));
    master = std::dynamic_pointer_cast<qorLayerMaster>(viewer.layerMaster());
    ASSERT_NE(master, nullptr);
    overlayOverView(viewer, *master, width, height);
}

// A note or sign-off of that id by the user, written on the first of March 2026.
template <class Record>
std::shared_ptr<Record> authored(int32_t id, const std::string& user, const std::string& first, const std::string& last)
{
    auto record = std::make_shared<Record>();
    record->NoteID = id;
    record->Username = user;
    record->firstName = first;
    record->lastName = last;
    record->createDate = "2026-03-01T10:00:00Z";
    return record;
}

// A note by the user, of the parent (-1 for a thread's first note), with a rectangle markup
// whose left edge is the note's id.
inline std::shared_ptr<qorProofNote> makeNote(int32_t id, int32_t parent, const std::string& user,
                                              const std::string& first, const std::string& last,
                                              const std::string& text)
{
    auto note = authored<qorProofNote>(id, user, first, last);
    note->ParentNoteID = parent;
    note->markupXML = "<markup><shape type='rect' left='" + std::to_string(id) + "' top='200' right='" +
                      std::to_string(id + 200) + "' bottom='400' color='rgb(10%,50%,100%)'/></markup>";
    note->setText(text);
    return note;
}

// The viewer with the first image of proof 42 (named, if a name is given) open in an item of
// its own, selected.
class ProofImageOpen : public ViewerImages {
protected:
    void openProof(const std::string& name = {})
    {
        img = item(11, 0, 0);
        select(img);
        proof = params->images[0];
        proof->proofID = 42;
        if (!name.empty())
            proof->name = name;
        viewer->mCurrentProofImage = proof;
    }

    // The open proof image talks to a recording page.
    void linkPage()
    {
        link = std::make_shared<RecordingLink>();
        proof->instance = link;
    }

    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorProofImage> proof;
    std::shared_ptr<RecordingLink> link;
};

} // namespace viewertest
