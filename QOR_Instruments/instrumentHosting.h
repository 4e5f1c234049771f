// The calibrator's host callback for instrument plug-ins: binds the built-in
// implementation of a plug-in by its manifest name and answers the plug-ins' messages.
#pragma once

#include <span>

#include "foundation/Plugins/UTPlugin_data.h"

// Kind 0 binds the entry routines and the implementation factory for an INST host object
// (a name without a built-in implementation gets none, so its set-up fails with 7004).
// Kinds 1 and 101 answer 2 in the record's answer word without showing anything, kind 2
// answers 0, kinds 3, 4 and 102 do nothing, 5 and 6 play the message block's sound file
// or note; other kinds give 7001.
long sensorsPluginCallback(UTPlugin_data* record, long kind);

// The implementation factory the callback binds for a manifest name; null when none.
UTPlugin_CreateObjectProc UUPluginInstrument_FactoryForName(const char* name);

// Which implementation a manifest name binds. The callback names none: the instrument
// plug-ins hand their rows over at start (registerInstrumentPlugins, instrumentPlugins.h).
struct UUPluginInstrumentBinding {
    enum class Match { contains, equals };
    // Whether the manifest name must contain the row's name or equal it.
    Match match;
    const char* name;
    // Null: the name is bound without a factory (its set-up then fails with 7004).
    UTPlugin_CreateObjectProc factory;
};
// False, and nothing added, when these rows were handed over before. The first row that
// matches a manifest name decides; a name that two "contains" rows claim is left unbound.
bool UUPluginInstrument_RegisterBindings(std::span<const UUPluginInstrumentBinding> rows);

// The record's answer word: what the host answered to the last message callback
// (1 in answer to a poll: cancel).
inline int32_t& UTPlugin_answerWord(UTPlugin_data* record) { return record->pb.messageState; }
