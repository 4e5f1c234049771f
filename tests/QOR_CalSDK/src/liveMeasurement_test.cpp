// The live measurement record: its error-text rules, colour clamping, the grey, native
// and primary collections with their "MEAS.log" lines, the progress text and its push to
// the callbacks relative to the sequence start, and progress read while it is written.
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/mtMeasure.h"
#include "calibratorSupport.h"

#include <atomic>
#include <cstdio>
#include <thread>

using calibrator_test::CalibratorTest;

namespace {

// The instrument text of the shared measuring object, restored afterwards.
struct InstrumentText {
    // The text goes into a static object that outlives the test, so the destructor has to empty
    // it. Otherwise the next setError("error") would pick up a text left by an earlier case.
    explicit InstrumentText(const std::string& text) { mtMeasure::sMEAS.mLastError = text; }
    ~InstrumentText() { mtMeasure::sMEAS.mLastError.clear(); }
};

} // namespace

TEST(LiveMeasurementError, TextRules)
{
    // 35 characters is the longest line the wrapping leaves whole, so a35 + b35 is exactly two
    // full lines.
    const std::string a35(35, 'a'), b35(35, 'b');
    // The blank sits on the last place of the first line: 34 letters, then the blank as character
    // 35, then 35 letters on the second line.
    const std::string spaced = std::string(34, 'a') + " " + b35; // 35th character a blank
    struct Case {
        const char* name;
        std::string instrumentText;
        std::string set;
        std::string error;
        std::string info; // "-" when the info must stay as it was
    };
    // Two rules meet in this table. The words "error" and "Error" are replaced by the instrument
    // text when there is one, while other words stay. The result then breaks after character 35,
    // with a hyphen only between letters: 70 letters become 35, "-", a newline and 35 more. A
    // blank before the break, a single character after it, or a digit at the end of the text each
    // leave the hyphen out.
    const Case cases[] = {
        {"cancel shown to the user", "", "cancelled", "cancelled", "cancelled by User"},
        {"cancel keeps its word over an instrument text", "lamp", "cancelled", "cancelled", "cancelled by User"},
        {"capital Error without text stays", "", "Error", "Error", "-"},
        {"error without text stays (never empty)", "", "error", "error", "-"},
        {"error takes the instrument text", "Sensor lost", "error", "Sensor lost", "-"},
        {"capital Error takes the instrument text", "Sensor lost", "Error", "Sensor lost", "-"},
        {"other texts are kept", "Sensor lost", "completed", "completed", "-"},
        {"70 letters wrap with a hyphen", a35 + b35, "error", a35 + "-\n" + b35, "-"},
        {"a blank at the break takes no hyphen", spaced, "error", std::string(34, 'a') + " \n" + b35, "-"},
        {"one character left takes no hyphen", a35 + "b", "error", a35 + "\nb", "-"},
        {"a text ending in a digit takes no hyphen", a35 + std::string(34, 'b') + "7", "error",
         a35 + "\n" + std::string(34, 'b') + "7", "-"},
        {"exactly 35 stays one line", a35, "error", a35, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to exist before setError runs, because that call reads the instrument text. Being
        // local to the loop body, it is emptied again before the next case starts.
        InstrumentText instrument(c.instrumentText);
        liveMeasurement live;
        // A known text makes an untouched info visible: "-" rows expect "before" to survive
        // setError, and the cancel rows expect it to be overwritten.
        live.setInfo("before");
        live.setError(c.set);
        EXPECT_EQ(live.error(), c.error);
        EXPECT_EQ(live.info(), c.info == "-" ? "before" : c.info);
    }
}

TEST(LiveMeasurementColours, ClampedAboveOnlyAndResetToWhite)
{
    liveMeasurement live;
    // One channel above the range, one inside it and one below it: 300 comes back as 255, 10 is
    // unchanged, and -5 passes through because there is no lower limit.
    live.setNextColor({300, 10, -5});
    const liveMeasurement::rgbColor next = live.nextColor();
    EXPECT_EQ(next.r, 255.0f);
    EXPECT_EQ(next.g, 10.0f);
    EXPECT_EQ(next.b, -5.0f);

    // From here on each field gets a value that differs from its reset state, so the checks after
    // init can tell what was cleared from what was kept.
    live.setError("error");
    live.setInfo("Measuring 3 of 9");
    live.mDetails = "details";
    live.mGreys[128] = {128, 1, 2, 3};
    const float xyz[3] = {1, 2, 3};
    live.setLastXYZ(xyz);
    // A null display is accepted here. The second argument becomes mProcessType and the third
    // mDeGammaAfterCalibration, both checked at the end.
    live.init(nullptr, qorProcessParameters::kValidate, true);
    EXPECT_EQ(live.info(), "");
    EXPECT_EQ(live.details(), "");
    EXPECT_EQ(live.mLastXYZ[1], 0.0f);
    EXPECT_EQ(live.nextColor().r, 255.0f);
    EXPECT_EQ(live.mLastColor.b, 255.0f);
    EXPECT_EQ(live.error(), "error") << "the error outlives a reset";
    EXPECT_EQ(live.mGreys.size(), 1u) << "the collections outlive a reset";
    EXPECT_EQ(live.mProcessType, qorProcessParameters::kValidate);
    EXPECT_TRUE(live.mDeGammaAfterCalibration);
}

namespace {

class LiveCollection : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        // The tests search the whole log for expected lines, so a file left by an earlier run
        // could satisfy them without anything being written now.
        std::remove((ApplicationServices::sharedLogsFolder() + "MEAS.log").c_str());
    }
    void TearDown() override
    {
        std::remove((ApplicationServices::sharedLogsFolder() + "MEAS.log").c_str());
        CalibratorTest::TearDown();
    }
    // The patch just measured, as the colour steps leave it before collecting.
    static void measured(liveMeasurement& live, float r, float g, float b, float Y)
    {
        live.setLastColor({r, g, b});
        // X and Z follow from Y in a fixed 1:2:4 ratio, so every patch has the same chromaticity.
        // With Y = 100 the values are 50, 100 and 200, which sum to 350 and give x = 50/350 = 1/7
        // and y = 100/350 = 2/7.
        const float xyz[3] = {Y / 2, Y, Y * 2};
        live.setLastXYZ(xyz);
    }
};

} // namespace

TEST_F(LiveCollection, GreysOfACalibrationCloseOnALateWhite)
{
    qorDisplay display(0);
    liveMeasurement live;
    live.init(&display, qorProcessParameters::kCalibrate, false);

    measured(live, 255, 255, 255, 100); // an early white is stored and gives the white point
    live.updateGreyForDeGamma();
    EXPECT_EQ(live.mGreys.count(255), 1u);
    EXPECT_NEAR(live.mWhitex, 1.0 / 7, 1e-6);
    EXPECT_NEAR(live.mWhitey, 2.0 / 7, 1e-6);

    measured(live, 200, 10, 10, 20); // not a grey
    live.updateGreyForDeGamma();
    // Ten levels, 0 to 225 in steps of 25. Together with the early white they make the 11 entries
    // that the next white needs to find before it closes the collection.
    for (int level = 0; level < 250; level += 25) {
        measured(live, float(level), float(level), float(level), float(level) / 2.55f);
        live.updateGreyForDeGamma();
    }
    ASSERT_EQ(live.mGreys.size(), 11u);
    // An entry keeps the grey level in x and the measured Y in z, so level 100 is expected to hold
    // 100 / 2.55, about 39.2.
    EXPECT_FLOAT_EQ(live.mGreys[100].z, 100 / 2.55f);
    // The closed flag lives in the display, not in the live measurement, which is why this test
    // passes a real display to init.
    EXPECT_FALSE(display.mGreysClosed);

    // Y is 99 instead of 100 so that the two whites can be told apart: had this one been stored,
    // entry 255 would read 99.
    measured(live, 255, 255, 255, 99); // a white with 11 levels closes the collection
    live.updateGreyForDeGamma();
    EXPECT_TRUE(display.mGreysClosed);
    EXPECT_FLOAT_EQ(live.mGreys[255].z, 100.0f) << "the closing white is not stored";
    measured(live, 60, 60, 60, 5); // once closed, greys below 255 are ignored too
    live.updateGreyForDeGamma();
    EXPECT_EQ(live.mGreys.count(60), 0u);

    const std::string log = logText("MEAS.log");
    // A stored patch ends its line with a blank, a rejected one with "-->IGNORED". The first white
    // therefore appears with Y=100 and no mark, and the closing white with Y=99 and the mark.
    EXPECT_NE(log.find("calibrate:(255,255,255) X=50.000000 Y=100.000000 Z=200.000000 \n"), std::string::npos) << log;
    EXPECT_NE(log.find("calibrate:(200,10,10) X=10.000000 Y=20.000000 Z=40.000000 -->IGNORED\n"), std::string::npos);
    EXPECT_NE(log.find("calibrate:(255,255,255) X=49.500000 Y=99.000000 Z=198.000000 -->IGNORED\n"), std::string::npos)
        << log;
}

TEST_F(LiveCollection, GreysAreCollectedOnlyByCalibrationPasses)
{
    // The patch is a plain mid grey that a calibration would store, so the process type alone
    // decides that the map stays empty.
    for (const int32_t type : {qorProcessParameters::kValidate, qorProcessParameters::kMeasureNative,
                               qorProcessParameters::kMeasurePrimaries}) {
        liveMeasurement live;
        live.init(nullptr, type, false);
        measured(live, 128, 128, 128, 20);
        live.updateGreyForDeGamma();
        EXPECT_TRUE(live.mGreys.empty()) << type;
    }
    // The counterpart to the loop: the same grey under kUpdateCalibration is stored, even without
    // a display.
    liveMeasurement update;
    update.init(nullptr, qorProcessParameters::kUpdateCalibration, false);
    measured(update, 128, 128, 128, 20);
    update.updateGreyForDeGamma();
    EXPECT_EQ(update.mGreys.size(), 1u);
}

TEST_F(LiveCollection, PrimariesAndNatives)
{
    liveMeasurement live;
    live.init(nullptr, qorProcessParameters::kMeasurePrimaries, false);
    // The member pointer ties each pure colour to the field it must land in, so one loop can check
    // all four. As with the greys, x holds the channel level and z the measured Y.
    const struct {
        float r, g, b, Y;
        qorVector4 liveMeasurement::*slot;
    } primaries[] = {{255, 0, 0, 21, &liveMeasurement::mPrimaryRed},
                     {0, 255, 0, 72, &liveMeasurement::mPrimaryGreen},
                     {0, 0, 255, 7, &liveMeasurement::mPrimaryBlue},
                     {255, 255, 255, 100, &liveMeasurement::mPrimaryWhite}};
    for (const auto& p : primaries) {
        measured(live, p.r, p.g, p.b, p.Y);
        live.updatePrimaries();
        EXPECT_EQ((live.*p.slot).x, 255.0f);
        EXPECT_FLOAT_EQ((live.*p.slot).z, p.Y);
    }
    measured(live, 0, 0, 0, 0.2f); // black changes no primary
    live.updatePrimaries();
    EXPECT_FLOAT_EQ(live.mPrimaryWhite.z, 100.0f);

    // The same object is switched to another process type, which also changes the prefix of its
    // log lines from "primaries:" to "native:".
    live.init(nullptr, qorProcessParameters::kMeasureNative, false);
    measured(live, 18.2f, 18.2f, 18.2f, 0.3f);
    live.updateNatives();
    measured(live, 255, 0, 0, 21);
    live.updateNatives();
    // Only the grey is kept; the red patch is logged as ignored. The key is the whole number 18,
    // while x still holds the exact level 18.2.
    ASSERT_EQ(live.mNativeGreys.size(), 1u);
    EXPECT_FLOAT_EQ(live.mNativeGreys[18].x, 18.2f);

    const std::string log = logText("MEAS.log");
    EXPECT_NE(log.find("primaries:(0,0,0) X="), std::string::npos) << log;
    EXPECT_NE(log.find("native:(18,18,18) X="), std::string::npos) << log;
    EXPECT_NE(log.find("native:(255,0,0) X=10.500000 Y=21.000000 Z=42.000000 -->IGNORED\n"), std::string::npos) << log;
}

namespace {

// The -1 defaults cannot be mistaken for a pushed value, since the test expects an index of 5 and
// a count of 20.
struct Pushed {
    std::string info, details, typeInfo;
    int index = -1, count = -1;
    void* context = nullptr;
};
Pushed gPushed;

void recordProgress(void* context, const std::string& info, const std::string& details, const std::string& typeInfo,
                    int index, int count)
{
    gPushed = Pushed{info, details, typeInfo, index, count, context};
}

} // namespace

TEST_F(LiveCollection, ProgressTextAndCallbacksCountFromTheSequenceStart)
{
    QORCalibratorPrivate& calibrator = created();
    // Its value is never read. Its address alone matters, to show that the callback receives the
    // pointer it was registered with.
    int context = 0;
    calibrator.setAdditionalProgressCallback(&context, recordProgress);
    liveMeasurement& live = sharedLiveMeasurement();

    // The text keeps the absolute numbers, 45 of 60, whatever the sequence start. The callbacks
    // get them relative to it: with a start of 40 the index is 45 - 40 = 5 and the count 60 - 40 =
    // 20.
    const struct {
        int32_t type;
        const char* info;
        const char* typeInfo;
    } cases[] = {{qorProcessParameters::kValidate, "Validating 45 of 60", "Measuring..."},
                 {qorProcessParameters::kCalibrate, "Measuring 45 of 60", "...Measuring"},
                 {qorProcessParameters::kMeasureNative, "Measuring 45 of 60", "...Measuring"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        live.init(nullptr, c.type, false);
        live.setSequenceStart(40);
        live.setPatchIndex(45);
        live.setPatchCount(60);
        // Emptied before each case, so a push left by the previous one cannot pass for a push that
        // did not happen.
        gPushed = Pushed{};
        live.updateInfo();
        EXPECT_EQ(live.info(), c.info);
        EXPECT_EQ(live.processTypeInfo(), c.typeInfo);
        EXPECT_EQ(gPushed.context, &context);
        EXPECT_EQ(gPushed.info, c.info);
        EXPECT_EQ(gPushed.typeInfo, c.typeInfo);
        EXPECT_EQ(gPushed.index, 5);
        EXPECT_EQ(gPushed.count, 20);
    }
}

TEST(LiveMeasurementProgress, ReadersSeeWholeTextsWhileTheRunWrites)
{
    liveMeasurement live;
    live.init(nullptr, qorProcessParameters::kCalibrate, false);
    constexpr int kPatches = 400;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, backwards{0};

    // Both threads run this same lambda, but each call has its own last, so each reader judges the
    // order of the texts by what it has itself seen.
    auto reader = [&] {
        int last = 0;
        while (!done.load()) {
            const std::string text = live.info();
            // Until the first updateInfo the text is still empty from init, which is no torn read.
            if (text.empty())
                continue;
            int index = 0, count = 0;
            // Parsing alone would accept leftovers after the second number, so the text is also
            // rebuilt from the parsed numbers and compared in full.
            if (std::sscanf(text.c_str(), "Measuring %d of %d", &index, &count) != 2 || count != kPatches ||
                text != "Measuring " + std::to_string(index) + " of " + std::to_string(count))
                ++torn;
            // An equal index is fine, since a reader may see the same text many times between two
            // patches; a smaller one means an older text came back.
            if (index < last)
                ++backwards;
            last = index;
            const liveMeasurement::rgbColor c = live.nextColor();
            // The writer sets three equal channels each time, and the colour after init is white,
            // so unequal channels can only be a mix of two writes.
            if (!(c.r == c.g && c.g == c.b))
                ++torn;
        }
    };
    std::thread a(reader), b(reader);
    for (int i = 1; i <= kPatches; ++i) {
        // The remainder keeps the level between 0 and 255, where no clamping applies; patch 256
        // starts again at 0.
        const float level = float(i % 256);
        live.setNextColor({level, level, level});
        live.setPatchIndex(i);
        live.setPatchCount(kPatches);
        live.updateInfo();
    }
    // Must come before the joins, because the readers loop until they see it. The counters are
    // read once both threads have ended and are final by then.
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(live.info(), "Measuring 400 of 400");
}

TEST(SetupMeasurementStatus, StatesAnswerTheirQuestions)
{
    qorSetupMeasurementStatus status;
    // A fresh status answers no to all three questions, so a caller cannot treat "not an error" as
    // success.
    EXPECT_FALSE(status.isSuccess() || status.isError() || status.isMessage()) << "undecided";
    EXPECT_EQ(status.messageID(), -1);
    status.mState = qorSetupMeasurementStatus::kMessage;
    status.mMessageID = 7;
    status.mText = "place the sensor";
    EXPECT_TRUE(status.isMessage());
    EXPECT_EQ(status.messageID(), 7);
    EXPECT_EQ(status.text(), "place the sensor");
    status.mState = qorSetupMeasurementStatus::kError;
    EXPECT_TRUE(status.isError());
    EXPECT_FALSE(status.isSuccess());
}
