// The look-up-table record the user interface draws the display's curves from: any
// table of the device layer reduced to 256 entries per channel.
#pragma once

#include "QOR_CalSDK/src/calibratorLiveState.h"

struct VideoLUT;

// Entries of a reduced table, whatever the size of the table it was made from.
constexpr int kQorLutsEntries = 256;

// Fills luts with the first three channels of table (video or monitor table) reduced to
// 256 positions; positions the table does not reach keep their values. Returns &luts.
qorLutsArray* formatLuts(qorLutsArray& luts, const VideoLUT& table, bool monitorTable);
