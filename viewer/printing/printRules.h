// The rules of printing that need no viewer: the paper list, the page fields' bounds, the
// report's picture sizes (its text escaping is declared in viewer/core/htmlText.h), the
// page pictures' pixel bound, the print bar's scrolling, and what a file downloaded for
// print may be called and opened as.
#pragma once

#include "viewer/core/htmlText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printRules {

// One paper of the print dialog's list: the text shown and its size as "width:height".
struct Paper {
    const char* text;
    const char* data;
};
const std::vector<Paper>& papers();

// A page field's value: below 2 gives 1, above the proof's image count gives the count.
int32_t clampPage(int32_t page, int32_t imageCount);

// The size attribute of an image page's picture (width='…' or height='…', the value in
// double quotes) for a picture of that size in pixels at 72 per inch of the stored size
// on paper of that size in millimetres.
std::string pictureSizeAttribute(int32_t imageWidth, int32_t imageHeight, float paperWidth, float paperHeight,
                                 bool scaleToFit);

// The style rule that prints the report on the paper chosen, in its orientation: the sheet's
// size (width first) and margins that leave the area the pictures are sized for (the paper
// less 50 mm across; the headings take the rest of the 65 mm down). Empty for a paper that
// did not read as a size: the browser's own paper is used.
std::string pageRule(float paperWidth, float paperHeight);

// The pixel bound of a rendered page: the paper width at 100 (faster) or 300 pixels per
// inch, divided by 1.5.
int32_t pagePixelBound(float paperWidthMillimetres, bool faster);

// The hidden-channel mask sent with a download for print: bit i for each hidden channel i
// (up to 31 channels).
int32_t hiddenChannelMask(const std::vector<bool>& visible);

// The local name of a file downloaded from an address: its last path component (query and
// fragment left out), percent-decoded. None when that is empty, ".", "..", or holds "/",
// "\", ".." or a control character.
std::optional<std::string> downloadName(std::string_view address);

// Whether a downloaded file may be handed to the system's opener: a picture or PDF type
// ("jpg", "jpeg", "png", "tif", "tiff", "pdf", any case) whose first bytes are that type's
// signature. `why` says what was wrong otherwise.
bool isOpenableDownload(const std::string& path, std::string* why = nullptr);
// The same on a name and the file's first bytes.
bool isOpenableContent(std::string_view name, std::string_view head, std::string* why = nullptr);

} // namespace printRules
