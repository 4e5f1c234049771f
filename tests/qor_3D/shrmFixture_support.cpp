#include "shrmFixture.h"

#include <filesystem>

const std::string& shrmTestDatabase()
{
    static TempDir database;
    static const std::string path = [] {
        std::filesystem::create_directories(database.path() / "Cache");
        EXPECT_TRUE(DMatrix::MakeRadialDMatrix(100, 100, (database.path() / "Cache" / "dphongmat.out").string()));
        return database.str();
    }();
    return path;
}
