// The spherical-harmonic tables and rotation matrices: Legendre and azimuth lookups, the rotation
// elements in the tables and by formula, and the rotation table files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "shrmFixture.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

class ShrmTables : public ShrmFoldersTest {};

TEST_F(ShrmTables, LegendreAndAzimuthLookupsHoldTheirKnownValuesUpToTheLastRow)
{
    SHRMManagerBase manager;
    manager.InitLegendre(100, 100);
    for (double f : {0.0, 0.37, 0.99995})
        EXPECT_NEAR(manager.plmvalreal(0, 0, f), 0.28209479, 1e-8) << f;
    EXPECT_NEAR(manager.Yreal(1, 1, 0.5, 0.0), -0.48860251, 1e-8);
    // Out of range: a fraction of 1, an order above the table, |m| > l.
    struct {
        int l, m;
        double f;
    } outside[] = {{0, 0, 1.0}, {2, 1, 1.0}, {2, 1, -0.01}, {101, 0, 0.3}, {3, 4, 0.3}};
    for (auto c : outside)
        EXPECT_EQ(manager.plmvalreal(c.l, c.m, c.f), 0.0) << c.l << " " << c.m << " " << c.f;
    EXPECT_EQ(manager.expreal(3, 1.0), 0.0);
    // Just below 1 the lookups take the last row instead of reading one past it.
    EXPECT_NEAR(manager.plmvalreal(7, 3, 0.999995), manager.plmvalreal(7, 3, 0.99), 1e-12);
    EXPECT_NEAR(manager.expreal(5, 0.999995), 1.0, 1e-4);
    // Against the closed forms, between samples too.
    for (double f : {0.0, 0.123, 0.5, 0.81}) {
        double c = std::cos(kPi * f), s = std::sin(kPi * f);
        EXPECT_NEAR(manager.plmvalreal(2, 0, f), std::sqrt(5 / (16 * kPi)) * (3 * c * c - 1), 2e-3) << f;
        EXPECT_NEAR(manager.plmvalreal(2, 2, f), std::sqrt(2.0) * std::sqrt(15 / (32 * kPi)) * s * s, 2e-3) << f;
        EXPECT_NEAR(manager.expreal(-3, f), std::sin(3 * 2 * kPi * f), 3e-3) << f;
    }
}

TEST_F(ShrmTables, RotationElementsByFormulaAreFiniteAndOrthogonal)
{
    // The real-basis rotation matrix of order l is orthogonal: M M^T = 1.
    for (int l : {1, 7, 20, 60, 100}) {
        for (double beta : {0.3, 1.7, 3.1}) {
            const int side = 2 * l + 1;
            std::vector<double> matrix(size_t(side) * side);
            for (int i = -l; i <= l; ++i)
                for (int k = -l; k <= l; ++k)
                    matrix[size_t(i + l) * side + k + l] = DMatrix::GetDlmm(l, i, k, beta);
            double worst = 0.0;
            for (int i = 0; i < side; ++i) {
                for (int j = 0; j < side; ++j) {
                    double sum = 0.0;
                    for (int k = 0; k < side; ++k)
                        sum += matrix[size_t(i) * side + k] * matrix[size_t(j) * side + k];
                    ASSERT_TRUE(std::isfinite(sum)) << l;
                    worst = std::max(worst, std::fabs(sum - (i == j ? 1.0 : 0.0)));
                }
            }
            EXPECT_LT(worst, 1e-9) << "l " << l << " beta " << beta;
        }
    }
    // Closed forms of order 1 and the m' = 0 column as Legendre values.
    EXPECT_NEAR(DMatrix::Getdlmm(1, 1, 1, 0.8), (1 + std::cos(0.8)) / 2, 1e-12);
    EXPECT_NEAR(DMatrix::Getdlmm(1, 1, -1, 0.8), (1 - std::cos(0.8)) / 2, 1e-12);
    EXPECT_NEAR(std::fabs(DMatrix::Getdlmm(1, 1, 0, 0.8)), std::sin(0.8) / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(DMatrix::Getdlmm(1, 1, 0, 0.8), -DMatrix::Getdlmm(1, 0, 1, 0.8), 1e-12);
}

TEST_F(ShrmTables, RotationTablesAreIdentityAtZeroAndAgreeWithTheFormula)
{
    SHRMManagerBase manager;
    ASSERT_TRUE(manager.LoadDMatrix());
    // The identity rotation, from the table (l <= 20) and computed on the spot (l = 25).
    for (int l : {0, 3, 20, 25}) {
        for (int m = -l; m <= l; ++m)
            for (int mp = -l; mp <= l; ++mp)
                ASSERT_NEAR(manager.Dval(l, m, mp, 0.0), m == mp ? 1.0 : 0.0, 1e-6) << l << " " << m << " " << mp;
    }
    // The table of order 20 is orthogonal within its printed precision and agrees with the
    // formula; a fraction just below 1 takes the last row.
    for (double f : {0.0, 0.37, 0.99, 0.999995}) {
        int s = std::min(int(std::floor(100 * (f + 1e-5))), 99);
        double worst = 0.0;
        for (int i = -20; i <= 20; ++i) {
            for (int j = -20; j <= 20; ++j) {
                ASSERT_NEAR(manager.Dval(20, i, j, f), DMatrix::GetDlmm(20, i, j, s * kPi / 100), 5.1e-7);
                double sum = 0.0;
                for (int k = -20; k <= 20; ++k)
                    sum += manager.Dval(20, i, k, f) * manager.Dval(20, j, k, f);
                worst = std::max(worst, std::fabs(sum - (i == j ? 1.0 : 0.0)));
            }
        }
        EXPECT_LT(worst, 1e-5) << f;
    }
    // The radial table: the m' = 0 elements of each l and s have unit sum of squares.
    manager.m_bRadialLobe = true;
    for (int l : {1, 50, 100}) {
        for (int s = 0; s < 100; ++s) {
            double f = s / 100.0, sum = 0.0;
            for (int k = 0; k <= l; ++k) {
                double value = manager.Dval(l, k, 0, f);
                ASSERT_NEAR(value, DMatrix::GetDlmm(l, k, 0, s * kPi / 100), 5.1e-7) << l << " " << k << " " << s;
                sum += value * value;
            }
            ASSERT_NEAR(sum, 1.0, 1e-5) << l << " " << s;
        }
    }
    EXPECT_NEAR(manager.Dval(100, 100, 0, 0.999995), DMatrix::GetDlmm(100, 100, 0, 99 * kPi / 100), 5.1e-7);
    EXPECT_EQ(manager.Dval(3, -1, 0, 0.5), 0.0);
}

TEST_F(ShrmTables, AMissingRotationTableIsMadeInTheCacheAndReadBack)
{
    SHRMManagerBase manager;
    ASSERT_TRUE(manager.LoadDMatrix());
    std::filesystem::path made = std::filesystem::path(cacheRoot()) / "Cache" / "dmat.out";
    ASSERT_TRUE(std::filesystem::exists(made));
    std::ifstream in(made);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        if (lines == 100 * 3 + 7) { // l = 3, s = 7
            char expected[64];
            std::snprintf(expected, sizeof expected, "%d   %d ", 3, 7);
            EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
            std::string first = line.substr(std::string(expected).size(), 10);
            char value[16];
            std::snprintf(value, sizeof value, "%9.6f ", DMatrix::GetDlmm(3, -3, -3, 7 * kPi / 100));
            EXPECT_EQ(first, value);
            EXPECT_EQ(line.size(), std::string(expected).size() + 49 * 10);
        }
        ++lines;
    }
    EXPECT_EQ(lines, 21 * 100);
    // The second manager reads the table that the first one made.
    auto written = std::filesystem::last_write_time(made);
    SHRMManagerBase again;
    EXPECT_TRUE(again.LoadDMatrix());
    EXPECT_EQ(std::filesystem::last_write_time(made), written);
}

TEST_F(ShrmTables, BrokenRotationTablesFailTheLoad)
{
    TempDir database;
    std::filesystem::create_directories(database.path() / "Cache");
    SHRMFolders::setDefault({database.str(), cacheRoot()});
    {
        SHRMManagerBase manager;
        EXPECT_FALSE(manager.LoadDMatrix()) << "without the radial table";
    }
    std::filesystem::copy_file(std::filesystem::path(shrmTestDatabase()) / "Cache" / "dphongmat.out",
                               database.path() / "Cache" / "dphongmat.out");
    {
        SHRMManagerBase manager;
        EXPECT_TRUE(manager.LoadDMatrix());
    }
    // A line whose l or s is out of sequence, in either table.
    struct Case {
        const char* file;
        std::string from, to;
    } cases[] = {{"dphongmat.out", "\n5   7 ", "\n5   8 "},
                 {"dphongmat.out", "\n5   7 ", "\n6   7 "},
                 {"dmat.out", "\n2   3 ", "\n2   4 "}};
    for (const Case& c : cases) {
        std::filesystem::path target =
            (std::string(c.file) == "dmat.out" ? std::filesystem::path(cacheRoot()) : database.path()) / "Cache" /
            c.file;
        std::ifstream in(target);
        std::stringstream text;
        text << in.rdbuf();
        std::string original = text.str(), changed = original;
        size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, c.from.size(), c.to);
        std::ofstream(target, std::ios::trunc) << changed;
        SHRMManagerBase manager;
        EXPECT_FALSE(manager.LoadDMatrix()) << c.file << " " << c.to;
        std::ofstream(target, std::ios::trunc) << original;
    }
}
} // namespace

namespace {
// The real spherical harmonic of this system at a direction, from the standard library's
// Legendre functions (which leave out the Condon-Shortley phase).
double realHarmonic(int l, int m, double x, double y, double z)
{
    int am = std::abs(m);
    double theta = std::acos(std::clamp(z, -1.0, 1.0)), phi = std::atan2(y, x);
    double norm = std::sqrt((2 * l + 1) / (4 * kPi) * std::exp(std::lgamma(l - am + 1) - std::lgamma(l + am + 1)));
    double p = norm * ((am & 1) ? -1.0 : 1.0) * std::assoc_legendre(l, am, std::cos(theta));
    if (m == 0)
        return p;
    return std::sqrt(2.0) * p * (m > 0 ? std::cos(am * phi) : std::sin(am * phi));
}

TEST(ShrmRotation, RealRotationElementsRotateTheRealHarmonicsAboutY)
{
    // D(l) takes the harmonics of a direction to those of the direction turned about y by beta.
    const double beta = 0.7;
    const double dirs[][3] = {{0.3, 0.5, 0.81}, {-0.6, 0.2, -0.77}, {0.9, -0.4, 0.17}};
    for (int l : {1, 2, 5}) {
        for (const auto& d : dirs) {
            double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            double x = d[0] / n, y = d[1] / n, z = d[2] / n;
            // Turned about y: x' = x cos b + z sin b, z' = -x sin b + z cos b.
            double xr = x * std::cos(beta) + z * std::sin(beta), zr = -x * std::sin(beta) + z * std::cos(beta);
            for (int m = -l; m <= l; ++m) {
                double sum = 0.0;
                for (int mp = -l; mp <= l; ++mp)
                    sum += DMatrix::GetDlmm(l, m, mp, beta) * realHarmonic(l, mp, x, y, z);
                EXPECT_NEAR(sum, realHarmonic(l, m, xr, y, zr), 1e-9) << "l " << l << " m " << m;
            }
        }
    }
}
} // namespace
