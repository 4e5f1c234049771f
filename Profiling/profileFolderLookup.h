// Where display profiles go when the writer is given a bare name: the user's
// profile folder, as the colour-management layer's folder lookup reports it.
#pragma once

#include <cstdint>

constexpr uint32_t kProfileFolderBufferSize = 513;

// Writes the user's profile folder followed by "/" into path (at least
// kProfileFolderBufferSize bytes), creating the folder when missing. 0, or -1 when
// the folder cannot be had or its path does not fit.
int32_t ICC_LookupProfileFolder(char* path);
