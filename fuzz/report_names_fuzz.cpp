// Display, sensor and profile names of any bytes reach the HTML validation report: none of
// them may add markup. The input holds the three names separated by NUL bytes; the report
// built with them must have exactly the tags and quotes of the report built without
// names, and show each name escaped.
#include "QOR_CalSDK/reports/CalibrationReports.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "foundation/ApplicationServices.h"
#include "foundation/myXmlDoc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string gFolder;
qorDisplay* gDisplay = nullptr;

// The characters that make markup: tags, attribute quotes and entities' starts.
struct MarkupCount {
    size_t open = 0, close = 0, apostrophes = 0, quotes = 0;
    bool operator==(const MarkupCount&) const = default;
};

MarkupCount markupOf(const std::string& html)
{
    MarkupCount count;
    count.open = size_t(std::count(html.begin(), html.end(), '<'));
    count.close = size_t(std::count(html.begin(), html.end(), '>'));
    count.apostrophes = size_t(std::count(html.begin(), html.end(), '\''));
    count.quotes = size_t(std::count(html.begin(), html.end(), '"'));
    return count;
}

std::string reportWith(const std::string& display, const std::string& sensor, const std::string& profile)
{
    gDisplay->mUIName = display;
    qorSDKPrivate->mSensorParameters.mPluginName = sensor;
    calibrationReportValues& values = qorSDKPrivate->reportValues();
    values.mCustomProfileName = profile;
    return makeKXValidationReport(values);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/lumivane-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    gFolder = folder;
    // Every folder the calibrator touches lies below the temporary one; no X display.
    setenv("LUMIVANE_SHARED_DIR", (gFolder + "/shared").c_str(), 1);
    setenv("HOME", (gFolder + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (gFolder + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (gFolder + "/state").c_str(), 1);
    unsetenv("DISPLAY");
    std::filesystem::create_directories(gFolder + "/resources/Support");
    // The report logs its texts on every build; here they would only grow.
    for (const char* log : {"Tintmere.log", "BenQ.log", "QA.log"})
        ApplicationServices::addLogFile2BlackList(log);

    if (!QORCreateCalibrator(nullptr, gFolder + "/resources", "") || !qorSDKPrivate)
        std::abort();
    // Registered after the calibrator's own statics exist, so it runs before they go.
    atexit([] {
        QORDestroyCalibrator();
        std::filesystem::remove_all(gFolder);
    });
    gDisplay = new qorDisplay(0);
    qorDisplayParameters record;
    record.mDisplay = gDisplay;
    qorSDKPrivate->mDisplays.push_back(record);
    qorSDKPrivate->setSelected(0);
    // One white patch, so the report has a row and its figures.
    qorValidationResults& results = gDisplay->mValidationResults;
    results.mCount = 1;
    qorValidationPatch& white = results.mPatches[0];
    white.mRGB[0] = white.mRGB[1] = white.mRGB[2] = 255;
    white.mXYZ[0] = 95.05f, white.mXYZ[1] = 100, white.mXYZ[2] = 108.9f;
    white.mLab[0] = white.mTargetLab[0] = 100;
    white.mDeltaE = 0.5;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    size_t start = 0;
    while (names.size() < 2) {
        const size_t end = input.find('\0', start);
        if (end == std::string::npos)
            break;
        names.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    names.push_back(input.substr(std::min(start, input.size())));
    names.resize(3);

    const MarkupCount plain = markupOf(reportWith("", "", ""));
    const std::string html = reportWith(names[0], names[1], names[2]);
    if (!(markupOf(html) == plain))
        std::abort();
    // Each name is shown, escaped (the display's after its empty brand and a blank).
    for (const std::string& shown : {" " + xmlEscape(names[0]), xmlEscape(names[1]), xmlEscape(names[2])})
        if (html.find("<td style='font-size:100%; color: black;'>" + shown + "</td>") == std::string::npos)
            std::abort();
    return 0;
}
