// What the calibration user-interface suites share: a viewer with its overlay drawing into
// an offscreen EGL context, whose queued actions run through the program's dispatcher; a
// calibrator whose display names the test chooses; a layer master that records the
// display identification icons instead of opening their windows; UI descriptions of
// groups and objects.
#pragma once

#include "../viewerImagesFixture.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "QOR_Display/displayParams.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorViewerParams.h"
#include "support/glTestSupport.h"
#include "support/screenInfo.h"
#include "support/testSupport.h"
#include "support/utcText.h"
#include "platform/x11screens/x11Screens.h"
#include "viewer/core/qorViewer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace calibui {

// No window is opened: the overlay paints offscreen and the identification icons are
// recorded.
inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

// The calibrator of the process, with the display names the test gives: the UI names
// (what the desktop dialog puts into the unmanaged list) and the names of the
// calibrator's display objects (what the calibrate button compares).
class FakeCalibrator : public QORCalibratorPrivate {
public:
    explicit FakeCalibrator(const std::string& resources) : QORCalibratorPrivate(nullptr, resources) {}
    std::vector<std::string> displays(bool useDisplayNames) override { return useDisplayNames ? objectNames : uiNames; }
    // The last calibration's report the test gives, else the calibrator's own.
    qorCalibrationReport* calibrationReport() override
    {
        return report ? &*report : QORCalibratorPrivate::calibrationReport();
    }

    std::vector<std::string> uiNames;
    std::vector<std::string> objectNames;
    std::optional<qorCalibrationReport> report;
};

// A layer master that keeps the identification icons it was asked to show and counts the
// times they were all removed; with `showIcons` it also shows them (tests with an X server).
class RecordingMaster : public qorLayerMaster {
public:
    using qorLayerMaster::qorLayerMaster;
    void showDisplayIconID(int displayIndex, bool show) override
    {
        shown.emplace_back(displayIndex, show);
        if (showIcons)
            qorLayerMaster::showDisplayIconID(displayIndex, show);
    }
    void freeDisplayIconIDs() override
    {
        ++freed;
        if (showIcons)
            qorLayerMaster::freeDisplayIconIDs();
    }

    std::vector<std::pair<int, bool>> shown;
    int freed = 0;
    bool showIcons = false;
};

// A window-level description of one group and its objects (id, type, content).
// The calibrate button's picture element, keeping the pictures it is given.
class RecordingImage : public qorUIImage {
public:
    using qorUIImage::qorUIImage;
    bool setupImage(const std::string& path, qorRect rect, int rotation) override
    {
        picture = path;
        return qorUIImage::setupImage(path, rect, rotation);
    }
    bool setupDownImage(const std::string& path) override
    {
        pressed = path;
        return qorUIImage::setupDownImage(path);
    }
    std::string picture, pressed;
};

struct ObjectDescription {
    std::string id, type, content;
};
inline std::string groupDocument(const std::string& id, const std::string& type, const std::string& content,
                                 const std::vector<ObjectDescription>& objects = {})
{
    std::string doc = "<root><groupBox id='" + id + "' type='" + type + "' content='" + Base64::encode(content) + "'/>";
    for (const ObjectDescription& o : objects)
        doc += "<object64 id='" + o.id + "' type='" + o.type + "' content='" + Base64::encode(o.content) + "'/>";
    return doc + "</root>";
}

// The build tree's resources: the viewer's pictures below "assets".
inline std::string buildResources() { return (lumivane_test::binDir().parent_path() / "resources").string(); }

class CalibrationViewer : public ::testing::Test {
protected:
    static constexpr int kWidth = 1600, kHeight = 900;

    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        qorFont::sKXClient = true;
        uiScaler::mScale = 1.0f;
        viewer = viewertest::openViewer(instanceName(), instance, {0, 0, double(kHeight), double(kWidth)});
        ASSERT_TRUE(viewer);
        viewer->mConnectResourcesPath = buildResources();
        qorLayerMasterCore::setFactory(
            [](std::shared_ptr<qorViewerInstance> host, const std::shared_ptr<qorViewerObject>& object) {
                return std::make_shared<RecordingMaster>(std::move(host), object);
            });
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = std::dynamic_pointer_cast<RecordingMaster>(viewer->layerMaster());
        ASSERT_TRUE(master);
        layer = master->findUIObjects();
        ASSERT_TRUE(layer);
        viewertest::overlayOverView(*viewer, *master, kWidth, kHeight);
        glViewport(0, 0, kWidth, kHeight);

        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        viewer->mViewerParams->proofID = 4711;
        viewer->mConfig.loaded = true;
        calibrator = std::make_unique<FakeCalibrator>(calibratorResources.str());
        calibrator->uiNames = {"Studio", "Side"};
        calibrator->objectNames = {"Studio Monitor 1", "Side Monitor 2"};
        arrange();
    }
    // What a suite adds once the viewer, its overlay and the calibrator are in place; not
    // called when they could not be made.
    virtual void arrange() {}
    // Puts a calibrator of the suite's own kind over the same resources in place of the
    // fake one (the old one goes first); gives the new one.
    template <class Calibrator>
    Calibrator* replaceCalibrator()
    {
        calibrator.reset();
        auto made = std::make_unique<Calibrator>(calibratorResources.str());
        Calibrator* kept = made.get();
        calibrator = std::move(made);
        return kept;
    }

    void TearDown() override
    {
        calibrator.reset();
        if (viewer)
            viewer->term();
        layer.reset();
        master.reset();
        viewer.reset();
        qorViewerInstance::deleteInstanceById(instanceName());
        qorLayerMaster::installInHost();
        uiScaler::mScale = 1.0f;
    }

    static std::string instanceName() { return "calibrationUI"; }

    // Runs the queued actions pass by pass, as the main loop does, until none is left.
    void runQueue()
    {
        for (int pass = 0; pass < 5 && !master->queuedActions().empty(); ++pass)
            master->performDelayedActionsMainThread();
    }

    void paint()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        master->containerPaint();
        glFinish();
    }

    // A tool bar holding only the calibrate button, grey and without a count, as the
    // program's tool bar starts; the button.
    void addCalibrateButton(std::shared_ptr<qorUIObjectButton>& calibrate)
    {
        const std::string button = "<objectXml type='button' id='calibrate'><HBox x='0' y='0' width='34' height='34'/>"
                                   "<image source='toolbar/but_calib_gray.png' x='0' y='0' width='34' height='34'/>"
                                   "<textField id='countDown' x='0' y='0' width='34' height='34' text=''/>"
                                   "</objectXml>";
        ASSERT_TRUE(viewer->createGroup(
            groupDocument("toolbar", "strip", "<root><HBox x='0' y='0' width='400' height='40' visible='true'/></root>",
                          {{"calibrate", "button", button}}),
            true));
        calibrate =
            std::dynamic_pointer_cast<qorUIObjectButton>(viewer->findGroup("toolbar")->findUIObject("calibrate"));
        ASSERT_TRUE(calibrate);
    }

    // A press and a release at a point of the view, as the window passes them on.
    void press(double x, double y) { master->manageMouseEvent(0, int(x), int(y)); }
    void release(double x, double y) { master->manageMouseEvent(1, int(x), int(y)); }
    void click(double x, double y)
    {
        press(x, y);
        release(x, y);
    }

    lumivane_test::EglOffscreenContext ctx{kWidth, kHeight};
    lumivane_test::TempDir calibratorResources;
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<RecordingMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
    std::unique_ptr<FakeCalibrator> calibrator;
};

using lumivane_test::utcText;

// The display database of the two displays the status tests use: a self-calibrating EIZO
// model ("Eizo *") and a generic display.
inline constexpr const char* kDisplayDatabase = R"(<?xml version="1.0" encoding="UTF-8"?>
<displays>
  <brand name="EIZO"><model filter="Eizo *"><product uiname="*"/></model></brand>
  <brand name="DELL"><model filter="DELL U2720Q"><product uiname="U2720Q"/></model></brand>
</displays>
)";

// The tag of a calibration for the proof's default target (D50, 160 cd/m²) that passes
// every check, made `hoursLeft` hours and half an hour before the end of an interval of
// `intervalDays`; `changes` replace keys ("" removes one).
inline std::map<std::string, std::string> calibratedTag(double hoursLeft, int32_t intervalDays,
                                                        const std::map<std::string, std::string>& changes = {})
{
    const std::time_t now = std::time(nullptr);
    const auto made = now - static_cast<std::time_t>((24.0 * intervalDays - hoursLeft) * 3600) - 1800;
    std::map<std::string, std::string> values = {
        {"whiteColTempCode", "1"},      {"whiteTargetx", "0.3457"},
        {"whiteTargety", "0.3585"},     {"whiteTargetY", "160"},
        {"whiteAfterCalibX", "154.27"}, {"whiteAfterCalibY", "160"},
        {"whiteAfterCalibZ", "131.98"}, {"averageDeltaE", "0.5"},
        {"maximumDeltaE", "2"},         {"lastValidationDateTimeUTC", utcText(now - 3600)},
        {"dateTimeUTC", utcText(made)}};
    for (const auto& [key, value] : changes) {
        if (value.empty())
            values.erase(key);
        else
            values[key] = value;
    }
    return values;
}

// Writes the profile the status refill looks for on the display, with that tag (none: no
// tag).
inline void writeProfileFor(qorViewer& viewer, int32_t display, const std::map<std::string, std::string>* values)
{
    const std::string file = viewer.makeDisplayProfilePath(display);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::string text;
    if (values)
        for (const auto& [k, v] : *values)
            text += k + " = " + v + "\n";
    std::vector<uint8_t> tag;
    if (values) {
        tag.assign(8 + text.size() + 1, 0);
        std::memcpy(tag.data() + 8, text.c_str(), text.size());
    }
    ASSERT_EQ(gCMS.lcms_createIdentityProfile(cmsCIExyY{0.3457, 0.3585, 1}, "sRGB", 160.0f, 2.2f, false, file.c_str(),
                                              "Eizo", values ? tag.data() : nullptr),
              0);
}
inline void writeProfileFor(qorViewer& viewer, int32_t display, const std::map<std::string, std::string>& values)
{
    writeProfileFor(viewer, display, &values);
}

// Two online displays, the self-calibrating EIZO model and the generic one, which the
// display database describes; display profiles in the per-display local folders, so that
// the current profile of a display is the one the status refill asks for. The tests write
// the profile of a display with the calibration tag they need.
// Puts back what the status suites change in the colour engine and the display services:
// no display profile paths, the system profile's use as it was, no display database.
inline void restoreDisplayState(bool ignoredSystemProfile)
{
    for (std::string& path : gCMS.mDisplayProfilePath)
        path.clear();
    gCMS.mIgnoreSystemProfile = ignoredSystemProfile;
    unloadDDCParams();
    DisplayServices::resourcesPath.clear();
}

class CalibrationStatusViewer : public CalibrationViewer {
protected:
    void arrange() override
    {
        mIgnored = gCMS.mIgnoreSystemProfile;
        gCMS.mIgnoreSystemProfile = true;
        DisplayServices::setSource([] {
            return std::vector<x11screens::ScreenInfo>{
                lumivane_test::screenInfo(70, "Eizo CG279X", 0, 0, 2560, 1440, true),
                lumivane_test::screenInfo(71, "DELL U2720Q", 2560, 0, 1920, 1080)};
        });
        std::filesystem::create_directories(database.path() / "Support");
        database.write("Support/DisplayParams.xml", kDisplayDatabase);
        unloadDDCParams();
        ASSERT_TRUE(ExtendedDisplayServices::initializeGlobalResources(database.str(), true));
        DisplayServices::queryDisplays(true);
        calibrator->uiNames = {"Eizo CG279X", "U2720Q"};
        calibrator->objectNames = {"Eizo CG279X 1", "U2720Q 2"};
        // The per-user folders last for the test program: no profile of an earlier test.
        for (int32_t display : {0, 1})
            removeProfile(display);
        arrangeStatus();
    }
    // What a suite adds once the displays and their database are in place as well.
    virtual void arrangeStatus() {}

    void TearDown() override
    {
        CalibrationViewer::TearDown();
        restoreDisplayState(mIgnored);
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }

    void writeProfile(int32_t display, const std::map<std::string, std::string>* values)
    {
        writeProfileFor(*viewer, display, values);
    }
    void writeProfile(int32_t display, const std::map<std::string, std::string>& values)
    {
        writeProfileFor(*viewer, display, &values);
    }
    void removeProfile(int32_t display) { std::filesystem::remove(viewer->makeDisplayProfilePath(display)); }

    lumivane_test::TempDir database;
    bool mIgnored = false;
};

} // namespace calibui
