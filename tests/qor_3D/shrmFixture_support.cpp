/*
 * Makes the files that the spherical-harmonic tests read. Two databases are built on first request
 * and kept for the rest of the program, and the build one copies its radial table from the test
 * one. ShrmOwnDatabaseTest copies that table too, into a folder the test may alter, and the two
 * writers turn values picked by the caller into input files.
 */
#include "shrmFixture.h"

#include <filesystem>

const std::string& shrmTestDatabase()
{
    static TempDir database;
    // The lambda initialises a static, so it runs once and a failure to make the table is reported
    // in whichever test asks first.
    static const std::string path = [] {
        std::filesystem::create_directories(database.path() / "Cache");
        EXPECT_TRUE(DMatrix::MakeRadialDMatrix(100, 100, (database.path() / "Cache" / "dphongmat.out").string()));
        return database.str();
    }();
    return path;
}

void ShrmOwnDatabaseTest::SetUp()
{
    // The base must run first: it creates the folder behind cacheRoot(), and its shared database
    // setting is replaced below.
    ShrmFoldersTest::SetUp();
    std::filesystem::create_directories(mDatabase.path() / "Cache");
    std::filesystem::copy_file(std::filesystem::path(shrmTestDatabase()) / "Cache" / "dphongmat.out",
                               mDatabase.path() / "Cache" / "dphongmat.out");
    SHRMFolders::setDefault({mDatabase.str(), cacheRoot()});
}

void writeLightFile(const std::string& path, int order, double (*value)(int, int, int))
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "%d\n", order);
    for (int l = 0; l <= order; ++l)
        for (int m = -l; m <= l; ++m)
            std::fprintf(f, "%d %d  %9.6f %9.6f %9.6f\n", l, m, value(0, l, m), value(1, l, m), value(2, l, m));
    std::fclose(f);
}

void writeReflectionTable(const std::string& path, double value)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SHRMManagerBase manager;
    manager.m_nBRDFDepth = manager.m_nBRDFRows = manager.m_nBRDFCols = 8;
    // Three channels of 8 * 8 * 8 cells, 1536 values in all, matching the dimensions set above.
    manager.m_brdf.assign(size_t(3) * 8 * 8 * 8, value);
    ASSERT_TRUE(manager.WriteBRDF(path));
    ASSERT_TRUE(manager.writeDepth(path));
}

const std::string& shrmBuildDatabase()
{
    static TempDir database;
    static const std::string path = [] {
        std::filesystem::create_directories(database.path() / "Cache");
        std::filesystem::copy_file(std::filesystem::path(shrmTestDatabase()) / "Cache" / "dphongmat.out",
                                   database.path() / "Cache" / "dphongmat.out");
        EXPECT_TRUE(DMatrix::MakeDMatrix(20, 100, (database.path() / "Cache" / "dmat.out").string()));
        return database.str();
    }();
    return path;
}
