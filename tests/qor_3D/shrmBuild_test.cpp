// The reflection-map builder and SHRM files: the coded samples at byte level, the header number
// reader, the files a build writes and where, and the materials a build refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/qorMap.h"
#include "shrmFixture.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the sample bytes as they are. A file that cannot be opened gives an empty
// string, in which headerOf finds no lines.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The three header lines of an SHRM file and the byte count after them.
struct Header {
    // The lines keep their newline, so tests can compare the exact ending. With fewer than three
    // lines sampleBytes stays 0, and tests check the line count before they index.
    std::vector<std::string> lines;
    size_t sampleBytes = 0;
};
Header headerOf(const std::string& bytes)
{
    Header header;
    size_t at = 0;
    // Stops after the third newline, because the binary samples behind the header may contain the
    // newline byte themselves.
    for (int i = 0; i < 3; ++i) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return header;
        header.lines.push_back(bytes.substr(at, end + 1 - at));
        at = end + 1;
    }
    header.sampleBytes = bytes.size() - at;
    return header;
}
// Counts words separated by white space, so the blank before the newline adds nothing. Whether a
// word is a number is not checked.
size_t numbersOn(const std::string& line)
{
    std::istringstream in(line);
    size_t n = 0;
    std::string word;
    while (in >> word)
        ++n;
    return n;
}

// With nothing beyond l = 0, this light is the same from every direction and in every channel.
double constantLight(int, int l, int) { return l == 0 ? 3.0 : 0.0; }
// A light with structure in every order up to 5.
double richLight(int c, int l, int m) { return l == 0 ? 3.0 + c : 0.4 / (1 + l) * ((l + m) % 3 - 1) + 0.05 * c; }

// The database and the cache are separate folders here, which lets tests show that a build writes
// to the cache and leaves the database as it was.
class ShrmBuild : public ShrmOwnDatabaseTest {
protected:
    // Builds of measured materials rotate with the full table too (made once per program).
    void withFullTable()
    {
        // Call this before a snapshot of the database is taken, or the copied table would count as
        // a file the build added.
        fs::copy_file(fs::path(shrmBuildDatabase()) / "Cache" / "dmat.out", mDatabase.path() / "Cache" / "dmat.out");
    }
    // Every file below a folder, relative to it.
    static std::set<std::string> filesBelow(const fs::path& root)
    {
        // Folders are listed as well as files. Two sets compare names, not contents, so a file
        // rewritten in place looks unchanged.
        std::set<std::string> files;
        for (auto& entry : fs::recursive_directory_iterator(root))
            files.insert(fs::relative(entry.path(), root).string());
        return files;
    }
};

TEST(ShrmFile, SamplesAreCodedOverTheirMaximaHighByteFirst)
{
    TempDir dir;
    const std::string path = (dir.path() / "coded.shrm").string();
    // Four samples (a 2 x 2 grid) of one coefficient per channel: red reaches -2 and +2, green
    // is 0 throughout, blue reaches +5 and -5.
    const std::vector<double> values = {-2, 0, 5, 2, 0, -5, 1, 0, 0, -1, 0, 2.5};
    // The values run sample by sample with the channels inside, at (sample x 3 + channel) when
    // there is one coefficient. Red is therefore -2, 2, 1, -1 and blue 5, -5, 0, 2.5.
    ASSERT_TRUE(SHRMManagerBase::WriteSHRMFile(path, values, 2, 1, 1.0f));
    const std::string bytes = readBytes(path);
    const Header header = headerOf(bytes);
    ASSERT_EQ(header.lines.size(), 3u);
    // There is a line for each channel with one maximum per coefficient. The maximum is taken over
    // absolute values, is printed with six decimals and is followed by a blank, even when it is
    // the last on the line.
    EXPECT_EQ(header.lines[0], "2.000000 \n");
    EXPECT_EQ(header.lines[1], "0.000000 \n");
    EXPECT_EQ(header.lines[2], "5.000000 \n");
    // Four samples of three channels with two bytes each.
    ASSERT_EQ(header.sampleBytes, 4u * 6u);
    const size_t start = bytes.size() - header.sampleBytes;
    // A value v between -1 and 1 is coded as floor((v + 1) x 0.5 x 65535.999). The factor just
    // below 65536 keeps v = 1 at 65535 instead of overflowing 16 bits, and it puts v = 0 at 32767.
    // Blue in sample 3 is 2.5 over 5, so v = 1/2.
    struct {
        int sample, channel;
        unsigned expected;
    } cases[] = {
        {0, 0, 0},     {1, 0, 65535},                               // v = -1 and v = +1
        {0, 1, 32767}, {1, 1, 32767},                               // a coefficient 0 everywhere
        {0, 2, 65535}, {1, 2, 0},     {2, 0, 49151}, {3, 2, 49151}, // v = 1/2: floor(1.5 x 0.5 x 65535.999)
    };
    for (auto c : cases) {
        const size_t at = start + size_t(c.sample) * 6 + size_t(c.channel) * 2;
        // The casts to unsigned char matter where char is signed: a byte of 0x80 or more would
        // otherwise enter the sum as a negative number.
        const unsigned u = unsigned((unsigned char)bytes[at]) * 256u + (unsigned char)bytes[at + 1];
        EXPECT_EQ(u, c.expected) << "sample " << c.sample << " channel " << c.channel;
    }
    // The header scale multiplies the maxima written, not the samples.
    ASSERT_TRUE(SHRMManagerBase::WriteSHRMFile(path, values, 2, 1, 2.0f));
    EXPECT_EQ(headerOf(readBytes(path)).lines[0], "4.000000 \n");
    // A value that is not finite cannot be coded.
    std::vector<double> broken = values;
    broken[3] = std::nan("");
    EXPECT_FALSE(SHRMManagerBase::WriteSHRMFile(path, broken, 2, 1, 1.0f));
}

TEST(ShrmFile, WrittenFilesReadBackWithinTwoStepsOfTheirMaxima)
{
    TempDir dir;
    // The fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-40.0, 40.0);
    for (int order : {0, 2, 5}) {
        SCOPED_TRACE(order);
        // An order has (order + 1) squared coefficients: 1, 9 and 36 for the three orders tried.
        const int N = 8, K = (order + 1) * (order + 1);
        std::vector<double> values(size_t(N) * N * 3 * K);
        for (double& v : values)
            v = spread(random);
        const std::string path = (dir.path() / ("read" + std::to_string(order) + ".shrm")).string();
        ASSERT_TRUE(SHRMManagerBase::WriteSHRMFile(path, values, N, K, 1.0f));
        SHRMSubMap map;
        ASSERT_TRUE(map.parse(readBytes(path)));
        EXPECT_EQ(map.m_nOrder, order);
        EXPECT_EQ(map.m_nSize, N);
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < K; ++k) {
                // The tolerance follows from the coding: rounding down loses less than one code,
                // which is 2/65536 of the maximum. For a maximum of 40 that is about 0.0012. The
                // extra 1e-4 leaves room for the six decimals of the header and for float
                // arithmetic.
                double maximum = 0.0;
                for (int s = 0; s < N * N; ++s)
                    maximum = std::max(maximum, std::fabs(values[(size_t(s) * 3 + c) * K + k]));
                // Samples are stored row by row, so sample s sits at row s / N and column s % N.
                for (int s = 0; s < N * N; ++s)
                    ASSERT_NEAR(map.coeff(s / N, s % N, c, k), values[(size_t(s) * 3 + c) * K + k],
                                maximum * 2.0 / 65536.0 + 1e-4);
            }
    }
}

TEST(ShrmFile, TheSixteenBitCodesDecodeAgainstTheHeaderMaxima)
{
    SHRMSubMap map;
    // The length of 6 has to be given, as the first byte is zero and would end a plain C string.
    // The codes 0, 65535 and 32768 decode as code / 32768 - 1, times the maximum of 4.
    const std::string bytes =
        std::string("4.000000 \n4.000000 \n4.000000 \n") + std::string("\x00\x00\xff\xff\x80\x00", 6);
    ASSERT_TRUE(map.parse(bytes));
    ASSERT_EQ(map.m_nSize, 1);
    EXPECT_DOUBLE_EQ(map.coeff(0, 0, 0, 0), -4.0);
    EXPECT_DOUBLE_EQ(map.coeff(0, 0, 1, 0), 4.0 * (1.0 - 2.0 / 65536.0));
    EXPECT_DOUBLE_EQ(map.coeff(0, 0, 2, 0), 0.0);
}

TEST(ShrmFile, HeaderNumbersAreSingleBlankSeparatedPlainDecimals)
{
    struct {
        const char* line;
        std::vector<double> numbers;
    } cases[] = {
        {"1.5 -0.25 3\n", {1.5, -0.25, 3}},
        {"1.5  2", {1.5}}, // a second blank ends the line's numbers
        {"1e-3", {}},      // no exponents
        {"3", {3}},        // the end of the text ends the last number
        {" 1", {}},        // nor a leading blank
        {"-", {}},         // a sign without digits
        {"0.000000 12.5 \n", {0, 12.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<double> read;
        double value;
        int index = 0;
        // The reader returns the position to go on from, or -1 when there is no further number.
        // The limit of 10 ends the loop should it never return -1.
        while ((index = _readfloat(c.line, index, value)) != -1 && read.size() < 10)
            read.push_back(value);
        EXPECT_EQ(read, c.numbers);
    }
}

TEST(ShrmFile, HeaderCountsGiveTheOrderAndBadOnesFailTheLoad)
{
    auto line = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "1.000000 ";
        return text + "\n";
    };
    auto file = [&](int a, int b, int c, size_t samples) {
        // A sample takes 6 bytes per coefficient: three channels of two bytes. Using at least 1
        // for the count keeps sample bytes in the case without numbers, so that case has to fail
        // because of its header and not for lack of data.
        return line(a) + line(b) + line(c) + std::string(samples * 6 * size_t(std::max(a, 1)), '\x80');
    };
    // The count has to be a square and the same on the three lines: 36 = 6 x 6 gives order 5, and
    // 1 gives order 0. The sample counts 4 and 9 are square grids as well, so the good cases have
    // a whole side length.
    struct {
        const char* what;
        std::string bytes;
        int order; // -1: the load fails
    } cases[] = {
        {"36 numbers", file(36, 36, 36, 4), 5},
        {"1 number", file(1, 1, 1, 9), 0},
        {"unequal counts", file(4, 4, 9, 4), -1},
        {"no numbers", file(0, 0, 0, 4), -1},
        {"a count that is not a square", file(2, 2, 2, 4), -1},
        {"no samples", file(4, 4, 4, 0), -1},
        {"end of file in the header", line(4) + line(4), -1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("case.shrm", c.bytes).string();
        SHRMSubMap map;
        ::testing::internal::CaptureStderr();
        const bool loaded = map.Load(path, 0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.order < 0) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(err, "Error loading shrm file " + path + "\n");
            // A failed load must leave no bitmap behind, since a caller could take one for a
            // usable map.
            EXPECT_FALSE(map.m_pBitmap);
        } else {
            ASSERT_TRUE(loaded) << err;
            EXPECT_EQ(map.m_nOrder, c.order);
            ASSERT_TRUE(map.m_pBitmap);
            EXPECT_EQ(map.m_pBitmap->getWidth(), map.m_nSize);
        }
    }
}

TEST_F(ShrmBuild, AnEnvironmentWithoutALightFileFailsAtOnceAndWritesNothing)
{
    fs::create_directories(db() / "Environments" / "Bare");
    // The reflection table is provided so that the light file is the one input lacking and the
    // failure can be put down to it.
    writeReflectionTable((db() / "Cache" / "Matte_ref.RGB.tif").string(), 0.5);
    std::vector<std::string> texts;
    static std::vector<std::string>* sink;
    // The hook cannot capture, so it reaches the local vector through a static pointer. It has to
    // be cleared before the vector goes out of scope.
    sink = &texts;
    SHRMManagerBase::m_pProgressTex = [](const char* t) { sink->push_back(t); };
    SHRMManagerBase manager;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.BuildSHRM("Bare", "Matte", "Matte_Bare", true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No light files found for Environments/Bare/AngularMap.lsh\n");
    SHRMManagerBase::m_pProgressTex = nullptr;
    // The single text shows that the build gave up before it reported any work on BRDF
    // coefficients.
    EXPECT_EQ(texts, std::vector<std::string>{"Building SHRM..."});
    EXPECT_TRUE(filesBelow(cache()).empty());
}

TEST_F(ShrmBuild, ACubeBuildWritesSixFacesIntoTheCacheRootAndLeavesTheDatabaseAlone)
{
    withFullTable();
    writeLightFile((db() / "Environments" / "Studio" / "AngularMap.lsh").string(), 5, richLight);
    writeReflectionTable((db() / "Cache" / "Matte_ref.RGB.tif").string(), 0.5);
    // With the cached table there, the material's folder is never read: what it holds would fail.
    fs::create_directories(db() / "BRDFs" / "Matte");
    std::ofstream(db() / "BRDFs" / "Matte" / "Matte.astm.txt") << "astm";
    // Taken after the inputs are in place and compared after the build, so a difference could come
    // from nothing but the build.
    const std::set<std::string> before = filesBelow(db());

    const fs::path folder = cache() / "SHRMs" / "Matte_Studio";
    SHRMManagerBase manager;
    // Matches the order 5 of the light file, which leads to the 36 coefficients per channel
    // expected below.
    manager.m_nLightOrder = 5;
    manager.m_nCubeSize = 64;
    ASSERT_TRUE(manager.BuildSHRM("Studio", "Matte", "Matte_Studio", true));
    EXPECT_EQ(filesBelow(db()), before);
    EXPECT_TRUE(fs::exists(cache() / "brdfCopy_ref.RGB.tif"));

    const char* faces[] = {"map_nx.shrm", "map_px.shrm", "map_ny.shrm", "map_py.shrm", "map_nz.shrm", "map_pz.shrm"};
    for (const char* face : faces) {
        SCOPED_TRACE(face);
        const std::string bytes = readBytes(folder / face);
        const Header header = headerOf(bytes);
        ASSERT_EQ(header.lines.size(), 3u);
        for (const std::string& line : header.lines) {
            EXPECT_EQ(numbersOn(line), 36u);
            EXPECT_EQ(line.substr(line.size() - 2), " \n");
        }
        // 36 coefficients x 3 channels x 2 bytes = 216 bytes for each of the 64 x 64 samples.
        EXPECT_EQ(header.sampleBytes, 64u * 64u * 216u);
        SHRMSubMap map;
        ASSERT_TRUE(map.parse(bytes));
        EXPECT_EQ(map.m_nOrder, 5);
        EXPECT_EQ(map.m_nSize, 64);
    }
}

TEST_F(ShrmBuild, TheFacesAreWrittenInTheirFixedOrder)
{
    writeLightFile((db() / "Environments" / "Studio" / "AngularMap.lsh").string(), 2, constantLight);
    static std::vector<std::string> seen;
    static fs::path folder;
    seen.clear();
    folder = cache() / "SHRMs" / "Phong4_Studio";
    // Looks into the output folder at every progress step and notes names not seen before. A
    // directory is listed in no particular order, so the sequence can be trusted because progress
    // is reported between one face and the next. Before the folder exists, iterating over it would
    // throw, hence the early return.
    SHRMManagerBase::m_pProgressInc = [] {
        if (!fs::exists(folder))
            return;
        for (auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (std::find(seen.begin(), seen.end(), name) == seen.end())
                seen.push_back(name);
        }
    };
    SHRMManagerBase manager;
    manager.m_bRadialLobe = manager.m_bPhong = true;
    manager.m_nPhongExponent = 4;
    manager.m_nCubeSize = 8;
    const bool built = manager.BuildSHRM("Studio", "", "Phong4_Studio", true);
    // Cleared before the assertion, which would leave the function on failure with the hook still
    // set.
    SHRMManagerBase::m_pProgressInc = nullptr;
    ASSERT_TRUE(built);
    // The sixth face is absent from this list because no progress step follows its writing; the
    // next check looks for it on disk.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"map_nx.shrm", "map_px.shrm", "map_ny.shrm", "map_py.shrm", "map_nz.shrm"}));
    EXPECT_TRUE(fs::exists(folder / "map_pz.shrm"));
}

TEST_F(ShrmBuild, RadialLobesWriteOrderZeroAndTheLongLatFileIsAHundredSquare)
{
    writeLightFile((db() / "Environments" / "Studio" / "AngularMap.lsh").string(), 8, richLight);
    // The cube size of 16 set below applies to the cube case; the two long-lat files keep 100 x
    // 100 samples regardless.
    struct {
        const char* name;
        bool phong, cube;
        const char* file;
        size_t samples;
    } cases[] = {
        {"Phong16_Studio", true, false, "map.shrm", 100 * 100},
        {"Phong16c_Studio", true, true, "map_pz.shrm", 16 * 16},
        {"Profile_Studio", false, false, "map.shrm", 100 * 100},
    };
    Bitmap profile;
    // Sixteen RGB pixels that fall from 255 to 255 - 15 x 15 = 30, so the byte cast never wraps.
    // The profile is declared outside the loop and outlives the manager that is given its address.
    profile.setData(16, 1, 3, 8, nullptr, true);
    for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 3; ++c)
            profile.getData()[3 * x + c] = uint8_t(255 - 15 * x);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SHRMManagerBase manager;
        manager.m_bRadialLobe = true;
        manager.m_bPhong = c.phong;
        manager.m_nPhongExponent = 16;
        manager.m_nCubeSize = 16;
        if (!c.phong)
            manager.Set1BRDF(&profile);
        ASSERT_TRUE(manager.BuildSHRM("Studio", "", c.name, c.cube));
        const std::string bytes = readBytes(cache() / "SHRMs" / c.name / c.file);
        const Header header = headerOf(bytes);
        ASSERT_EQ(header.lines.size(), 3u);
        // One number on a line means one coefficient for that channel, which is order 0, although
        // the light file goes up to order 8.
        for (const std::string& line : header.lines)
            EXPECT_EQ(numbersOn(line), 1u);
        EXPECT_EQ(header.sampleBytes, c.samples * 6);
        SHRMSubMap map;
        ASSERT_TRUE(map.parse(bytes));
        EXPECT_EQ(map.m_nOrder, 0);
        // A light with colour gives a map with colour.
        EXPECT_GT(map.maximum(0, 0), 0.0f);
    }
}

TEST_F(ShrmBuild, MaterialsWithoutALoadableTableFailAndWriteNoCacheFile)
{
    writeLightFile((db() / "Environments" / "Studio" / "AngularMap.lsh").string(), 5, constantLight);
    // Makes the folder in any case, and a file in it when a name is given, so an empty name stands
    // for a material that exists without a table.
    auto material = [&](const std::string& name, const std::string& file, const std::string& content) {
        fs::create_directories(db() / "BRDFs" / name);
        if (!file.empty())
            std::ofstream(db() / "BRDFs" / name / file) << content;
    };
    material("Astm", "Astm.astm.txt", "1 2 3\n");
    material("Plain", "Plain.tif", "not read");
    material("Params", "", "");
    fs::create_directories(db() / "BRDFs" / "Params" / "BRDF_params.txt"); // there, but no file to open
    material("Empty", "", "");
    // "Astm" expects silence because its file is found and then refused on loading, whereas the
    // others never get as far as a table. "Absent" has no folder at all and gives the same message
    // as an empty one.
    struct {
        const char* name;
        const char* message; // empty: no message of the builder's
    } cases[] = {
        {"Astm", ""},
        {"Plain", "No brdf files found for Plain\n"},
        {"Params", "No brdf files found for Params\n"},
        {"Empty", "No brdf files found for Empty\n"},
        {"Absent", "No brdf files found for Absent\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SHRMManagerBase manager;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(manager.BuildSHRM("Studio", c.name, std::string(c.name) + "_Studio", true));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        // A table left here after a failure would be picked up by the next build as a finished
        // one.
        EXPECT_FALSE(fs::exists(cache() / "Cache" / (std::string(c.name) + "_ref.RGB.tif")));
        EXPECT_FALSE(fs::exists(cache() / "SHRMs" / (std::string(c.name) + "_Studio")));
    }
}

TEST_F(ShrmBuild, AMeasuredTableIsCachedWithItsDepthAndTheCacheServesTheNextBuild)
{
    withFullTable();
    writeLightFile((db() / "Environments" / "Studio" / "AngularMap.lsh").string(), 3, richLight);
    writeReflectionTable((db() / "BRDFs" / "Satin" / "Satin.RGB.tif").string(), 0.25);
    // Without a depth file readDepth falls back to 8, the number of slices this table has.
    fs::remove(db() / "BRDFs" / "Satin" / "Satin.RGB.depth.txt"); // 8 slices, the default
    const std::set<std::string> before = filesBelow(db());
    {
        // The block destroys the first manager, so the second build below can rely on nothing but
        // the files in the cache.
        SHRMManagerBase manager;
        manager.m_nCubeSize = 4;
        ASSERT_TRUE(manager.BuildSHRM("Studio", "Satin", "Satin_Studio", false));
    }
    EXPECT_EQ(filesBelow(db()), before);
    EXPECT_TRUE(fs::exists(cache() / "Cache" / "Satin_ref.RGB.tif"));
    // The mirrored table has twice the slices: the depth file says so for the next load.
    EXPECT_EQ(readBytes(cache() / "Cache" / "Satin_ref.RGB.depth.txt"), "16");
    EXPECT_EQ(SHRMManagerBase::readDepth((cache() / "Cache" / "Satin_ref.RGB.tif").string()), 16);
    EXPECT_TRUE(fs::exists(cache() / "SHRMs" / "Satin_Studio" / "map.shrm"));
    // Now the material's own table may go: the cached one is used.
    fs::remove_all(db() / "BRDFs" / "Satin");
    SHRMManagerBase manager;
    ASSERT_TRUE(manager.BuildSHRM("Studio", "Satin", "Satin2_Studio", false));
    // The depth of 16 comes from the cached depth file; the material's own table would have given
    // 8.
    EXPECT_EQ(manager.m_nFileDepth, 16);
}
} // namespace

namespace {
// A uniform light seen through a normalised Phong lobe is the same from every direction: the
// map holds 255 x sqrt(2 pi) x Y00 = 255 / sqrt(2) everywhere (the light's own level scaled to
// 255, as the builder scales every map).
TEST_F(ShrmBuild, AUniformLightThroughAPhongLobeGivesAUniformMapAtItsKnownLevel)
{
    writeLightFile((db() / "Environments" / "Grey" / "AngularMap.lsh").string(), 6, constantLight);
    // The lobe is normalised, so exponents from very broad to very sharp have to end at the same
    // level.
    for (int exponent : {1, 30, 300}) {
        SCOPED_TRACE(exponent);
        SHRMManagerBase manager;
        manager.m_bRadialLobe = manager.m_bPhong = true;
        manager.m_nPhongExponent = exponent;
        const std::string name = "Phong" + std::to_string(exponent) + "_Grey";
        ASSERT_TRUE(manager.BuildSHRM("Grey", "", name, false));
        SHRMSubMap map;
        ASSERT_TRUE(map.parse(readBytes(cache() / "SHRMs" / name / "map.shrm")));
        for (int c = 0; c < 3; ++c) {
            // The level is 255 / sqrt(2), about 180.3, with 5 percent or about 9 allowed for the
            // numerical integration. Evenness is held far more tightly, to a thousandth of the
            // maximum, on a coarse grid of samples.
            EXPECT_NEAR(map.maximum(c, 0), 255.0 / std::sqrt(2.0), 255.0 / std::sqrt(2.0) * 0.05);
            for (int i = 0; i < 100; i += 9)
                for (int j = 0; j < 100; j += 7)
                    ASSERT_NEAR(map.coeff(i, j, c, 0), map.maximum(c, 0), map.maximum(c, 0) * 1e-3) << i << " " << j;
        }
    }
}
} // namespace

namespace {
// The steps a build reports, and an analysis-only build that stops before writing.
TEST_F(ShrmBuild, ABuildReportsItsStepsAndAnAnalysisOnlyBuildWritesNothing)
{
    writeLightFile((db() / "Environments" / "Studio" / "AngularMap.lsh").string(), 3, constantLight);
    static std::vector<std::string> texts;
    static int last;
    SHRMManagerBase::m_pProgressTex = [](const char* t) { texts.push_back(t); };
    SHRMManagerBase::m_pProgressSet = [](int p) { last = p; };
    // The texts are compared as a whole list, so a step that is added, dropped or moved fails the
    // test. The two lists share their first three entries and part after the analysis.
    struct {
        bool analyseOnly;
        std::vector<std::string> texts;
        bool written;
    } cases[] = {
        {false,
         {"Building SHRM...", "Make BRDF coefficients...", "Doing BRDF Analysis...", "Convolve Light and BRDF...",
          "Creating reflection map...", "Warping reflection map...", "Writing SHRM...", "Done."},
         true},
        {true,
         {"Building SHRM...", "Make BRDF coefficients...", "Doing BRDF Analysis...", "Done. SHRM not written..."},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analyseOnly);
        texts.clear();
        // Reset so that a final 100 must come from this case and not from the one before.
        last = -1;
        SHRMManagerBase manager;
        manager.m_bRadialLobe = manager.m_bPhong = true;
        manager.m_bAnalyseOnly = c.analyseOnly;
        // Separate names keep the map written by the first case from being mistaken for output of
        // the analysis-only build.
        const std::string name = c.analyseOnly ? "Phong5_Only" : "Phong5_Studio";
        // Stopping after the analysis counts as success: the result is true and progress still
        // ends at 100, so a caller cannot tell from either that no file was written.
        ASSERT_TRUE(manager.BuildSHRM("Studio", "", name, false));
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(last, 100);
        EXPECT_EQ(fs::exists(cache() / "SHRMs" / name), c.written);
    }
    SHRMManagerBase::m_pProgressTex = nullptr;
    SHRMManagerBase::m_pProgressSet = nullptr;
}
} // namespace

namespace {
// A black environment has no light level to scale the map by: its map is black, not undefined.
TEST_F(ShrmBuild, ABlackEnvironmentBuildsABlackMap)
{
    writeLightFile((db() / "Environments" / "Night" / "AngularMap.lsh").string(), 3, [](int, int, int) { return 0.0; });
    SHRMManagerBase manager;
    manager.m_bRadialLobe = manager.m_bPhong = true;
    // Scaling by a light level of zero would give values that are not finite, which WriteSHRMFile
    // refuses, so success here already means that the case is handled.
    ASSERT_TRUE(manager.BuildSHRM("Night", "", "Phong32_Night", false));
    const std::string bytes = readBytes(cache() / "SHRMs" / "Phong32_Night" / "map.shrm");
    EXPECT_EQ(headerOf(bytes).lines[0], "0.000000 \n");
    SHRMSubMap map;
    ASSERT_TRUE(map.parse(bytes));
    // The code 32767 decodes to -1/32768, not exactly 0, but multiplied by a maximum of 0 it still
    // compares equal to zero.
    EXPECT_EQ(map.coeff(50, 50, 1, 0), 0.0f);
    // The last two bytes are the final sample of the third channel, high byte first: 0x7f x 256 +
    // 0xff = 32767.
    EXPECT_EQ((unsigned char)bytes[bytes.size() - 2], 0x7f); // 32767: v = 0
    EXPECT_EQ((unsigned char)bytes[bytes.size() - 1], 0xff);
}
} // namespace
