// The null profiles: abstract Lab-to-Lab and XYZ-to-XYZ profiles of one fixed
// 99,264-byte layout, through which colours enter and leave the connection space.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "Profiling/xyz.h"

constexpr uint32_t kNullProfileSize = 99264;

enum class NullProfileKind { Lab, XYZ };

// Lays a null profile out in memory, dated local. The name keeps at most 31
// characters and the copyright text at most 79. 0, or -108 without memory.
int16_t ICC_BuildNullProfile(NullProfileKind kind, const char* name, const XYZCol& white, const char* copyright,
                             const std::tm& local, std::vector<uint8_t>& out);

// Write the Lab or the XYZ null profile, dated now, to path (the file's full path:
// the caller's null-profile folder plus "Generic Lab Profile.icc" or "Generic XYZ
// Profile.icc"). The file is replaced atomically: a failed write leaves no partial
// file behind. 0 written, 1 not written, -108 out of memory.
int16_t ICC_Write_NullProfile(const char* path, const char* name, const XYZCol& white, const char* copyright);
int16_t ICC_Write_NullXYZProfile(const char* path, const char* name, const XYZCol& white, const char* copyright);

// True when path is a regular file of exactly the null profiles' size; anything
// else (missing, truncated by an old failed write, foreign) must be written anew.
bool ICC_NullProfileIsComplete(const char* path);
