// The defaults that providers keep unless their source has something to say.
#include "qor_viewer/QORImageProvider.h"

#include <unistd.h>

QORImageProvider::~QORImageProvider() = default;

const char* QORImageProvider::autoTileFilename() { return nullptr; }

bool QORImageProvider::setResourceLocation(const std::string& folder)
{
    if (::access(folder.c_str(), R_OK) != 0) {
        return false;
    }
    mResourceLocation = folder;
    return true;
}

bool QORImageProvider::isImageTiled() { return false; }
int32_t QORImageProvider::levelCount() { return 1; }
int32_t QORImageProvider::levelIndex() { return 0; }
bool QORImageProvider::setLevelIndex(int32_t) { return false; }

bool QORImageProvider::readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap)
{
    return readDataForTileAt(x, y, bitmap, true);
}

bool QORImageProvider::countRequiredAndMissingTiles(Bitmap*, int32_t& required, int32_t& missing, bool)
{
    required = 0;
    missing = 0;
    return false;
}

void QORImageProvider::setTIFFFolderName(const std::string&) {}
std::string QORImageProvider::TIFFfolderName() { return std::string(); }
void QORImageProvider::setChannelNames(const std::vector<std::string>&) {}
void QORImageProvider::setSpp(int32_t) {}
bool QORImageProvider::hasCMYKData() { return false; }
void QORImageProvider::setHasCMYKData(bool) {}

bool QORImageProvider::getICCProfile(const uint8_t*& data, uint64_t& length)
{
    data = nullptr;
    length = 0;
    return false;
}

const std::vector<std::string>* QORImageProvider::getChannelNames() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getSimulatedChannelNames() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getChannelColors() { return nullptr; }
const std::string* QORImageProvider::getChannelDefinitions() { return nullptr; }
const std::string* QORImageProvider::profileName() { return nullptr; }
const std::string* QORImageProvider::profileFingerprint() { return nullptr; }
bool QORImageProvider::isNetworkConnected() { return false; }
bool QORImageProvider::disconnectFromNetwork() { return false; }
bool QORImageProvider::isProgressiveModeEnabled() { return false; }
bool QORImageProvider::setProgressiveModeEnabled(bool) { return false; }
void QORImageProvider::waitForProgressiveUpdate() {}
const std::vector<std::string>* QORImageProvider::getProgressiveTiles() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getFailedTiles() { return nullptr; }
const std::vector<std::string>* QORImageProvider::getFailedRenderedTiles() { return nullptr; }
void QORImageProvider::clearFailedTiles() {}
void QORImageProvider::clearFailedRenderedTiles() {}
