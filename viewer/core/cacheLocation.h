// The check that a location the proof server sends (a proof image's "imageLocation", which
// starts with "/") names a folder below the proof's cache folder before anything is
// deleted there.
#pragma once

#include <string>

// True when `location` has no ".." component and cache folder + location, with every
// symbolic link followed, resolves to a path strictly below the resolved cache folder. An
// empty cache folder or location is never below.
bool staysBelow(const std::string& cacheFolder, const std::string& location);
