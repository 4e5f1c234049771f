// The run flags and the "no texture" marker.
#include "app/runtime/qorRunFlags.h"

#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"

#include <filesystem>
#include <system_error>

// Keeps four process-wide stop flags in plain statics and a separate no-texture state as a file on
// disk. Setting or clearing a flag only records it; the code that reads the flag has to act on it.
// The marker counts by its existence, not its content, so it outlasts the process until
// restoreSpecialRenderFlags removes it.
bool qorRunFlags::sPauseRendering = false;
bool qorRunFlags::sCancelMeasuring = false;
bool qorRunFlags::sPauseDownloading = false;
bool qorRunFlags::sCancelEditing = false;

bool qorRunFlags::stopEverything()
{
    sPauseRendering = sCancelMeasuring = sPauseDownloading = sCancelEditing = true;
    return true;
}

void qorRunFlags::enableEverything()
{
    sPauseRendering = sCancelMeasuring = sPauseDownloading = sCancelEditing = false;
}

std::string qorRunFlags::noTextureMarkerPath() { return commonFolders::getUserTmpPath("notexture.tmp", true); }

void qorRunFlags::setSpecialRenderFlags4Print()
{
    ApplicationServices::writeTextFile(noTextureMarkerPath().c_str(), "1");
}

void qorRunFlags::setSpecialRenderFlags4Termination()
{
    ApplicationServices::dbLog("setSpecialRenderFlags4Termination\n");
    ApplicationServices::writeTextFile(noTextureMarkerPath().c_str(), "1");
}

void qorRunFlags::restoreSpecialRenderFlags()
{
    // The error_code overload keeps a failed removal from throwing; a marker that is already
    // absent is no error.
    std::error_code ec;
    std::filesystem::remove(noTextureMarkerPath(), ec);
}

bool qorRunFlags::dontDeleteTexturesFlagSet()
{
    std::error_code ec;
    return std::filesystem::is_regular_file(noTextureMarkerPath(), ec);
}
