// The record a host and a plug-in share, and the host-callback parameter block inside it.
// Its layout is the binary interface of plug-in executables: the asserts below pin it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct UTPlugin_data;

// The entry routine and the implementation's main routine: (record, selector) -> code.
typedef long (*UTPlugin_MainProc)(UTPlugin_data* record, long selector);
// The implementation's create-object routine: makes the implementation-side object.
typedef long (*UTPlugin_CreateObjectProc)(UTPlugin_data* record);
// The host callback: (record, selector) -> code.
typedef long (*UTPlugin_CallbackProc)(UTPlugin_data* record, long selector);

// Sizes of the record's texts.
constexpr int kUTPluginPathSize = 1024;
constexpr int kUTPluginNameSize = 256;
constexpr long kUTPluginRecordSize = 10624;

// Entry routine selectors of every plug-in.
constexpr long kUTPluginSelector_Setup = 0;
constexpr long kUTPluginSelector_ShutDown = 1;

// Host callback selectors the framework sends.
constexpr long kUTPluginCallback_Load = 0;
constexpr long kUTPluginCallback_ModalMessage = 1;
constexpr long kUTPluginCallback_ModelessMessage = 2;
constexpr long kUTPluginCallback_ModelessMessage2 = 3;
constexpr long kUTPluginCallback_PlaySoundFile = 5;
constexpr long kUTPluginCallback_PlayNote = 6;

// Parameters of one host callback.
struct UTPlugin_callbackPB {
    char params[1236];                 // defined by the plug-in kinds
    char soundFile[kUTPluginPathSize]; // selector 5: the sound file
    uint8_t soundWait;                 // selector 5: wait until it has played
    uint8_t unused1[3];
    double noteA; // selector 6: the two numbers of the note
    double noteB;
    int32_t messageState; // kept by the host callbacks
    uint8_t unused2[260];
};

struct UTPlugin_data {
    char folderPath[kUTPluginPathSize];         // ends in "/"
    char executablePath[kUTPluginPathSize];     // "MAC/Executable"
    char imagePath[kUTPluginPathSize];          // "Image"
    char name[kUTPluginNameSize];               // "Name"
    char uiName[kUTPluginNameSize];             // "UIName"
    int64_t debug;                              // non-zero: trace the selector calls
    UTPlugin_MainProc mainProc;                 // the implementation's main routine
    UTPlugin_CreateObjectProc createObjectProc; // makes the implementation-side object
    double frameworkVersion;
    int64_t recordSize;
    UTPlugin_data* implRecord; // the implementation-side record
    double interfaceVersion;
    int64_t kindRecordSize;
    void* kindRecord;
    char className[kUTPluginNameSize]; // of the implementation-side object
    double implVersion;
    void* hostObject;               // the host-side UUPlugin_Common
    void* implObject;               // the implementation-side UUPlugin_Common
    UTPlugin_CallbackProc callback; // the host callback
    int64_t unused1;
    uint8_t modalMessagesDisabled;
    uint8_t modelessMessagesDisabled;
    uint8_t kindStatus[14]; // status words of the plug-in kinds
    UTPlugin_callbackPB pb;
    char topViewImagePath[kUTPluginPathSize]; // "Top View Image"
    int16_t hotSpotX;                         // "Hot Spot"
    int16_t hotSpotY;
    uint8_t unused2[4];
    int64_t delay;         // "Delay", 50 when absent
    int64_t delayPortrait; // "DelayPortrait", the delay when absent
    uint8_t automatic;     // "Automatic"
    uint8_t unused3;
    char loadCalibrationFile[kUTPluginPathSize]; // "LoadCalibrationFile"
    char loadCalibration[kUTPluginPathSize];     // "LoadCalibration"
    uint8_t unused4[1014];
};

// The sound file a plug-in asks its host to play; the plug-in need not end the text, so it
// is read no further than its field leaves room for an end.
inline std::string UTPlugin_soundFile(const UTPlugin_data& record)
{
    return std::string(record.pb.soundFile, strnlen(record.pb.soundFile, sizeof record.pb.soundFile - 1));
}

static_assert(sizeof(void*) == 8 && sizeof(long) == 8, "the record's layout is that of 64-bit builds");

static_assert(sizeof(UTPlugin_callbackPB) == 2544);
static_assert(offsetof(UTPlugin_callbackPB, soundFile) == 1236);
static_assert(offsetof(UTPlugin_callbackPB, soundWait) == 2260);
static_assert(offsetof(UTPlugin_callbackPB, noteA) == 2264);
static_assert(offsetof(UTPlugin_callbackPB, noteB) == 2272);
static_assert(offsetof(UTPlugin_callbackPB, messageState) == 2280);

static_assert(sizeof(UTPlugin_data) == kUTPluginRecordSize);
static_assert(offsetof(UTPlugin_data, folderPath) == 0);
static_assert(offsetof(UTPlugin_data, executablePath) == 1024);
static_assert(offsetof(UTPlugin_data, imagePath) == 2048);
static_assert(offsetof(UTPlugin_data, name) == 3072);
static_assert(offsetof(UTPlugin_data, uiName) == 3328);
static_assert(offsetof(UTPlugin_data, debug) == 3584);
static_assert(offsetof(UTPlugin_data, mainProc) == 3592);
static_assert(offsetof(UTPlugin_data, createObjectProc) == 3600);
static_assert(offsetof(UTPlugin_data, frameworkVersion) == 3608);
static_assert(offsetof(UTPlugin_data, recordSize) == 3616);
static_assert(offsetof(UTPlugin_data, implRecord) == 3624);
static_assert(offsetof(UTPlugin_data, interfaceVersion) == 3632);
static_assert(offsetof(UTPlugin_data, kindRecordSize) == 3640);
static_assert(offsetof(UTPlugin_data, kindRecord) == 3648);
static_assert(offsetof(UTPlugin_data, className) == 3656);
static_assert(offsetof(UTPlugin_data, implVersion) == 3912);
static_assert(offsetof(UTPlugin_data, hostObject) == 3920);
static_assert(offsetof(UTPlugin_data, implObject) == 3928);
static_assert(offsetof(UTPlugin_data, callback) == 3936);
static_assert(offsetof(UTPlugin_data, modalMessagesDisabled) == 3952);
static_assert(offsetof(UTPlugin_data, modelessMessagesDisabled) == 3953);
static_assert(offsetof(UTPlugin_data, kindStatus) == 3954);
static_assert(offsetof(UTPlugin_data, pb) == 3968);
static_assert(offsetof(UTPlugin_data, topViewImagePath) == 6512);
static_assert(offsetof(UTPlugin_data, hotSpotX) == 7536);
static_assert(offsetof(UTPlugin_data, hotSpotY) == 7538);
static_assert(offsetof(UTPlugin_data, delay) == 7544);
static_assert(offsetof(UTPlugin_data, delayPortrait) == 7552);
static_assert(offsetof(UTPlugin_data, automatic) == 7560);
static_assert(offsetof(UTPlugin_data, loadCalibrationFile) == 7562);
static_assert(offsetof(UTPlugin_data, loadCalibration) == 8586);
static_assert(offsetof(UTPlugin_data, unused4) == 9610);
