// Where the shell finds itself and its pages, the per-user folder "KX Ovit Desktop",
// and the saved browser window position ("last_position.txt").
#pragma once

#include "foundation/MiscServices.h" // kxGetAppPath
#include "platform/webkit/cefLayer.h"

#include <string>
#include <vector>

// Folder of the program's resources (the resource pages live there).
std::string kxGetAppResourcesPath();
// "file://" address of the splash page.
std::string kxMakeSplashUrl();
// Full path of a file in the per-user folder "KX Ovit Desktop", creating the folder.
std::string makeUserTempPath(const std::string& fileName);

// Reads the saved window rectangle. False (arguments unchanged) when none is saved or
// when it lies on no display; width and height are raised to 1200 by 750.
bool kxGetDefaultWindowPosition(int& x, int& y, int& width, int& height);
// The same decision against given display rectangles, for a rectangle already read.
bool kxCheckWindowPosition(const std::vector<kxDisplayRect>& displays, int x, int y, int& width, int& height);
// Writes flag, x, y, width and height as one line to "last_position.txt".
void kxSaveDefaultWindowPosition(int flag, int x, int y, int width, int height);
