// The calibrator's host callback for instrument plug-ins: binds the built-in
// implementation of a plug-in by its manifest name and answers the plug-ins' messages.
#pragma once

#include "foundation/Plugins/UTPlugin_data.h"

// Kind 0 binds the entry routines and the implementation factory for an INST host object
// (a name without a built-in implementation gets none, so its set-up fails with 7004).
// Kinds 1 and 101 answer 2 in the record's answer word without showing anything, kind 2
// answers 0, kinds 3, 4 and 102 do nothing, 5 and 6 play the message block's sound file
// or note; other kinds give 7001.
long sensorsPluginCallback(UTPlugin_data* record, long kind);

// The implementation factory the callback binds for a manifest name; null when none.
UTPlugin_CreateObjectProc UUPluginInstrument_FactoryForName(const char* name);

// The implementation factories of the built-in instruments. Instruments whose driver is
// not part of the program leave theirs null.
long UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_EyeOne(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Manual(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Virtual(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Spyder3(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_SpyderX(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_EizoSwingSensor(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_Discus(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_i1DisplayPro(UTPlugin_data* record);
long UUPluginImplementation_CreateObject_i1Studio(UTPlugin_data* record);

// The record's answer word: what the host answered to the last message callback
// (1 in answer to a poll: cancel).
inline int32_t& UTPlugin_answerWord(UTPlugin_data* record) { return record->pb.messageState; }
