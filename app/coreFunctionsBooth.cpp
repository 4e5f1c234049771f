// Viewing-booth and measurement entry points: guarded hand-overs to the current booth
// driver and the calibrator, with the booth's light-level fallbacks.
#include "app/coreFunctions.h"

#include <cstdio>
#include <map>

namespace {

// The level that switching the light on, leaving hard-copy mode and leaving UV mode
// fall back to; and the level re-applied after an environmental offset change.
constexpr float kDefaultLightLevel = 160.0f;
constexpr float kOffsetLightLevel = 637.0f;

// The link is expected to exist even when no booth is selected; hasCurrentBooth() answers that
// question.
kxBoothLink& booth() { return *kxLinks().booth; }

// The current booth, or null after writing the no-booth message of `function`.
kxBoothLink* currentBooth(const char* function)
{
    if (booth().hasCurrentBooth())
        return &booth();
    fprintf(stderr, "no Booth Selected/%s\n", function);
    return nullptr;
}

const char* onOff(bool on) { return on ? "On" : "Off"; }

// Unknown and empty names give 0, which no listed name uses. Matching is exact, so "certify" gives
// 3 and "Certify" gives 0.
int measurementProcessCode(const std::string& name)
{
    static const std::map<std::string, int> kCodes = {{"calibrate", 1},        {"validate", 2},
                                                      {"certify", 3},          {"updateCalibration", 4},
                                                      {"measurePrimaries", 6}, {"measureGamut", 7}};
    auto it = kCodes.find(name);
    return it == kCodes.end() ? 0 : it->second;
}

// The kept texts of the four text answers: per thread, so that the calibration thread
// and the main thread never overwrite each other's answer while it is being copied.
thread_local std::string tSetupStatusText;
// Each answer has its own string because assigning to one invalidates the pointer handed out from
// it earlier; sharing would break the answers of the other functions.
thread_local std::string tSetupEasyText;
thread_local std::string tMeasurementStatusText;
thread_local std::string tLoadedProfileStatusText;

// A text of the calibrator's, kept in `kept` until the caller's next call for it;
// nullptr without a calibrator.
template <class Text>
const char* calibratorText(std::string& kept, Text text)
{
    auto* c = kxLinks().calibrator;
    if (!c)
        return nullptr;
    // The text is stored before its pointer is returned, since a pointer into the temporary would
    // dangle. An empty text still yields a non-null pointer, so null means only that there is no
    // calibrator.
    kept = text(*c);
    return kept.c_str();
}

} // namespace

void setViewBoothLED(bool) {}

void turnViewBoothOff()
{
    kxBoothLink* b = currentBooth("turnViewBoothOff");
    if (!b)
        return;
    fprintf(stderr, "TURNING VIEWBOOTH OFF\n");
    b->setLightLum(0.0f, false);
}

void turnViewBoothOn()
{
    kxBoothLink* b = currentBooth("turnViewBoothOn");
    if (!b)
        return;
    fprintf(stderr, "TURNING VIEWBOOTH ON\n");
    // The forced update takes no level, so the fallback has to be stored before it. A current
    // level of 200 is left alone; 0 leads to 160 being stored.
    if (b->getLightLum() <= 0.0f)
        b->storeLightLum(kDefaultLightLevel);
    b->setLightLumForceUpdate();
}

bool selectViewBoothModel(const char* model, bool initialise)
{
    const std::string name = model ? model : "";
    fprintf(stderr, "trying selectViewBoothModel:%s initialize=%d\n", name.c_str(), initialise ? 1 : 0);
    // Goes to booth() without the current-booth check, which would block the very first selection.
    return booth().selectViewBoothModel(name, initialise);
}

bool isSelectedViewboothSameAs(const char* model)
{
    const std::string name = model ? model : "";
    // With no booth selected only the name "None" matches; a null model counts as empty and does
    // not.
    if (!booth().hasCurrentBooth())
        return name == "None";
    return name == booth().modelName();
}

void setViewBoothEnvironmentalOffset(int offset)
{
    fprintf(stderr, "trying setViewBoothEnvironmentalOffset:%d\n", offset);
    fprintf(stderr, "ENV OFFSET:%d\n", offset);
    // Handed over before the booth check, so the offset reaches the link even when no booth is
    // selected; only re-applying the light needs one.
    booth().setEnvironmentalOffset(offset, true);
    kxBoothLink* b = currentBooth("setViewBoothEnvironmentalOffset");
    if (!b)
        return;
    const float stored = b->storedLevel();
    // A stored level of 200 is applied again as 200; with 0 stored, 637 is used.
    b->setLightLum(stored > 0.0f ? stored : kOffsetLightLevel, true);
}

void setViewBoothCurrentCode(int code)
{
    if (!kxLinks().calibrator)
        return;
    fprintf(stderr, "CURRENT CODE:%d\n", code);
    kxBoothLink* b = currentBooth("setViewBoothCurrentCode");
    if (!b)
        return;
    // The booth takes 16-bit codes, so callers must stay within -32768 to 32767 for the value to
    // arrive unchanged.
    b->setLight(static_cast<int16_t>(code));
}

void selectViewBoothHardcopyMode(bool on)
{
    fprintf(stderr, "trying HARDCOPY MODE:%s\n", onOff(on));
    kxBoothLink* b = currentBooth("selectViewBoothHardcopyMode");
    if (!b)
        return;
    fprintf(stderr, "HARDCOPY MODE:%s\n", onOff(on));
    b->setHardcopyFlag(on);
    b->setUV(on);
    // The fallback applies only when leaving the mode, and only if no positive level is stored. It
    // must precede the forced update, which is given no level.
    if (!on && b->storedLevel() <= 0.0f)
        b->setStoredLevel(kDefaultLightLevel);
    b->setLightLumForceUpdate();
}

void enableViewBoothUVMode(bool on)
{
    fprintf(stderr, "trying UV MODE:%s\n", onOff(on));
    kxBoothLink* b = currentBooth("enableViewBoothUVMode");
    if (!b)
        return;
    fprintf(stderr, "UV MODE:%s\n", onOff(on));
    b->setUVFlag(on);
    b->setUV(on);
    b->setUV(on);
    if (!on && b->storedLevel() <= 0.0f)
        b->setStoredLevel(kDefaultLightLevel);
    b->setLightLumForceUpdate();
}

void selectViewBoothIlluminant(const char* illuminant)
{
    // Returns silently here, without the no-booth message that currentBooth() writes.
    if (!booth().hasCurrentBooth())
        return;
    const std::string name = illuminant ? illuminant : "";
    fprintf(stderr, "ILLUMINANT:%s\n", name.c_str());
    booth().selectIlluminant(name);
}

int setCurrentDisplayByIndex(int index)
{
    auto* c = kxLinks().calibrator;
    // 0 stands both for a missing calibrator and for a display that could not be set.
    return c ? (c->setCurrentDisplay(index, false) ? 1 : 0) : 0;
}

bool setMeasurementProcessGeneric(const char* process, bool generic)
{
    const std::string name = process ? process : "";
    auto* c = kxLinks().calibrator;
    // Written before the calibrator check, so a refused request leaves a trace too.
    fprintf(stderr, "SET PROCESS=%s SDK On ? %s\n", name.c_str(), c ? "Yes" : "No");
    if (!c)
        return false;
    c->setMeasurementProcess(measurementProcessCode(name), generic, false);
    return true;
}

bool isDisplayConnectionValidAsync()
{
    auto* c = kxLinks().calibrator;
    return c ? c->isDisplayConnectionValid(true) : false;
}

const char* getSetupMeasurementStatusText()
{
    auto* c = kxLinks().calibrator;
    if (!c)
        return nullptr;
    const std::optional<kxSetupStatus> status = c->measurementSetupStatus();
    // Null covers two cases, no calibrator and no status to report; the text kept from an earlier
    // call is not changed by either.
    if (!status)
        return nullptr;
    tSetupStatusText = status->text;
    return tSetupStatusText.c_str();
}

const char* setupMeasurementProcessEasy()
{
    auto* c = kxLinks().calibrator;
    if (!c)
        return nullptr;
    const kxSetupStatus status = c->setupMeasurementProcess();
    // The message flag is tested first and wins over the error flag. A message with ID 12 gives
    // "message:12"; with neither flag set the answer is "success".
    if (status.isMessage)
        tSetupEasyText = "message:" + std::to_string(status.messageID);
    else if (!status.isError)
        tSetupEasyText = "success";
    else
        tSetupEasyText = "error:" + status.text;
    return tSetupEasyText.c_str();
}

const char* getMeasurementStatusText()
{
    return calibratorText(tMeasurementStatusText, [](kxCalibratorLink& c) { return c.measurementError(); });
}

const char* getLoadedProfileStatusText()
{
    return calibratorText(tLoadedProfileStatusText, [](kxCalibratorLink& c) { return c.loadedProfileStatus(); });
}
