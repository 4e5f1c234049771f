// Build-time generator of the viewer's built-in verification set: a measurement text of
// CMYK patches (paper, solids, overprints, tints and greys) with the Lab the default spectral
// printer profile "KXS.icc" gives them at absolute colorimetric intent, so that the
// measurement panel can certify a screen proof of that profile out of the box.
// Usage: makeVerificationSet <KXS.icc> <output.cie>
#include <lcms2.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using Patch = std::array<double, 4>; // C, M, Y, K in percent

std::vector<Patch> patches()
{
    std::vector<Patch> out = {
        {0, 0, 0, 0},     {100, 0, 0, 0},   {0, 100, 0, 0},   {0, 0, 100, 0},     {0, 0, 0, 100},
        {0, 100, 100, 0}, {100, 0, 100, 0}, {100, 100, 0, 0}, {100, 100, 100, 0}, {100, 100, 100, 100},
    };
    // Tints of each process ink.
    for (double tint : {25.0, 50.0, 75.0})
        for (int ink = 0; ink < 4; ++ink) {
            Patch p{0, 0, 0, 0};
            p[size_t(ink)] = tint;
            out.push_back(p);
        }
    // Three-colour greys and their black-only match.
    const std::array<std::array<double, 3>, 4> greys = {{{25, 19, 19}, {50, 40, 40}, {75, 66, 66}, {10, 7, 7}}};
    for (const auto& g : greys)
        out.push_back({g[0], g[1], g[2], 0});
    for (double k : {20.0, 40.0, 60.0, 80.0})
        out.push_back({0, 0, 0, k});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeVerificationSet <KXS.icc> <output.cie>\n");
        return 2;
    }
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(argv[1], "r");
    if (!cmyk) {
        std::fprintf(stderr, "makeVerificationSet: cannot read %s\n", argv[1]);
        return 1;
    }
    cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
    cmsHTRANSFORM transform =
        cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (!transform) {
        std::fprintf(stderr, "makeVerificationSet: no CMYK to Lab transform in %s\n", argv[1]);
        cmsCloseProfile(lab);
        cmsCloseProfile(cmyk);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "CGATS.17\nORIGINATOR\t\"Lumivane makeVerificationSet\"\nDESCRIPTOR\t\"KXS proof check\"\n"
           "NUMBER_OF_FIELDS\t8\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLAB_L\tLAB_A\tLAB_B\n"
           "END_DATA_FORMAT\n";
    const std::vector<Patch> list = patches();
    out << "NUMBER_OF_SETS\t" << list.size() << "\nBEGIN_DATA\n";
    int id = 1;
    for (const Patch& p : list) {
        cmsCIELab value{};
        cmsDoTransform(transform, p.data(), &value, 1);
        char line[160];
        std::snprintf(line, sizeof line, "%d\t%.0f\t%.0f\t%.0f\t%.0f\t%.2f\t%.2f\t%.2f\n", id++, p[0], p[1], p[2], p[3],
                      value.L, value.a, value.b);
        out << line;
    }
    out << "END_DATA\n";
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
    cmsCloseProfile(cmyk);
    return out.good() ? 0 : 1;
}
