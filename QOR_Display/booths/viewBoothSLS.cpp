// The SLS booth driver.
#include "QOR_Display/booths/viewBoothSLS.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Profiling/deltaE.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"
#include "foundation/folderRoots.h"
#include "foundation/logLineText.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr size_t kAnswerSize = 256;
constexpr size_t kMaxSLSAdapters = 12;
// Indexed by the channel enum in the header, so the order here must follow kK1 to kBri. With 128
// wanted on kK3, SLSys_SetLEDs() sends "k3:128" and a line end.
const char* const kChannelCommands[viewBoothSLS::kChannels] = {"k1", "k2", "k3", "k4", "k5", "k6", "bri"};

// A line for the booth's log, "calibrator2.log", and, with `both`, the standard error too.
void slsLog(bool both, const char* format, ...) __attribute__((format(printf, 2, 3)));
void slsLog(bool both, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed as an argument to "%s", so a percent sign in a booth answer or a
    // path is not taken for a format. vsnprintf() cuts a message at 1023 characters.
    ApplicationServices::appendLog("calibrator2.log", "%s", text);
    if (both)
        fputs(text, stderr);
}

int16_t clamp255(double value)
{
    if (!(value == value))
        return 0;
    return int16_t(std::clamp(value, 0.0, 255.0));
}

// Keeps the measured spectrum for the record in the logs folder; whether that works has no
// bearing on the measurement.
void saveSpectrum(const XYZCol& xyz, const SPECTRUM& spectrum)
{
    CollectData record;
    if (record.mAllocate(1) != 0)
        return;
    record.mEntries[0].XYZ = xyz;
    record.mEntries[0].spectrum = spectrum;
    record.mHasSpectra = true;
    record.mMeasSpace = kSigXYZ;
    record.mMeasChannels = 3;
    const std::string path = ApplicationServices::sharedLogsFolder() + "SLS_Spectrum.CIE";
    if (record.mSave(path.c_str(), kSaveSpectra | kSaveXYZ, 0, nullptr) != 0)
        slsLog(false, "SLS: the spectrum could not be kept in %s\n", path.c_str());
}

} // namespace

// Nothing here keeps the pointer, so the object belongs to the caller.
viewBoothDevice* CreateSLS_LED1() { return new viewBoothSLS_LED1; }

viewBoothSLS::viewBoothSLS()
{
    mUseSerial = false;
    // -1 stands for "unknown" and lies outside the 0 to 255 range. While both arrays hold it, the
    // channel counts as unchanged and is not sent; the first real value, even 0, differs from it
    // and goes out.
    std::fill(std::begin(fLEDs), std::end(fLEDs), int16_t(-1));
    std::fill(std::begin(fAccepted), std::end(fAccepted), int16_t(-1));
}

// ---- the link ----

int16_t viewBoothSLS::SerialWriteReadCommand(const std::string& command, char* answer, size_t capacity)
{
    // Emptied before anything can fail, so after each -1 below the caller finds an empty string
    // and not an old answer.
    if (answer && capacity)
        answer[0] = 0;
    // Commands and answers reach the log as they were sent, line end included, with any
    // other control character escaped: a free command comes from the page.
    const bool ended = !command.empty() && command.back() == '\n';
    const std::string shown = logLineText(command.substr(0, command.size() - (ended ? 1 : 0))) + (ended ? "\n" : "");
    slsLog(true, "SLS command: %s\n", shown.c_str());
    if (!mLink || !mLink->writeAll(command.data(), command.size())) {
        slsLog(true, mUseSerial ? "Error writing string - %s.\n" : "SLS: Error writing to device\n", strerror(errno));
        return -1;
    }
    // The content of the answer is not judged: whatever passes the line test below makes the
    // command succeed. A caller that needs the words has to read them from the answer buffer.
    char buffer[kAnswerSize];
    // Every command is answered with a line; no answer by the deadline is a failed command.
    if (!mLink->readLine(buffer, sizeof buffer, mAnswerTimeout)) {
        slsLog(false, "SLS: Error reading from device\n");
        return -1;
    }
    // The booth answers with one line of text: anything else (bytes that are not text, a
    // line longer than any answer, no line end) is not an answer, and the command failed.
    const size_t length = strlen(buffer);
    // Counts the characters before the line end, which may be "\n" or "\r\n". For "ok\r\n" the
    // length is 4 and text ends up as 2. A bare "\n" gives 0, and std::all_of() accepts an empty
    // range, so an empty line is a valid answer.
    size_t text = length && buffer[length - 1] == '\n' ? length - 1 : length;
    if (text && buffer[text - 1] == '\r')
        --text;
    const bool isLine = length && buffer[length - 1] == '\n' &&
                        std::all_of(buffer, buffer + text, [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!isLine) {
        slsLog(false, "SLS: the booth's answer is not a line of text: %s\n", logLineText(std::string(buffer)).c_str());
        return -1;
    }
    slsLog(true, "SLS answer: %s\n\n", std::string(buffer, text).c_str());
    if (answer && capacity) {
        // The caller gets the line with its line end, cut to capacity - 1 characters. strncpy()
        // writes no terminator when it cuts, hence the next statement.
        strncpy(answer, buffer, capacity - 1);
        answer[capacity - 1] = 0;
    }
    return 0;
}

// Tries the serial port first and the USB adapter second. Opening a port proves little, so either
// link counts only once the booth has answered "helo". An already connected booth returns at once,
// without a second handshake.
int16_t viewBoothSLS::init()
{
    if (mConnected)
        return 0;
    slsLog(false, "QOR Calibration SLS Log\n\n");
    mUseSerial = true;
    fprintf(stderr, "Trying Serial interface for SLS booth\n");
    std::vector<std::string> paths = boothLinkHooks().listSerialPorts();
    for (const std::string& path : paths)
        slsLog(true, "Serial Device: %s\n", path.c_str());
    const std::string path = chooseBoothSerialPort(paths, true);
    int16_t result = -1;
    if (path.empty()) {
        slsLog(true, "No SmartLightningSystem USB Controller found\n");
    } else {
        std::string error;
        mLink = boothLinkHooks().openSerial(path, 19200, &error);
        if (!mLink) {
            slsLog(true, "Error opening serial port %s - %s.\n", path.c_str(), error.c_str());
        } else {
            slsLog(true, "Successfully opened serial port %s.\n", path.c_str());
            result = SerialWriteReadCommand("helo\n", nullptr, 0);
        }
    }
    if (result == 0) {
        // The result is not looked at: without a light-response table init() still goes on, and it
        // is setLum() that refuses to work when there is no data.
        readLumDescription();
        return viewBoothDevice::init();
    }
    // Releases a serial port that opened but did not answer, before the adapter is tried.
    mLink.reset();
    slsLog(true, "FAILED Serial interface for SLS booth\n");
    mUseSerial = false;
    slsLog(true, "Trying USB interface for SLS booth\n");
    const boothAdapterIds ids = CheckConfigFile();
    const boothUsbListing listing = boothLinkHooks().listUsb(ids, kMaxSLSAdapters);
    if (listing.status < 0) {
        slsLog(true, "Error: FT_ListDevices(%d)\n", listing.status);
        return -1;
    }
    if (listing.descriptions.empty()) {
        slsLog(true, "No SLS USB Device found\n");
        return -1;
    }
    for (size_t i = 0; i < listing.descriptions.size(); ++i)
        slsLog(true, "Device %d Serial Number - %s\n", int(i), listing.descriptions[i].c_str());
    // The adapters found are all logged, but index 0 is the one opened.
    std::unique_ptr<boothUsbAdapter> adapter = boothLinkHooks().openUsb(ids, 0);
    if (!adapter) {
        slsLog(true, "FT_Open(0) failed\n");
        return -1;
    }
    if (!adapter->setBaudRate(19200) || !adapter->setDataCharacteristics()) {
        slsLog(true, "SLS: Error writing to device\n");
        return -1;
    }
    // The handshake goes through mLink, so the adapter has to be moved there first, with its baud
    // rate and data format already set. If the handshake fails, mLink is emptied again.
    mLink = std::move(adapter);
    if (SerialWriteReadCommand("helo\n", nullptr, 0) != 0) {
        mLink.reset();
        return -1;
    }
    readLumDescription();
    return viewBoothDevice::init();
}

int16_t viewBoothSLS::deInit()
{
    viewBoothDevice::deInit();
    if (mLink && !mLink->isSerial()) {
        // Goes straight to the adapter and not through SerialWriteReadCommand(): the three bytes
        // carry no line end and no answer is waited for.
        if (!mLink->writeAll("<N>", 3)) {
            slsLog(false, "SLS: Error writing to device\n");
            return -1;
        }
    } else if (mLink) {
        slsLog(false, "SLS DeInit\n");
    }
    mLink.reset();
    return 0;
}

int16_t viewBoothSLS::readLumDescription()
{
    fCD = std::make_unique<CollectData>();
    std::string folder = mResourcesPath;
    if (folder.empty())
        folder = folderRootPath(FolderRoot::sharedSupport) + "/QOR/Zuvezav Urorevo";
    const std::string first = folder + "/" + mName + ".CIE";
    const std::string second = folder + "/LightResponse_SLS_LED1.CIE";
    int16_t result = 0;
    // Each file is read into a fresh object, and fCD takes it over only after a successful read,
    // so a half-read first file leaves nothing behind in the table. If both fail, the result of
    // the second read is returned.
    for (const std::string& path : {first, second}) {
        auto data = std::make_unique<CollectData>();
        CollectData* target = data.get();
        result = CollectTheData(path.c_str(), &target);
        if (result == 0) {
            fCD = std::move(data);
            return 0;
        }
    }
    slsLog(false, "Error, cannot find %s\n!", second.c_str());
    return result;
}

// ---- channels and luminance ----

int16_t viewBoothSLS::SLSys_SetLEDs()
{
    // A channel is marked accepted only after the booth has answered. One that fails stays
    // different from fAccepted, so the next call sends it again, and the loop still goes on to the
    // remaining channels.
    int16_t result = 0;
    for (int c = 0; c < kChannels; ++c) {
        if (fLEDs[c] == fAccepted[c])
            continue;
        char command[32];
        snprintf(command, sizeof command, "%s:%d\n", kChannelCommands[c], fLEDs[c]);
        result = SerialWriteReadCommand(command, nullptr, 0);
        if (result == 0)
            fAccepted[c] = fLEDs[c];
    }
    return result;
}

int16_t viewBoothSLS::SLSys_SetLEDs(int16_t k1, int16_t k2, int16_t k3, int16_t k4, int16_t bri)
{
    fLEDs[kK1] = k1;
    fLEDs[kK2] = k2;
    fLEDs[kK3] = k3;
    fLEDs[kK4] = k4;
    fLEDs[kBri] = bri;
    // k5 and k6 keep what the booth has.
    fLEDs[kK5] = fAccepted[kK5];
    fLEDs[kK6] = fAccepted[kK6];
    const int16_t result = SLSys_SetLEDs();
    slsLog(false, "SLS setting k1-4 = %d,%d,%d,%d, bri = %d\n", k1, k2, k3, k4, bri);
    return result;
}

int16_t viewBoothSLS::setLum(float luminance)
{
    if (!fCD || fCD->mCount <= 0) {
        slsLog(true, "SLS: Error, no light response data!\n");
        return -1;
    }
    const int32_t count = fCD->mCount;
    auto Y = [&](int32_t i) {
        XYZCol xyz{0, 0, 0};
        fCD->mXYZ_Entry(i, &xyz);
        return double(xyz.Y);
    };
    auto value = [&](int32_t i, int c) { return double(fCD->mEntries[i].device[c]); };
    // The table is taken to run from the darkest row to the brightest. The limits here and the
    // search further down both depend on that order.
    const double min = Y(0), max = Y(count - 1);
    slsLog(false, "SLS: luminance min, max = %d, %d\n", int(min / 3.14), int(max / 3.14));
    const double g = luminance == -1.0f ? max / kPi : double(luminance);
    // Written as a negation so that NaN lands here too, along with zero and negative values. All
    // channels, the master brightness included, are then set to 0.
    if (!(g > 0.0)) {
        std::fill(std::begin(fLEDs), std::end(fLEDs), int16_t(0));
    } else {
        // The table's Y values are pi times the luminance, so the request is multiplied by pi
        // before comparing; the -1 case above divides by kPi for the same reason. With mOffset at
        // 0, a request for 100 looks for Y = 314.
        const double target = (double(mOffset) + g) * kPi;
        fprintf(stderr, "SLS: luminance min, max = %d, %d, requested lum = %d\n", int(min), int(max),
                int(std::clamp(target, -1e9, 1e9)));
        // There is no extrapolation: a target at or beyond either end takes that end row's channel
        // values as they are.
        if (target <= min || target >= max) {
            const int32_t patch = target <= min ? 0 : count - 1;
            for (int c = 0; c < kChannels; ++c)
                fLEDs[c] = clamp255(value(patch, c));
        } else {
            // Finds the first row whose Y reaches the target and mixes it with the row before. For
            // a target of 350 between rows with Y = 300 and Y = 400, u is 0.5, and a channel with
            // 100 and 120 in those rows is set to 110. Two rows with equal Y would divide by zero,
            // so u is then 1 and the later row is used.
            int32_t i = 0;
            while (i < count - 1 && Y(i) < target)
                ++i;
            const int32_t t = std::max<int32_t>(i, 1);
            const double span = Y(t) - Y(t - 1);
            const double u = span > 0.0 ? (target - Y(t - 1)) / span : 1.0;
            for (int c = 0; c < kChannels; ++c)
                fLEDs[c] = clamp255(std::round(value(t - 1, c) * (1.0 - u) + value(t, c) * u));
        }
    }
    SLSys_SetLEDs();
    return 0;
}

int16_t viewBoothSLS::setLightLum(float luminance, bool force)
{
    if (!mConnected)
        return -1;
    if (force && !changeAllowed())
        return -1;
    // Zero keeps its meaning of "off" in hardcopy mode as well; any other request is replaced by
    // the fixed 637 there.
    const float target = luminance == 0.0f ? 0.0f : (mHardcopyMode ? 637.0f : luminance);
    if (!force && target == mLampLuminance)
        return 0;
    slsLog(false, "SLS: setting luminance %3.0f\n", target);
    if (setLum(target) != 0) {
        slsLog(false, "SLS: Error setting luminance\n");
        return -1;
    }
    // Hardcopy mode and switching off leave the remembered luminance alone, so mLampLuminance
    // holds the last ordinary level that was set.
    if (!mHardcopyMode && target != 0.0f)
        mLampLuminance = target;
    // The time is in milliseconds, as warmup() shows by multiplying its seconds by 1000. The
    // caller gets control back only after this second.
    wait(1000);
    return 0;
}

int16_t viewBoothSLS::warmup(int seconds)
{
    // A request above the top of the table ends at its brightest row, so this works as "as bright
    // as possible" for a table that stops below 2000.
    if (!mConnected || setLum(2000.0f) != 0)
        return -1;
    wait(seconds * 1000);
    return 0;
}

int16_t viewBoothSLS::calibrateViewboothAllLuminances(int)
{
    slsLog(false, "CALIBRATE VIEWBOOTH ALL LUMINANCES\n");
    return mConnected ? 0 : -1;
}

int16_t viewBoothSLS::sendViewboothCommand(const char* command, char* answer, size_t capacity)
{
    if (answer && capacity)
        answer[0] = 0;
    if (!command)
        return -1;
    // The line end is added here, so the caller passes the bare command. The attempt is logged
    // before the connection is checked and therefore shows up even when nothing is sent.
    const std::string line = std::string(command) + "\n";
    slsLog(false, "SEND VIEWBOOTH COMMAND %s\n", (logLineText(command) + "\n").c_str());
    if (!mConnected)
        return -1;
    return SerialWriteReadCommand(line, answer, capacity);
}

// ---- measuring ----

int16_t viewBoothSLS::SLSys_convert(int* kelvin, const XYZCol* xyz, SPECTRUM* spectrum, float* deltaE, int targetKelvin)
{
    float wx = 0, wy = 0;
    K2xy(float(targetKelvin), &wx, &wy);
    // Turns the target's chromaticity into a white point with Y = 100: X = x / y * 100 and Z = (1
    // - x - y) / y * 100. For x = y = 0.35 that is X = 100 and Z = 85.7.
    const XYZCol white{wx / wy * 100.0f, 100.0f, (1.0f - wx - wy) / wy * 100.0f};
    float rms = -1.0f;
    // A start of 0 means that no spectrum came with the measurement; rms then stays at -1, which
    // selects the shorter log line at the end. Only the range fields are rewritten and the samples
    // are not resampled, so they are taken to lie at 380 to 730 in steps of 10, which is 36
    // values. The caller's own spectrum is changed.
    if (spectrum && spectrum->start != 0) {
        spectrum->start = 380;
        spectrum->end = 730;
        spectrum->interval = 10;
        SPECTRUM measured = *spectrum, d50{};
        Illu2Spectral(IlluminantD50, &d50);
        Spectral2Spectral(&d50, 380, 730, 10);
        rms = SpectralRMSError(&measured, &d50);
        saveSpectrum(*xyz, *spectrum);
    }
    slsLog(true, "XYZ = %5.2f,%5.2f,%5.2f\n", xyz->X, xyz->Y, xyz->Z);
    // Brings the measurement to Y = 100, the level of the target white, so that deltaE reflects
    // the colour and not how bright the booth is. A measurement without light gets a scale of 0
    // instead of a division by zero.
    const float scale = xyz->Y > 0.0f ? 100.0f / xyz->Y : 0.0f;
    const XYZCol scaled{xyz->X * scale, 100.0f, xyz->Z * scale};
    LABCol lab{0, 0, 0};
    XYZ2Lab(scaled, &lab, white);
    *deltaE = DeltaE2000(lab, LABCol{100.0f, 0.0f, 0.0f}, nullptr);
    const float sum = scaled.X + scaled.Y + scaled.Z;
    float k = 0;
    if (sum > 0.0f)
        xy2K(scaled.X / sum, scaled.Y / sum, &k);
    *kelvin = int(k);
    slsLog(true, "SLS convert K = %4d, X = %4.1f,Y = %4.1f, Z = %4.1f\n", *kelvin, scaled.X, scaled.Y, scaled.Z);
    if (rms > 0.0f)
        slsLog(true, "SLS convert L = %4.1f, a = %4.1f, b = %4.1f, dE = %4.1f, dRMS = %4.1f\n\n", lab.L, lab.a, lab.b,
               *deltaE, rms);
    else
        slsLog(true, "SLS convert L = %4.1f, a = %4.1f, b = %4.1f, dE = %4.1f\n\n", lab.L, lab.a, lab.b, *deltaE);
    return 0;
}

int16_t viewBoothSLS::SLSys_measure(int* kelvin, float* X, float* Y, float* Z, float* deltaE, int targetKelvin)
{
    if (MT_StartMeasurement(false) != 0) {
        slsLog(false, "Error Starting Measurement!\n");
        return -1;
    }
    XYZCol xyz{0, 0, 0};
    bool measured = false;
    SPECTRUM spectrum{};
    // A zero return is not enough; the measured flag must be set as well. The caller's output
    // values are written only after this check, so they are untouched on failure.
    if (MT_GetMeasurement(&xyz, &measured, &spectrum) != 0 || !measured) {
        slsLog(false, "Error Getting Measurement!\n");
        return -1;
    }
    SLSys_convert(kelvin, &xyz, &spectrum, deltaE, targetKelvin);
    *X = xyz.X;
    *Y = xyz.Y;
    *Z = xyz.Z;
    slsLog(false, "SLS measure K = %4d, X = %4.1f,Y = %4.1f, Z = %4.1f\n", *kelvin, xyz.X, xyz.Y, xyz.Z);
    return 0;
}

// ---- calibration, step by step ----

int16_t viewBoothSLS::calibrateViewboothToLuminanceStart(float luminance, int kelvin)
{
    slsLog(false, "CALIBRATE VIEWBOOTH TO LUMINANCE START, color temperature = %dK, luminance = %5.0f\n", kelvin,
           luminance);
    if (!mConnected)
        return -1;
    // Nothing is sent to the booth yet; the first loop call does that. The cast drops the
    // fraction, so a request for 500.7 is calibrated to 500.
    fLum = int(luminance);
    fColTemp = kelvin;
    fCalStep = 0;
    fTries = 0;
    return 0;
}

// A state machine that moves on by one measurement per call. The call at step 0 ignores xyz and
// sends the coldest mix; each later call judges the light of the setting sent before it, so the
// caller has to measure in between. Step 1 finds the cold end, step 2 the warm end and a first
// mix, step 3 refines it. *done is only ever set to true here, so the caller clears it first. -99
// means the target temperature is out of reach.
int16_t viewBoothSLS::calibrateViewboothToLuminanceLoop(XYZCol* xyz, SPECTRUM* spectrum, bool* done)
{
    slsLog(false, "CALIBRATE VIEWBOOTH TO LUMINANCE LOOP, CalStep = %d\n", fCalStep);
    if (!mConnected || !done)
        return -1;
    const int T = fColTemp, L = fLum;
    int K = 0;
    float deltaE = 0, Yf = 0;
    if (fCalStep > 0 && xyz) {
        SLSys_convert(&K, xyz, spectrum, &deltaE, T);
        Yf = xyz->Y;
    }
    // These are references into fLEDs, so assigning to them is what changes the next
    // SLSys_SetLEDs(). kK1 acts as the cold white and kK2 as the warm white.
    int16_t& cw = fLEDs[kK1];
    int16_t& ww = fLEDs[kK2];
    int16_t& k3 = fLEDs[kK3];
    int16_t& k4 = fLEDs[kK4];
    int16_t& bri = fLEDs[kBri];
    // Channels the booth never took stay where they are (0 rather than "unknown").
    for (int c = 0; c < kChannels; ++c)
        if (fLEDs[c] < 0)
            fLEDs[c] = std::max<int16_t>(fAccepted[c], 0);
    switch (fCalStep) {
    case 0:
        cw = 255;
        ww = 0;
        bri = 255;
        SLSys_SetLEDs();
        fCalStep = 1;
        return 0;
    case 1:
        Kcold = K;
        // Still too warm with full cold white: k3 and k4 go up and the step stays at 1, so the
        // next measurement comes back here until the target is reached or both are at full.
        if (Kcold < T) {
            if (k3 >= 255 && k4 >= 255) {
                slsLog(false, "%d K: cannot get any colder, giving up\n", K);
                *done = true;
                return -99;
            }
            k3 += 5;
            k4 += 5;
            SLSys_SetLEDs();
            return 0;
        }
        cw = 0;
        ww = 255;
        k3 = 0;
        k4 = 0;
        SLSys_SetLEDs();
        fCalStep = 2;
        return 0;
    case 2: {
        Kwarm = K;
        if (T < Kwarm) {
            slsLog(false, "%d K: cannot get any warmer, giving up\n", K);
            *done = true;
            return -99;
        }
        if (Kcold == Kwarm) {
            // Both ends look alike: start from an even mix and let the fine tuning move it.
            cw = 128;
            ww = 128;
        } else {
            // Linear mix between the two measured ends. For T = 5000, Kwarm = 3000 and Kcold =
            // 7000 both channels get 2000 * 255 / 4000 = 127. Step 1 and the check above guarantee
            // Kwarm <= T <= Kcold, so both results stay within 0 to 255 and the divisor is
            // positive.
            cw = int16_t((T - Kwarm) * 255 / (Kcold - Kwarm));
            ww = int16_t((Kcold - T) * 255 / (Kcold - Kwarm));
        }
        const double r = Yf > 0.0f ? double(L) / Yf : 1.0;
        // One step changes the brightness by at most half of its value. With L = 500, Yf = 2000
        // and bri = 255 the ratio asks for 63, but the limit gives 127.
        const double next = Yf < L ? std::min(std::floor(1.5 * bri), r * bri) : std::max(0.5 * bri, r * bri);
        bri = clamp255(next);
        SLSys_SetLEDs();
        fCalStep = 3;
        return 0;
    }
    default: break;
    }
    const float Y = Yf;
    const bool converged = std::abs(K - T) < 50 && std::fabs(Y - float(L)) < 10.0f;
    bool ends = converged;
    if (!converged) {
        // fTries counts the measurements that missed the target. The one that finds it at 30 ends
        // the run and raises it to 31, which is how the test below tells giving up from success; a
        // converged run has at most 30. Only success sends "save1".
        if (fTries >= 30)
            ends = true;
        ++fTries;
    }
    if (ends) {
        *done = true;
        if (fTries < 31) {
            slsLog(true, "Success!\n");
            SerialWriteReadCommand("save1\n", nullptr, 0);
        } else {
            slsLog(true, "Too many tries, giving up\n");
        }
        return 0;
    }
    const float t = float(T), k = float(K);
    // Too warm. The channels are used in a fixed order: raise cold white, then lower warm white,
    // and only when both are at their ends raise k3 and k4. Lowering scales by K / T, but not
    // below half: at K = 4000 and T = 5000, ww = 100 becomes 80.
    if (K < T) {
        if (cw >= 255 && ww <= 0) {
            slsLog(false, "%d K: too warm, increase blue and green\n", K);
            k3 = int16_t(std::min<int>(k3, 250) + 5);
            k4 = int16_t(std::min<int>(k4, 250) + 5);
        } else if (cw >= 255) {
            slsLog(false, "%d K: too warm, decrease warm white\n", K);
            ww = int16_t(std::max(0.5f * ww, k / t * ww));
        } else if (cw >= 128) {
            slsLog(false, "%d K: too warm, increase cold white\n", K);
            cw = int16_t(std::min(1.5f * cw, t / k * cw));
        } else {
            slsLog(false, "%d K: too warm, increase cold white\n", K);
            // Below 128 it is the distance to 255 that is scaled, since multiplying could not move
            // a channel away from 0. At K = 4000 and T = 5000, cw = 0 becomes 255 - 0.8 * 255 =
            // 51. The half-distance term limits the step.
            cw = int16_t(std::min(255.0f - 0.5f * (255 - cw), 255.0f - k / t * (255 - cw)));
        }
    } else {
        if (ww >= 255 && cw <= 0 && k3 <= 0 && k4 <= 0) {
            slsLog(false, "%d K: cannot get any warmer, giving up\n", K);
            *done = true;
            return -99;
        } else if (ww >= 255 && cw <= 0) {
            slsLog(false, "%d K: too cold, decrease green and blue\n", K);
            k3 = int16_t(std::max(k3 - 5, 0));
            k4 = int16_t(std::max(k4 - 5, 0));
        } else if (ww >= 255) {
            slsLog(false, "%d K: too cold, decrease cold white\n", K);
            cw = int16_t(std::max(0.5f * cw, t / k * cw));
        } else if (ww >= 128) {
            slsLog(false, "%d K: too cold, increase warm white\n", K);
            ww = int16_t(std::min(1.5f * ww, k / t * ww));
        } else {
            slsLog(false, "%d K: too cold, increase warm white\n", K);
            ww = int16_t(std::min(255.0f - 0.5f * (255 - ww), 255.0f - t / k * (255 - ww)));
        }
    }
    // The factor of 1.5 can carry a channel past 255: 200 could become 300.
    cw = clamp255(cw);
    ww = clamp255(ww);
    const int current = bri;
    const double r = Y > 0.0f ? double(L) / Y : 1.0;
    if (Y < L && bri < 255) {
        // The lower bound of bri + 1 keeps the search moving when rounding down would cancel the
        // step. With bri = 50, L = 500 and Y = 495 the ratio gives 50.5, cut to 50, and the bound
        // makes it 51.
        bri = clamp255(std::max(std::min(std::floor(1.5 * bri), std::floor(r * bri)), double(bri + 1)));
    } else if (Y < L) {
        // The master brightness is already at full, so the missing light comes from both whites.
        // The common factor roughly keeps their ratio: with L = 500 and Y = 400, 120 and 80 become
        // 150 and 100.
        cw = int16_t(std::min(std::min(std::floor(1.5 * cw), 255.0), std::floor(r * cw)));
        ww = int16_t(std::min(std::min(std::floor(1.5 * ww), 255.0), std::floor(r * ww)));
    } else if (Y - L > 10) {
        // Up to 10 above the target the brightness stays as it is and only the colour is tuned.
        bri = clamp255(std::max(std::floor(0.5 * bri), std::floor(r * bri)));
    }
    slsLog(false, "brightness current = %d, new = %d\n", current, bri);
    slsLog(false, "cw = %d, ww = %d, bri = %d\n", cw, ww, bri);
    return SLSys_SetLEDs();
}

// ---- calibration in one run ----

int16_t viewBoothSLS::calibrateViewboothToLuminance(float luminance, int kelvin)
{
    // Does the whole calibration in one blocking call and measures by itself, unlike the start and
    // loop pair. It returns 99 when the target is not reached, and hands on the error of a failed
    // measurement.
    slsLog(false, "CALIBRATE VIEWBOOTH TO LUMINANCE %5.0f\n", luminance);
    if (!mConnected)
        return -1;
    const float L = luminance;
    const int T = kelvin;
    slsLog(false, "Calibrating to %5.0f luminance and %d color temperature\n", L, T);
    int16_t k3 = 10;
    if (const int16_t result = SLSys_SetLEDs(255, 0, k3, k3, 100))
        return result;
    int K = 0;
    float X = 0, Y = 0, Z = 0, deltaE = 0;
    if (const int16_t result = SLSys_measure(&K, &X, &Y, &Z, &deltaE, T))
        return result;
    // First finds how much green and blue the cold end needs. k3 climbs from 10 to 255 in steps of
    // 5, so there are at most 49 further measurements.
    while (K < T) {
        // The green and blue LEDs at full still leave the booth too warm: no setting reaches
        // the target.
        if (k3 >= 255) {
            slsLog(false, "%d K: cannot get any colder, giving up\n", K);
            return 99;
        }
        k3 = int16_t(std::min(k3 + 5, 255));
        if (const int16_t result = SLSys_SetLEDs(255, 0, k3, k3, 100))
            return result;
        if (const int16_t result = SLSys_measure(&K, &X, &Y, &Z, &deltaE, T))
            return result;
    }
    int cw = 255, ww = 0, bri = 100, k4 = k3, k3v = k3;
    for (int iteration = 0; iteration <= 30; ++iteration) {
        // The step is a tenth of the temperature error and at least 1: an error of 600 K moves a
        // channel by 60, one of 6 K by 1.
        const int delta = std::abs(T - K) < 10 ? 1 : std::abs(T - K) / 10;
        if (T > K) {
            if (cw <= 254) {
                slsLog(false, "%d K: too warm, increase cold white\n", K);
                cw += delta;
            } else if (ww != 0) {
                slsLog(false, "%d K: too warm, decrease warm white\n", K);
                ww -= delta;
            } else {
                slsLog(false, "%d K: too warm, increase green and blue\n", K);
                k3v = std::min(k3v, 250) + 5;
                k4 = std::min(k4, 250) + 5;
            }
        } else {
            if (ww <= 254) {
                slsLog(false, "%d K: too cold, increase warm white\n", K);
                ww += delta;
            } else if (cw != 0) {
                slsLog(false, "%d K: too cold, decrease cold white\n", K);
                cw -= delta;
                ww = 255;
            } else if (k3v > 0 || k4 > 0) {
                slsLog(false, "%d K: too cold, decrease green and blue\n", K);
                k3v = std::max(k3v - 5, 0);
                k4 = std::max(k4 - 5, 0);
                ww = 255;
            } else {
                slsLog(false, "%d K: cannot get any warmer, giving up\n", K);
                return 99;
            }
        }
        // A large step can overshoot, for example 250 + 60. Clamping here also keeps the end tests
        // at the top of the next pass, such as ww != 0, exact.
        cw = std::clamp(cw, 0, 255);
        ww = std::clamp(ww, 0, 255);
        const float d = (L - Y) / 10.0f;
        // A tenth of the luminance error is added to the brightness, limited to half of its
        // current value either way. With L = 500, Y = 300 and bri = 100 the new value is 120; with
        // Y = 1500 the error asks for 0 and the limit gives 50.
        const float next = L > Y ? std::min(1.5f * bri, bri + d) : std::max(0.5f * bri, bri + d);
        const int current = bri;
        bri = clamp255(next);
        slsLog(false, "brightness current = %d, new = %d, delta = %d\n", current, bri, int(d));
        if (SLSys_SetLEDs(int16_t(cw), int16_t(ww), int16_t(k3v), int16_t(k4), int16_t(bri)) != 0)
            return -1;
        if (const int16_t result = SLSys_measure(&K, &X, &Y, &Z, &deltaE, T))
            return result;
        if (std::abs(K - T) <= 50 && std::fabs(Y - L) <= 10.0f) {
            if (iteration > 29)
                return 99;
            SerialWriteReadCommand("save1\n", nullptr, 0);
            return 0;
        }
    }
    return 99;
}
