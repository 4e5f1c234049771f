// Binding built-in monitor implementations by manifest name, and the calibrator's answers
// to the monitor plug-ins' messages.
#include "QOR_Monitors/monitorHosting.h"

#include <cstring>
#include <string>

#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/Plugins/UUPlugin_Main.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"
#include "platform/alertsound/alertSound.h"

// Monitors whose plug-in a program leaves out: their factories are then null.
long UUPluginImplementation_CreateObject_GenericLCD(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_AppleLCD(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_NEC_LCD(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_Eizo_LCD(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_BENQ_LCD(UTPlugin_data*) __attribute__((weak));

namespace {

struct Binding {
    const char* name;
    UTPlugin_CreateObjectProc factory;
};

const Binding kBindings[] = {
    {"Generic_LCD", UUPluginImplementation_CreateObject_GenericLCD},
    {"Native", UUPluginImplementation_CreateObject_GenericLCD},
    {"LCD_Brightness", UUPluginImplementation_CreateObject_GenericLCD},
    {"LCD_BrightnessGains", UUPluginImplementation_CreateObject_GenericLCD},
    {"Apple_LCD", UUPluginImplementation_CreateObject_AppleLCD},
    {"Apple_XDR", UUPluginImplementation_CreateObject_AppleLCD},
    {"NEC_LCD", UUPluginImplementation_CreateObject_NEC_LCD},
    {"Eizo_LCD", UUPluginImplementation_CreateObject_Eizo_LCD},
    {"BENQ_LCD", UUPluginImplementation_CreateObject_BENQ_LCD},
    {"GenericCRT", nullptr},
    {"Quato_LCD", nullptr},
};

const Binding* bindingFor(const char* name)
{
    if (!name)
        return nullptr;
    const std::string text(name, strnlen(name, kUTPluginNameSize));
    for (const Binding& row : kBindings)
        if (text == row.name)
            return &row;
    return nullptr;
}

} // namespace

UTPlugin_CreateObjectProc UUPluginMonitor_FactoryForName(const char* name)
{
    const Binding* row = bindingFor(name);
    return row ? row->factory : nullptr;
}

bool UUPluginMonitor_IsKnownName(const char* name) { return bindingFor(name) != nullptr; }

UUPluginMonitor* UUPluginMonitor_Working(UUPlugin* plugin)
{
    auto* host = dynamic_cast<UUPluginMonitor*>(plugin);
    if (!host)
        return nullptr;
    const UTPlugin_data* record = host->mGetRecord();
    if (record && record->implObject)
        if (auto* implementation = dynamic_cast<UUPluginMonitor*>(static_cast<UUPlugin_Common*>(record->implObject)))
            return implementation;
    return host;
}

long monitorsPluginCallback(UTPlugin_data* record, long kind)
{
    if (kind > kUTPluginCallback_PlayNote)
        return kUUERR_notImplemented;
    if (!record)
        return 0;
    switch (kind) {
    case kUTPluginCallback_Load: {
        auto* host = static_cast<UUPlugin_Common*>(record->hostObject);
        if (!host || host->mGetKindCode() != kUUPluginKind_Monitor || !UUPluginMonitor_IsKnownName(record->name))
            return 0;
        host->mSetEntryRoutine(UUPlugin_Main);
        record->mainProc = PluginMainMonitor;
        record->createObjectProc = UUPluginMonitor_FactoryForName(record->name);
        return 0;
    }
    case kUTPluginCallback_ModalMessage: record->pb.messageState = 2; return 0;
    case kUTPluginCallback_ModelessMessage: record->pb.messageState = 0; return 0;
    case kUTPluginCallback_PlaySoundFile: {
        char path[kUTPluginPathSize];
        std::memcpy(path, record->pb.soundFile, sizeof path);
        path[sizeof path - 1] = '\0';
        alertsound::playFile(path, record->pb.soundWait != 0);
        return 0;
    }
    case kUTPluginCallback_PlayNote: alertsound::playNote(record->pb.noteA, record->pb.noteB); return 0;
    default: return 0;
    }
}
