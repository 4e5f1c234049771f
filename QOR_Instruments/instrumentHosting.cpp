// Binding built-in instrument implementations by manifest name, and the calibrator's
// answers to the instrument plug-ins' messages.
#include "QOR_Instruments/instrumentHosting.h"

#include <cstring>
#include <string>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "foundation/Plugins/UUPlugin_Main.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"
#include "platform/alertsound/alertSound.h"

// Instruments whose driver a program leaves out: their factories are then null.
long UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_EyeOne(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_Manual(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_Virtual(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_Spyder3(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_SpyderX(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_EizoSwingSensor(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_Discus(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_i1DisplayPro(UTPlugin_data*) __attribute__((weak));
long UUPluginImplementation_CreateObject_i1Studio(UTPlugin_data*) __attribute__((weak));

namespace {

struct Binding {
    const char* names[7];
    UTPlugin_CreateObjectProc factory;
};

// Names that must equal the manifest's name.
const Binding kExactNames[] = {
    {{"EyeOnePro3"}, UUPluginImplementation_CreateObject_EyeOne3},
    {{"EyeOne", "EyeOnePro", "EyeOnePro1", "EyeOnePro2", "EyeOnePro4", "EyeOneDisplay"},
     UUPluginImplementation_CreateObject_EyeOne},
    {{"Spyder3", "Spyder4", "Spyder5"}, UUPluginImplementation_CreateObject_Spyder3},
    {{"SpyderX"}, UUPluginImplementation_CreateObject_SpyderX},
    {{"EizoSwingSensor"}, UUPluginImplementation_CreateObject_EizoSwingSensor},
    {{"Discus", "Discus1", "Discus2", "Discus3", "Discus4", "Discus5", "Discus6"},
     UUPluginImplementation_CreateObject_Discus},
    {{"i1DisplayPro", "i1DisplayProPlus", "i1DisplayPro2", "i1DisplayPro3", "i1DisplayPro4"},
     UUPluginImplementation_CreateObject_i1DisplayPro},
    {{"i1Studio", "ColorMunki"}, UUPluginImplementation_CreateObject_i1Studio},
};

} // namespace

UTPlugin_CreateObjectProc UUPluginInstrument_FactoryForName(const char* name)
{
    if (!name)
        return nullptr;
    const std::string text(name, strnlen(name, kUTPluginNameSize));
    if (text.find("ManualSensor") != std::string::npos)
        return UUPluginImplementation_CreateObject_Manual;
    if (text.find("VirtualSensor") != std::string::npos)
        return UUPluginImplementation_CreateObject_Virtual;
    for (const Binding& row : kExactNames)
        for (const char* wanted : row.names)
            if (wanted && text == wanted)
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
        if (!host || host->mGetKindCode() != kUUPluginKind_Instrument)
            return 0;
        // A name that claims both device-less instruments is left unbound.
        const std::string name(record->name, strnlen(record->name, kUTPluginNameSize));
        if (name.find("ManualSensor") != std::string::npos && name.find("VirtualSensor") != std::string::npos)
            return 0;
        host->mSetEntryRoutine(UUPlugin_Main);
        record->mainProc = PluginMainInstrument;
        record->createObjectProc = UUPluginInstrument_FactoryForName(record->name);
        return 0;
    }
    case kUTPluginCallback_ModalMessage:
    case kINSTCallback_Polled: UTPlugin_answerWord(record) = 2; return 0;
    case kUTPluginCallback_ModelessMessage: UTPlugin_answerWord(record) = 0; return 0;
    case kUTPluginCallback_ModelessMessage2:
    case 4:
    case kINSTCallback_Measured: return 0;
    case kUTPluginCallback_PlaySoundFile: {
        char path[kUTPluginPathSize];
        std::memcpy(path, record->pb.soundFile, sizeof path);
        path[sizeof path - 1] = '\0';
        alertsound::playFile(path, record->pb.soundWait != 0);
        return 0;
    }
    case kUTPluginCallback_PlayNote: alertsound::playNote(record->pb.noteA, record->pb.noteB); return 0;
    default: return kUUERR_notImplemented;
    }
}
