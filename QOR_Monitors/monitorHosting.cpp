// Binding built-in monitor implementations by manifest name, and the calibrator's answers
// to the monitor plug-ins' messages.
#include "QOR_Monitors/monitorHosting.h"

#include <cstring>
#include <string>

#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/Plugins/UUPlugin_Main.h"
#include "foundation/Plugins/UURegistrationTable.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"
#include "platform/alertsound/alertSound.h"

namespace {

// Looks up monitor implementations by manifest name in one table shared by the whole process, and
// uses it to set up plug-in records and answer their messages. The table is created at its first
// use, so rows can be registered during start-up whatever the order of static initialisation. Rows
// must be registered before a plug-in's load message arrives, since an unknown name leaves the
// record unbound.
UURegistrationTable<UUPluginMonitorBinding>& bindings()
{
    static UURegistrationTable<UUPluginMonitorBinding> table;
    return table;
}

// The first row the name equals; false when none.
bool bindingFor(const char* name, UUPluginMonitorBinding& found)
{
    if (!name)
        return false;
    // The length is capped at the size of a name field, so a name that fills it without a final
    // zero is not read past its end.
    const std::string text(name, strnlen(name, kUTPluginNameSize));
    for (const UUPluginMonitorBinding& row : bindings().rows())
        if (text == row.name) {
            found = row;
            return true;
        }
    return false;
}

} // namespace

bool UUPluginMonitor_RegisterBindings(std::span<const UUPluginMonitorBinding> rows) { return bindings().add(rows); }

UTPlugin_CreateObjectProc UUPluginMonitor_FactoryForName(const char* name)
{
    UUPluginMonitorBinding row{};
    // Null stands both for an unknown name and for a known one without a factory;
    // UUPluginMonitor_IsKnownName tells them apart.
    return bindingFor(name, row) ? row.factory : nullptr;
}

bool UUPluginMonitor_IsKnownName(const char* name)
{
    UUPluginMonitorBinding row{};
    return bindingFor(name, row);
}

UUPluginMonitor* UUPluginMonitor_Working(UUPlugin* plugin)
{
    auto* host = dynamic_cast<UUPluginMonitor*>(plugin);
    if (!host)
        return nullptr;
    const UTPlugin_data* record = host->mGetRecord();
    // The cast to UUPluginMonitor is checked, so an implementation object of another kind falls
    // back to the host.
    if (record && record->implObject)
        if (auto* implementation = dynamic_cast<UUPluginMonitor*>(static_cast<UUPlugin_Common*>(record->implObject)))
            return implementation;
    return host;
}

long monitorsPluginCallback(UTPlugin_data* record, long kind)
{
    // Tested before the record, so a kind above the last one gives the error even when the record
    // is null.
    if (kind > kUTPluginCallback_PlayNote)
        return kUUERR_notImplemented;
    if (!record)
        return 0;
    switch (kind) {
    case kUTPluginCallback_Load: {
        auto* host = static_cast<UUPlugin_Common*>(record->hostObject);
        // A record that fails one of these tests is left untouched and still answers 0, so the
        // caller cannot tell from the result whether it was bound.
        if (!host || host->mGetKindCode() != kUUPluginKind_Monitor || !UUPluginMonitor_IsKnownName(record->name))
            return 0;
        host->mSetEntryRoutine(UUPlugin_Main);
        record->mainProc = PluginMainMonitor;
        record->createObjectProc = UUPluginMonitor_FactoryForName(record->name);
        return 0;
    }
    case kUTPluginCallback_ModalMessage: record->pb.messageState = 2; return 0;
    case kUTPluginCallback_ModelessMessage: record->pb.messageState = 0; return 0;
    case kUTPluginCallback_PlaySoundFile:
        alertsound::playFile(UTPlugin_soundFile(*record).c_str(), record->pb.soundWait != 0);
        return 0;
    case kUTPluginCallback_PlayNote: alertsound::playNote(record->pb.noteA, record->pb.noteB); return 0;
    default: return 0;
    }
}
