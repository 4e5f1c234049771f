// The digest tool: the MD5 (RFC 1321) of a text or of a file's contents, as
// 32 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hashling {

inline constexpr std::string_view kInvalidArguments = "invalid arguments";
inline constexpr std::string_view kErrorReadingFile = "error reading file";

// Hexadecimal MD5 of a byte buffer.
std::string MD5FromBytes(const void* data, size_t size);

// Hexadecimal MD5 of a text's UTF-8 bytes, taken byte for byte.
std::string MD5FromString(std::string_view text);

// Reads the file block by block and returns the hexadecimal MD5 of its whole
// contents, or "error reading file" when the path is missing, is not a regular
// file (a folder, a device, a pipe, even one with no writer) or any read fails.
std::string MD5FromFile(const std::string& path);

// The tool's whole behaviour: the one line (without its line feed) that the
// argument vector asks for. The exit status is always 0.
std::string run(int argc, const char* const* argv);

} // namespace hashling
