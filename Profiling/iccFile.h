// Putting a finished profile on disk in one piece.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes to a temporary file beside path and renames it over path, so
// that path holds either its former content or the complete new one, never a
// partial file. 0 on success, 1 when the file could not be written.
int16_t ICC_WriteFileAtomically(const char* path, const uint8_t* data, size_t size);
