// The calibration targets and achieved values of a display profile, and the text of
// "key = value" lines that display profiles carry in their private tag "pQOR".
#pragma once

#include "Profiling/commonCMS.h"

#include <cstdint>
#include <string>

// A plain record: zeroed, copied and compared as a block.
struct CalibTargetData {
    int32_t version;
    double dateTime; // local time as the number YYYYMMDDhhmmss
    char dateTimeUTC[64];
    char displayName[256];
    char displaySerialNumber[128];
    int32_t whiteGammaCode;
    float whiteGammaValue;
    int32_t whiteColTempCode;
    bool whiteDoMaxLuminance;
    float whiteTargetx, whiteTargety, whiteTargetY;
    float xyCorrection[2]; // kept by the calibrator, not in the text
    float whiteOriginR, whiteOriginG, whiteOriginB;
    float whiteAdjustR, whiteAdjustG, whiteAdjustB;
    float whiteBeforeCalibX, whiteBeforeCalibY, whiteBeforeCalibZ;
    float whiteAfterCalibX, whiteAfterCalibY, whiteAfterCalibZ;
    bool blackDoRelative;
    bool blackUseContrast;
    float blackContrastRatio;
    bool blackDoMinLuminance;
    float blackTargetx, blackTargety, blackTargetY;
    float blackBeforeCalibX, blackBeforeCalibY, blackBeforeCalibZ;
    float blackAfterCalibX, blackAfterCalibY, blackAfterCalibZ;
    int32_t DDC_brightness, DDC_contrast, DDC_redGain, DDC_greenGain, DDC_blueGain;
    int32_t DDC_hasSpecialFeatures, DDC_useSpecialFeatures;
    int32_t DDC_extraValue; // copied with the monitor values, not in the text
    char lastValidationDateTimeUTC[64];
    float averageDeltaE, maximumDeltaE;
    char whiteTargetBooth[256];
    char whiteTargetLamp[256];
    char monitorPlugin[128];
    float lastMeasuredWhiteX, lastMeasuredWhiteY;
    float lutEndPointR, lutEndPointG, lutEndPointB;
};

// The text of the record. Version 0 becomes 1 and a record without a date is stamped
// now (both in the record); the selected booth and lamp of the display database are
// recorded. Control characters in text values are left out, so that every value stays
// on its own line.
std::string CalibTargetData_TagText(CalibTargetData* data);
// The same in a block of NewPtrClear (released with DisposePtr) with its length
// including the terminating NUL. 7003 when the block cannot be had.
int16_t CalibTargetData_ConvertToTagData(CalibTargetData* data, char** text, long* length);
// Reads a text (at most `length` bytes, up to a NUL) into the record, which is zeroed
// first; keys are recognised only at the start of a line. 7004 for no text.
long CalibTargetData_GetFromTagData(const char* text, long length, CalibTargetData* data);
// Reads the record from the "pQOR" tag of an open profile: 0 read, -1 no tag, else the
// error of the profile layer or of the block allocation.
int16_t localLoadCalibData(CMProfileRef profile, CalibTargetData* data);
