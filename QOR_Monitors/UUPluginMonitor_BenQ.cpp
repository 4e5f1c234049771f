// The BenQ monitor plug-in: connection to the matched monitor and its scaler, brightness
// and its mapping from a target luminance, the video look-up table, and the choice of
// display through the calibrator and the user interface.
#include "QOR_Monitors/UUPluginMonitor_BenQ.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Profiling/calibratorNeighbours.h"
#include "foundation/ApplicationServices.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"

// Connects to the BenQ monitor chosen by name and index, gives it a scaler object of the type its
// model needs, and keeps the brightness and tables the calibrator works with. selectDisplayFromUI
// names the monitor; mConnect then opens it through dna and reads table layout, serial number,
// firmware and brightness, on which the later calls rely. Model tests go by the display name, two
// of them also by the scaler ID or firmware text, so mConnect reads those first. gCurrentBENQ
// points to the object initialised last and hands its calibration mode to the next one. Brightness
// is sent only while mBrightnessAdjustable is true.
UUPluginMonitor_BENQ_LCD* gCurrentBENQ = nullptr;
// While this is true, evaluateInitialBrightness answers 100 whatever luminance is asked for.
bool UUPluginMonitor_BENQ_LCD::mKXClientUse = false;

namespace {
logz gLog("BENQ_LCD");
constexpr double kBenQVersion = 1.0;

// Luminance range (cd/m2) a model reaches between brightness 0 and 100.
struct LuminanceRange {
    int low, high;
};
} // namespace

UUPluginMonitor_BENQ_LCD::UUPluginMonitor_BENQ_LCD()
{
    mSetClassName("UUPluginMonitor_BENQ_LCD");
    mImplementationVersion = kBenQVersion;
}

UUPluginMonitor_BENQ_LCD::~UUPluginMonitor_BENQ_LCD()
{
    // Another object may have taken the pointer over in its mInit; it must then stay registered,
    // so only the current one clears it.
    if (gCurrentBENQ == this)
        gCurrentBENQ = nullptr;
}

long UUPluginMonitor_BENQ_LCD::mInit(short level)
{
    long result = 0;
    // Level 0 also initialises the base class; any other level resets just this class's own state
    // and answers 0.
    if (level == 0)
        result = UUPluginMonitor::mInit(0);
    gLog.printf("mInit\n");
    mDisplayIndex = 0;
    mConnected = false;
    mCurves.reset();
    mSetClassName("UUPluginMonitor_BENQ_LCD");
    if (mMonitor)
        mMonitor->ddcPlugin = 1;
    mCalibrationMode = 1;
    mDelay = 150;
    mContrastRatio = -1.0f;
    mRedEnd = mGreenEnd = mBlueEnd = 0xFFFF;
    // The calibration mode chosen on the previous object carries over to this one. This has to
    // happen before gCurrentBENQ is replaced below, or the old mode could no longer be reached.
    if (gCurrentBENQ && gCurrentBENQ != this)
        mCalibrationMode = gCurrentBENQ->mCalibrationMode;
    gCurrentBENQ = this;
    return result;
}

long UUPluginMonitor_BENQ_LCD::mDispose(short level)
{
    gLog.printf("mDispose\n");
    BenQDNA::BenQClose();
    // From here dna.scaler is null until a full mConnect creates a new one.
    dna.scaler.reset();
    mConnected = false;
    mCurves.reset();
    return level == 0 ? UUPluginMonitor::mDispose(0) : 0;
}

std::string UUPluginMonitor_BENQ_LCD::mTest() { return "hello from UUPluginMonitor_BENQ_LCD"; }

// Runs mConnect in its short form, which stops once the monitor answers and its table layout is
// read, so no scaler is created. The flag is cleared afterwards so that the next mConnect does the
// whole job.
bool UUPluginMonitor_BENQ_LCD::mIsConnected()
{
    mConnectionOnly = true;
    const long result = mConnect();
    mConnectionOnly = false;
    return result == 0 && mConnected;
}

// Opens the selected monitor, then fills everything the other methods use: scaler, serial number,
// firmware, table layout, curves and brightness. A result of 1 means that no BenQ monitor answered
// or that the model is refused. With mConnectionOnly set it leaves right after the layout is read.
long UUPluginMonitor_BENQ_LCD::mConnect()
{
    gLog.printf("mConnect() connectionOnly=%d\n", mConnectionOnly);
    const bool ok = dna.connect(mSelectedName, mDisplayIndex);
    gLog.printf("connect(): after DNA.connect display=%s index=%d ret=%d\n", mSelectedName.c_str(), mDisplayIndex, ok);
    if (!ok) {
        gLogsBenQErrors.printf("Lets try again\n");
        gLogsBenQErrors.printf("Not a BENQ monitor\n");
        return 1;
    }
    gLog.printf("connected...\n");
    mConnected = true;
    dna.lutInfo.populate(false);
    if (mConnectionOnly)
        return 0;
    // The scaler ID must be known before the model tests below, because isSWCSerie_MStar compares
    // it.
    mScalerID = dna.getScalarID();
    if (is3200_MStar()) {
        gLog.printf("We no longer support the PV3200PT\n");
        return 1;
    }
    // The first test that holds decides, and RTK stays for a model none of them knows. SW270C has
    // a scaler type of its own, so it is asked before the C series as a whole.
    int type = BenQDNA::RTK;
    if (isSW270C_MStar())
        type = BenQDNA::SW270C_MST;
    else if (isSWCSerie_MStar())
        type = BenQDNA::MST;
    else if (isSW2700())
        type = BenQDNA::SW2700_RTK;
    else if (isSW271())
        type = BenQDNA::SW271_RTK;
    else if (isSW240())
        type = BenQDNA::SW240_RTK;
    else if (isSW320())
        type = BenQDNA::SW320_RTK;
    dna.createScaler(type);
    dna.scaler->lutInfo = dna.lutInfo;
    dna.scaler->calibrationMode = mCalibrationMode;

    mSerialNumber = dna.getSerialNumber();
    if (mMonitor)
        vendorSdk_copyText(mMonitor->serialNumber, sizeof mMonitor->serialNumber, mSerialNumber.c_str(),
                           mSerialNumber.size() + 1);
    // Fills mFirmware, which isSWOld reads two lines further down; the scaler would otherwise be
    // told about its firmware from an outdated text.
    getFirmwareVersion();
    getLUTInfo();
    dna.scaler->setOldFW(isSWOld());

    int16_t err = 0;
    mCurves.tone = std::make_unique<Curves>(int16_t(0), 1.0f, 256, 255, &err);
    for (auto& c : mCurves.channels)
        c = std::make_unique<Curves>(int16_t(0), -1.0f, 256, 255, &err);

    // A scaler with limited brightness is treated as fixed at 100: its brightness is neither read
    // here nor changed by the methods below.
    mBrightnessAdjustable = !dna.scaler->limitedBrightness();
    mLowBrightness = 0;
    mHighBrightness = 100;
    mStartBrightness = 100;
    if (mBrightnessAdjustable) {
        gLog.printf("Get Brightness in mConnect\n");
        mBrightness = getBrightness();
    } else {
        mBrightness = 100;
    }
    // Has to follow the brightness test, since the canSetBrightness feature is taken from
    // mBrightnessAdjustable.
    mInitFeatures();
    mMonCal.monitorValues[kMonCalBrightness] = mBrightness;
    return 0;
}

long UUPluginMonitor_BENQ_LCD::mConnectEx(const char* name, int number)
{
    // A null name counts as an empty one. The selection may be exchanged for its swap partner
    // before mConnect uses it.
    selectDisplayFromUI(name ? name : "", number);
    return mConnect();
}

long UUPluginMonitor_BENQ_LCD::mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind)
{
    if (text)
        *text = "BENQ initialization failed.\n Check the USB connection and select again\n or continue as Generic "
                "LCD monitor.";
    if (kind)
        *kind = -1;
    return 0;
}

long UUPluginMonitor_BENQ_LCD::mInitFeatures()
{
    gLog.printf("mInitFeatures\n");
    mSetFeature(kMONFeature_LCD);
    mSetFeature(kMONFeature_3VideoLUTs);
    // The feature is cleared as well as set, because the same object can connect to a monitor with
    // fixed brightness after an adjustable one.
    if (mBrightnessAdjustable)
        mSetFeature(kMONFeature_canSetBrightness);
    else
        mClearFeature(kMONFeature_canSetBrightness);
    return 0;
}

long UUPluginMonitor_BENQ_LCD::mSetLUTs(VideoLUT* lut, VideoLUT*)
{
    if (!lut)
        return 0;
    gLog.printf("mSetVideoLUT\n");
    return mSetVideoLUT(lut);
}

// Builds a 16-bit video table by sending each of the 256 inputs through its channel curve and then
// through the tone curve, and loads it. An earlier table in *lut is disposed of; the new one stays
// there for the caller, even when loading it fails.
long UUPluginMonitor_BENQ_LCD::mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT**, short)
{
    if (const long missing = UUPluginMonitor_MissingChannel(channels))
        return mError(missing);
    if (!tone)
        return mError(kMON_calLUTisNil);
    if (!lut)
        return mError(kMON_nilVideoLUT);
    if (*lut)
        UUPluginMonitor_DisposeVideoLUT(*lut);
    *lut = UUPluginMonitor_NewVideoLUT();
    if (!*lut)
        return mError(kUUERR_memFull);
    auto* entries = static_cast<uint16_t*>((*lut)->data);
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 256; ++j) {
            // A channel without a table passes the input through unchanged, and negative curve
            // values count as 0.
            const float in = channels[c]->mTable ? std::max(0.0f, channels[c]->mTable[j]) : float(j);
            // The factor 257 stretches 0 to 255 exactly onto 0 to 65535: a tone value of 128 gives
            // 32896 and 255 gives 65535. The clamp keeps the conversion to 16 bits from wrapping
            // when a curve overshoots.
            const double v = std::clamp(double(tone->mInterpolate(in)) * 257.0, 0.0, 65535.0);
            entries[c * 256 + j] = uint16_t(v + 0.5);
        }
    return mSetVideoLUT(*lut);
}

long UUPluginMonitor_BENQ_LCD::mGetCurrentValues(MonCal* values)
{
    if (values)
        *values = mMonCal;
    return 0;
}

// Keeps a copy of the values and sends their brightness when it can be adjusted. The lut argument
// just decides whether the tone curve is rebuilt from the luminance points; nothing is written
// through it.
long UUPluginMonitor_BENQ_LCD::mSetCurrentValues(MonCal* values, VideoLUT** lut)
{
    if (!values)
        return 0;
    mMonCal = *values;
    if (mBrightnessAdjustable) {
        mBrightness = values->monitorValues[kMonCalBrightness];
        dna.setBrightness(mBrightness);
    }
    if (!lut)
        return 0;
    int16_t err = 0;
    mCurves.tone = std::make_unique<Curves>(int16_t(0), 1.0f, 256, 255, &err);
    // The count comes from the caller's record, so it is held to the size of the point arrays
    // before mSetPoints reads them.
    const int count = std::clamp<int>(values->lumCount, 0, kMonCalLumPoints);
    mCurves.tone->mSetPoints(values->lumX, values->lumY, count);
    mCurves.tone->mCompute();
    return err;
}

long UUPluginMonitor_BENQ_LCD::mGetCurrentNormValues(RGBCol*, float* brightness, float* third)
{
    // The substitute 1 avoids a division by zero when no upper brightness is set. With the usual
    // 100, a brightness of 80 is reported as 0.8.
    const float high = mHighBrightness > 0 ? float(mHighBrightness) : 1.0f;
    if (brightness)
        *brightness = float(mBrightness) / high;
    if (third)
        *third = float(mMonCal.monitorValues[kMonCalContrast]) / high;
    return 0;
}

long UUPluginMonitor_BENQ_LCD::mCalibrationStart(short)
{
    if (mBrightnessAdjustable) {
        gLog.printf("calibrationStart\n");
        mBrightness = mStartBrightness;
        dna.setBrightness(mBrightness);
    }
    return 0;
}

long UUPluginMonitor_BENQ_LCD::mSetBrightnessStart()
{
    if (mBrightnessAdjustable)
        dna.setBrightness(mBrightness);
    return 0;
}

// Changes the brightness by a percentage of its present value, with mStartBrightness as the
// ceiling. From 40, a step of 50 gives 60; without adjustable brightness nothing happens and the
// result is still 0.
long UUPluginMonitor_BENQ_LCD::mIncBrightness(float step)
{
    if (!mBrightnessAdjustable)
        return 0;
    const double wanted = (double(step) / 100.0 + 1.0) * double(mBrightness);
    int next = int(std::clamp(wanted, 0.0, double(mStartBrightness)));
    // A small upward step can vanish when the fraction is cut off: 10 raised by 5 percent is 10.5,
    // which becomes 10 again. It is then moved up by one, to 11, so that a caller stepping upwards
    // makes progress, even from 0.
    if (step > 0 && next == mBrightness)
        next = std::min(mBrightness + 1, mHighBrightness);
    mBrightness = next;
    mMonCal.monitorValues[kMonCalBrightness] = next;
    dna.setBrightness(next);
    return 0;
}

long UUPluginMonitor_BENQ_LCD::mUseDDC(bool use)
{
    mUseDDCFlag = use;
    return 0;
}

std::string UUPluginMonitor_BENQ_LCD::getDisplayName()
{
    gLog.printf("Last GetDisplayName API call=%s\n", dna.displayName.c_str());
    return dna.displayName;
}

// Carries the display name alone. Tests that need the scaler ID or the firmware add it to their
// own copy, as the next two methods do.
BenQIdentity UUPluginMonitor_BENQ_LCD::identity() { return BenQIdentity(getDisplayName()); }

bool UUPluginMonitor_BENQ_LCD::isSWCSerie_MStar()
{
    BenQIdentity id = identity();
    id.scalerID = mScalerID;
    return id.isSWCSerie_MStar();
}

bool UUPluginMonitor_BENQ_LCD::isSWOld()
{
    BenQIdentity id = identity();
    id.firmwareVersion = mFirmware;
    return id.isSWOld();
}

int UUPluginMonitor_BENQ_LCD::getBrightness()
{
    // The wait comes before the read; a read that fails is reported as brightness 0.
    monitorWait(500);
    int32_t value = 0;
    if (!benqDNACall("GetPictureAdjustment", benqSdk::shared().GetPictureAdjustment(16, &value)))
        value = 0;
    BENQLOG("getBrightness: %d\n", value);
    gLog.printfBlue("getBrightness: %d\n", value);
    return value;
}

// Derives a firmware text mostly from the table layout and keeps it in mFirmware for isSWOld.
// Without an open monitor or without post table entries it returns an empty text and leaves
// mFirmware as it was.
std::string UUPluginMonitor_BENQ_LCD::getFirmwareVersion()
{
    if (BenQDNA::mLastBenQHandle == 0 || dna.lutInfo.postEntries() == 0)
        return std::string();
    ApplicationServices::appendLog("QA.log", "getFirmwareVersion\n");
    mFTDIError = !dna.lutInfo.populated();
    if (mFTDIError) {
        gLog.printfRed("FTDI error on connect, re-populate\n");
        dna.lutInfo.populate(true);
        mFTDIError = !dna.lutInfo.populated();
    }
    std::string result;
    // 1026 post entries of two bytes each make the 2052 tested here.
    if (uint16_t(dna.lutInfo.postEntries() * 2) == 2052)
        result = "V002_20160305";
    else if (dna.lutInfo.postFormat() == 3 || isSWCSerie_MStar())
        result = "V002_20160726";
    gLog.printf("Getting firmware for name:%s\n", getDisplayName().c_str());
    // For the SW2700 the monitor's own answer replaces the text derived from the layout: 001 and
    // 002 stand for V001_20150611, any other non-empty answer for V002_20160726. An empty answer
    // changes nothing.
    if (isSW2700()) {
        const std::string answer = dna.getFirmwareVersion();
        if (!answer.empty()) {
            gLog.printf("FWWW succeed='%s'\n", answer.c_str());
            result = answer == "001" || answer == "002" ? "V001_20150611" : "V002_20160726";
        }
    }
    mFirmware = result;
    BENQLOG("getFirmwareVersion:%s\n", result.c_str());
    return result;
}

void UUPluginMonitor_BENQ_LCD::getLUTInfo()
{
    gLog.printf("getLUTInfo()\n");
    const BenQLUTInfo& i = dna.lutInfo;
    // byte count, largest value, page size, bytes per entry, entries, entries used, compressed
    const bool preCompressed = i.preFormat() == 3;
    const int preEntries = i.preEntries();
    int preUsed = preEntries;
    if (preCompressed) {
        gLog.printf("pre iscompressed, change to 128 was=%d\n", preEntries);
        // A compressed pre table is used with at most 128 entries, while the full count is still
        // kept in its own slot.
        if (preEntries > 128)
            preUsed = 128;
    }
    // Tables of 256 or more entries take two bytes per entry and shorter ones take one: 1024
    // entries make 2048 bytes, 128 entries make 128.
    const int preBytesPer = (preEntries >> 8) ? 2 : 1;
    const int preLargest = preUsed == 128 ? 0xFFFF : BenQLUTInfo::maxValue(i.preBits());
    const int pre[7] = {int(uint16_t(preEntries * preBytesPer)),
                        preLargest,
                        i.prePage(),
                        preBytesPer,
                        preEntries,
                        preUsed,
                        preCompressed};
    const bool postCompressed = i.postFormat() == 3;
    const int post[7] = {int(uint16_t(2 * i.postEntries())),
                         BenQLUTInfo::maxValue(i.postBits()),
                         i.postPage(),
                         2,
                         i.postEntries(),
                         1024,
                         postCompressed};
    std::copy(pre, pre + 7, mPreInfo);
    std::copy(post, post + 7, mPostInfo);
    BENQLOG("Pre LUT info: num entries: %d, max value=%x, page size=%d, raw format=%s\n", pre[5], pre[1], pre[2],
            preCompressed ? "no" : "yes");
    BENQLOG("Post LUT info: num entries: %d, max value=%x, page size=%d, raw format=%s\n", post[5], post[1], post[2],
            postCompressed ? "no" : "yes");
}

// Places the wanted luminance linearly within the model's range and returns a brightness from 0 to
// 100. For an SW2700 (25 to 300) a target of 120 gives 95 * 100 / 275, cut to 34. Without a target
// the answer is 100.
int UUPluginMonitor_BENQ_LCD::evaluateInitialBrightness(float luminance)
{
    if (mKXClientUse || luminance <= 0)
        return 100;
    LuminanceRange r{40, 255};
    if (isSW321C_MStar() || isSW271C_MStar())
        r = {40, 230};
    else if (isSW270C_MStar())
        r = {25, 215};
    else if (isSW271())
        r = {25, 260};
    else if (isSW240())
        r = {30, 200};
    else if (isSW320())
        r = {25, 280};
    else if (isSW2700())
        r = {25, 300};
    else if (is3200_MStar())
        r = {25, 275};
    // Targets outside the range end at 0 or 100 instead of leaving the brightness scale.
    const float l = std::clamp(luminance, float(r.low), float(r.high));
    return int((l - float(r.low)) * 100.0f / float(r.high - r.low));
}

void UUPluginMonitor_BENQ_LCD::selectDisplayFromUI(const std::string& nameIn, int indexIn)
{
    std::string name = nameIn;
    int index = indexIn;
    // Swapping needs two different names; two equal ones would share a single map entry and leave
    // the size at 1.
    if (mSwapNames.size() == 2) {
        auto partner = mSwapNames.find(name);
        if (partner != mSwapNames.end()) {
            logz log("selectDisplayFromUI");
            // The index map is keyed by the name as it came in and holds the partner's index, so
            // it is read before name is replaced.
            const int partnerIndex = mSwapIndexes[name];
            log.printf("changing display :%s to %s\n", name.c_str(), partner->second.c_str());
            log.printf("changing index :%d to %d\n", index, partnerIndex);
            name = partner->second;
            index = partnerIndex;
        }
    }
    // Choosing the same monitor again keeps the table layout already read; any other choice clears
    // it, so that mConnect does not work with the previous monitor's layout.
    if (BenQIdentity(mSelectedName).matchingWith(name) && index == mDisplayIndex)
        return;
    mSelectedName = name;
    mDisplayIndex = index;
    dna.lutInfo.clear();
}

// Enters both directions, each name leading to the other's name and index: with A at 0 and B at 1,
// choosing A selects B at 1. An empty first name switches swapping off.
void UUPluginMonitor_BENQ_LCD::initDisplaysSwapMap(const std::string& nameA, int indexA, const std::string& nameB,
                                                   int indexB)
{
    mSwapNames.clear();
    mSwapIndexes.clear();
    if (nameA.empty())
        return;
    mSwapNames[nameA] = nameB;
    mSwapNames[nameB] = nameA;
    mSwapIndexes[nameA] = indexB;
    mSwapIndexes[nameB] = indexA;
}

// Makes the display's video table linear through the system; the tables inside the monitor are not
// touched.
void UUPluginMonitor_BENQ_LCD::clearVideoLut()
{
    if (!mMonitor)
        return;
    const int id = int(mMonitor->displayId);
    gLog.printf("BENQ clearVideoLut: ID=%d\n", id);
    ApplicationServices::appendLog("QA.log", "clearVideoLut, ID=%d\n", id);
    Util_linearizeVideoLUT(id);
}

long UUPluginImplementation_CreateObject_BENQ_LCD(UTPlugin_data* record)
{
    if (!record)
        return kUUERR_nilPtr;
    if (!gCurrentBENQ) {
        gLog.printf("Creating BenQ Monitor Object\n");
        // The constructor does not register the object, so the pointer is set here; later calls
        // reuse the same object for the new record.
        gCurrentBENQ = new UUPluginMonitor_BENQ_LCD;
    }
    return gCurrentBENQ->mAdjustDataStorage(record);
}
