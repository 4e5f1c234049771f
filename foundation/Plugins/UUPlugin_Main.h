// The entry routine of a plug-in's implementation side: makes the implementation-side
// object on Setup, forwards every selector to the implementation's main routine, traces
// the calls and destroys the object on ShutDown.
#pragma once

#include "foundation/Plugins/UTPlugin_data.h"

// Built-in plug-ins are bound to this routine by the host callback. A plug-in library in
// a bundle exports a routine named "UUPlugin_Main" (C linkage) with the same contract; it
// usually fills the record's main and create-object routines and calls this one.
long UUPlugin_Main(UTPlugin_data* record, long selector);
