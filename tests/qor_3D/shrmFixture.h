// Folder roots for the spherical-harmonic tests: a database holding the radial rotation table
// (written once per test program, as the build writes the shipped one) and a fresh cache root
// per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "qor_3D/SHRMManagerBase.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

// The database folder with "Cache/dphongmat.out"; made on first use and kept for the program.
const std::string& shrmTestDatabase();

class ShrmFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mCache = std::make_unique<TempDir>();
        SHRMFolders::setDefault({shrmTestDatabase(), mCache->str()});
    }
    void TearDown() override { SHRMFolders::setDefault({}); }
    std::string cacheRoot() const { return mCache->str(); }
    std::unique_ptr<TempDir> mCache;
};

// A database of the test's own as well (so a test may add to it), starting with a copy of
// the radial rotation table.
class ShrmOwnDatabaseTest : public ShrmFoldersTest {
protected:
    void SetUp() override;
    std::filesystem::path db() const { return mDatabase.path(); }
    std::filesystem::path cache() const { return std::filesystem::path(cacheRoot()); }
    TempDir mDatabase;
};

// The own database and an offscreen GL context of side x side pixels, for cases that draw; a
// case without the context is skipped (failed under CI).
template <int Side>
class ShrmOwnDatabaseGLTest : public ShrmOwnDatabaseTest {
protected:
    void SetUp() override
    {
        ShrmOwnDatabaseTest::SetUp();
        context = std::make_unique<lumivane_test::EglOffscreenContext>(Side, Side);
        if (!context->ok())
            LUMIVANE_SKIP_UNLESS_CI() << context->error();
    }
    std::unique_ptr<lumivane_test::EglOffscreenContext> context;
};

// Writes a light file of order L whose coefficient (channel, l, m) is value(channel, l, m).
void writeLightFile(const std::string& path, int order, double (*value)(int channel, int l, int m));
// Writes a reflection table of depth, rows and columns 8 holding `value` in every cell, with the
// depth file beside it.
void writeReflectionTable(const std::string& path, double value);
// A database with both rotation tables (the full one made once per program), for builds.
const std::string& shrmBuildDatabase();
