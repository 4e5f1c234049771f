// Binding built-in instrument implementations by manifest name, and the calibrator's
// answers to the instrument plug-ins' messages.
#include "QOR_Instruments/instrumentHosting.h"

#include <cstring>
#include <string>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "foundation/Plugins/UUPlugin_Main.h"
#include "foundation/Plugins/UURegistrationTable.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"
#include "platform/alertsound/alertSound.h"

namespace {

UURegistrationTable<UUPluginInstrumentBinding>& bindings()
{
    static UURegistrationTable<UUPluginInstrumentBinding> table;
    return table;
}

// Equality keeps related names apart: "EyeOnePro3" contains "EyeOne" but must not bind to that
// row.
bool matches(const UUPluginInstrumentBinding& row, const std::string& name)
{
    if (row.match == UUPluginInstrumentBinding::Match::contains)
        return name.find(row.name) != std::string::npos;
    return name == row.name;
}

// The length is bounded by the field size, so a name that fills the whole field without a
// terminator is not read past its end.
std::string manifestName(const char* name) { return std::string(name, strnlen(name, kUTPluginNameSize)); }

// A name that two "contains" rows claim (both device-less instruments) is left unbound.
bool claimedTwice(const std::string& name)
{
    int claims = 0;
    // Only "contains" rows count. A name holding both "ManualSensor" and "VirtualSensor" makes two
    // claims and is refused.
    for (const UUPluginInstrumentBinding& row : bindings().rows())
        if (row.match == UUPluginInstrumentBinding::Match::contains && matches(row, name))
            ++claims;
    return claims > 1;
}

} // namespace

bool UUPluginInstrument_RegisterBindings(std::span<const UUPluginInstrumentBinding> rows)
{
    return bindings().add(rows);
}

UTPlugin_CreateObjectProc UUPluginInstrument_FactoryForName(const char* name)
{
    if (!name)
        return nullptr;
    const std::string text = manifestName(name);
    // The first matching row decides even when its factory is null, so row order matters.
    for (const UUPluginInstrumentBinding& row : bindings().rows())
        if (matches(row, text))
            return row.factory;
    return nullptr;
}

long sensorsPluginCallback(UTPlugin_data* record, long kind)
{
    if (!record)
        return 0;
    switch (kind) {
    case kUTPluginCallback_Load: {
        auto* host = static_cast<UUPlugin_Common*>(record->hostObject);
        // hostObject is untyped, so the kind is checked before anything is bound; other hosts are
        // left as they were and still get 0.
        if (!host || host->mGetKindCode() != kUUPluginKind_Instrument)
            return 0;
        // Must come before the assignments below, so that a refused name leaves both host and
        // record unchanged.
        if (claimedTwice(manifestName(record->name)))
            return 0;
        host->mSetEntryRoutine(UUPlugin_Main);
        record->mainProc = PluginMainInstrument;
        // May store null for an unknown name; the entry routines are bound all the same, and 0 is
        // returned.
        record->createObjectProc = UUPluginInstrument_FactoryForName(record->name);
        return 0;
    }
    case kUTPluginCallback_ModalMessage:
    // The reply travels in the record's answer word; the return value only tells whether the kind
    // is handled.
    case kINSTCallback_Polled: UTPlugin_answerWord(record) = 2; return 0;
    case kUTPluginCallback_ModelessMessage: UTPlugin_answerWord(record) = 0; return 0;
    case kUTPluginCallback_ModelessMessage2:
    case 4:
    case kINSTCallback_Measured: return 0;
    case kUTPluginCallback_PlaySoundFile:
        alertsound::playFile(UTPlugin_soundFile(*record).c_str(), record->pb.soundWait != 0);
        return 0;
    case kUTPluginCallback_PlayNote: alertsound::playNote(record->pb.noteA, record->pb.noteB); return 0;
    default: return kUUERR_notImplemented;
    }
}
