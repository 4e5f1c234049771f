// The UU text parser: the text block and its position, searching and replacing,
// "key = value" lookups, line and XML writing, Base64 through the foundation's coder.
#include "foundation/UniversalUtilities/UUTextParser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/UniversalUtilities/UUFile.h"
#include "foundation/logz.h"
#include "foundation/utils.h"

namespace {

logz gTextLog("UUTextParser");

// True when strtod or strtol would read a number at the start of the value.
bool startsWithNumber(const char* value)
{
    char* end = nullptr;
    std::strtod(value, &end);
    return end != value;
}

constexpr const char* kDefaultIndent = "    ";
constexpr const char* kDefaultXMLHeader = "<?xml version='1.0' encoding='utf-8' ?>";

} // namespace

UUTextParser::UUTextParser() : mText(nullptr) { UUTextParser::mResetOwnLevel(); }

UUTextParser::~UUTextParser() { UUTextParser::mDisposeText(); }

void UUTextParser::mResetOwnLevel()
{
    mText = nullptr;
    mLength = mCapacity = mPos = 0;
    mStringResult[0] = '\0';
    mFoundFlag = 0;
    copyBounded(mIndent, kDefaultIndent, kUUTextIndentSize - 1);
    copyBounded(mXMLHeader, kDefaultXMLHeader, kUUTextHeaderSize - 1);
    mDepth = 0;
    std::memset(mTagStack, 0, sizeof mTagStack);
    mLastStart = -1;
    mLongStringResult[0] = '\0';
    mSetClassName("UUTextParser");
}

long UUTextParser::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUBase::mInit(0);
    // A text still held is released rather than forgotten.
    mDisposeText();
    mResetOwnLevel();
    return result;
}

long UUTextParser::mDispose(short level)
{
    mDisposeText();
    if (level == 0)
        UUBase::mDispose(0);
    return 0;
}

// ---- text and position

long UUTextParser::mDisposeText()
{
    DisposePtr(mText);
    mText = nullptr;
    mLength = mCapacity = mPos = 0;
    return 0;
}

long UUTextParser::mSetText(const char* path)
{
    std::string text;
    ApplicationServices::readTextFile(path, text); // unreadable: an empty text
    mDisposeText();
    mPath = path ? path : "";
    const long length = static_cast<long>(text.size());
    mText = NewPtrClear(length + 4);
    if (!mText)
        return kUUERR_memFull;
    std::memcpy(mText, text.data(), text.size());
    mLength = mCapacity = length;
    mPos = 0;
    return 0;
}

long UUTextParser::mSetText(const char* text, long length)
{
    mDisposeText();
    mPath.clear();
    if (!text)
        return 0;
    if (length < 1)
        length = static_cast<long>(std::strlen(text));
    mText = NewPtrClear(length + 4);
    if (!mText)
        return mError(kUUERR_memFull);
    std::memcpy(mText, text, length);
    mLength = mCapacity = length;
    mPos = 0;
    return 0;
}

long UUTextParser::mLineAt(long position) const
{
    long line = 1;
    const long end = std::min(position, mLength);
    for (long i = 0; mText && i < end; ++i) {
        if (mText[i] == '\n' || (mText[i] == '\r' && (i + 1 >= mLength || mText[i + 1] != '\n')))
            ++line;
    }
    return line;
}

std::string UUTextParser::mWhere(long position) const
{
    return (mPath.empty() ? std::string("(text)") : mPath) + ":" + std::to_string(mLineAt(position));
}

long UUTextParser::mGetText(char* buffer, long maximum)
{
    if (!buffer)
        return 0;
    if (maximum < 0)
        maximum = 0;
    const long n = mText ? std::min(maximum, mLength) : 0;
    if (n)
        std::memcpy(buffer, mText, n);
    buffer[n] = '\0';
    return 0;
}

long UUTextParser::mSetPos(long position)
{
    if (position < 0 || position >= mLength)
        return mError(kUUERR_invalidIndex);
    mPos = position;
    return 0;
}

// ---- searching

const char* UUTextParser::mFindString(const char* text)
{
    if (!text || !mText || mPos >= mLength)
        return nullptr;
    const char* match = std::strstr(mText + mPos, text);
    if (!match)
        return nullptr;
    mPos = (match - mText) + static_cast<long>(std::strlen(text));
    return match;
}

const char* UUTextParser::mFindStringGoingBackwards(const char* text)
{
    if (!text || !mText || mPos <= 0)
        return nullptr;
    const long n = static_cast<long>(std::strlen(text));
    for (long start = std::min(mPos, mLength) - 1; start >= 0; --start) {
        if (start + n <= mLength && std::strncmp(mText + start, text, n) == 0) {
            mPos = start;
            return mText + start;
        }
    }
    mPos = 0;
    return nullptr;
}

const char* UUTextParser::mFindStringConsiderNesting(const char* closer, const char* opener)
{
    if (!closer || !*closer || !mText)
        return nullptr;
    const long closerLength = static_cast<long>(std::strlen(closer));
    const long openerLength = opener ? static_cast<long>(std::strlen(opener)) : 0;
    long depth = 0;
    long i = mPos;
    while (i < mLength) {
        if (openerLength && std::strncmp(mText + i, opener, openerLength) == 0) {
            ++depth;
            i += openerLength;
        } else if (std::strncmp(mText + i, closer, closerLength) == 0) {
            if (depth == 0) {
                mPos = i + closerLength;
                return mText + i;
            }
            --depth;
            i += closerLength;
        } else {
            ++i;
        }
    }
    return nullptr;
}

long UUTextParser::mGetStringBetween(const char* start, const char* end, char* buffer, long maximum)
{
    if (buffer)
        buffer[0] = '\0';
    mLastStart = -1;
    if (start && !mFindString(start))
        return kUUERR_notFound;
    mLastStart = mPos;
    const char* stop = end ? mFindString(end) : nullptr;
    if (!stop)
        return kUUERR_notFound;
    if (buffer && maximum > 0) {
        const long n = std::min<long>(maximum, (stop - mText) - mLastStart);
        std::memcpy(buffer, mText + mLastStart, n);
        buffer[n] = '\0';
    }
    return 0;
}

long UUTextParser::mGetTagData(const char* tag, char* buffer, long maximum)
{
    if (!tag)
        return kUUERR_nilPtr;
    const std::string open = std::string("<") + tag + ">";
    const std::string close = std::string("</") + tag + ">";
    return mGetStringBetween(open.c_str(), close.c_str(), buffer, maximum);
}

// ---- replacing

long UUTextParser::mSplice(long from, long to, const char* replacement)
{
    const long n = static_cast<long>(std::strlen(replacement));
    const long newLength = mLength - (to - from) + n;
    if (mText && n == to - from) {
        std::memcpy(mText + from, replacement, n);
    } else {
        char* block = NewPtrClear(newLength + 1);
        if (!block)
            return kUUERR_memFull;
        if (from)
            std::memcpy(block, mText, from);
        std::memcpy(block + from, replacement, n);
        if (mLength > to)
            std::memcpy(block + from + n, mText + to, mLength - to);
        DisposePtr(mText);
        mText = block;
        mLength = mCapacity = newLength;
    }
    mPos = from + n;
    return 0;
}

long UUTextParser::mReplaceString(long from, long to, const char* replacement)
{
    if (from < 0 || to < from || to > mLength)
        return kUUERR_invalidIndex;
    if (!replacement)
        return kUUERR_nilPtr;
    return mSplice(from, to, replacement);
}

long UUTextParser::mReplaceString(const char* search, const char* replacement)
{
    if (!search || !*search || !replacement)
        return kUUERR_nilPtr;
    const char* match = mFindString(search);
    if (!match)
        return kUUERR_notFound;
    const long from = match - mText;
    return mSplice(from, from + static_cast<long>(std::strlen(search)), replacement);
}

long UUTextParser::mReplaceAllStrings(const char* search, const char* replacement)
{
    long result = 0;
    for (int i = 0; i < kUUTextMaxReplacements; ++i) {
        mPos = 0;
        if (mLength == 0 || !search || !mFindString(search))
            break;
        mPos = 0;
        result = mReplaceString(search, replacement);
        if (mError(result))
            break;
    }
    return result;
}

long UUTextParser::mReplaceTextBetween(const char* start, const char* end, const char* replacement)
{
    if (!start || !end || !replacement)
        return kUUERR_nilPtr;
    const char* first = mFindString(start);
    if (!first)
        return kUUERR_notFound;
    const char* last = mFindString(end);
    if (!last)
        return kUUERR_notFound;
    return mSplice(first - mText, (last - mText) + static_cast<long>(std::strlen(end)), replacement);
}

long UUTextParser::mReplaceTextBetween(int from, int to, const char* replacement)
{
    if (to < from || from < 0 || to > mLength)
        return kUUERR_invalid;
    if (!replacement)
        return kUUERR_nilPtr;
    const long position = mPos;
    const long change = static_cast<long>(std::strlen(replacement)) - (to - from);
    const long result = mSplice(from, to, replacement);
    if (result == 0)
        mPos = std::max(0L, position + change);
    return result;
}

// ---- lookups

bool UUTextParser::mLookup(const char* format, const char* key, const char* end, char* buffer, long maximum)
{
    mSetPos(0);
    mPos = 0;
    mFoundFlag = 0;
    if (!key)
        return false;
    char marker[kUUTextLongStringSize];
    std::snprintf(marker, sizeof marker, format, key);
    if (mGetStringBetween(marker, end, buffer, maximum) != 0)
        return false;
    mFoundFlag = 1;
    return true;
}

bool UUTextParser::mLookupNumber(const char* key, char* value)
{
    if (!mLookup("%s = ", key, "\n", value, kUUTextLongStringSize - 1))
        return false;
    if (!startsWithNumber(value))
        gTextLog.printf("%s: the value of %s is not a number: %s\n", mWhere(mLastStart).c_str(), key, value);
    return true;
}

short UUTextParser::mGetBool(const char* key, short defaultValue)
{
    char value[kUUTextLongStringSize];
    if (!mLookupNumber(key, value))
        return defaultValue;
    return std::strtol(value, nullptr, 10) != 0 ? 1 : 0;
}

double UUTextParser::mGetNumber(const char* key, double defaultValue)
{
    char value[kUUTextLongStringSize];
    if (!mLookupNumber(key, value))
        return defaultValue;
    return std::strtod(value, nullptr);
}

const char* UUTextParser::mLookupText(const char* format, const char* key, const char* end, const char* defaultValue,
                                      char* result, long maximum)
{
    copyBounded(result, defaultValue, kUUTextStringSize - 1);
    char value[kUUTextLongStringSize];
    if (mLookup(format, key, end, value, kUUTextLongStringSize - 1))
        copyBounded(result, value, maximum);
    return result;
}

const char* UUTextParser::mGetString(const char* key, const char* defaultValue)
{
    return mLookupText("%s = ", key, "\n", defaultValue, mStringResult, kUUTextStringSize - 1);
}

const char* UUTextParser::mGetString2(const char* key, const char* defaultValue)
{
    return mLookupText("%s = {", key, "}", defaultValue, mLongStringResult, kUUTextLongStringSize - 1);
}

long UUTextParser::mWriteTextToFile(const char* path, UUTextParser_Callback)
{
    if (!path || !*path)
        return kUUERR_nilPtr;
    const std::string text = mText ? std::string(mText, mLength) : std::string();
    errno = 0;
    if (ApplicationServices::writeTextFile(path, text))
        return 0;
    const long code = errno ? UUFile_CodeFromErrno(errno) : -36;
    mDebugMessagef("error writing file %s", path);
    return code;
}

// ---- writing

long UUTextParser::mGrowFor(long n)
{
    if (mText && mLength + n < mCapacity)
        return 0;
    const long capacity = mLength + n + 1024;
    char* block = NewPtrClear(capacity + 1);
    if (!block)
        return kUUERR_memFull;
    if (mText)
        std::memcpy(block, mText, mLength);
    DisposePtr(mText);
    mText = block;
    mCapacity = capacity;
    return 0;
}

long UUTextParser::mPutText(long at, const char* text, long n)
{
    if (!text || n <= 0)
        return 0;
    if (const long result = mGrowFor(n))
        return result;
    std::memmove(mText + at + n, mText + at, mLength - at);
    std::memcpy(mText + at, text, n);
    mLength += n;
    mText[mLength] = '\0';
    return 0;
}

long UUTextParser::mAddText(const char* text, long n) { return mPutText(mLength, text, n); }

long UUTextParser::mInsertText(const char* text, long n)
{
    if (!text || n <= 0)
        return 0;
    const long at = std::min(mPos, mLength);
    const long result = mPutText(at, text, n);
    if (result == 0)
        mPos = at + n;
    return result;
}

long UUTextParser::mAddString(const char* text)
{
    if (!text)
        return 0;
    return mError(mAddText(text, static_cast<long>(std::strlen(text))));
}

long UUTextParser::mAddLF() { return mAddString("\n"); }

long UUTextParser::mAddTabs(long n)
{
    long result = 0;
    for (long i = 0; i < n && result == 0; ++i)
        result = mAddString(mIndent);
    return result;
}

long UUTextParser::mAddDouble(double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%lf", value);
    return mAddString(text);
}

long UUTextParser::mAddLong(long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return mAddString(text);
}

long UUTextParser::mAddBoolean(bool value) { return mAddString(value ? "true" : "false"); }

namespace {

// A line of the key and a value: the value (written by add) only once the key is in, the line
// feed only once both are; the first failure is the answer.
template <class Add>
long addKeyedLine(UUTextParser& parser, const char* key, Add add)
{
    long result = parser.mAddString(key);
    if (!result)
        result = add();
    if (!result)
        result = parser.mAddLF();
    return result;
}

} // namespace

long UUTextParser::mAddValue(const char* key, const char* value)
{
    return addKeyedLine(*this, key, [&] { return mAddString(value); });
}

long UUTextParser::mAddValue(const char* key, double value)
{
    return addKeyedLine(*this, key, [&] { return mAddDouble(value); });
}

long UUTextParser::mAddValue(const char* key, int value) { return mAddValue_long(key, value); }

long UUTextParser::mAddValue(const char* key, bool value) { return mAddValue_long(key, value ? 1 : 0); }

long UUTextParser::mAddValue_long(const char* key, long value)
{
    return addKeyedLine(*this, key, [&] { return mAddLong(value); });
}

long UUTextParser::mSetTab(const char* indent)
{
    copyBounded(mIndent, indent, kUUTextIndentSize - 1);
    return 0;
}

long UUTextParser::mSetXMLHeader(const char* header)
{
    copyBounded(mXMLHeader, header, kUUTextHeaderSize - 1);
    return 0;
}

// ---- XML

long UUTextParser::mStartXML()
{
    mDepth = 0;
    mDisposeText();
    long result = mAddString(mXMLHeader);
    if (!result)
        result = mAddLF();
    if (!result)
        result = mAddLF();
    return result;
}

long UUTextParser::mOpenTag(const char* name, const char* attributes)
{
    if (mDepth > kUUTextMaxTags - 1)
        return mError(kUUERR_tagStackFull);
    if (!name)
        name = "";
    long result = mAddTabs(mDepth);
    if (!result)
        result = mAddString("<");
    if (!result)
        result = mAddString(name);
    if (!result && attributes) {
        result = mAddString(" ");
        if (!result)
            result = mAddString(attributes);
    }
    if (!result)
        result = mAddString(">");
    copyBounded(mTagStack[mDepth], name, kUUTextTagNameSize - 1);
    ++mDepth;
    return result;
}

long UUTextParser::mCloseTag()
{
    if (mDepth < 1)
        return mError(kUUERR_tagStackUnderflow);
    long result = 0;
    if (mDepth == 1)
        result = mAddLF();
    if (!result && mLength > 0 && mText[mLength - 1] == '\n')
        result = mAddTabs(mDepth - 1);
    if (!result)
        result = mAddString("</");
    if (!result)
        result = mAddString(mTagStack[mDepth - 1]);
    if (!result)
        result = mAddString(">");
    if (!result)
        result = mAddLF();
    --mDepth;
    return result;
}

long UUTextParser::mAddComment(const char* text)
{
    long result = mAddTabs(mDepth - 1);
    if (!result)
        result = mAddString("<!-- ");
    if (!result)
        result = mAddString(text ? text : "");
    if (!result)
        result = mAddString(" -->");
    if (!result)
        result = mAddLF();
    return result;
}

long UUTextParser::mEndXML()
{
    long result = 0;
    while (mDepth > 0 && result == 0)
        result = mCloseTag();
    if (!result)
        result = mAddLF();
    return result;
}

// ---- Base64

namespace {

// Both conversions clear what they hand back before they check their arguments: `in` of `n`
// bytes, and where the block and its length go. 0 or kUUERR_nilPtr.
long base64Arguments(const void* in, long n, Ptr* out, long* length)
{
    if (out)
        *out = nullptr;
    if (length)
        *length = 0;
    if (!out || !length)
        return kUUERR_nilPtr;
    if (n < 0 || (n > 0 && !in))
        return kUUERR_nilPtr;
    return 0;
}

// `bytes` copied into `block`, which the caller receives with their length; kUUERR_memFull
// when there is no block.
long base64Result(Ptr block, const std::string& bytes, Ptr* out, long* length)
{
    if (!block)
        return kUUERR_memFull;
    std::memcpy(block, bytes.data(), bytes.size());
    *out = block;
    *length = static_cast<long>(bytes.size());
    return 0;
}

} // namespace

long UUTextParser::mConvertToBase64(const void* data, long n, Ptr* text, long* length)
{
    if (const long failed = base64Arguments(data, n, text, length))
        return failed;
    const std::string encoded =
        Base64::encode(std::string(static_cast<const char*>(data ? data : ""), static_cast<size_t>(n)));
    return base64Result(NewPtrClear(static_cast<long>(encoded.size()) + 1), encoded, text, length);
}

long UUTextParser::mConvertFromBase64(const char* text, long n, Ptr* data, long* length)
{
    if (const long failed = base64Arguments(text, n, data, length))
        return failed;
    const std::string decoded = Base64::decode(std::string(text ? text : "", text ? strnlen(text, n) : 0));
    return base64Result(NewPtrClear(std::max<long>(n, 1)), decoded, data, length);
}
