// Loaded into colord (LD_PRELOAD) by a test's ColordService that asks for it: colord's dummy
// sensor takes each reading on a timer of two whole seconds, which is nearly all the time of
// a suite that reads it some fifty times. While the file named by
// LUMIVANE_COLORD_DUMMY_MS_FILE holds a positive number, read at each timer (so that a test
// may give the dummy its full time back), a timer of two whole seconds lasts that many
// milliseconds instead. colord sets no other timer of that length while a test runs (one
// such timer for each GetSample call, none besides); every other timer is left as it is.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>

enum { kDummyReadingSeconds = 2 };

static long readingMilliseconds(void)
{
    const char* path = getenv("LUMIVANE_COLORD_DUMMY_MS_FILE");
    FILE* file = path ? fopen(path, "r") : NULL;
    long ms = 0;
    if (file) {
        if (fscanf(file, "%ld", &ms) != 1)
            ms = 0;
        fclose(file);
    }
    return ms;
}

guint g_timeout_add_seconds(guint interval, GSourceFunc function, gpointer data)
{
    static guint (*colordOwn)(guint, GSourceFunc, gpointer) = NULL;
    if (!colordOwn)
        *(void**)&colordOwn = dlsym(RTLD_NEXT, "g_timeout_add_seconds");
    if (interval == kDummyReadingSeconds) {
        const long ms = readingMilliseconds();
        if (ms > 0)
            return g_timeout_add((guint)ms, function, data);
    }
    return colordOwn(interval, function, data);
}
