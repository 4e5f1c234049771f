// The image item's text and table helpers that need no item: the attribute edits of
// "ImageProperties.xml", the channel names read from a profile's named-colour and
// colorant tables, channel-name comparison, and the print-process transfer maps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bitmap;

// The value of NAME="value" at the first occurrence of name + "="; "" when absent or
// when the value has no closing quote.
std::string getTagValue(const std::string& text, const std::string& name);
// The text with the value of the first name + "=" replaced (quotes and everything else
// kept); the text unchanged when the name is absent or the value has no closing quote.
std::string replaceTagValue(const std::string& text, const std::string& name, const std::string& value);
// An RGB description (SPP exactly "3") with SPP, ISCMYK, CHANNELNAMES and CHANNELCOLORS
// replaced by their CMYK values; any other text comes back unchanged.
std::string imagePropertiesAsCMYK(const std::string& text);
// A description whose SPP is anything but exactly "3" (absent included) with the four
// attributes replaced by their RGB values; an RGB one comes back unchanged.
std::string imagePropertiesAsRGB(const std::string& text);
// Every "/" turned into "_" except in the last five characters (the closing "/>").
std::string slashesToUnderscores(const std::string& text);

// Equal once ASCII letters are lower case.
bool compareChannelNames(const std::string& a, const std::string& b);

// Channel names of an n-colour profile (5 to 8 channels) from its named-colour ('ncl2')
// or, without one, its colorant-table ('clrt') tag: the bytes of the tag, null when the
// profile has none. Defaults ("Cyan" … "Color8") when neither tag gives names. False
// when a tag is there but empty (size 0): the caller keeps its names. Every record is
// read only as far as the tag's size reaches.
bool profileChannelNames(int channels, const uint8_t* namedColors, uint32_t namedColorsSize, const uint8_t* colorants,
                         uint32_t colorantsSize, std::vector<std::string>& names);

// One print-process curve: channel number (1-based, 0 the whole image), process-channel
// number (1-based, 0 every process channel, -1 none), spot-channel number (1-based over all
// channels, 0 every spot channel, -1 none) and the output levels 0..255 of the 256 inputs.
struct processLUT {
    int32_t channel = 0;
    int32_t processIndex = -1;
    int32_t spotIndex = -1;
    std::vector<float> values;
};

// Fills the first row's pixels of a raster of 8, 16 or 32 samples with a ramp (byte i %
// 256, 16-bit (i % 256) × 256, float i); other sample counts are left alone.
void initLUTBitmapDefault(Bitmap& raster);

// The transfer maps of a list of curves for a tile source of `spp` samples rendered with
// conversion kind `kind`: the process map (256 × 8) and the spot map (256 × one row per
// band of four spot channels), 4 samples of 16 bits, each made only when a curve asks for
// it. Every sample starts as the identity (level × 256), so a channel without a curve is
// left as it is. A curve of other than 256 values is not applied; levels are clamped to
// the table's range (not-a-number reads 0). Kinds other than 2, 4, 5, 6, 7 and 8 get no maps.
struct transferMaps {
    std::shared_ptr<Bitmap> process;
    std::shared_ptr<Bitmap> spot;
};
transferMaps buildTransferMaps(const std::vector<processLUT>& curves, int32_t spp, int32_t kind);
