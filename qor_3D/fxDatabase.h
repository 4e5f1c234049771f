// The effects database of the 3-D preview: the names of its folders and files (one spelling
// each, used by every reader, the writers and the environment listing), and the readers and
// writers of its small text files. Numbers in these files are C-locale decimals separated by
// white space whatever the process locale. Relative sub-folders ("Cache/", "Textures/",
// "Environments/" …) resolve through the 3-D preview's folder roots (SHRMFolders), never
// against the working folder.
#pragma once

#include <string>

#include "qor_3D/shrmFolders.h"

namespace fxdb {

// Below the data folder (the resources folder of the program).
inline constexpr const char* kDatabaseFolder = "/FX/Database";
// Below the viewer's cache folder: environments kept outside the database.
inline constexpr const char* kCachedEnvironments = "/FX/Environments/";

// Sub-folders of the database; each item is a folder named after it.
inline constexpr const char* kObjects = "Objects/";
inline constexpr const char* kInternal = "Internal/";
inline constexpr const char* kFinishes = "Finishes/";
inline constexpr const char* kPapers = "Papers/";
inline constexpr const char* kModMaps = "ModMaps/";
inline constexpr const char* kBumpMaps = "BumpMaps/";
inline constexpr const char* kTextures = "Textures/";
inline constexpr const char* kLabels = "Labels/";
inline constexpr const char* kEnvironments = "Environments/";
inline constexpr const char* kSHRMs = "SHRMs/";
inline constexpr const char* kCache = "Cache/";

// Files of an object folder.
inline constexpr const char* kModelFile = "model.obj";
// Files of a finish or texture folder.
inline constexpr const char* kParamsFile = "params.txt";
inline constexpr const char* kTextureBumpMap = "bumpmap.tiff";
// Files of a paper folder.
inline constexpr const char* kSpecialMap = "special.tif";
inline constexpr const char* kModMapFile = "modmap.tif";
inline constexpr const char* kPaperBumpMap = "bumpmap.tif";
inline constexpr const char* kTexScaleFile = "texscale.txt";
inline constexpr const char* kBumpScaleFile = "bumpscale.txt";
inline constexpr const char* kDefaultPaper = "Default_Paper";
// Files of a label folder.
inline constexpr const char* kLabelImage = "Image.tif";
inline constexpr const char* kPrinterProfile = "PrinterProfile.icc";
inline constexpr const char* kPrinterProfileMd5 = "PrinterProfile.md5";
inline constexpr const char* kCmykLutMd5 = "CMYK_LUT.md5";
inline constexpr const char* kSpotDefinitions = "SpotDefinitions.CIE";
inline constexpr const char* kFrontLabel = "FxLabel";
inline constexpr const char* kBackLabel = "FxBack";
inline constexpr const char* kLutSuffix = "_CMYK_LUT";
inline constexpr const char* kFxCacheFolder = "fxCache";
// Files of an environment folder. The cube-map cross is preferred to the panorama; the diffuse
// map is read under its shipped name and, when missing, generated and read back under the
// generated one.
inline constexpr const char* kCrossImage = "Cross.tiff";
inline constexpr const char* kEnvironmentImage = "Environment.tiff";
inline constexpr const char* kDiffuseCrosses = "DiffuseCrosses.tiff";
inline constexpr const char* kDiffuseCrossesGenerated = "DiffuseCrosses.tif";
inline constexpr const char* kSpecularMap = "Specular.tif";
inline constexpr const char* kLightFile = "AngularMap.lsh";
inline constexpr const char* kTuneFxFile = "tunefx.txt";
// Files of the cache folder.
inline constexpr const char* kReflectionMapSuffix = "_reflectionMap.tif";
inline constexpr const char* kRadialRotations = "dphongmat.out";
// Internal: the press profile of the preview and the tile programs.
inline constexpr const char* kPressProfile = "QOR SWOP 2004.icc";
inline constexpr const char* kTileEngine = "TileEngine";

// data folder + "/FX/Database", no trailing "/".
std::string databaseFolder(const std::string& dataFolder);

// The environment image of a folder: "Cross.tiff" when it can be read, else "Environment.tiff"
// when that can; empty when neither (names are exact: "environment.tiff" is not one of them).
std::string environmentImage(const std::string& environmentFolder);
// A folder is an environment when it holds one of its two images.
bool isEnvironmentFolder(const std::string& folder);

// A finish's "params.txt": line 1 the finish name and two numbers a and b, line 2 gloss
// transparency, gloss and gloss definition. The finish "default" means no finish: its gloss
// values stay 1, 0, 0 and line 2 is not read.
struct FinishParams {
    std::string finish;
    float a = 1.0f, b = 1.0f;
    float glossTransparency = 1.0f, gloss = 0.0f, glossDefinition = 0.0f;
    bool isDefault() const { return finish == "default"; }
};
FinishParams parseFinishParams(const std::string& text);
// False (and the defaults) when the file cannot be read.
bool readFinishParams(const std::string& path, FinishParams& params);

// A texture's "params.txt": the tuning pair handed to the shaders.
struct TextureParams {
    float first = 1.0f, second = 1.0f;
};
TextureParams parseTextureParams(const std::string& text);
bool readTextureParams(const std::string& path, TextureParams& params);

// "texscale.txt": scale and offset of a decal texture.
struct TexScale {
    float scaleX = 1.0f, scaleY = 1.0f, offsetX = 0.0f, offsetY = 0.0f;
};
TexScale parseTexScale(const std::string& text);
bool readTexScale(const std::string& path, TexScale& scale);

// "tunefx.txt": two rows of four tuning values, inks and paper first, a foil substrate second.
struct TuneFx {
    float rows[2][4] = {{-0.1f, 2.0f, -0.1f, 2.0f}, {-0.1f, 2.0f, -0.1f, 2.0f}};
};
TuneFx parseTuneFx(const std::string& text);
bool readTuneFx(const std::string& path, TuneFx& tune);

// "PrinterProfile.md5": its first word names the profile a look-up table was made for; a word
// starting with "r" or "R" asks for relative colorimetric conversion, anything else (and no
// file) for absolute colorimetric.
std::string readProfileWord(const std::string& path);
bool isRelativeIntent(const std::string& profileWord);

// Writes "CMYK_LUT.md5" into the label folder: the profile word and a line feed, through a
// temporary file so a failed write leaves the old one. False when it cannot be written.
bool writeCmykLutMd5(const std::string& labelFolder, const std::string& profileWord);

// The reflection map of a finish below "Cache/": where an existing one is found (database, then
// cache root; empty when none) and where a new one is written (below the cache root).
std::string findFinishReflectionMap(const SHRMFolders& folders, const std::string& finish);
std::string finishReflectionMapWritePath(const SHRMFolders& folders, const std::string& finish);

} // namespace fxdb
