// The 3-D object view painting offscreen at 1200 x 800: the shipped "Office" environment and
// a label with a six-channel decal and two spot layers on foil, 300 frames while the camera
// turns, at rest and then as a drag draws them (pressed on the view), then as many while the
// object turns under the still camera, at rest and dragged. Set-up (renderer,
// environment, object, materials, decal) is timed apart as the time to the first complete
// frame. Prints the median, the 95th percentile and the minimum frame of each.
// Mesa's llvmpipe is taken unless GALLIUM_DRIVER says otherwise.
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/shrmFolders.h"
#include "qor_tile/SpotFixtures.h"
#include "support/glTestSupport.h"
#include "support/startupFolders.h"
#include "support/testSupport.h"
#include "viewer/core/qorObjectView.h"

#include <GL/gl.h>
#include <Imath/ImathQuat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The view keeps the label's converted colour table in the user's data folder under a name
// made from the label's path, which lies in a scratch folder of each run's own.
const lumivane_test::StartupFolders gUserFolders({"XDG_DATA_HOME", "XDG_STATE_HOME"});

constexpr int kWidth = 1200, kHeight = 800, kFrames = 300;
constexpr int kDecalWidth = 1024, kDecalHeight = 768;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

fs::path resources() { return lumivane_test::binDir().parent_path() / "resources"; }

bool writeLabel(const fs::path& folder)
{
    fs::create_directories(folder);
    Bitmap decal;
    decal.setData(kDecalWidth, kDecalHeight, 6, 8, nullptr, true);
    Bitmap masks[2];
    for (Bitmap& m : masks) {
        m.setData(kDecalWidth, kDecalHeight, 1, 8, nullptr, true);
        m.fill(0);
    }
    for (int y = 0; y < kDecalHeight; ++y)
        for (int x = 0; x < kDecalWidth; ++x) {
            uint8_t* p = decal.data + size_t(y) * size_t(decal.rowBytes) + size_t(x) * 6;
            p[0] = uint8_t(255 * x / kDecalWidth);
            p[1] = uint8_t(255 * y / kDecalHeight);
            p[2] = uint8_t((x ^ y) & 255);
            p[3] = uint8_t(x % 64 < 8 ? 200 : 0);
            const bool band = y > kDecalHeight / 3 && y < 2 * kDecalHeight / 3;
            for (int s = 0; s < 2; ++s) {
                const bool on = band && (x * 2 / kDecalWidth) == s;
                p[4 + s] = on ? 255 : 0;
                masks[s].data[size_t(y) * size_t(masks[s].rowBytes) + size_t(x)] = on ? 255 : 0;
            }
        }
    const std::vector<std::string> names = {"Cyan", "Magenta", "Yellow", "Black", "WarmRed", "CoolBlue"};
    TIFFOutput out((folder / "Image.tif").string());
    out.inkNames = &names;
    if (!out.writeBitmapToFile(decal, 1, 72.0f, false))
        return false;
    for (int s = 0; s < 2; ++s)
        if (!TIFFOutput((folder / ("Image.s" + std::to_string(s) + ".tif")).string())
                 .writeBitmapToFile(masks[s], 1, 72.0f, false))
            return false;
    fs::copy_file(spot_fixtures::kxsPath(), folder / "PrinterProfile.icc", fs::copy_options::overwrite_existing);
    spot_fixtures::writeSpotLibrary(folder);
    return true;
}

bool pending(const qorObjectView& view)
{
    return std::any_of(std::begin(view.mPending), std::end(view.mPending), [](uint8_t f) { return f != 0; });
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1);
    return values[index];
}

} // namespace

int main()
{
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!context.ok()) {
        std::fprintf(stderr, "no offscreen OpenGL: %s\n", context.error().c_str());
        return 1;
    }
    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    lumivane_test::TempDir cache, labels;
    const std::string database = fxdb::databaseFolder(resources().string());
    SHRMFolders::setDefault({database, cache.str()});
    commonFolders::customCalibratorResourcesPath = resources().string();
    const fs::path label = labels.path() / "FxLabel";
    if (!writeLabel(label)) {
        std::fprintf(stderr, "cannot write the label folder\n");
        return 1;
    }

    // Set-up, to the first complete frame.
    const Clock::time_point start = Clock::now();
    auto view = std::make_shared<qorObjectView>(nullptr, resources().string());
    view->mUsesInstanceContext = true;
    view->setViewRectSize(kWidth, kHeight);
    view->mViewAspect = float(kWidth) / float(kHeight);
    view->mLayersPending = 0;
    view->mLayerFolder = label.string();
    view->mEnvironmentToShow = "Office";
    view->mSubstrateToShow = "Foil";
    view->setDefaults();
    view->parseDecalChannelsFromText("<I CHANNELNAMES=\"Cyan,Magenta,Yellow,Black,WarmRed,CoolBlue\" "
                                     "CHANNELCOLORS=\"a,b,c,d,e,f\"/>");
    view->mChannels[4].color[0] = 0.9f;
    view->mChannels[5].color[2] = 0.9f;
    std::fflush(stderr);
    FILE* quiet = std::freopen("/dev/null", "w", stderr); // the set-up's progress notes
    int setupFrames = 0;
    for (; setupFrames < 10 && (pending(*view) || setupFrames == 0); ++setupFrames) {
        glViewport(0, 0, kWidth, kHeight);
        view->paintGLsub(0, 0);
    }
    // The first frame after set-up converts the decal for its channels.
    glViewport(0, 0, kWidth, kHeight);
    view->paintGLsub(0, 0);
    glFinish();
    const double firstFrame = msSince(start);
    if (pending(*view) || view->mDrawnLayers.size() != 2) {
        std::printf("set-up incomplete: %d frames, %zu spot layers drawn\n", setupFrames, view->mDrawnLayers.size());
        return 1;
    }

    // The turn at rest, then the same turn drawn as a drag draws it (the pointer pressed on
    // the view, the camera still turned from here).
    const auto turn = [&](glh::glut_simple_mouse_interactor* turned) {
        std::vector<double> frames;
        frames.reserve(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            const float angle = float(i) * 1.2f * 3.14159265f / 180.0f;
            turned->trackball.r = Imath::Quatf(std::cos(angle / 2), 0, std::sin(angle / 2), 0);
            const Clock::time_point t = Clock::now();
            glViewport(0, 0, kWidth, kHeight);
            view->paintGLsub(0, 0);
            glFinish();
            frames.push_back(msSince(t));
        }
        return frames;
    };
    const std::vector<double> frames = turn(view->mCameraInteractor);
    view->mouseEvent(0, kWidth / 2, kHeight / 2, 0, 0);
    const std::vector<double> dragFrames = turn(view->mCameraInteractor);
    view->mouseEvent(1, kWidth / 2, kHeight / 2, 0, 0);
    // The object turned under a still camera, as a drag turns it unless the panel has the
    // camera turned: at rest (each frame a new pose, as after a release) and while dragging.
    view->mCameraInteractor->trackball.r = Imath::Quatf(1, 0, 0, 0);
    const std::vector<double> objectFrames = turn(view->mObjectInteractor);
    view->mouseEvent(0, kWidth / 2, kHeight / 2, 0, 0);
    const std::vector<double> objectDragFrames = turn(view->mObjectInteractor);
    view->mouseEvent(1, kWidth / 2, kHeight / 2, 0, 0);
    (void)quiet;
    std::printf("objectView_bench: %d x %d, %d frames, decal %d x %d x 6, 2 spot layers\n", kWidth, kHeight, kFrames,
                kDecalWidth, kDecalHeight);
    std::printf("  first complete frame (set-up included): %.1f ms in %d set-up paints\n", firstFrame, setupFrames);
    std::printf("  frame median %.2f ms, 95th percentile %.2f ms, minimum %.2f ms (goal: median at most 25 ms)\n",
                percentile(frames, 0.5), percentile(frames, 0.95), *std::min_element(frames.begin(), frames.end()));
    std::printf("  while dragging: frame median %.2f ms, 95th percentile %.2f ms, minimum %.2f ms\n",
                percentile(dragFrames, 0.5), percentile(dragFrames, 0.95),
                *std::min_element(dragFrames.begin(), dragFrames.end()));
    std::printf("  the object turned: frame median %.2f ms, 95th percentile %.2f ms, minimum %.2f ms\n",
                percentile(objectFrames, 0.5), percentile(objectFrames, 0.95),
                *std::min_element(objectFrames.begin(), objectFrames.end()));
    std::printf("  the object turned while dragging: frame median %.2f ms, 95th percentile %.2f ms, minimum %.2f ms\n",
                percentile(objectDragFrames, 0.5), percentile(objectDragFrames, 0.95),
                *std::min_element(objectDragFrames.begin(), objectDragFrames.end()));
    return 0;
}
