// The level table, the light-response sources, the current booth and the model factory.
#include "QOR_Display/booths/viewBoothDevice.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QOR_Display/displayParamsLookup.h"
#include "foundation/ApplicationServices.h"
#include "foundation/folderRoots.h"

namespace {

constexpr float kPi4 = 3.1416f;
// Luminances beyond this are no booth's: they only guard the conversions to integers.
constexpr double kLuminanceBound = 1.0e7;

int32_t truncatedLuminance(double value)
{
    if (!(value > -kLuminanceBound))
        return value != value ? 0 : int32_t(-kLuminanceBound);
    if (value > kLuminanceBound)
        return int32_t(kLuminanceBound);
    return int32_t(value);
}

int boundedCode(int code)
{
    return code < 1 ? 1 : (code > luxDescriptionTable::kCodes ? luxDescriptionTable::kCodes : code);
}

} // namespace

// ---- the level table ----

void luxDescriptionTable::clear()
{
    mLux.clear();
    mLuminance.clear();
}

void luxDescriptionTable::buildTablesFromCD(const CollectData& data)
{
    clear();
    // A file with more patches than codes gives its first hundred: a lamp code has three digits.
    const int32_t count = data.mCount < 0 ? 0 : data.mCount;
    for (int32_t i = 0; i < count && i < kCodes; ++i) {
        XYZCol xyz{0.0f, 0.0f, 0.0f};
        data.mXYZ_Entry(i, &xyz);
        double Y = xyz.Y;
        if (!(Y == Y))
            Y = 0.0;
        Y = std::fmax(-kLuminanceBound, std::fmin(kLuminanceBound, Y));
        mLux.push_back(Y * 3.1416);
        mLuminance.push_back(truncatedLuminance(Y));
    }
    if (count != kCodes)
        fprintf(stderr, "luxDescriptionTable has an invalid size of %d\n", int(count));
}

void luxDescriptionTable::buildTablesFromLux(int, int middle, int top, float lux0, float luxMiddle, float luxTop)
{
    clear();
    middle = boundedCode(middle);
    top = boundedCode(top);
    for (int i = 1; i <= kCodes; ++i) {
        float lux;
        if (i < middle)
            lux = float(i) / float(middle) * (luxMiddle - lux0) + lux0;
        else if (i <= top)
            lux =
                top == middle ? luxMiddle : float(i - middle) / float(top - middle) * (luxTop - luxMiddle) + luxMiddle;
        else
            lux = luxTop;
        mLux.push_back(lux);
        mLuminance.push_back(truncatedLuminance(lux / kPi4));
        fprintf(stderr, "code=%d lux=%f lum=%d\n", i, lux, mLuminance.back());
    }
}

bool parseLumDescriptionLine(const std::string& line, boothLuxPoints& points)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return true;
    const std::string key = line.substr(0, colon);
    errno = 0;
    long value = std::strtol(line.c_str() + colon + 1, nullptr, 10);
    if (errno == ERANGE || value > 10000000L)
        value = value < 0 ? -10000000L : 10000000L;
    if (value < -10000000L)
        value = -10000000L;
    const int v = int(value);
    if (key == "0") {
        points.lux0 = v;
    } else if (key == "10" || key == "15") {
        points.middle = std::atoi(key.c_str());
        points.luxMiddle = v;
    } else if (key == "75" || key == "100") {
        points.top = std::atoi(key.c_str());
        points.luxTop = v;
    } else {
        return false;
    }
    return true;
}

// ---- the booth ----

viewBoothDevice* viewBoothDevice::mCurrentBooth = nullptr;
std::string viewBoothDevice::mResourcesPath;
int32_t viewBoothDevice::mOffset = 0;
bool (*viewBoothDevice::mCanChangeLuminanceCallback)(bool) = nullptr;
bool viewBoothDevice::mSkipAlertDialog = false;
bool viewBoothDevice::mViewboothControledExternally = false;
int32_t viewBoothDevice::mMainDisplayIndex = 0;
namespace {
// The booth chosen here is the selected booth of the display and booth database, with no lamp.
void recordInDisplayDatabase(const std::string& name) { displayParamsSelectViewBooth(name, ""); }
} // namespace

void (*viewBoothDevice::sRecordSelectedBooth)(const std::string&) = &recordInDisplayDatabase;

viewBoothDevice::~viewBoothDevice() { viewBoothDevice::deInit(); }

void viewBoothDevice::wait(int milliseconds)
{
    if (boothLinkHooks().wait)
        boothLinkHooks().wait(milliseconds);
}

bool viewBoothDevice::changeAllowed()
{
    return !mCanChangeLuminanceCallback || mCanChangeLuminanceCallback(mSkipAlertDialog);
}

int16_t viewBoothDevice::init()
{
    mConnected = true;
    const int16_t result = readLumDescription();
    wait(1000);
    return result;
}

int16_t viewBoothDevice::deInit()
{
    mLightResponse.reset();
    mConnected = false;
    return 0;
}

int16_t viewBoothDevice::sendViewboothCommand(const char*, char* answer, size_t capacity)
{
    fprintf(stderr, "SEND VIEWBOOTH COMMAND\n");
    if (answer && capacity)
        answer[0] = 0;
    return -1;
}

bool viewBoothDevice::readLumDescriptionNew()
{
    const std::string folder = mResourcesPath + "/Lights";
    for (const std::string& path : {folder + "/" + mName + ".txt", folder + "/JUST " + mName + ".txt"}) {
        ApplicationServices::dbLog("trying simplified ViewBooth data path:%s\n", path.c_str());
        std::vector<std::string> lines;
        if (!ApplicationServices::readTextFile(path.c_str(), lines))
            continue;
        boothLuxPoints points;
        for (const std::string& line : lines)
            if (!parseLumDescriptionLine(line, points))
                fprintf(stderr, "readLumDescriptionNew parsing error for:%s\n", line.c_str());
        fprintf(stderr, "readLumDescriptionNew values are: %d %d %d\n", points.lux0, points.luxMiddle, points.luxTop);
        mLuxTable.buildTablesFromLux(0, points.middle, points.top, float(points.lux0), float(points.luxMiddle),
                                     float(points.luxTop));
        return false;
    }
    return true;
}

int16_t viewBoothDevice::readLumDescription()
{
    mLightResponse = std::make_unique<CollectData>();
    const std::string shared = folderRootPath(FolderRoot::sharedSupport) + "/KX";
    makeFolders(shared);
    int16_t result = kCDErrFile;
    auto tryDataSet = [&](const std::string& path) {
        ApplicationServices::dbLog("trying ViewBooth data path:%s\n", path.c_str());
        auto data = std::make_unique<CollectData>();
        CollectData* target = data.get();
        result = CollectTheData(path.c_str(), &target);
        if (result != 0)
            return false;
        mLightResponse = std::move(data);
        mLuxTable.buildTablesFromCD(*mLightResponse);
        return true;
    };
    if (tryDataSet(shared + "/" + mName + ".CIE"))
        return 0;
    if (!readLumDescriptionNew())
        return 0;
    if (tryDataSet(mResourcesPath + "/Lights/" + mName + ".CIE"))
        return 0;
    if (tryDataSet(mResourcesPath + "/Lights/LightResponse_Adjust.CIE"))
        return 0;
    return result;
}

int16_t viewBoothDevice::lumToIntensity(float luminance)
{
    int index = 0;
    if (!mLuxTable.mLuminance.empty()) {
        const int32_t wanted = truncatedLuminance(luminance);
        for (size_t i = 0; i < mLuxTable.mLuminance.size(); ++i)
            if (mLuxTable.mLuminance[i] >= wanted) {
                index = int(i) + 1;
                break;
            }
    }
    int code = index + int16_t(mOffset & 0xFFFF);
    if (code < 2)
        code = 1;
    return int16_t(code);
}

// ---- the factory ----

const char* const viewBoothModelsNames[9] = {"JUST Color Communicator",   "JUST Color Communicator2",
                                             "JUST Virtual ProofStation", "SmartLightningSystem",
                                             "JUST LED Lighting",         "LED Lighting",
                                             "Florescent Lighting",       "Viewmark",
                                             "QOR Color Viewmark"};

namespace {

struct boothModel {
    viewBoothDevice* (*create)();
    const char* logLine;
};

const boothModel kModels[9] = {
    {CreateJUSTCommunicator, "Creating JUST Communicator Booth\n"},
    {CreateJUSTCommunicator, "Creating JUST Communicator Booth\n"},
    {CreateJUSTVirtualProofStation, "Creating JUST VirtualProofStation Booth\n"},
    {CreateSLS_LED1, "Creating SmartLightning System Booth\n"},
    {CreateJUSTLED, "Creating JUST LED Lighting\n"},
    {CreateJUSTLED, "Creating JUST LED Lighting\n"},
    {CreateJUSTCommunicator, "Creating JUST Communicator Booth\n"},
    {CreateJUSTLED, "Creating JUST LED Lighting\n"},
    {CreateJUSTLED, "Creating JUST LED Lighting\n"},
};

} // namespace

bool viewBoothDevice::selectViewBoothModel(const std::string& requested, bool initialize)
{
    fprintf(stderr, "CREATING MODEL..%s\n..initialize=%d\n", requested.c_str(), int(initialize));
    ApplicationServices::dbLog("CREATING MODEL..%s..initialize=%d\n", requested.c_str(), int(initialize));
    std::string name = requested;
    if (name.rfind("Viewmark", 0) == 0 || name == "QOR Color Viewmark")
        name = "Viewmark";
    if (sRecordSelectedBooth)
        sRecordSelectedBooth(name);
    if (!initialize)
        return true;
    if (mCurrentBooth && mCurrentBooth->mName == name)
        return true;
    int found = -1;
    for (int i = 0; i < 9; ++i)
        if (name == viewBoothModelsNames[i])
            found = i;
    if (found < 0) {
        if (!name.empty())
            ApplicationServices::dbLog("unknown viewbooth cannot be selected: %s\n", name.c_str());
        releaseCurrentBooth();
        return false;
    }
    ApplicationServices::dbLog("%s", kModels[found].logLine);
    viewBoothDevice* previous = mCurrentBooth;
    viewBoothDevice* booth = kModels[found].create();
    if (!booth)
        return true;
    mCurrentBooth = booth;
    if (previous && previous != booth) {
        previous->deInit();
        delete previous;
    }
    booth->mName = name;
    if (booth->init() == 0)
        return true;
    mCurrentBooth = nullptr;
    delete booth;
    ApplicationServices::dbLog("Failed to initialize: %s\n", name.c_str());
    return false;
}

void viewBoothDevice::releaseCurrentBooth()
{
    viewBoothDevice* booth = mCurrentBooth;
    mCurrentBooth = nullptr;
    if (booth) {
        booth->deInit();
        delete booth;
    }
}

void viewBoothDevice::setEnvironmentalOffset(int offset, bool apply)
{
    const bool changed = offset != mOffset;
    mOffset = offset;
    if (!apply || !mCurrentBooth)
        return;
    mCurrentBooth->readLumDescription();
    if (changed && mCurrentBooth->mConnected)
        mCurrentBooth->setLightLumForceUpdate();
}
