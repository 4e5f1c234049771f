// Finding the display database entry that describes a display, the quick-match cache
// that spares repeated searches, and the viewing booth and lamp the user has chosen.
#pragma once

#include "QOR_Display/displayParams.h"

#include <string>
#include <vector>

// One remembered lookup.
struct quickDDCParamsMatch {
    std::string name;   // the display name as asked
    std::string uiName; // the UI name found for it
    ddcParams params;   // a copy of the entry found

    // The name equals `name` or `uiName`, and, when a size is given, the size (or the
    // rotated size) is the entry's.
    bool isMatch(const std::string& displayName, int width, int height) const;
};

// The full lookup for a display name and its size (0, 0 when unknown); null when the
// database has no entry. The entry stays valid until the next lookup, selection or
// unload; callers copy what they keep.
ddcParams* findDDCParams(const std::string& name, int width, int height);
// One search of the database.
ddcParams* displayParamsFindDDCParams(const std::string& name, int width, int height, bool perfect);
ddcParams* findQuickDDCParamsMatch(const std::string& name, int width, int height);
// The entry of an online display; `uiName` (may be null) receives the name to show.
ddcParams* findDDCParamsByIndex(int index, std::string* uiName, bool withNumber);
// The lookup for a display whose own name and size are known.
ddcParams* findDDCParamsForDisplay(const std::string& osName, int index, int width, int height, std::string* uiName,
                                   bool withNumber);

// The name with each character that a file name cannot carry safely replaced by "-".
std::string filterDisplayName(const std::string& name);

void displayParamsSelectViewBooth(const std::string& booth, const std::string& lamp);
std::string displayParamsSelectedViewBoothName();
std::string displayParamsSelectedLampName();
std::string displayParamsSelectedViewBoothShortName();
// Declared with the display services (they name the illuminant with it):
// std::string displayParamsSelectedViewBoothAndLampFilteredName();
bool displayParamsViewBoothIsIlluminant();
void displayParamsSetViewBoothAsIlluminant(bool isTarget);
// Sets the entry's booth white point from the selection.
void updateViewboothCorrections(ddcParams& params);
// The short code of a booth model ("JUST LED Lighting" -> "JLD"); other names are their
// own code.
std::string displayParamsGetViewboothCode(const std::string& booth);

// Used by the database itself.
void displayParamsClearQuickMatches();
const std::vector<viewBoothEnum>& displayParamsBoothEnums();
// Lets the display services name displays through the database and the illuminant
// through the booth selection.
void displayParamsInstallServices();
