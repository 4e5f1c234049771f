// Start-up of the display database from the calibrator resources, and a snapshot of how
// the online displays are arranged on the desktop.
#pragma once

#include "foundation/qorGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

struct displayConfiguration {
    int32_t index = 0;
    qorRect rect; // bounds on the desktop
    std::string name;
    bool isMain = false;
};

struct desktopConfiguration {
    std::vector<displayConfiguration> displays;
    qorRect bounds;                    // the union of the display rectangles
    int32_t smallestDisplayIndex = -1; // list position of the smallest display
    int32_t mainDisplayIndex = 0;

    // Each display as fractions of a width x height box into which the desktop is
    // fitted with its aspect kept and centred; empty when either has no height.
    std::vector<qorRect> getNormalizedConfiguration(int width, int height) const;
};

class ExtendedDisplayServices {
public:
    // Records the resources folder (the custom calibrator, else viewer, resources folder
    // when `path` is empty) and loads its "Support/DisplayParams.xml". True at once when
    // done before, unless forced; false when the file is not there.
    static bool initializeGlobalResources(const std::string& path, bool force);
    static desktopConfiguration getDesktopConfiguration();
};
