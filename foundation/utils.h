// Number and text conversions shared by the user interface and the file readers,
// the small text helpers of the fixed-size records, and the spot reference table behind
// channel-name lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Copies at most maxChars characters of src (null counts as empty) and a NUL into dst,
// which must hold maxChars + 1 characters. src need not end in a NUL within maxChars.
void copyBounded(char* dst, const char* src, size_t maxChars);

// The text with every byte through std::tolower (ASCII letters in the C locale).
std::string lowerCase(std::string text);
// Whether both texts are the same once lower-cased that way: same length, same bytes.
bool equalIgnoringCase(const std::string& a, const std::string& b);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hexDigit(char c);

// Marks an adapted copy of a spot colour inside a channel name: the part before it is
// the colour's name. Set once at start ("_++_") and only read afterwards.
extern std::string ADAPT_SEPARATOR;

// One row of the spot reference table.
struct pantoneLabCMYKRef {
    std::string displayName;      // the name with every "^" turned into a blank
    std::string name;             // the name as read
    float lab[3] = {0, 0, 0};     // L*, a*, b*
    float cmyk[4] = {0, 0, 0, 0}; // C, M, Y, K in the file's units
};

class uiUtils {
public:
    static std::string int2String(int64_t value);
    static std::string float2String(float value, int decimals);
    static int32_t string2Int(const std::string& text);
    // The C library's atoi rule (leading blanks, an optional sign, then the leading digits;
    // 0 when there are none), but a value past the int range stops at its nearest end.
    static int32_t leadingInt(std::string_view text);
    static int32_t leadingInt(const char* text) { return text ? leadingInt(std::string_view(text)) : 0; }
    // The whole percent a magnification shows: the percentage truncated, where one a hair
    // under a whole number counts as that number. A typed percentage comes back from the
    // view's zoom through float products and quotients that can land just under it (29 %
    // as 28.999998): it still reads as typed, and 149.7 % still reads 149.
    static int32_t wholePercent(double percent);
    // The text as valid UTF-8 holding only characters that XML 1.0 allows; each byte
    // sequence that is not one becomes U+FFFD.
    static std::string xmlCharacters(const std::string& text);
    static std::string correctInt(const std::string& text);
    static float string2Float(const std::string& text);
    static std::string correctFloat(const std::string& text);
    static float float2float(float value, int decimals);
    static std::string FromUtf8(const std::string& text);

    static std::vector<std::string> split(const std::string& text, char separator);
    // Appends the parts to `parts`, which is not cleared.
    static void split(const std::string& text, char separator, std::vector<std::string>& parts);

    // An action text "command(arg, arg, ...)": the command is the text before the first
    // "(" (the whole text when there is none or it starts with one); the arguments are the
    // comma-separated parts up to the last ")", trimmed of blanks.
    // The text without the blanks (" ") at its ends.
    static std::string trimBlanks(const std::string& text);
    static std::string actionCommand(const std::string& action);
    static std::vector<std::string> actionArgs(const std::string& action);

    // Whether a channel name carries Lab values ("Name L a b") or names a known spot
    // colour. Every out argument may be null.
    static bool channelNameContainsLAB(const std::string& channelName, float* lab = nullptr,
                                       bool* isSpotReference = nullptr, float* cmyk = nullptr);
    static void loadPantoneLabCMYKRefs();

    static std::vector<pantoneLabCMYKRef> mPantoneLabCMYKRefs;
};
