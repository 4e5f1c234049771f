// The byte buffers of the BenQ scaler families and their paged transfer, checked byte for
// byte against the simulated DNA library's record of every page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "Profiling/iccTagEncoders.h"
#include "QOR_Monitors/benqScalerTables.h"
#include "benqSimSupport.h"

namespace {

// Reads word w with its high byte first, the order in which the buffers are sent. There is no
// range check, so w must be below half the buffer size.
uint16_t word(const std::vector<uint8_t>& b, size_t w) { return uint16_t((b[2 * w] << 8) | b[2 * w + 1]); }

// A buffer ending with its checksum: every byte plus the stored complement sums to 0xFFFF.
bool checksumHolds(const std::vector<uint8_t>& b, size_t dataLength)
{
    // The sum wraps at 16 bits, and the complement is stored high byte first right after the data.
    // For data bytes 1 and 2 the sum is 3 and the stored word 0xFFFC. The buffer needs two bytes
    // beyond dataLength.
    uint16_t sum = 0;
    for (size_t i = 0; i < dataLength; ++i)
        sum = uint16_t(sum + b[i]);
    return uint16_t(sum + ((b[dataLength] << 8) | b[dataLength + 1])) == 0xFFFF;
}

// Joins the pages of one routine in the order they arrived. Padding and checksum pages stay in, so
// word positions match the prepared buffer only where pages fit the channel exactly.
std::vector<uint8_t> joined(const simsdk::BenqState& sim, const char* routine)
{
    std::vector<uint8_t> all;
    for (const auto& p : sim.pages)
        if (p.routine == routine)
            all.insert(all.end(), p.bytes.begin(), p.bytes.end());
    return all;
}

struct Progress {
    std::vector<std::pair<int, int>> calls;
    // Static, because the progress hook is a plain function pointer; the object pointer registered
    // beside it leads back to the instance.
    static void record(void* object, int done, int total)
    {
        static_cast<Progress*>(object)->calls.emplace_back(done, total);
    }
};

class BenQScalerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = &benqsim::useSimulated();
        // The hook and its object are globals, so they are set for each test and point to that
        // test's own progress record.
        mBENQLutProgressCallback = Progress::record;
        mBENQLutProgressObj = &progress;
    }
    void TearDown() override
    {
        // The progress record dies with the fixture. A hook left in place would write to a
        // destroyed object in a later transfer.
        mBENQLutProgressCallback = nullptr;
        mBENQLutProgressObj = nullptr;
    }
    // A scaler of the type with the LUT description the simulated monitor reports.
    std::unique_ptr<BenQScaler> scaler(int type)
    {
        // The description is read when this helper runs, so setLUTInfo has to be called before
        // scaler().
        BenQLUTInfo info;
        info.populate(true);
        return BenQScaler::make(type, info);
    }
    simsdk::BenqState* sim = nullptr;
    Progress progress;
};

TEST_F(BenQScalerTest, RealtekSampledPreGammaOfALinearRamp)
{
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2200, 128, 0);
    auto s = scaler(BenQDNA::RTK);
    // A borrowed view: s keeps ownership, and the cast holds because make builds an RTKScaler for
    // the Realtek types used in these tests.
    auto* rtk = static_cast<RTKScaler*>(s.get());
    ASSERT_TRUE(rtk->preparePreGammaLUT(nullptr));
    const std::vector<uint8_t>& b = rtk->preData();
    ASSERT_EQ(b.size(), 199u);
    // Samples 0 (0), 1 (512), 2 (1024), 3 (1536) packed in pairs of three bytes.
    const uint8_t head[] = {0, 2, 0, 64, 6, 0};
    // Two 12-bit codes share three bytes. 1024 = 0x400 and 1536 = 0x600 become 0x40, 0x06, 0x00,
    // which are the 64, 6, 0 at the end of head.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 6), std::vector<uint8_t>(head, head + 6));
    // Samples up to 4095 (0..7) are low range, up to 16383 (8..31) mid range.
    EXPECT_EQ(b[195], 7);
    // Sample i of the ramp is 512 * i. Sample 7 is 3584 and 8 is 4096, sample 31 is 15872 and 32
    // is 16384, so each range byte holds the last index inside its range.
    EXPECT_EQ(b[196], 31);
    // Slot 128 is entry 4095 / 16 = 4095, slot 129 zero.
    EXPECT_EQ(b[192], 0xFF);
    // Slot 128 starts at byte 128 * 3 / 2 = 192, so codes 0xFFF and 0x000 pack to FF F0 00. The
    // 130 slots fill 195 bytes, and the two range bytes make up the 197 that the checksum covers.
    EXPECT_EQ(b[193], 0xF0);
    EXPECT_EQ(b[194], 0x00);
    EXPECT_TRUE(checksumHolds(b, 197));

    ASSERT_TRUE(rtk->writePreGammaBuffer());
    ASSERT_EQ(sim->pages.size(), 4u) << "199 bytes in pages of 64";
    // 199 bytes are three full pages and 7 bytes over. This form fills the last page with zeros to
    // 64, while the slow form further below sends just the 7.
    EXPECT_EQ(sim->pages[3].bytes.size(), 64u);
    std::vector<uint8_t> sent = joined(*sim, "SetCalibModePreGammaLUT");
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 199), b);
    EXPECT_TRUE(std::all_of(sent.begin() + 199, sent.end(), [](uint8_t v) { return v == 0; }));
    // A transfer ends with two reports: the finished state first, then a reset to 0 that clears
    // the display.
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 1));
    EXPECT_EQ(progress.calls[progress.calls.size() - 2], std::make_pair(1, 1));
}

TEST_F(BenQScalerTest, RangeThresholdsDifferBetweenTheTwoRealtekPreGammaForms)
{
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2200, 128, 0);
    struct Case {
        uint16_t v;
        uint16_t sampledCode;
        uint16_t slowCode;
    };
    // A low value is stored as it is, a mid value divided by 4 and a high value divided by 16. The
    // forms differ only at the limits: the sampled one counts 4095 as low, the slow one already as
    // mid, 4095 / 4 = 1023. Likewise 16383 gives 16383 / 4 = 4095 in one form and 16383 / 16 =
    // 1023 in the other.
    const Case cases[] = {{4094, 4094, 4094},  {4095, 4095, 1023},  {4096, 1024, 1024},
                          {16383, 4095, 1023}, {16384, 1024, 1024}, {65535, 4095, 4095}};
    for (const Case& c : cases) {
        // A constant table makes each sample the same, so the first slot is enough to show the
        // code. The sampled form reads from 4096 entries, the slow form takes 128 directly.
        std::vector<uint16_t> sampled(4096, c.v);
        auto s = scaler(BenQDNA::RTK);
        auto* rtk = static_cast<RTKScaler*>(s.get());
        ASSERT_TRUE(rtk->preparePreGammaLUT(sampled.data()));
        const auto& b = rtk->preData();
        EXPECT_EQ((b[0] << 4) | (b[1] >> 4), c.sampledCode) << c.v;

        std::vector<uint16_t> slow(128, c.v);
        auto s2 = scaler(BenQDNA::SW271_RTK);
        auto* slowScaler = static_cast<RTKScaler*>(s2.get());
        ASSERT_TRUE(slowScaler->preparePreGammaLUT(slow.data()));
        const auto& b2 = slowScaler->preData();
        ASSERT_EQ(b2.size(), 199u);
        // Slot 0 is the first value's low 12 bits; slot 1 the first value coded.
        EXPECT_EQ((((b2[1] & 0xF) << 8) | b2[2]), c.slowCode) << c.v;
        // Here the range bytes count values below each limit. With a constant table that is 128 or
        // 0, and 4094 sets both bytes because the mid count includes the low range.
        EXPECT_EQ(b2[195], c.v < 4095 ? 128 : 0) << c.v;
        EXPECT_EQ(b2[196], c.v < 16383 ? 128 : 0) << c.v;
        EXPECT_TRUE(checksumHolds(b2, 197));
    }
}

TEST_F(BenQScalerTest, RealtekSlowPreGammaSendsAShortFinalPage)
{
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2200, 128, 0);
    auto s = scaler(BenQDNA::SW2700_RTK);
    // A null table stands for a linear ramp, and this one call both prepares and writes the
    // buffer.
    ASSERT_TRUE(s->sendPreGammaLUT(nullptr));
    ASSERT_EQ(sim->pages.size(), 4u);
    EXPECT_EQ(sim->pages[3].bytes.size(), 7u);
    // Equality holds without cutting anything off because the final page carries no padding.
    EXPECT_EQ(joined(*sim, "SetCalibModePreGammaLUT"), static_cast<RTKScaler*>(s.get())->preData());
}

TEST_F(BenQScalerTest, RealtekPostGammaSamplesChecksumAndPaging)
{
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2200, 128, 0);
    auto s = scaler(BenQDNA::RTK);
    auto* rtk = static_cast<RTKScaler*>(s.get());
    ASSERT_TRUE(rtk->preparePostGammaLUT(nullptr));
    const auto& b = rtk->postData();
    // Three channels of 1100 words are 6600 bytes, and one checksum word for all of them brings it
    // to 6602.
    ASSERT_EQ(b.size(), 6602u);
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(word(b, c * 1100 + 0), 0);
        // Positions lie on a 20-bit scale and values on a 14-bit one, with the fraction cut off:
        // 7936 / 1048575 * 16383 is 123.99 and is stored as 123. Words 74 to 81 are a gap of zeros
        // before the curve goes on at position 8192.
        EXPECT_EQ(word(b, c * 1100 + 73), uint16_t(int(7936.0 / 1048575.0 * 16383.0)));
        for (size_t w = 74; w < 82; ++w)
            EXPECT_EQ(word(b, c * 1100 + w), 0) << w;
        EXPECT_EQ(word(b, c * 1100 + 82), uint16_t(int(8192.0 / 1048575.0 * 16383.0)));
        EXPECT_EQ(word(b, c * 1100 + 1098), 16383);
        EXPECT_EQ(word(b, c * 1100 + 1099), 0);
    }
    EXPECT_TRUE(checksumHolds(b, 6600));

    ASSERT_TRUE(rtk->writePostGammaBuffer());
    // 2200 bytes a channel in pages of 128: 18 pages each, then the checksum page.
    ASSERT_EQ(sim->pages.size(), 55u);
    const auto& last = sim->pages.back();
    // The checksum travels alone, numbered as the page after channel 2's last page 17 and under
    // the same table number.
    EXPECT_EQ(last.page, 18);
    EXPECT_EQ(last.table, 2);
    EXPECT_EQ(last.bytes[0], b[6600]);
    EXPECT_EQ(last.bytes[1], b[6601]);
    // Channel 2's final page runs past the data: the rest is zeros, not the checksum.
    const auto& partial = sim->pages[53];
    EXPECT_EQ(partial.page, 17);
    // Page 17 of channel 2 starts at byte 4400 + 2176 = 6576, so 24 bytes of data are left and the
    // other 104 of its 128 must be zero. Copying on from the buffer would send the checksum bytes
    // here as well.
    const size_t inData = 6600 - (2 * 2200 + 17 * 128);
    EXPECT_TRUE(std::equal(partial.bytes.begin(), partial.bytes.begin() + long(inData), b.begin() + 6576));
    EXPECT_TRUE(
        std::all_of(partial.bytes.begin() + long(inData), partial.bytes.end(), [](uint8_t v) { return v == 0; }));
    // Progress every fourth page of 54.
    EXPECT_EQ(progress.calls.front(), std::make_pair(0, 54));
    // The total is 3 * 18 = 54, so the checksum page is not part of the count.
    EXPECT_EQ(progress.calls[1], std::make_pair(4, 54));
}

TEST_F(BenQScalerTest, SW2700PostGammaIn2052Form)
{
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2052, 171, 0);
    auto s = scaler(BenQDNA::SW2700_RTK);
    int in = 0, out = 0, maxValue = 0, channels = 0;
    // The form takes 1024 entries a channel, although a channel occupies 2052 bytes, or 1026
    // words, in the buffer.
    s->getPostGammaSpecs(in, out, maxValue, channels);
    EXPECT_EQ(in, 1024);
    EXPECT_EQ(out, 1024);
    std::vector<uint16_t> table(3 * 1024);
    // The ramp runs on through all three channels, so each value shows which channel and entry it
    // came from: green begins with 1024 and blue with 2048.
    std::iota(table.begin(), table.end(), 0);
    auto* rtk = static_cast<RTKScaler*>(s.get());
    ASSERT_TRUE(rtk->preparePostGammaLUT(table.data()));
    const auto& b = rtk->postData();
    ASSERT_EQ(b.size(), 6158u);
    // Each channel is a zero word, its 1024 values and another zero word. Blue therefore has its
    // first value at word 2 * 1026 + 1 = 2053.
    EXPECT_EQ(word(b, 0), 0);
    EXPECT_EQ(word(b, 1), 0);
    EXPECT_EQ(word(b, 1024), 1023);
    EXPECT_EQ(word(b, 1025), 0);
    EXPECT_EQ(word(b, 1027), 1024) << "green starts at word 1026";
    EXPECT_EQ(word(b, 2053), 2048);
    EXPECT_TRUE(checksumHolds(b, 6156));
}

TEST_F(BenQScalerTest, MatrixFormsPerFamily)
{
    benqsim::setLUTInfo(*sim, 10, 4, 5, 0, 12, 256, 64, 0);
    // The entries are chosen to cover one, a plain fraction, a negative, a negative too small to
    // show, a value above one and zero.
    const tMat3x3 m = {{1.0f, 0.5f, -0.5f, -0.0001f, 1.25f, 0.0f, 0.0f, 0.0f, 0.75f}};
    auto rtk = scaler(BenQDNA::RTK);
    auto mst = scaler(BenQDNA::MST);
    auto p3200 = scaler(BenQDNA::P3200_MST);
    // A tiny negative value that rounds to 0 is 0, not the sign bit alone (512).
    const std::array<int32_t, 9> rtkWords = {0, 64, 448, 0, 32, 0, 0, 0, 480};
    // 1.25 - 1 = 0.25 -> 256 -> 32; 0.75 - 1 = -0.25 -> -256 + 4096 = 3840 -> 480.
    EXPECT_EQ(rtk->formatMatrixData(m), rtkWords);
    // MStar scales by 1024 and stores negatives with 8192 added: -0.5 becomes -512 + 8192 = 7680.
    // The tiny negative gives 8191 here, not the 0 of the other two families.
    const std::array<int32_t, 9> mstWords = {1024, 512, 7680, 8191, 1280, 0, 0, 0, 768};
    EXPECT_EQ(mst->formatMatrixData(m), mstWords);
    // The P3200 form scales by 256 and keeps negatives signed, so -0.5 stays -128.
    const std::array<int32_t, 9> p3200Words = {256, 128, -128, 0, 320, 0, 0, 0, 192};
    EXPECT_EQ(p3200->formatMatrixData(m), p3200Words);
    const tMat3x3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // Realtek stores the diagonal as its difference from 1, so the identity is nine zeros. That is
    // why a null matrix can be sent as zeros on this family.
    EXPECT_EQ(rtk->formatMatrixData(identity), (std::array<int32_t, 9>{}));

    // Null matrices: zeros on Realtek, 1024 on the diagonal on MStar.
    ASSERT_TRUE(rtk->sendCalibMatrix(nullptr));
    ASSERT_TRUE(mst->sendCalibMatrix(nullptr));
    ASSERT_EQ(sim->matrices.size(), 2u);
    EXPECT_EQ(sim->matrices[0], std::vector<uint8_t>(18, 0));
    const std::vector<uint8_t> mstIdentity = {4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0};
    // Nine words, high byte first: 1024 is the pair 4, 0. The save to EEPROM counted below happens
    // once for each matrix sent.
    EXPECT_EQ(sim->matrices[1], mstIdentity);
    EXPECT_EQ(sim->script.count("SetCalibModeToEEPROM"), 2);
}

TEST_F(BenQScalerTest, MStarTablePagesWithChecksumAndZerosPastTheData)
{
    // 4 entries of 10 bits, pages of 5 bytes: 2 pages a channel, the last one partial.
    benqsim::setLUTInfo(*sim, 10, 4, 5, 0, 12, 256, 64, 0);
    auto s = scaler(BenQDNA::SW270C_MST);
    const std::vector<uint8_t> buffer = MSTScaler::buildTable(nullptr, 4, 10);
    ASSERT_EQ(buffer.size(), 26u);
    EXPECT_EQ(word(buffer, 0), 0);
    // Entry i of a linear table of 4 is i * 1023 / 3, so the steps are 0, 341, 682 and 1023, and
    // word 11 is the last entry of the third channel.
    EXPECT_EQ(word(buffer, 1), 341);
    EXPECT_EQ(word(buffer, 3), 1023);
    EXPECT_EQ(word(buffer, 11), 1023);
    EXPECT_TRUE(checksumHolds(buffer, 24));
    // With no entries only the checksum is left: the sum is 0 and its complement 0xFFFF.
    EXPECT_EQ(MSTScaler::buildTable(nullptr, 0, 10), (std::vector<uint8_t>{0xFF, 0xFF}));

    ASSERT_TRUE(s->sendPreGammaLUT(nullptr));
    ASSERT_EQ(sim->pages.size(), 6u);
    struct Expect {
        int page, channel;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t>& b = buffer;
    // A channel has 8 bytes and starts at channel * 8, but its two pages cover 10. For channels 0
    // and 1 the surplus is the start of the next channel, b[8] and b[9] for the first. For channel
    // 2 it is zeros, and the checksum is added after the full page, making 7 bytes.
    const Expect expected[] = {
        {0, 0, {b[0], b[1], b[2], b[3], b[4]}},      {1, 0, {b[5], b[6], b[7], b[8], b[9]}},
        {0, 1, {b[8], b[9], b[10], b[11], b[12]}},   {1, 1, {b[13], b[14], b[15], b[16], b[17]}},
        {0, 2, {b[16], b[17], b[18], b[19], b[20]}}, {1, 2, {b[21], b[22], b[23], 0, 0, b[24], b[25]}},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sim->pages[i].page, expected[i].page) << i;
        EXPECT_EQ(sim->pages[i].table, expected[i].channel) << i;
        EXPECT_EQ(sim->pages[i].bytes, expected[i].bytes) << i;
    }
    EXPECT_EQ(progress.calls.size(), 8u) << "every pre-gamma page, then done and reset";
}

TEST_F(BenQScalerTest, VideoLUTsAreStretchedForRealtekAndSentAsTheyAreToMatchingMStar)
{
    benqsim::setLUTInfo(*sim, 10, 4, 5, 0, 12, 256, 128, 0);
    std::vector<uint16_t> data(3 * 256);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            data[size_t(c * 256 + i)] = uint16_t(i * 257);
    VideoLUT lut;
    lut.channels = 3;
    lut.entries = 256;
    lut.bytesPerEntry = 2;
    // The LUT only points at the vector's storage, so data has to stay alive and keep its size
    // until the last send.
    lut.data = data.data();

    auto mst = scaler(BenQDNA::MST);
    ASSERT_TRUE(mst->sendVideoLUTPostGamma(&lut));
    // A channel of 512 bytes is exactly four pages of 128, so the joined pages hold the words
    // without gaps.
    const std::vector<uint8_t> sent = joined(*sim, "SetCalibModePostGammaLUT");
    EXPECT_EQ(word(sent, 255), 65535) << "values unchanged even above the 12-bit largest";
    EXPECT_EQ(word(sent, 1), 257);

    // The old pages are removed and the new description is set before the Realtek scaler is made,
    // since it is built from the description read at that moment.
    sim->pages.clear();
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2200, 128, 0);
    auto rtk = scaler(BenQDNA::RTK);
    ASSERT_TRUE(rtk->sendVideoLUTPostGamma(&lut));
    const auto& post = static_cast<RTKScaler*>(rtk.get())->postData();
    EXPECT_EQ(word(post, 1098), 16383);
    EXPECT_EQ(word(post, 0), 0);
    // Resampling 256 entries to the Realtek positions brings small rounding differences, hence a
    // tolerance of 2 where the built-in ramp is checked exactly.
    EXPECT_NEAR(word(post, 82), 8192.0 / 1048575.0 * 16383.0, 2.0);
}

TEST_F(BenQScalerTest, PreGammaToneCurveWithBlackOffset)
{
    // A page of 8 bytes holds just one channel of 4 entries, so entry j of channel ch is word ch *
    // 4 + j.
    benqsim::setLUTInfo(*sim, 10, 4, 8, 0, 12, 256, 64, 0);
    struct Case {
        float gamma, factor;
        std::array<uint16_t, 4> entries;
    };
    // Entry j stands for (j + 1) / 4, so the curve does not begin at 0. The factor f lifts a value
    // v to f + (1 - f) * v: with 0.5 the first entry is 0.625 * 1023 = 639. A gamma of 0 selects
    // the exponent 2.35.
    const Case cases[] = {
        {1.0f, 0.0f, {255, 511, 767, 1023}},
        {1.0f, 0.5f, {639, 767, 895, 1023}},
        {0.0f,
         0.0f,
         {uint16_t(std::pow(0.25f, 2.35f) * 1023), uint16_t(std::pow(0.5f, 2.35f) * 1023),
          uint16_t(std::pow(0.75f, 2.35f) * 1023), 1023}},
    };
    for (const Case& c : cases) {
        // Without this, joined would return the pages of the first case again at the front.
        sim->pages.clear();
        auto s = scaler(BenQDNA::MST);
        ASSERT_TRUE(s->sendGammaCurvePreGamma(c.gamma, c.factor));
        const std::vector<uint8_t> sent = joined(*sim, "SetCalibModePreGammaLUT");
        for (size_t ch = 0; ch < 3; ++ch)
            for (size_t j = 0; j < 4; ++j)
                EXPECT_EQ(word(sent, ch * 4 + j), c.entries[j]) << c.gamma << " " << c.factor;
    }
}

TEST_F(BenQScalerTest, RefusedDescriptionsAndFailuresSendNothingFurther)
{
    // A page size of 0 and a pre-gamma length that the sampled form cannot hold.
    benqsim::setLUTInfo(*sim, 16, 100, 0, 0, 14, 2200, 0, 0);
    auto rtk = scaler(BenQDNA::RTK);
    EXPECT_FALSE(rtk->sendPreGammaLUT(nullptr));
    EXPECT_FALSE(rtk->sendPostGammaLUT(nullptr));
    auto mst = scaler(BenQDNA::MST);
    EXPECT_FALSE(mst->sendPreGammaLUT(nullptr));
    benqsim::setLUTInfo(*sim, 16, 5000, 64, 0, 14, 2200, 64, 0);
    EXPECT_FALSE(scaler(BenQDNA::MST)->sendPreGammaLUT(nullptr)) << "more entries than an MStar stage holds";
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 1000, 64, 0);
    EXPECT_FALSE(scaler(BenQDNA::RTK)->sendPostGammaLUT(nullptr)) << "a post length the Realtek form does not have";
    // The descriptions above are refused before the first page, so the monitor is never left with
    // half a table.
    EXPECT_TRUE(sim->pages.empty());

    // An empty grey list sends nothing.
    EXPECT_FALSE(scaler(BenQDNA::MST)->setDeGammaPostGammaLUT({}, 65535, 65535, 65535));

    // One failure is retried (with the extra wait); two end the transfer.
    benqsim::setLUTInfo(*sim, 10, 4, 8, 0, 12, 4, 8, 0);
    // Earlier waits are cleared so that the single 300 counted below belongs to this one retry.
    benqsim::waits().clear();
    sim->script.queueResult("SetCalibModePreGammaLUT", 3588);
    EXPECT_TRUE(scaler(BenQDNA::MST)->sendPreGammaLUT(nullptr));
    EXPECT_EQ(std::count(benqsim::waits().begin(), benqsim::waits().end(), 300L), 1);
    // The first result fails a page and the second fails its retry, which uses up the attempts for
    // that page and ends the transfer.
    sim->script.queueResult("SetCalibModePostGammaLUT", 3588);
    sim->script.queueResult("SetCalibModePostGammaLUT", 3588);
    EXPECT_FALSE(scaler(BenQDNA::MST)->sendPostGammaLUT(nullptr));

    // A cancel request stops a Realtek post-gamma write before any page.
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2200, 128, 0);
    sim->pages.clear();
    auto cancelled = scaler(BenQDNA::RTK);
    // The send obeys a request that was set before it began. Linearize behaves differently and
    // clears the flag when it runs, as the next test shows.
    cancelled->cancelRequested = true;
    EXPECT_FALSE(cancelled->sendPostGammaLUT(nullptr));
    EXPECT_TRUE(sim->pages.empty());
}

TEST_F(BenQScalerTest, LinearisationPerFamily)
{
    benqsim::setLUTInfo(*sim, 16, 197, 64, 0, 14, 2200, 128, 0);
    auto fast = scaler(BenQDNA::MST);
    // Mode 2 reaches the library as 1 in the four calls below, because the library counts modes
    // from zero.
    fast->calibrationMode = 2;
    fast->cancelRequested = true;
    EXPECT_TRUE(fast->linearize());
    EXPECT_FALSE(fast->cancelRequested);
    for (const char* call :
         {"SetLinearPreGammaLUT 1", "SetLinearPostGammaLUT 1", "SetLinearCalibModeMatrix 1", "SetLinear3DGammaLUT 1"})
        EXPECT_EQ(sim->script.count(call), 1) << call;
    // This family leaves the linear state to the library's own commands, so no table page is sent.
    // The slow scaler below has to write its tables itself.
    EXPECT_TRUE(sim->pages.empty());

    auto slow = scaler(BenQDNA::SW271_RTK);
    EXPECT_TRUE(slow->linearize());
    ASSERT_FALSE(sim->pages.empty());
    EXPECT_EQ(sim->pages.front().routine, "SetCalibModePostGammaLUT") << "post-gamma, matrix, then pre-gamma";
    EXPECT_EQ(sim->pages.back().routine, "SetCalibModePreGammaLUT");
    EXPECT_EQ(sim->matrices.size(), 1u);

    auto sw270c = scaler(BenQDNA::SW270C_MST);
    // Clearing the list limits the total to waitAfterPostGamma, the only step here that is meant
    // to wait.
    benqsim::waits().clear();
    sw270c->calibrationMode = 3;
    EXPECT_TRUE(sw270c->slowModel());
    sw270c->waitAfterPostGamma();
    EXPECT_EQ(benqsim::totalWait(), 11000);
}

TEST_F(BenQScalerTest, DeGammaOfMeasuredGreysIsMonotoneAndScaledByTheEnds)
{
    benqsim::setLUTInfo(*sim, 10, 4, 64, 0, 12, 256, 64, 0);
    // Eleven greys from 0 to 100 follow a 2.2 curve with equal channels, so differences between
    // the output channels can come only from the end values.
    std::vector<BenQGrey> greys;
    for (int i = 0; i <= 10; ++i) {
        const float level = float(i) * 10.0f;
        const float y = 100.0f * std::pow(level / 100.0f, 2.2f);
        greys.push_back({level, y, y, y});
    }
    auto s = scaler(BenQDNA::MST);
    // The end values are parts of 65535 for red, green and blue. Blue at 32767 is half, so its
    // last entry should be about half of red's.
    const std::vector<uint16_t> t = s->createDeGammaLUT(greys, 65535, 65535, 32767, 256, 4095);
    ASSERT_EQ(t.size(), 3u * 256);
    EXPECT_EQ(t[0], 0);
    // A fall of up to 2 codes between neighbours is allowed for rounding; a larger one would be a
    // visible dent in the curve. The loop covers the first channel.
    for (size_t i = 1; i < 256; ++i)
        EXPECT_GE(t[i] + 2, t[i - 1]) << i;
    EXPECT_GT(t[255], 3900);
    EXPECT_NEAR(t[2 * 256 + 255], t[255] / 2.0, 3.0) << "blue scaled by its end value";
    // The inverse of a 2.2 curve lifts the mid-tones.
    EXPECT_GT(t[128], 2048);
    ASSERT_TRUE(s->setDeGammaPostGammaLUT(greys, 65535, 65535, 65535));
    EXPECT_FALSE(sim->pages.empty());
}

} // namespace
