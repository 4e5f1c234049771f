// The rules of printing that need no viewer.
#include "viewer/printing/printRules.h"

#include "foundation/urlSegments.h"
#include "foundation/utils.h"
#include "viewer/printing/qorViewerPrintOptions.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

void qorViewerPrintOptions::parsePaperSize()
{
    // A text that cannot be read leaves both sides 0, for which pageRule gives no rule.
    mPaperWidth = 0;
    mPaperHeight = 0;
    // The list gives the short side first, and the references swap the targets for landscape:
    // "210:297" gives 210 wide and 297 high in portrait, 297 wide and 210 high otherwise.
    float& first = mPortrait ? mPaperWidth : mPaperHeight;
    float& second = mPortrait ? mPaperHeight : mPaperWidth;
    const char* text = mPaper.c_str();
    // Numbers are read in the C form whatever the user's locale: the texts are the list's.
    char* end = nullptr;
    const float a = std::strtof(text, &end);
    // An unmoved end pointer means that no number was read. The finite test is needed because
    // strtof also accepts "inf" and "nan".
    if (end == text || !std::isfinite(a))
        return;
    first = a;
    // Without the colon only the first side is set and the other stays 0.
    if (*end != ':')
        return;
    const char* rest = end + 1;
    const float b = std::strtof(rest, &end);
    if (end != rest && std::isfinite(b))
        second = b;
}

namespace printRules {

const std::vector<Paper>& papers()
{
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid. The sizes are whole millimetres, short side first, as parsePaperSize expects.
    static const std::vector<Paper> list = {
        {"2A0 (118.9 x 168.2 cm)", "1189:1682"}, {"4A0 (168.2 x 237.8 cm)", "1682:2378"},
        {"A0 (84.1 x 118.9 cm)", "841:1189"},    {"A1 (59.4 x 84.1 cm)", "594:841"},
        {"A2 (42.0 x 59.4 cm)", "420:594"},      {"A3 (29.7 x 42.0 cm)", "297:420"},
        {"A4 (21.0 x 29.7 cm)", "210:297"},      {"A5 (14.8 x 21.0 cm)", "148:210"},
        {"ANSI-D (22 x 34 in)", "559:864"},      {"ANSI-F (28 x 40 in)", "711:1016"},
        {"B0 (100.0 x 141.4 cm)", "1000:1414"},  {"B1 (70.7 x 100.0 cm)", "707:1000"},
        {"B2 (50.0 x 70.7 cm)", "500:707"},      {"B3 (35.3 x 50.0 cm)", "353:500"},
        {"B4 (25.0 x 35.2 cm)", "250:352"},      {"B5 (17.6 x 25.0 cm)", "176:250"},
        {"Broadsheet (17 x 22 in)", "432:559"},  {"Tabloid (11 x 17 in)", "279:432"},
        {"US Legal (8.5 x 14 in)", "216:356"},   {"US Letter (8.5 x 11 in)", "216:279"},
    };
    return list;
}

int32_t clampPage(int32_t page, int32_t imageCount)
{
    if (page < 2)
        return 1;
    // The result is at least 1 even for a proof without images: page 5 of 3 gives 3, page 5 of 0
    // gives 1.
    if (page >= imageCount)
        return imageCount < 1 ? 1 : imageCount;
    return page;
}

// Meant for one pass over raw text, since text already escaped would have its ampersands escaped
// again. The single quote is left as it is, so attribute values need double quotes.
std::string html(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Millimetres per pixel at 72 pixels per inch of the stored size.
constexpr double kMillimetresPerPixel = 1.0 / 0.03937008;

// Millimetres as the report's picture units: points at 125 %.
int32_t reportUnits(double millimetres) { return static_cast<int32_t>(millimetres / 25.4 * 72 * 1.25 + 0.5); }

} // namespace

std::string pictureSizeAttribute(int32_t imageWidth, int32_t imageHeight, float paperWidth, float paperHeight,
                                 bool scaleToFit)
{
    // The 50 mm are the two side margins of 25 mm that pageRule sets. A4 upright leaves 160 by 232
    // mm.
    const double areaWidth = paperWidth - 50.0, areaHeight = paperHeight - 65.0;
    const double width = imageWidth * kMillimetresPerPixel, height = imageHeight * kMillimetresPerPixel;
    // A picture larger than the area in either direction is scaled even when scaling was not asked
    // for.
    const bool scaled = scaleToFit || width > areaWidth || height > areaHeight;
    // A side of 0 gives the aspect 0 instead of a division by zero.
    const double areaAspect = areaHeight != 0 ? areaWidth / areaHeight : 0;
    const double pictureAspect = height != 0 ? width / height : 0;
    // One side alone is given, so the browser keeps the proportions. On upright A4 the area's
    // aspect is about 0.69: a square picture is bound by its width, one of aspect 0.5 by its
    // height, which scaled is 232 / 25.4 * 90, rounded to 822.
    if (areaAspect < pictureAspect)
        return scaled ? std::string("width=\"100%\"") : "width=\"" + std::to_string(reportUnits(width)) + "\"";
    return "height=\"" + std::to_string(reportUnits(scaled ? areaHeight : height)) + "\"";
}

std::string pageRule(float paperWidth, float paperHeight)
{
    // The negated comparison also catches NaN, which a test for "not above 0" written as
    // less-or-equal would let through.
    if (!(paperWidth > 0) || !(paperHeight > 0) || !std::isfinite(paperWidth) || !std::isfinite(paperHeight))
        return {};
    // %g writes six significant digits at most, so both numbers fit whatever their size.
    char rule[128];
    std::snprintf(rule, sizeof rule, "@page { size: %gmm %gmm; margin: 15mm 25mm; }", double(paperWidth),
                  double(paperHeight));
    return rule;
}

int32_t pagePixelBound(float paperWidthMillimetres, bool faster)
{
    const double dpi = faster ? 100.0 : 300.0;
    // A4 upright, 210 mm, gives 1653 pixels at 300 per inch and 551 at 100; the fraction is
    // dropped.
    const double pixels = paperWidthMillimetres / 25.4 * dpi / 1.5;
    // A paper of no width, or one beyond any press, bounds nothing it could draw.
    if (!(pixels > 0))
        return 0;
    // Converting a double beyond the range of int32_t is undefined, so the bound stops at the
    // largest value.
    return pixels >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(pixels);
}

int32_t hiddenChannelMask(const std::vector<bool>& visible)
{
    // Bit 31 is never set, so the signed result is not negative. Channels 1 and 2 hidden out of
    // three give 2 + 4 = 6.
    uint32_t mask = 0;
    for (size_t i = 0; i < visible.size() && i < 31; ++i)
        if (!visible[i])
            mask |= 1u << i;
    return static_cast<int32_t>(mask);
}

std::optional<std::string> downloadName(std::string_view address)
{
    // With neither "?" nor "#" the position is npos and the whole text is kept.
    // "docs/a%20b.pdf?x=1" ends as "a b.pdf".
    const size_t cut = address.find_first_of("?#");
    std::string_view path = address.substr(0, cut);
    const size_t slash = path.find_last_of('/');
    const std::string last = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // Decoded after the split: an encoded slash then stays inside the name and is refused below,
    // instead of being taken for a separator.
    const std::string name = percentDecode(last);
    // Two dots in a row are refused anywhere, so "a..b.pdf" gives no name either.
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return std::nullopt;
    for (const char c : name) {
        // As a signed char, a byte of a UTF-8 letter would be negative and pass for a control
        // character.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            return std::nullopt;
    }
    return name;
}

bool isOpenableContent(std::string_view name, std::string_view head, std::string* why)
{
    // The last dot decides: "scan.pdf.exe" has the type "exe" and is refused. A name without a dot
    // has an empty type, which is unknown too.
    const size_t dot = name.find_last_of('.');
    const std::string type =
        dot == std::string_view::npos ? std::string() : lowerCase(std::string(name.substr(dot + 1)));
    // A head shorter than the signature compares unequal, so an empty or cut-off file does not
    // match.
    auto starts = [&](std::string_view signature) { return head.substr(0, signature.size()) == signature; };
    bool known = true, matches = false;
    if (type == "jpg" || type == "jpeg")
        matches = starts("\xFF\xD8\xFF");
    else if (type == "png")
        matches = starts("\x89PNG\r\n\x1A\n");
    else if (type == "tif" || type == "tiff")
        matches = starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4));
    else if (type == "pdf")
        matches = starts("%PDF-");
    else
        known = false;
    // Written on success as well, as an empty text, so a reason from an earlier call does not
    // linger.
    if (why)
        *why = !known ? "it is not a picture or a PDF file" : !matches ? "its content is not a ." + type + " file" : "";
    return known && matches;
}

bool isOpenableDownload(const std::string& path, std::string* why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why)
            *why = "it cannot be read";
        return false;
    }
    // Longer than the longest signature tested, the eight bytes of PNG.
    char head[16] = {};
    // A file shorter than the buffer puts the stream in a failed state, but gcount still tells how
    // many bytes arrived, and only those are compared.
    in.read(head, sizeof head);
    // The folders are cut off, so that a dot in a folder's name is not taken for the start of the
    // file's type.
    const size_t slash = path.find_last_of('/');
    return isOpenableContent(slash == std::string::npos ? std::string_view(path)
                                                        : std::string_view(path).substr(slash + 1),
                             std::string_view(head, static_cast<size_t>(in.gcount())), why);
}

} // namespace printRules
