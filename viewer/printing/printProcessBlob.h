// The print-process curve blob: the curves of one image packed into one text, as the image
// set-up applies them and download for print sends them. Curves are joined by ":", the
// fields of one curve by "#": channel, process index, spot index, then every value.
#pragma once

#include "viewer/core/qorImgData.h"

#include <cstdint>
#include <string>
#include <vector>

// Appends one curve (":" before it unless the blob is empty); no values: nothing.
void appendLut2Blob(std::string& blob, int32_t channel, int32_t processIndex, int32_t spotIndex,
                    const std::vector<float>& values);
// The curves of a blob in blob order; empty pieces are skipped, numbers read as the C
// library's atoi and atof read them (0 when they are none).
void extractLUTsFromBlob(const std::string& blob, std::vector<processLUT>& curves);

// The curve key of a channel: "C", "M", "Y", "K" for cyan … black and "Red", "Green",
// "Blue" in the first positions, the channel's own name otherwise.
std::string printProcessChannelKey(int index, const std::string& name);
// Whether a channel is a spot channel: not one of the process colours in its position, and
// not among the profile's channel positions.
bool printProcessChannelIsSpot(int index, const std::string& name, int profileChannelCount,
                               const std::vector<int32_t>& profileChannelPositions);
