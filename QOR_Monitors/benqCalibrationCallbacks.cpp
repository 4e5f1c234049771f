// The BenQ calibration callbacks: the record handed to the calibrator, and the steps that
// turn the native greys, the native primaries and the computed video table into the
// scaler's post-gamma, matrix and pre-gamma tables.
#include <algorithm>
#include <cstring>

#include "Profiling/monProfileWriter.h"
#include "Profiling/profStructure.h"
#include "Profiling/xyz.h"
#include "QOR_Monitors/UUPluginMonitor_BenQ.h"
#include "foundation/ApplicationServices.h"

namespace {

// Fills the calibrator's callback record and carries out the steps it triggers. The plain
// functions at the end find the current object through live() and forward to its methods, which
// keep their results in that object for later steps. INIT resets the channel end values and stores
// the contrast ratio, the native greys and primaries lead to tables and a matrix for the scaler,
// and the completed calibration is kept as a table. APPLY_GAMMA then sends either that kept table
// or a plain gamma curve, so it has to run after the step that stores the table. ICC injection
// later reads the gamma that APPLY_GAMMA stored.
logz gLog("BENQ_LCD");

bool calibratorAlways() { return true; }

// The live object when a calibrator exists; logs when there is no object yet.
UUPluginMonitor_BENQ_LCD* live()
{
    if (!benqCalibratorExists())
        return nullptr;
    if (!gCurrentBENQ)
        gLog.printf("getCurrentBENQ = NULL\n");
    return gCurrentBENQ;
}

// A narrow window around 2.222 instead of an equality test, since the value arrives as a float. A
// plain 2.2 lies below the window and counts as a pure gamma.
bool isSRGBGamma(float gamma) { return gamma >= 2.2219f && gamma < 2.2221f; }

} // namespace

// Replaceable hook that live() calls without a null check, so it must always point to a function.
// When it returns false, the callbacks that go through live() act as if there were no monitor
// object.
bool (*benqCalibratorExists)() = calibratorAlways;

// ---- the record

void UUPluginMonitor_BENQ_LCD::setupCallbacks(void* recordPointer)
{
    if (!recordPointer)
        return;
    auto& r = *static_cast<displayPluginInterface*>(recordPointer);
    r.hardwareFlag = 1;
    r.showLUTProgress = 1;
    // In this mode the mode word is cleared and the gamma tweak and ICC injection slots below stay
    // null; otherwise the mode word keeps what the caller put there.
    if (mKXClientUse)
        r.modeWord = nullptr;
    // The slot gets the address of the pointer variable, not its present value, so a progress
    // callback stored through it later is seen without filling the record again.
    r.lutProgressCallbackSlot = reinterpret_cast<void*>(&mBENQLutProgressCallback);
    r.lutProgressObjectSlot = static_cast<void*>(&mBENQLutProgressObj);
    r.nativeMeasured = nativeCompleted_callback;
    r.primariesMeasured = primariesCompleted_callback;
    r.gamutMeasured = gamutCompleted_callback;
    r.ddcParameters = params_callback;
    r.initMonitor = initMonitor_callback;
    r.calibrationCompleted = calibrationCompleted_callback;
    r.gammaTweak = mKXClientUse ? nullptr : tweakGamma_callback;
    r.applyGamma = applyGamma_callback;
    r.displayName = displayName_callback;
    r.injectInICCProfile = mKXClientUse ? nullptr : injectInICCProfile_callback;
    // Slots of type void* lose the function's signature. The compiler cannot notice a mismatch, so
    // changing the parameters of such a callback means changing the calling side too.
    r.getContrastRatio = reinterpret_cast<void*>(getContrastRatio_callback);
    r.usbCableCheck = reinterpret_cast<void*>(usbCableCheck_callback);
    // Static because the record keeps their addresses after this function returns. They are shared
    // by all records filled here and stay null until something is stored through the slots.
    static void (*waitCallback)(void*, long) = nullptr;
    static void* waitObject = nullptr;
    r.waitCallbackSlot = reinterpret_cast<void*>(&waitCallback);
    r.waitObjectSlot = static_cast<void*>(&waitObject);
    r.endLUTValues = reinterpret_cast<void*>(getEndLUTValues_callback);
    r.selectDisplay = reinterpret_cast<void*>(selectDisplayFromUI_callback);
    r.cancelTask = reinterpret_cast<void*>(cancelTask_callback);
    r.lcmsFlag = 1;
    r.getBrightnessPercentage = reinterpret_cast<void*>(getBrightnessPercentage_callback);
    r.setBrightnessPercentage = reinterpret_cast<void*>(setBrightnessPercentage_callback);
    r.getDisplayManufacturer = reinterpret_cast<void*>(getDisplayManufacturer_callback);
    r.directConnectTest = reinterpret_cast<void*>(directConnectTest_callback);
    r.initDisplaySwapMap = reinterpret_cast<void*>(initDisplaysSwapMap_callback);
    r.getPresetModeName = reinterpret_cast<void*>(getCurrentPresetModeName_callback);
    r.setCalibrationMode = reinterpret_cast<void*>(setCalibrationMode_callback);
    r.loadProfileTime = 5;
    r.simulationFactor = 0.33f;
}

// ---- calibration steps

void UUPluginMonitor_BENQ_LCD::INIT_callback(long displayID, long displayIndex, long luminance, float contrast)
{
    gLog.printf("INIT_callback id=%d, index=%d, lumi=%d, contrast=%f\n", int(displayID), int(displayIndex),
                int(luminance), double(contrast));
    ApplicationServices::appendLog("QA.log", "INIT_callback\n");
    ApplicationServices::appendLog("BenQ.log", "INIT_callback\n");
    if (mMonitor) {
        mMonitor->displayId = uint64_t(displayID);
        mMonitor->enumIndex = displayIndex;
    }
    mDisplayIndex = int(displayIndex);
    // Kept for GETCONTRAST_RATIO_callback, which picks a factor from it, and for
    // APPLY_GAMMA_callback, which divides by it.
    mContrastRatio = contrast;
    ApplicationServices::appendLog("BenQ.log", "clearVideoLut\n");
    clearVideoLut();
    gLog.printf("setup color engine display index=%d name=%s\n", mDisplayIndex, mSelectedName.c_str());
    dna.setupColorEngine(mCalibrationMode);
    dna.initialize(evaluateInitialBrightness(float(luminance)));
    ApplicationServices::appendLog("BenQ.log", "done INIT_callback\n");
    // Full scale until CALIBRATION_COMPLETED_callback reads the real ends. Without this reset, the
    // native greys of a new run would be processed with the ends of the previous one.
    mRedEnd = mGreenEnd = mBlueEnd = 0xFFFF;
}

// Multiplies by the XYZ to linear Adobe RGB (D65) matrix, with input and output on a 0 to 100
// scale. D65 white, 95.047, 100, 108.883, gives about 100 in each channel. Nothing is clamped, so
// colours outside the gamut give negative values: X=0, Y=0, Z=100 gives R of about -34.5.
void UUPluginMonitor_BENQ_LCD::xyz2RGB(float X, float Y, float Z, float& R, float& G, float& B)
{
    const float x = X / 100.0f, y = Y / 100.0f, z = Z / 100.0f;
    R = (2.041369f * x - 0.5649464f * y - 0.3446944f * z) * 100.0f;
    G = (-0.969266f * x + 1.8760108f * y + 0.041556f * z) * 100.0f;
    B = (0.0134474f * x - 0.1183897f * y + 1.0154096f * z) * 100.0f;
}

// Takes rows of four floats: a level, which is passed on unchanged, then X, Y and Z. The rows are
// converted to RGB and handed to the scaler together with the current channel ends.
void UUPluginMonitor_BENQ_LCD::NATIVE_COMPLETED_callback(const float* greys, float count)
{
    gLog.printf("NATIVE_COMPLETED_callback\n");
    ApplicationServices::appendLog("QA.log", "NATIVE_COMPLETED_callback\n");
    if (!greys) {
        gLog.printf("exiting NATIVE_COMPLETED_callback, nativeGreys is null!\n");
        return;
    }
    mNativeGreys.clear();
    // The count arrives as a float; the fraction is dropped and a negative count becomes an empty
    // list.
    const int n = std::max(0, int(count));
    const float* kept = nullptr;
    for (int i = 0; i < n; ++i) {
        const float* g = greys + 4 * i;
        // Drops a row whose XYZ exactly equals the last kept row, so a flat run is represented by
        // its first level. Levels 0, 5 and 10 with Y of 0.2, 0.2 and 0.5, and X and Z repeating
        // likewise, leave only 0 and 10.
        if (kept && g[1] == kept[1] && g[2] == kept[2] && g[3] == kept[3])
            continue;
        kept = g;
        BenQGrey grey{g[0], 0, 0, 0};
        xyz2RGB(g[1], g[2], g[3], grey[1], grey[2], grey[3]);
        mNativeGreys.push_back(grey);
    }
    if (dna.scaler)
        dna.scaler->setDeGammaPostGammaLUT(mNativeGreys, mRedEnd, mGreenEnd, mBlueEnd);
    dna.setLastBrightness();
}

void UUPluginMonitor_BENQ_LCD::PRIMARIES_COMPLETED_callback(const float* red, const float* green, const float* blue,
                                                            const float* white)
{
    ApplicationServices::appendLog("QA.log", "PRIMARIES_COMPLETED_callback\n");
    ApplicationServices::appendLog("QA.log", "Storing Native Primaries\n");
    gLog.printf("PRIMARIES_COMPLETED_callback\n");
    fPrimariesRGB.clear();
    // The order red, green, blue, white is the one computeGamutMatrix indexes as 0 to 3. A null
    // patch is still stored, as (0, 0), so the list has four entries either way. Element 0 of each
    // patch is not used.
    for (const float* m : {red, green, blue, white}) {
        xyColor c{0, 0};
        float Y = 0;
        if (m)
            XYZ2xyY(m[1], m[2], m[3], &c.x, &c.y, &Y);
        fPrimariesRGB.push_back(c);
    }
    setMatrix();
}

void UUPluginMonitor_BENQ_LCD::GAMUT_COMPLETED_callback()
{
    gLog.printf("GAMUT_COMPLETED_callback\n");
    ApplicationServices::appendLog("QA.log", "GAMUT_COMPLETED_callback\n");
}

// Builds one transform from the measured primaries and white and one from the target primaries and
// mTargetWhite, then combines them. Needs exactly four native entries and three target entries;
// otherwise it logs the sizes and returns the identity.
tMat3x3 UUPluginMonitor_BENQ_LCD::computeGamutMatrix()
{
    const tMat3x3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    if (fPrimariesRGB.size() != 4 || fTargetRGB.size() != 3) {
        gLog.printf("Compute Matrix NOT fPrimariesRGB.size()=%d fTargetRGB.size()=%d\n", int(fPrimariesRGB.size()),
                    int(fTargetRGB.size()));
        ApplicationServices::appendLog("BenQ.log", "Compute Matrix NOT fPrimariesRGB.size()=%d fTargetRGB.size()=%d\n",
                                       int(fPrimariesRGB.size()), int(fTargetRGB.size()));
        return identity;
    }
    auto v = [](const xyColor& c) { return tVec2{c.x, c.y}; };
    const tMat3x3 native =
        makeTransform(v(fPrimariesRGB[0]), v(fPrimariesRGB[1]), v(fPrimariesRGB[2]), v(fPrimariesRGB[3]));
    const tMat3x3 target = makeTransform(v(fTargetRGB[0]), v(fTargetRGB[1]), v(fTargetRGB[2]), v(mTargetWhite));
    return calculateTransform(native, target);
}

void UUPluginMonitor_BENQ_LCD::setMatrix()
{
    ApplicationServices::appendLog("QA.log", "setMatrix\n");
    gLog.printf("set BENQ GamutMatrix...\n");
    // Computed before the scaler check, so a wrong number of primaries is logged even when there
    // is no scaler to send to.
    const tMat3x3 m = computeGamutMatrix();
    if (!dna.scaler)
        return;
    const std::array<int32_t, 9> words = dna.scaler->formatMatrixData(m);
    uint8_t bytes[18];
    for (size_t i = 0; i < 9; ++i) {
        // Each word goes out as two bytes, high byte first, and bits above the low 16 are dropped.
        // 0x0123 becomes 01 23, and -1 becomes FF FF.
        bytes[2 * i] = uint8_t((words[i] >> 8) & 0xFF);
        bytes[2 * i + 1] = uint8_t(words[i] & 0xFF);
    }
    dna.scaler->sendCalibMatrix(bytes);
}

void UUPluginMonitor_BENQ_LCD::CALIBRATION_COMPLETED_callback(VideoLUT* videoLut)
{
    gLog.printf("CALIBRATION_COMPLETED_callback\n");
    ApplicationServices::appendLog("QA.log", "CALIBRATION_COMPLETED_callback\n");
    // The code below reads three channels of 16-bit entries and writes 256 entries in each, so a
    // smaller table or another entry size is turned away here.
    const bool usable = videoLut && videoLut->data && videoLut->channels >= 3 && videoLut->entries >= 256 &&
                        videoLut->bytesPerEntry == 2;
    if (!usable) {
        gLog.printf("mCalibrationLUT = %p\n", static_cast<void*>(mCalibrationLUT.data()));
        gLog.printf("videoLut = %p\n", static_cast<void*>(videoLut));
        return;
    }
    auto* entries = static_cast<uint16_t*>(videoLut->data);
    const size_t n = size_t(videoLut->entries);
    // Channels lie one after another, so each end is the last entry of its block: with 256
    // entries, indexes 255, 511 and 767.
    mRedEnd = entries[n - 1];
    mGreenEnd = entries[2 * n - 1];
    mBlueEnd = entries[3 * n - 1];
    gLog.printf("RedEnd=%d GreenEnd=%d BlueEnd=%d\n", mRedEnd, mGreenEnd, mBlueEnd);
    ApplicationServices::appendLog("QA.log", "RedEnd=%d GreenEnd=%d BlueEnd=%d\n", mRedEnd, mGreenEnd, mBlueEnd);
    // In this mode only the ends are taken: the caller's table stays unchanged and no copy is kept
    // for APPLY_GAMMA_callback.
    if (mKXClientUse)
        return;
    // Keep the calibration table, give the engine an identity table and reset the card's.
    mCalibrationLUT.assign(entries, entries + 3 * n);
    // Overwrites the caller's table in place, which is why the copy above has to come first.
    // Multiplying by 257 stretches 0 to 255 over the full 16-bit range: 128 becomes 32896 and 255
    // becomes 65535.
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 256; ++i)
            entries[c * n + i] = uint16_t(i * 257);
    clearVideoLut();
}

// Returns a factor chosen by model and by the contrast ratio from INIT, not the ratio itself. The
// first matching model wins, and the comparisons are strict, so exactly 400 takes the
// lower-contrast value.
float UUPluginMonitor_BENQ_LCD::GETCONTRAST_RATIO_callback()
{
    const float c = mContrastRatio;
    if (isSW270C_MStar())
        return c > 400 ? 0.5f : 0.75f;
    if (isSW321C_MStar() || isSW271C_MStar())
        return c > 500 ? 0.5f : 0.82f;
    // The steps are tested from high to low, so their order matters: 460 fails the first test and
    // gives 0.75. The factor is not monotonic; it peaks at 1.0 for ratios above 170 up to 370 and
    // falls off on both sides.
    if (isSW271() || isSW240()) {
        if (c > 520)
            return 0.55f;
        if (c > 450)
            return 0.75f;
        if (c > 370)
            return 0.94f;
        if (c > 170)
            return 1.0f;
        if (c > 100)
            return 0.95f;
        return 0.85f;
    }
    if (is3200_MStar())
        return c > 400 ? 0.7f : 0.8f;
    if (isSW2700())
        return c > 400 ? 0.8f : 0.9f;
    return c > 400 ? 0.5f : 0.75f;
}

void UUPluginMonitor_BENQ_LCD::APPLY_GAMMA_callback(bool useVideoLUT, float gamma)
{
    gLog.printf("APPLY_GAMMA_callback gamma=%f\n", double(gamma));
    ApplicationServices::appendLog("QA.log", "APPLY_GAMMA_callback, gamma = %f\n", double(gamma));
    // Stored even without a scaler, because injectInICCProfile decides from it whether to write a
    // single gamma.
    mTargetGamma = gamma;
    if (dna.scaler) {
        if (useVideoLUT) {
            // The table is there only if CALIBRATION_COMPLETED_callback kept one since the last
            // apply; when it is empty, nothing is sent to the scaler.
            if (!mCalibrationLUT.empty()) {
                VideoLUT lut;
                lut.channels = 3;
                lut.entries = int32_t(mCalibrationLUT.size() / 3);
                lut.bytesPerEntry = 2;
                // Borrows the vector's storage without copying, so mCalibrationLUT must not change
                // until the sends are done; it is cleared only afterwards.
                lut.data = mCalibrationLUT.data();
                dna.scaler->sendVideoLUTPostGamma(&lut);
                dna.scaler->sendCalibMatrix(nullptr);
                dna.scaler->sendPreGammaLUT(nullptr);
            }
        } else {
            // A contrast of zero or less gives factor 0 instead of a division by zero. With a
            // ratio of 1000 and the default model branch, the factor is 0.5 / 1000 = 0.0005.
            const float factor = mContrastRatio > 0 ? GETCONTRAST_RATIO_callback() / mContrastRatio : 0.0f;
            dna.scaler->sendGammaCurvePreGamma(gamma, factor);
        }
    }
    // Each kept table serves one apply; a second call with useVideoLUT finds it empty.
    mCalibrationLUT.clear();
    if (!mKXClientUse)
        clearVideoLut();
    monitorWait(4000);
    gLog.printf("set final brightness\n");
    dna.setLastBrightness();
}

std::string UUPluginMonitor_BENQ_LCD::DISPLAYNAME_callback()
{
    std::string name = getDisplayName();
    if (name.empty()) {
        // Tries one connect when no name is known yet; a nonzero result means failure and also
        // clears the remembered name.
        if (mConnect() != 0) {
            gLogsBenQErrors.printf("Not a BENQ monitor after connect\n");
            mSelectedName.clear();
            return std::string();
        }
        name = getDisplayName();
    }
    if (name.empty())
        gLog.printf("Not a BENQ monitor\n");
    // Matches the model anywhere in the name. The emptied name is stored and returned like that of
    // a missing monitor, so callers see no difference.
    if (name.find("PG2401") != std::string::npos) {
        gLogsBenQErrors.printf("This model (PG2401) is no longer supported by this software version\n");
        name.clear();
    }
    mSelectedName = name;
    return name;
}

// Replaces the three tone curves of the profile with one gamma entry each and returns true only if
// it did. It declines when values is given or the profile has no data.
bool UUPluginMonitor_BENQ_LCD::injectInICCProfile(ICC_MntProf_DATA* profile, float* values)
{
    if (values || !profile || !profile->mData)
        return false;
    // Only a pure-gamma target is a single gamma in the profile; the engine's curves of an
    // sRGB, L* or native target stay as they are.
    if (mTargetGamma <= 0.0f || isSRGBGamma(mTargetGamma))
        return false;
    PROF_STRUCTURE& p = *profile->mData;
    // The gamma is stored in thousandths, rounded and kept within 1 to 65535: 2.2 becomes 2200.
    const uint16_t value = uint16_t(std::clamp(mTargetGamma * 1000.0f + 0.5f, 1.0f, 65535.0f));
    // All three channels are checked before any is changed, so a false return leaves the profile
    // untouched.
    for (int c = 0; c < 3; ++c) {
        if (!p.trc[c] || p.trcCount[c] < 1)
            return false;
    }
    for (int c = 0; c < 3; ++c) {
        p.trcCount[c] = 1;
        p.trc[c][0] = value;
    }
    return true;
}

// ---- the plain functions of the record

void nativeCompleted_callback(void* values, float count)
{
    if (UUPluginMonitor_BENQ_LCD* p = live())
        p->NATIVE_COMPLETED_callback(static_cast<const float*>(values), count);
}

void primariesCompleted_callback(void* values, bool)
{
    UUPluginMonitor_BENQ_LCD* p = live();
    if (!p || !values)
        return;
    const float* m = static_cast<const float*>(values);
    // The values are one flat array of 16 floats, four per patch, in the order red, green, blue,
    // white.
    p->PRIMARIES_COMPLETED_callback(m, m + 4, m + 8, m + 12);
}

void gamutCompleted_callback(void*, const char*)
{
    if (UUPluginMonitor_BENQ_LCD* p = live())
        p->GAMUT_COMPLETED_callback();
}

void params_callback(int delay)
{
    if (UUPluginMonitor_BENQ_LCD* p = live()) {
        p->mDelay = delay;
        gLog.printf("*****Callback: delay=%d\n", delay);
    }
}

void initMonitor_callback(long displayID, long displayIndex, long luminance, float contrast)
{
    if (UUPluginMonitor_BENQ_LCD* p = live())
        p->INIT_callback(displayID, displayIndex, luminance, contrast);
}

void calibrationCompleted_callback(void* lut, void*)
{
    if (UUPluginMonitor_BENQ_LCD* p = live())
        p->CALIBRATION_COMPLETED_callback(static_cast<VideoLUT*>(lut));
}

void tweakGamma_callback(float) {}

void applyGamma_callback(bool useVideoLUT, float gamma)
{
    if (UUPluginMonitor_BENQ_LCD* p = live())
        p->APPLY_GAMMA_callback(useVideoLUT, gamma);
}

const char* displayName_callback()
{
    // Static so that the returned pointer outlives the call. It is valid only until the next call,
    // which may replace the text.
    static std::string name;
    UUPluginMonitor_BENQ_LCD* p = live();
    name = p ? p->DISPLAYNAME_callback() : std::string();
    return name.c_str();
}

bool injectInICCProfile_callback(void* profile, float* values)
{
    UUPluginMonitor_BENQ_LCD* p = live();
    return p ? p->injectInICCProfile(static_cast<ICC_MntProf_DATA*>(profile), values) : false;
}

float getContrastRatio_callback()
{
    UUPluginMonitor_BENQ_LCD* p = live();
    return p ? p->GETCONTRAST_RATIO_callback() : 1.0f;
}

// True means an object exists and has no FTDI error recorded; false also covers having no object.
bool usbCableCheck_callback()
{
    UUPluginMonitor_BENQ_LCD* p = live();
    return p ? !p->mFTDIError : false;
}

// Reports the channel ends as fractions of full scale, so 0xFFFF becomes 1.0. Without an object
// the ends are 1 and ok is false. Any output pointer may be null.
void getEndLUTValues_callback(float* red, float* green, float* blue, bool* ok)
{
    float r = 1, g = 1, b = 1;
    bool result = false;
    if (UUPluginMonitor_BENQ_LCD* p = live()) {
        r = float(p->mRedEnd) / 65535.0f;
        g = float(p->mGreenEnd) / 65535.0f;
        b = float(p->mBlueEnd) / 65535.0f;
        // In KX client mode ok is false although the three ends are still the real ones.
        result = !UUPluginMonitor_BENQ_LCD::mKXClientUse;
    }
    if (red)
        *red = r;
    if (green)
        *green = g;
    if (blue)
        *blue = b;
    if (ok)
        *ok = result;
}

void selectDisplayFromUI_callback(const char* name, int index)
{
    if (UUPluginMonitor_BENQ_LCD* p = live()) {
        // A null name is replaced by an empty one, since printing null with %s is undefined.
        gLog.printf("selectDisplayFromUI_callback(%s, %d)\n", name ? name : "", index);
        p->selectDisplayFromUI(name ? name : "", index);
    }
}

void cancelTask_callback()
{
    UUPluginMonitor_BENQ_LCD* p = live();
    // Only raises a flag on the scaler; this function neither waits for the running work nor stops
    // it itself.
    if (p && p->dna.scaler)
        p->dna.scaler->cancelRequested = true;
}

int getBrightnessPercentage_callback()
{
    monitorWait(600);
    int32_t value = 0;
    // Reads the same adjustment, 16, that setBrightnessPercentage_callback writes. A failed read
    // is reported as 100, which the caller cannot tell from a real 100.
    if (!benqDNACall("GetPictureAdjustment", benqSdk::shared().GetPictureAdjustment(16, &value)))
        return 100;
    return value;
}

void setBrightnessPercentage_callback(int value)
{
    monitorWait(200);
    benqDNACall("SetPictureAdjustment", benqSdk::shared().SetPictureAdjustment(16, value));
}

const char* getDisplayManufacturer_callback() { return "BenQ"; }

bool directConnectTest_callback(const char* name, int index)
{
    // Uses the object directly instead of live(), so the test also works when benqCalibratorExists
    // returns false.
    UUPluginMonitor_BENQ_LCD* p = gCurrentBENQ;
    if (!p) {
        gLog.printf("getCurrentBENQ = NULL\n");
        return false;
    }
    // Without a name it connects to the remembered display, and the index passed in is ignored.
    if (!name || !*name)
        return p->dna.connect(p->mSelectedName, p->mDisplayIndex);
    return p->dna.connect(name, index);
}

void initDisplaysSwapMap_callback(const char* nameA, int indexA, const char* nameB, int indexB)
{
    UUPluginMonitor_BENQ_LCD* p = gCurrentBENQ;
    if (!p) {
        gLog.printf("getCurrentBENQ = NULL\n");
        return;
    }
    p->initDisplaysSwapMap(nameA ? nameA : "", indexA, nameB ? nameB : "", indexB);
}

const char* getCurrentPresetModeName_callback()
{
    static std::string name;
    name.clear();
    benqSdk& sdk = benqSdk::shared();
    monitorWait(300);
    int32_t mode = -1;
    // A failed read is retried once after another wait; a second failure returns an empty name.
    if (!benqDNACall("GetPresetMode", sdk.GetPresetMode(&mode))) {
        monitorWait(300);
        if (!benqDNACall("GetPresetMode", sdk.GetPresetMode(&mode)))
            return name.c_str();
    }
    char buffer[kBenQTextSize] = {};
    monitorWait(200);
    if (benqDNACall("GetPresetModeName", sdk.GetPresetModeName(mode, buffer)))
        name = vendorSdk_text(buffer, sizeof buffer);
    return name.c_str();
}

bool setCalibrationMode_callback(int mode)
{
    monitorWait(200);
    // The caller counts modes from 1 and the SDK call gets one less: mode 3 is sent as 2.
    const bool ok = benqDNACall("SetCalibModeIndex", benqSdk::shared().SetCalibModeIndex(mode - 1));
    // The long wait follows only a successful switch; a failure returns at once.
    if (ok)
        monitorWait(2000);
    return ok;
}
