// The display profile writer: turns the calibrator's profile data record into a
// version 2 or 4 display ICC profile file, stamped with its MD5 profile ID in version 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Profiling/monCal.h"
#include "Profiling/profStructure.h"

class ICC_MntProf_DATA;

// The host's hook, called once per write before the tags are laid out.
using ICC_InjectCallback = bool (*)(ICC_MntProf_DATA* writer, float* data);

// More tags produced than the table was sized for: the code 0x800B (32779), which
// reads as -32757 in the signed 16-bit results.
constexpr int16_t kICCErrTooManyTags = int16_t(0x800B);
constexpr uint32_t kICCMaxPathLength = 1023;

class ICC_MntProf_DATA {
public:
    // Binds the record (set PCS, colour space, table types and the present flags of
    // the secondary tables first), fills the table defaults and allocates them; err
    // receives 0 or -108.
    ICC_MntProf_DATA(PROF_STRUCTURE* record, int16_t* err);
    ~ICC_MntProf_DATA();
    ICC_MntProf_DATA(const ICC_MntProf_DATA&) = delete;
    ICC_MntProf_DATA& operator=(const ICC_MntProf_DATA&) = delete;

    void mInit();
    int16_t mAllocate();
    // Releases every buffer the writer put into the record.
    void mDispose();

    // Copies a video card table (video) or the monitor's own table into the record.
    // 0, -108, or -1 for a table whose counts are negative or whose values are missing.
    int16_t mSetVideoLuts(const VideoLUT& table, bool video);
    // Reads the measurement target file whole. 0 (also when the file cannot be
    // opened: then there is no target text), -108, or -1 when it is empty or
    // cannot be read whole.
    int16_t mSetTarget(const char* path);
    // The calibration targets' key/value text ("pQOR"). 0, -108, or -1 for a
    // negative length or a missing text.
    int16_t mSetCalibTargetData(const char* text, int32_t length);
    // Lifts the start of the PCS-to-device table's first input curve by the black's
    // lightness (at most 15). The white does not enter.
    int16_t mAdjustLightness(const XYZCol& black, const XYZCol& white);

    // Writes the profile: name alone goes into the user's profile folder, a name
    // with "/" is the path. 0 written; 1 the file cannot be created or written;
    // -108 out of memory; -32756 a look-up table entry size other than 1 or 2;
    // -1 a table whose shape does not fit its buffers or a TRC count above 256;
    // kICCErrTooManyTags. On any failure the file at the path keeps its former content.
    int16_t mWriteProfile(const char* name, uint32_t creator, const char* copyright, bool matrixOnly,
                          const MonCal* calibration, bool version4);

    // The bytes mWriteProfile would write, dated local; same results.
    int16_t mBuildProfile(uint32_t creator, const char* copyright, bool matrixOnly, const MonCal* calibration,
                          bool version4, const std::tm& local, std::vector<uint8_t>& out);

    PROF_STRUCTURE* mData = nullptr;
    ICC_InjectCallback mInjectCallback = nullptr;

private:
    void releaseTable(CLUT& table, bool owned);
    int16_t allocateTable(CLUT& table);
    int16_t copyTable(const CLUT& from, CLUT& to);

    // Tables (in record order A2B0, B2A0, A2B1, B2A1, A2B2, B2A2, gamut) whose
    // buffers this writer allocated; tables the caller filled are never released.
    bool mOwnsTable[7] = {};
};

// The user's profile folder with a trailing "/", looked up once per process.
const char* getProfilePath();

// Resolves where a profile goes: name itself when it holds "/" or when
// useProfileFolder is false, else getProfilePath() followed by name. 0, or 1 when
// the path is empty, longer than kICCMaxPathLength or its folder cannot take a new
// file. Nothing is created here: the writer puts the file in place in one step.
int16_t Create_ICC_File(std::string& path, const char* name, uint32_t creator, bool useProfileFolder);
