// The printer-profile side that the characterisation model sets up beside its surfaces:
// the profile builder's table descriptors, the black-generation record and the gamut record.
#pragma once

#include <cstdint>

#include "Profiling/bezierSurface.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/profStructure.h"

// Grid points per dimension of the printer tables: device-to-PCS tables of four inputs stay
// coarser than those of three, PCS-to-device tables always have three inputs.
constexpr int16_t kPrinterGrid3 = 33;
constexpr int16_t kPrinterGrid4 = 17;

// Settings of a printer-profile build. The model reads none of them; they travel with the
// description to the profile builder.
struct PROF_CREATION_FLAGS {
    uint32_t flags = 0;
    int16_t intent = 0;
};

// Device channels of a data colour space ("CMY ", "CMYK", "RGB ", "2CLR" .. "8CLR"), else 0.
int16_t PrinterChannels(uint32_t colourSpace);

// Fills every input and output curve of a table with the identity ramp of its entry size.
void InitCurves(CLUT& table);
// Sizes a table of the given type and shape and allocates its zero-filled buffers (identity
// curves). 0, -108 (the table is then released), -1 for a type or shape it cannot take.
int16_t AllocateCLUT(CLUT& table, uint32_t type, int16_t inputs, int16_t outputs, int16_t gridPoints);
// Deep copy of source into a released destination: 0 or -108 (the destination is then released).
int16_t CopyCLUT(const CLUT& source, CLUT& destination);
// Releases the buffers of a table made by AllocateCLUT or CopyCLUT and clears its shape.
void DisposeCLUT(CLUT& table);

// The printer-profile description: sizes the record's device-to-PCS and PCS-to-device tables
// (all three intents) from its data colour space and owns their buffers until it goes away.
class ICC_PrProf_DATA {
public:
    // err receives 0, -108, or -1 for a colour space without device channels.
    ICC_PrProf_DATA(PROF_STRUCTURE* record, int16_t* err);
    ~ICC_PrProf_DATA();
    ICC_PrProf_DATA(const ICC_PrProf_DATA&) = delete;
    ICC_PrProf_DATA& operator=(const ICC_PrProf_DATA&) = delete;

    void mDispose();

    PROF_STRUCTURE* mData = nullptr;
};

inline constexpr int kBlackGenEntries = 101;

// Black generation: the share of black (0..1) put in for each percent of grey component.
struct BLACK_GEN {
    float start = 0.0f;      // percent grey where black begins
    float maxBlack = 100.0f; // percent
    float totalInk = 400.0f; // percent
    float curve[kBlackGenEntries] = {};
};

// The default black generation: none below the start, then rising linearly to the maximum.
void CMB_InitBlackGen(BLACK_GEN* black);

inline constexpr int32_t kGamutHues = 361;
inline constexpr int32_t kGamutLightness = 101;
inline constexpr int32_t kGamutEntryBytes = 1284;

// The gamut record of a printer-profile build: a table of kGamutHues entries of
// kGamutEntryBytes bytes, three meshes and the reference profile it is compared with.
class Gamut {
public:
    Gamut();
    ~Gamut();
    Gamut(const Gamut&) = delete;
    Gamut& operator=(const Gamut&) = delete;

    // 0 or -108.
    int16_t mAllocate();
    void mDispose();

    int32_t fHues = kGamutHues;
    int32_t fLightness = kGamutLightness;
    Mesh fMeshes[3];
    uint8_t* fTable = nullptr;
    char fReferenceName[64] = "ZudazodeVED.icc";
};
