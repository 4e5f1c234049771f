// The UU text parser: one growable text with a position, "key = value" lookups, line and
// XML text writing, replacing, and Base64 conversion of byte blocks.
#pragma once

#include "foundation/UniversalUtilities/UUBase.h"
#include "platform/macmemory/MacMemory.h"

#include <string>

// Sizes of the parser's fixed texts.
constexpr int kUUTextStringSize = 256;      // mGetString result
constexpr int kUUTextLongStringSize = 8192; // mGetString2 result, longest value read
constexpr int kUUTextIndentSize = 16;
constexpr int kUUTextHeaderSize = 256;
constexpr int kUUTextMaxTags = 32; // deepest XML nesting
constexpr int kUUTextTagNameSize = 64;
// Most replacements mReplaceAllStrings makes, so a replacement that holds the searched
// text cannot loop for ever.
constexpr int kUUTextMaxReplacements = 999;

// Called while a text is written; the parser never calls it.
typedef void (*UUTextParser_Callback)(void* context);

class UUTextParser : public UUBase {
public:
    UUTextParser();
    ~UUTextParser() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    // ---- text and position
    virtual long mDisposeText();
    // The whole file as text; an unreadable file gives an empty text. The path is kept
    // so that a refused value can be reported with its file and line.
    virtual long mSetText(const char* path);
    // A copy of length characters (length < 1: the C-string length); null leaves no text.
    virtual long mSetText(const char* text, long length);
    // At most maximum characters and a NUL into buffer (maximum + 1 bytes).
    virtual long mGetText(char* buffer, long maximum);
    // 0 <= position < length, else the position stays and kUUERR_invalidIndex is filtered.
    virtual long mSetPos(long position);

    // ---- searching, case-sensitive, from the position
    // Walks over nested opener ... closer pairs and stops just after the first closer at
    // depth 0; returns a pointer to it, null at the end of the text.
    virtual const char* mFindStringConsiderNesting(const char* closer, const char* opener);
    // Found: the position moves just after the match and the match is returned.
    virtual const char* mFindString(const char* text);
    // Tries the start positions position - 1 down to 0; found: the position is the match.
    virtual const char* mFindStringGoingBackwards(const char* text);
    // The characters between the two markers (at most maximum, so buffer holds maximum + 1
    // bytes) and a NUL; a null start marker starts at the position. kUUERR_notFound, not
    // filtered, when a marker is missing; the position is then left after the start marker.
    virtual long mGetStringBetween(const char* start, const char* end, char* buffer, long maximum);

    // ---- replacing (results are returned as they are, not filtered)
    // Positions [from, to) replaced; the position ends just after the replacement.
    virtual long mReplaceString(long from, long to, const char* replacement);
    // The first match from the position replaced.
    virtual long mReplaceString(const char* search, const char* replacement);
    // Every match, at most kUUTextMaxReplacements times.
    virtual long mReplaceAllStrings(const char* search, const char* replacement);
    // From the first character of the start marker to the last of the end marker.
    virtual long mReplaceTextBetween(const char* start, const char* end, const char* replacement);
    // Positions [from, to) replaced; the position moves by the change in length.
    virtual long mReplaceTextBetween(int from, int to, const char* replacement);

    // ---- "key = value" lookups over the whole text (the found flag tells whether the key was there)
    virtual short mGetBool(const char* key, short defaultValue);
    virtual double mGetNumber(const char* key, double defaultValue);
    // Valid until the next call; cut to 255 characters.
    virtual const char* mGetString(const char* key, const char* defaultValue);
    // "key = {value}", at most 8,191 characters; valid until the next call.
    virtual const char* mGetString2(const char* key, const char* defaultValue);

    // Replaces the file with the whole text, never leaving a half-written file. Returns 0,
    // or the file-system code of the failure (not filtered).
    virtual long mWriteTextToFile(const char* path, UUTextParser_Callback callback);

    // ---- writing (at the end of the text, except mInsertText)
    virtual long mInsertText(const char* text, long n);
    virtual long mAddText(const char* text, long n);
    virtual long mAddLF();
    virtual long mAddTabs(long n);
    // Each writes key (passed with " = " appended), the value and a line feed.
    virtual long mAddValue(const char* key, const char* value);
    virtual long mAddValue(const char* key, double value);
    virtual long mAddValue(const char* key, int value);
    virtual long mAddValue(const char* key, bool value);
    virtual long mAddValue_long(const char* key, long value);
    virtual long mSetTab(const char* indent);
    virtual long mSetXMLHeader(const char* header);

    // ---- XML writing
    virtual long mStartXML();
    virtual long mOpenTag(const char* name, const char* attributes);
    virtual long mAddComment(const char* text);
    virtual long mAddString(const char* text);
    virtual long mAddDouble(double value);
    virtual long mAddLong(long value);
    virtual long mAddBoolean(bool value);
    virtual long mCloseTag();
    virtual long mEndXML();
    // The text between <tag> and </tag>.
    virtual long mGetTagData(const char* tag, char* buffer, long maximum);

    // ---- Base64 (no state of the object is used)
    // A new zero-filled block (release with DisposePtr) of 4 * ceil(n / 3) characters and a NUL.
    virtual long mConvertToBase64(const void* data, long n, Ptr* text, long* length);
    // A new zero-filled block of n bytes; decoding stops at the first '='; characters
    // outside the alphabet (line breaks among them) are skipped.
    virtual long mConvertFromBase64(const char* text, long n, Ptr* data, long* length);

    // ---- state
    const char* mGetTextPtr() const { return mText; }
    long mGetLength() const { return mLength; }
    long mGetPos() const { return mPos; }
    short mFound() const { return mFoundFlag; }
    long mGetDepth() const { return mDepth; }
    long mGetLastStart() const { return mLastStart; }
    // The file the text came from ("" for a text set directly).
    const char* mGetPath() const { return mPath.c_str(); }
    // The line (from 1) that holds the position; LF, CR and CR LF each end a line.
    long mLineAt(long position) const;
    // "<file>:<line>" of the position, for messages about the text.
    std::string mWhere(long position) const;

private:
    void mResetOwnLevel();
    // Makes room for n more characters (and a NUL); kUUERR_memFull when it cannot.
    long mGrowFor(long n);
    // Puts n bytes of text at `at` (0 to the length), moving what follows: 0, or the
    // memory error with the text as it was.
    long mPutText(long at, const char* text, long n);
    // Replaces [from, to) by replacement; the caller has checked the positions.
    long mSplice(long from, long to, const char* replacement);
    // The value between "key = " (or the given format) and the end marker, or false.
    bool mLookup(const char* format, const char* key, const char* end, char* buffer, long maximum);
    // The value of "key = " up to the line's end into value (kUUTextLongStringSize bytes), with
    // a log line when it does not start with a number; false when the key is not there.
    bool mLookupNumber(const char* key, char* value);
    // The value mLookup finds into result, at most maximum characters; else the default, at
    // most kUUTextStringSize - 1 characters. Answers result.
    const char* mLookupText(const char* format, const char* key, const char* end, const char* defaultValue,
                            char* result, long maximum);

    char* mText;
    long mLength;
    long mCapacity;
    long mPos;
    char mStringResult[kUUTextStringSize];
    short mFoundFlag;
    char mIndent[kUUTextIndentSize];
    char mXMLHeader[kUUTextHeaderSize];
    long mDepth;
    char mTagStack[kUUTextMaxTags][kUUTextTagNameSize];
    long mLastStart;
    char mLongStringResult[kUUTextLongStringSize];
    std::string mPath;
};
