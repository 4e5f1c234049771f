// The pauses monitor plug-ins make while a monitor settles (milliseconds). Tests replace
// it to run without waiting.
#pragma once

extern void (*monitorWait)(long milliseconds);
