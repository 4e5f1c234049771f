// Plain records of the UU library that travel between modules: a file named two ways,
// a date-time, a file list. Their layouts are fixed; the asserts below pin them.
#pragma once

#include <cstddef>
#include <cstdint>

// Sizes of the path and name buffers of the library.
constexpr int kUTPathSize = 512; // a path: at most 511 characters and a NUL
constexpr int kUTNameSize = 256; // a file name: at most 255 characters and a NUL
constexpr int kUTPathMax = kUTPathSize - 1;

// A file as the caller names it (path) and as the file system opens it (fsPath).
struct UTFilePath {
    char path[kUTPathSize];
    char fsPath[kUTPathSize];
};

// A date and time in whole seconds.
struct UTDateTime {
    int16_t year;
    int16_t month;
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
};

// A list of files: owner marker (set when the list owns its entries), count, storage.
struct UTFile_list {
    void* owner;
    int64_t count;
    void* entries;
};

static_assert(sizeof(UTFilePath) == 1024);
static_assert(offsetof(UTFilePath, fsPath) == 512);
static_assert(sizeof(UTDateTime) == 12);
static_assert(offsetof(UTDateTime, month) == 2 && offsetof(UTDateTime, day) == 4 && offsetof(UTDateTime, hour) == 6 &&
              offsetof(UTDateTime, minute) == 8 && offsetof(UTDateTime, second) == 10);
static_assert(sizeof(UTFile_list) == 24);
static_assert(offsetof(UTFile_list, count) == 8 && offsetof(UTFile_list, entries) == 16);
