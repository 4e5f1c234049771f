// The effects database's names and small text files.
#include "qor_3D/fxDatabase.h"

#include <cstring>

#include "foundation/atomicFile.h"
#include "foundation/qorPathFormat.h"
#include "qor_3D/shrmText.h"

namespace fxdb {
namespace {

// Line `index` (0-based) of the text, cut to `limit` characters as the readers take them.
std::string lineOf(const std::string& text, int index, size_t limit)
{
    // An index past the last line gives an empty string, so callers keep their defaults. For "Foil
    // 1 1\n1 0.6 0.8\n" and index 1, the break at position 8 moves `start` to 9 and the result is
    // "1 0.6 0.8".
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::string();
        start = end + 1;
    }
    size_t end = text.find('\n', start);
    // The last line may end without a line feed; the length is then npos and substr takes the
    // rest. `start` can equal the text's size after a final line feed, which substr accepts.
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.size() > limit)
        line.resize(limit);
    return line;
}

// Reads up to `count` numbers into `values` in order, stopping at the first that is not one;
// the values not read keep what they held.
void readFloats(SHRMTextReader& reader, float* const* values, int count)
{
    for (int i = 0; i < count; ++i) {
        double value;
        if (!reader.readDouble(value))
            return;
        *values[i] = float(value);
    }
}

bool readText(const std::string& path, std::string& text)
{
    // An empty path counts as an unreadable file and is turned away before the disk is touched.
    return !path.empty() && SHRMTextReader::readFile(path, text);
}

// A settings file read into `value` through `parse`; defaults and false when it cannot be read.
template <class Value>
bool readParsed(const std::string& path, Value& value, Value (*parse)(const std::string&))
{
    std::string text;
    if (!readText(path, text)) {
        // Reset here so that values from an earlier read do not survive a failed one.
        value = Value();
        return false;
    }
    // The result tells only that the file was read: one with too few numbers still returns true,
    // with defaults for the rest.
    value = parse(text);
    return true;
}

} // namespace

std::string databaseFolder(const std::string& dataFolder) { return dataFolder + kDatabaseFolder; }

std::string environmentImage(const std::string& environmentFolder)
{
    // The order of this list is the preference. A cross that exists but cannot be read falls
    // through to the panorama.
    for (const char* name : {kCrossImage, kEnvironmentImage}) {
        std::string path = environmentFolder + "/" + name;
        if (fileExists(path) && pathReadable(path))
            return path;
    }
    return std::string();
}

bool isEnvironmentFolder(const std::string& folder) { return !environmentImage(folder).empty(); }

FinishParams parseFinishParams(const std::string& text)
{
    FinishParams params;
    // Each line gets its own reader, so a short first line cannot take numbers from the second:
    // with "Foil 1\n1 0.6 0.8", b stays 1 and the gloss is still 0.6.
    SHRMTextReader first(lineOf(text, 0, 511));
    first.readWord(params.finish);
    float* const ab[] = {&params.a, &params.b};
    readFloats(first, ab, 2);
    // Tested after a and b are read, so a "default" finish still takes those two from the file.
    if (params.isDefault())
        return params;
    SHRMTextReader second(lineOf(text, 1, 255));
    float* const gloss[] = {&params.glossTransparency, &params.gloss, &params.glossDefinition};
    readFloats(second, gloss, 3);
    return params;
}

bool readFinishParams(const std::string& path, FinishParams& params)
{
    return readParsed(path, params, parseFinishParams);
}

TextureParams parseTextureParams(const std::string& text)
{
    TextureParams params;
    // The reader gets the whole text here, so the two numbers may stand on one line or on two.
    SHRMTextReader reader(text);
    float* const values[] = {&params.first, &params.second};
    readFloats(reader, values, 2);
    return params;
}

bool readTextureParams(const std::string& path, TextureParams& params)
{
    return readParsed(path, params, parseTextureParams);
}

TexScale parseTexScale(const std::string& text)
{
    TexScale scale;
    SHRMTextReader reader(text);
    float* const values[] = {&scale.scaleX, &scale.scaleY, &scale.offsetX, &scale.offsetY};
    readFloats(reader, values, 4);
    return scale;
}

bool readTexScale(const std::string& path, TexScale& scale) { return readParsed(path, scale, parseTexScale); }

TuneFx parseTuneFx(const std::string& text)
{
    TuneFx tune;
    SHRMTextReader reader(text);
    // The targets run row by row, matching the file's order. A file with only four numbers fills
    // the first row and leaves the second at its defaults.
    float* const values[] = {&tune.rows[0][0], &tune.rows[0][1], &tune.rows[0][2], &tune.rows[0][3],
                             &tune.rows[1][0], &tune.rows[1][1], &tune.rows[1][2], &tune.rows[1][3]};
    readFloats(reader, values, 8);
    return tune;
}

bool readTuneFx(const std::string& path, TuneFx& tune) { return readParsed(path, tune, parseTuneFx); }

std::string readProfileWord(const std::string& path)
{
    std::string text, word;
    // A file that cannot be read leaves the word empty, which isRelativeIntent takes as absolute.
    if (readText(path, text))
        SHRMTextReader(std::move(text)).readWord(word);
    return word;
}

bool isRelativeIntent(const std::string& profileWord)
{
    // Only the first letter counts, and the emptiness test must come before it is looked at.
    return !profileWord.empty() && (profileWord[0] == 'r' || profileWord[0] == 'R');
}

bool writeCmykLutMd5(const std::string& labelFolder, const std::string& profileWord)
{
    const std::string text = profileWord + "\n";
    return writeFileAtomically(labelFolder + "/" + kCmykLutMd5, text.data(), text.size());
}

std::string findFinishReflectionMap(const SHRMFolders& folders, const std::string& finish)
{
    // Without the test, an empty finish would look for "Cache/_reflectionMap.tif"; "Foil" gives
    // "Cache/Foil_reflectionMap.tif".
    return finish.empty() ? std::string() : folders.find(std::string(kCache) + finish + kReflectionMapSuffix);
}

std::string finishReflectionMapWritePath(const SHRMFolders& folders, const std::string& finish)
{
    // The name is built exactly as in findFinishReflectionMap; the two must stay alike or a newly
    // written map would not be found again.
    return finish.empty() ? std::string() : folders.writePath(std::string(kCache) + finish + kReflectionMapSuffix);
}

} // namespace fxdb
