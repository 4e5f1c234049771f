// A profile held whole in memory next to a Little CMS handle of the same bytes: raw tag
// access, in-place edits of the bytes (white point, description, added tags), the video
// look-up table and the private calibration tag "pQOR".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lcms2.h>

#include "foundation/logz.h"

class lcms_direct {
public:
    lcms_direct();
    ~lcms_direct();
    lcms_direct(const lcms_direct&) = delete;
    lcms_direct& operator=(const lcms_direct&) = delete;

    // Reads the file whole and opens it with Little CMS; true when both worked.
    bool read(const char* path);
    // The same for bytes already in memory; path is the name later writes go to (may be
    // empty: then write() has nowhere to go).
    bool readFromMemory(const uint8_t* data, size_t size, const char* path);

    // Writes the bytes to path (temporary file renamed over it) and closes the handle,
    // whether or not the write worked. False without bytes or when nothing was written.
    bool writeAs(const char* path);
    // writeAs to the file the bytes were read from; false without a handle.
    bool write();

    // The tag's bytes inside the buffer (file order) and its directory size; null when
    // the tag is absent, lies outside the buffer, or there is no handle.
    uint8_t* getTagDataPtr(uint32_t sig, uint32_t& size);
    // Replaces the tag's data by length bytes, moving later tags, then writes the file
    // the profile came from. A tag that shares its data with other tags gets its own copy
    // at the end; the others keep the old data. False when the edit was refused (damaged
    // tag table, profile too large) or nothing was written.
    bool resizeTagAndWrite(uint32_t sig, const uint8_t* data, uint32_t length);
    // Appends a tag; with sameFile the profile's own file is rewritten and read again,
    // otherwise the result goes to that file's name followed by ".icc", which this object
    // then edits. False when refused, not written or not read back.
    bool addTag(uint32_t sig, const uint8_t* data, uint32_t length, bool sameFile);

    // Grid points of the colour table that serves the intent (A2B0, A2B1, A2B2, A2B1 for
    // 0..3); 0 when there is none or for another intent.
    int getA2BxNumGridPoints(int intent);
    // The header's colour space signature ('CMYK', 'RGB ', …); 0 without bytes.
    uint32_t colorSpace() const;
    // Channels of the header's colour space; 0 without bytes or for an unknown space.
    int channelsCount() const;
    // Media white point on the scale where the white's Y is 1. With a "wtpt" tag the
    // bytes change in place (not written); without one the tag is added (addTag, not the
    // same file). False without bytes or when the change could not be made.
    bool setWhitePoint(double X, double Y, double Z);
    // "wtpt" as XYZ; zeros when absent.
    cmsCIEXYZ getWhitePoint();
    // The profile's description through Little CMS; empty without a handle.
    std::string getProfileDesc();
    // A version-2 "desc" tag of text (ASCII part only, the rest zero).
    static void makeDescriptionTageData(const std::string& text, std::vector<uint8_t>& out);
    // Replaces "desc" and writes the file; false when nothing was written.
    bool setProfileDesc(const std::string& text);
    // The "vcgt" tag's bytes (file order) and size; false when absent.
    bool getVideoLUTs(uint8_t*& data, uint32_t& size);
    // Red, green and blue end values (0..1) of the video look-up table: from "pQOR"
    // (lutEndPoint*, else whiteOrigin* / 100), else from a 3 × 256 × 2-byte "vcgt";
    // zeros when neither gives them.
    std::array<float, 3> getVCGTEnd();
    // Fills map with the key/value lines of "pQOR"; false when the tag is absent.
    bool getPQORContent(std::map<std::string, std::string>& map);
    // Leading and trailing blanks (spaces only) removed; a text of several blanks and
    // nothing else is returned unchanged.
    static std::string cleanup(const std::string& text);
    // Header colour space; for 5- to 8-colour spaces the channels and the grid points of
    // the intent's colour table (16, 10, 7, 6 when it gives none). False without bytes.
    bool getNPofileDims(int intent, uint32_t& colorSpace, int& channels, int& gridPoints);

    bool hasProfile() const { return mProfile != nullptr; }
    const std::vector<uint8_t>& bytes() const { return mBytes; }
    const std::string& path() const { return mPath; }

    logz mLog;

private:
    struct Entry {
        uint32_t sig;
        uint32_t offset;
        uint32_t size;
        bool valid; // the tag's data lie inside the buffer, after the tag table
    };

    void closeHandle();
    // Reads the tag table out of mBytes; every entry is checked against the buffer.
    void parseTable();
    const Entry* findTag(uint32_t sig) const;
    // Whether the bytes may be edited: a readable tag table whose every entry is sound.
    bool editable() const;
    // Stores the table entries and the total size in mBytes.
    void storeTable();

    cmsHPROFILE mProfile = nullptr;
    std::vector<uint8_t> mBytes;
    std::string mPath;        // the file the handle stands for
    std::vector<Entry> mTags; // the tag table as read, in file order
    bool mTableOk = false;    // the count and the table itself fit the buffer
};

// Largest profile the editor makes: sizes and offsets are 32-bit in the file, and the
// system keeps sizes as signed 32-bit numbers.
constexpr uint32_t kDirectMaxProfileSize = 0x7FFFFFFFu;
