// Reflection previews rendered from SHRMs: strips of Phong reflections of an environment (cube
// crosses or long-lat images) and the environment seen through a 1-D BRDF profile, each pasted
// into one 8-bit RGBA TIFF. The SHRMs they need are built on the way. Synchronous, on the
// caller's thread, with its GL context current.
#pragma once

#include <string>
#include <vector>

class Bitmap;

class SH_Utils {
public:
    // The size of a sequence's image: 100 x 100 count for long-lat slots, 3 size count x
    // 4 size for cube crosses. An empty sequence has no pixels, and no TIFF can hold it: its
    // call answers false and writes nothing.
    static void sequenceSize(int count, int size, bool longLat, int& width, int& height);
    // One slot per exponent: long-lat slots of 100 x 100 stacked downwards, or cube crosses of
    // 3 size x 4 size side by side. An output path that is not absolute is taken below the cache
    // root. False, with a message on standard output, when an SHRM cannot be built or the
    // image cannot be written.
    static bool producePhongImageSequence(const std::vector<int>& exponents, const std::string& environment, int size,
                                          const std::string& output, bool longLat, float exposureScale);
    // The environment reflected by the radial lobe of the profile (rebuilt as the SHRM "tmp"
    // every time), one long-lat image of 100 x 100 or one cube cross of 3 size x 4 size.
    static bool produceEnvFrom1DBRDF(const Bitmap& profile, const std::string& environment, int size,
                                     const std::string& output, bool longLat, float phongExponent, float exposureScale);
};
