// Print processes: the record, the curve text, the look-up tables, the company list in the
// server preferences with its stored form, and the colour sort map.
#include "server/qorPrintProcess.h"
#include "server/qorServerPrefs.h"

#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<float, float>> pairsOf(const std::vector<qorFlexoEntry>& nodes)
{
    std::vector<std::pair<float, float>> pairs;
    for (const qorFlexoEntry& n : nodes)
        pairs.emplace_back(n.input, n.output);
    return pairs;
}

// What computeProcessLuts writes to standard error while it runs.
std::string stderrOf(const std::function<void()>& run)
{
    std::fflush(stderr);
    testing::internal::CaptureStderr();
    run();
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

TEST(PrintProcessCurveText, WritesSixSignificantDigitsAndReadsForgivingly)
{
    EXPECT_EQ(qorPrintProcess::makeProcessDataString({{12.5f, 100.0f}, {1.0f / 3.0f, 0.0f}}), "12.5|100|0.333333|0|");
    EXPECT_EQ(qorPrintProcess::makeProcessDataString({}), "");
    const std::string identity = qorPrintProcess::makeProcessDataString(qorServerPrefs::makeProcessGravureArray());
    EXPECT_EQ(identity.rfind("1|1|2|2|3|3|", 0), 0u) << identity;
    EXPECT_EQ(identity.substr(identity.size() - 14), "98|98|100|100|");

    struct Case {
        const char* text;
        std::vector<std::pair<float, float>> nodes;
    } cases[] = {
        {"", {}},
        {"1|2", {}},                // a last pair without its closing "|" is dropped
        {"1|2|3|", {{1, 2}}},       // … and so is a lone input
        {"1|2|3|4", {{1, 2}}},      // … and a pair that lacks only the closing "|"
        {"|5|", {{0, 5}}},          // an empty field reads as 0
        {"x|7.5abc|", {{0, 7.5f}}}, // the leading number of a field
        {" 2|-3|1e1|+4|", {{2, -3}, {10, 4}}},
        {"12.5|100|0.333333|0|", {{12.5f, 100}, {0.333333f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pairsOf(qorPrintProcess::parseProcessDataString(c.text)), c.nodes);
    }
}

// The numbers of the texts read as the C library reads them, whatever the locale.
TEST(PrintProcessCurveText, NumbersReadLikeTheCLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Real {
        const char* text;
        double value;
    } reals[] = {{"", 0},    {"x", 0},       {" \t3x", 3},     {"-.5", -0.5}, {"0.5e", 0.5},      {"--1", 0},
                 {"+-1", 0}, {"1e400", inf}, {"-1e400", -inf}, {"1e-400", 0}, {"0.0001e-400", 0}, {"12.5|", 12.5},
                 {"1,5", 1}};
    for (const Real& r : reals)
        EXPECT_EQ(printProcessText::leadingDouble(r.text), r.value) << r.text;
}

TEST(PrintProcessLuts, OneTableForEachCurve)
{
    // The identity curve maps every level onto itself.
    const std::vector<float> identity = qorPrintProcess::computeProcessLuts(qorServerPrefs::makeProcessGravureArray());
    ASSERT_EQ(identity.size(), 256u);
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(identity[size_t(j)], float(j)) << j;

    const std::vector<float> flexo = qorPrintProcess::computeProcessLuts(qorServerPrefs::makeFlexoInkjetArray());
    ASSERT_EQ(flexo.size(), 256u);
    struct Entry {
        int j;
        float value;
    } flexoEntries[] = {{0, 0}, {1, 0}, {2, 0}, {3, 4.95f}, {4, 15.95f}, {255, 255}};
    for (const Entry& e : flexoEntries)
        EXPECT_NEAR(flexo[size_t(e.j)], e.value, 1e-4) << e.j;

    // A curve that stops at 50 %: zeros beyond it, and the line on standard error.
    std::vector<float> half;
    const std::string said = stderrOf([&] { half = qorPrintProcess::computeProcessLuts({{10, 20}, {50, 50}}); });
    EXPECT_EQ(said, "computeProcessLuts out of bound!!! index=100\n");
    ASSERT_EQ(half.size(), 256u);
    // 49.8 % lies on the second segment, from (10, 20) to (50, 50).
    EXPECT_NEAR(half[127], (20 + (100.0 * 127 / 255 - 10) / 40 * 30) * 2.55, 1e-4);
    EXPECT_NEAR(half[10], 100.0 * 10 / 255 * 2 * 2.55, 1e-4); // on the first, from (0, 0) to (10, 20)
    for (int j = 128; j < 256; ++j)
        ASSERT_EQ(half[size_t(j)], 0.0f) << j;
    EXPECT_EQ(stderrOf([] { qorPrintProcess::computeProcessLuts(qorServerPrefs::makeFlexoInkjetArray()); }), "");

    // A segment whose input does not rise is skipped, not divided by.
    const std::vector<float> stepped = qorPrintProcess::computeProcessLuts({{50, 50}, {50, 80}, {100, 100}});
    for (const float v : stepped)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(stepped[255], 255.0f, 1e-4);

    EXPECT_TRUE(qorPrintProcess::computeProcessLuts({}).empty());
}

TEST(PrintProcessRecord, ChannelsNamesAndCopies)
{
    qorPrintProcess p;
    EXPECT_FALSE(p.mIsDefault || p.mReadOnly);
    p.changeTo("Flexo/InkJet", true, true);
    p.mCurves["C"] = "1|2|100|100|";
    p.mOpacities["C"] = 0.25f;

    // Unknown channels: opacity 1 and nothing added; a curve read adds an empty entry.
    EXPECT_EQ(p.getOpacity4Channel("M"), 1.0f);
    EXPECT_EQ(p.mOpacities.size(), 1u);
    EXPECT_TRUE(p.getCurve4Channel("M").empty());
    EXPECT_TRUE(p.getLutCurve4Channel("Y").empty());
    EXPECT_EQ(p.getChannelNames(), (std::vector<std::string>{"C", "M", "Y"}));
    EXPECT_FALSE(p.hasCustomData4Channel("M"));
    EXPECT_TRUE(p.hasCustomData4Channel("C"));
    EXPECT_TRUE(p.hasCustomData());
    EXPECT_EQ(p.getLutCurve4Channel("C").size(), 256u);

    EXPECT_EQ(p.getProcessName(false), "Flexo/InkJet");
    EXPECT_EQ(p.getProcessName(true), "Default (Flexo/InkJet) (*)");
    p.mIsDefault = false;
    EXPECT_EQ(p.getProcessName(true), "Flexo/InkJet (*)");

    // A copy starts without a previous name; assignment takes it.
    p.mPreviousName = "Old";
    const qorPrintProcess copy(p);
    EXPECT_EQ(copy.mPreviousName, "");
    EXPECT_EQ(copy.mCurves, p.mCurves);
    EXPECT_TRUE(copy.mReadOnly);
    qorPrintProcess assigned;
    assigned = p;
    EXPECT_EQ(assigned.mPreviousName, "Old");

    // The same name keeps the curves, another one drops them.
    p.changeTo("Flexo/InkJet", false, false);
    EXPECT_FALSE(p.mReadOnly);
    EXPECT_TRUE(p.hasCustomData());
    p.changeTo("Press 2", true, false);
    EXPECT_TRUE(p.mIsDefault);
    EXPECT_TRUE(p.mCurves.empty() && p.mOpacities.empty());
    EXPECT_EQ(p.getProcessName(true), "Default (Press 2)");
}

std::string list64(const std::string& xml) { return Base64::encode("<root>" + xml + "</root>"); }

TEST(PrintProcessList, BuiltInsAreAlwaysThereReadOnlyWithTheirCurves)
{
    const std::string gravureText = qorPrintProcess::makeProcessDataString(qorServerPrefs::makeProcessGravureArray());
    const std::string flexoText = qorPrintProcess::makeProcessDataString(qorServerPrefs::makeFlexoInkjetArray());
    qorServerPrefs prefs;
    prefs.initPrintProcesses("");
    ASSERT_EQ(prefs.printProcesses.size(), 2u);
    const std::pair<std::string, std::string> expected[] = {{"Offset/Gravure", gravureText},
                                                            {"Flexo/InkJet", flexoText}};
    for (size_t i = 0; i < 2; ++i) {
        const qorPrintProcess& p = prefs.printProcesses[i];
        EXPECT_EQ(p.mName, expected[i].first);
        EXPECT_TRUE(p.mReadOnly);
        EXPECT_EQ(p.mCurves, (std::map<std::string, std::string>{{"All", expected[i].second}}));
        EXPECT_EQ(p.mOpacities, (std::map<std::string, float>{{"All", 1.0f}}));
    }

    // A stored Flexo/InkJet keeps its own channels; its "All" curve is the built-in one.
    prefs.initPrintProcesses(list64("<process name='Press'/><process name='Flexo/InkJet'>"
                                    "<channel id='All' curve='0|0|100|50|' opacity='0.5'/>"
                                    "<channel id='C' curve='0|0|100|90|' opacity='1'/></process>"));
    ASSERT_EQ(prefs.printProcesses.size(), 3u);
    EXPECT_EQ(prefs.printProcesses[0].mName, "Press");
    EXPECT_FALSE(prefs.printProcesses[0].mReadOnly);
    const qorPrintProcess* flexo = prefs.getAdminProcess("Flexo/InkJet");
    ASSERT_NE(flexo, nullptr);
    EXPECT_EQ(flexo, &prefs.printProcesses[1]);
    EXPECT_TRUE(flexo->mReadOnly);
    EXPECT_EQ(flexo->mCurves.at("All"), flexoText);
    EXPECT_EQ(flexo->mOpacities.at("All"), 1.0f);
    EXPECT_EQ(flexo->mCurves.at("C"), "0|0|100|90|");
    EXPECT_EQ(prefs.printProcesses[2].mName, "Offset/Gravure");
}

TEST(PrintProcessList, StoredFormReadAndWritten)
{
    qorServerPrefs prefs;
    prefs.defaultPrintProcess = "Flexo/InkJet";
    struct Opacity {
        const char* attribute;
        float value;
    } opacities[] = {{" opacity='0'", 0.0f},    {" opacity='0.5'", 0.5f}, {"", 1.0f},
                     {" opacity='dark'", 1.0f}, {" opacity=''", 1.0f},    {" opacity='1'", 1.0f}};
    for (const Opacity& o : opacities) {
        SCOPED_TRACE(o.attribute);
        const auto list = prefs.parsePrintProcesses(
            list64(std::string("<process name='P'><channel id='C' curve='1|1|'") + o.attribute + "/></process>"),
            prefs.defaultPrintProcess);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].mOpacities.at("C"), o.value);
        // The value comes back from the stored form unchanged, 0 included.
        const auto again = prefs.parsePrintProcesses(qorServerPrefs::printProcesses2String64(list), "");
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].mOpacities.at("C"), o.value);
    }

    // The project default is read under the default name and written back as the default.
    const auto list =
        prefs.parsePrintProcesses(list64("<process name='_ProjectDefault_'><channel id='All' curve='1|2|' opacity='1'/>"
                                         "<channel curve='5|5|'/><other/></process><process name='Flexo/InkJet'/>"),
                                  prefs.defaultPrintProcess);
    ASSERT_EQ(list.size(), 1u); // the later Flexo/InkJet repeats the name
    EXPECT_EQ(list[0].mName, "Flexo/InkJet");
    EXPECT_TRUE(list[0].mIsDefault);
    EXPECT_TRUE(list[0].mReadOnly);
    EXPECT_EQ(list[0].mCurves.at("unknown"), "5|5|");
    EXPECT_EQ(Base64::decode(qorServerPrefs::printProcesses2String64(list)),
              "<root><process name='_ProjectDefault_'><channel id='All' curve='1|2|' opacity='1'/>"
              "<channel id='unknown' curve='5|5|' opacity='1'/></process></root>");

    // The writer leaves out empty channels and those repeating "All", writes a name once,
    // has no read-only mark, and escapes the attribute characters.
    qorPrintProcess a;
    a.mName = "A & <B>";
    a.mReadOnly = true;
    a.mCurves = {{"All", "1|1|"}, {"C", "1|1|"}, {"M", ""}, {"Y'", "2|2|"}};
    a.mOpacities = {{"Y'", 0.5f}};
    qorPrintProcess empty;
    empty.mName = "Empty";
    qorPrintProcess noAll;
    noAll.mName = "NoAll";
    noAll.mCurves = {{"K", "3|3|"}};
    qorPrintProcess repeat = a;
    repeat.mCurves = {{"All", "9|9|"}};
    EXPECT_EQ(Base64::decode(qorServerPrefs::printProcesses2String64({a, empty, noAll, repeat})),
              "<root><process name='A &amp; &lt;B&gt;'><channel id='All' curve='1|1|' opacity='1'/>"
              "<channel id='Y&apos;' curve='2|2|' opacity='0.5'/></process>"
              "<process name='Empty'></process>"
              "<process name='NoAll'><channel id='K' curve='3|3|' opacity='1'/></process></root>");
    EXPECT_EQ(qorServerPrefs::printProcesses2String64({}), Base64::encode("<root></root>"));
}

// A stored list is the server's text: a process name or channel that is no well-formed text
// (bytes that are not UTF-8, control characters) is read as U+FFFD in their place, and the
// list written again reads back whole, every process after it included.
TEST(PrintProcessList, ANameThatIsNoTextIsReadAsReplacementCharactersAndTheListStaysWhole)
{
    qorServerPrefs prefs;
    const std::string stored = list64("<process name='Flex\xf5\xb9] \xc8'><channel id='C\xf5' curve='1|1|'/></process>"
                                      "<process name='After'/>");
    const auto list = prefs.parsePrintProcesses(stored, "");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].mName, xmlCharactersOnly(list[0].mName));
    EXPECT_EQ(list[0].mName.rfind("Flex", 0), 0u) << list[0].mName;
    EXPECT_EQ(list[1].mName, "After");
    const auto again = prefs.parsePrintProcesses(qorServerPrefs::printProcesses2String64(list), "");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].mName, list[0].mName);
    EXPECT_EQ(again[0].mCurves, list[0].mCurves);
    EXPECT_EQ(again[1].mName, "After");
}

TEST(PrintProcessList, NamesLookupsAndEdits)
{
    qorServerPrefs prefs;
    prefs.initPrintProcesses(list64("<process name='Process #1'/><process name='Process #3'/>"));
    EXPECT_EQ(prefs.makeUniqueProcessName(), "Process #2");
    for (int n = 1; n <= 201; ++n) {
        qorPrintProcess p;
        prefs.addPrintProcess(p, "Process #" + std::to_string(n));
    }
    // Beyond every taken name, never one of them.
    EXPECT_EQ(prefs.makeUniqueProcessName(), "Process #202");

    EXPECT_FALSE(prefs.isUniqueProcessName("Process #3", ""));
    EXPECT_TRUE(prefs.isUniqueProcessName("Process #3", "Process #3")); // keeping its own name
    EXPECT_TRUE(prefs.isUniqueProcessName("Fresh", ""));
    EXPECT_TRUE(qorServerPrefs().isUniqueProcessName("x", "")); // only the built-ins

    for (const char* name : {"Linear", "Offset/Gravure", "Flexo/InkJet", "_ServerDefault_", "_ProjectDefault_"})
        EXPECT_TRUE(qorServerPrefs::isProcessReadOnly(name)) << name;
    for (const char* name : {"Flexo/Inkjet", "linear", "", "Press"})
        EXPECT_FALSE(qorServerPrefs::isProcessReadOnly(name)) << name;

    // Adding takes a copy under the given name, without the previous name.
    qorPrintProcess source;
    source.mName = "Source";
    source.mPreviousName = "Older";
    source.mCurves["C"] = "1|1|";
    qorServerPrefs edits;
    edits.addPrintProcess(source, "Press");
    qorPrintProcess* press = edits.getAdminProcess("Press");
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->mPreviousName, "");
    EXPECT_EQ(press->mCurves.at("C"), "1|1|");

    // Replacing by name, then by previous name (which is then forgotten), else nothing.
    qorPrintProcess changed = *press;
    changed.mCurves["C"] = "2|2|";
    changed.mPreviousName = "kept";
    edits.replacePrintProcess(changed);
    EXPECT_EQ(edits.getAdminProcess("Press")->mCurves.at("C"), "2|2|");
    EXPECT_EQ(edits.getAdminProcess("Press")->mPreviousName, "kept");
    qorPrintProcess renamed = changed;
    renamed.mName = "Press B";
    renamed.mPreviousName = "Press";
    edits.replacePrintProcess(renamed);
    EXPECT_EQ(edits.getAdminProcess("Press"), nullptr);
    ASSERT_NE(edits.getAdminProcess("Press B"), nullptr);
    EXPECT_EQ(edits.getAdminProcess("Press B")->mPreviousName, "");
    const size_t count = edits.printProcesses.size();
    qorPrintProcess stranger;
    stranger.mName = "Nobody";
    stranger.mPreviousName = "Nowhere";
    edits.replacePrintProcess(stranger);
    edits.removePrintProcess("Nowhere");
    EXPECT_EQ(edits.printProcesses.size(), count);
    edits.removePrintProcess("Press B");
    EXPECT_EQ(edits.printProcesses.size(), count - 1);

    // Default curves: the named process, else the default process, else none.
    edits.defaultPrintProcess = "Flexo/InkJet";
    EXPECT_EQ(edits.getDefaultLutCurve4Channel("Offset/Gravure", "All")[128], 128.0f);
    EXPECT_NEAR(edits.getDefaultLutCurve4Channel("Missing", "All")[3], 4.95f, 1e-4);
    EXPECT_TRUE(edits.getDefaultCurve4Channel("Offset/Gravure", "C").empty());
    edits.freePrintProcesses();
    EXPECT_TRUE(edits.getDefaultLutCurve4Channel("Flexo/InkJet", "All").empty());
}

TEST(ColorSortMap, PiecesOfTwoPartsAddedInKeyOrder)
{
    struct Case {
        const char* text;
        std::map<std::string, std::string> map;
        const char* written;
    } cases[] = {
        {"a:1|b|c:2:3|d:4", {{"a", "1"}, {"d", "4"}}, "a:1|d:4"},
        {"z:9|a:1|", {{"a", "1"}, {"z", "9"}}, "a:1|z:9"},
        {"k:|:v|x:y:", {{"", "v"}, {"x", "y"}}, ":v|x:y"}, // an empty last part is not one
        {"", {}, ""},
        {":|::|k::|k:|2v|", {}, ""}, // pieces without a value
        {"Spot list:C,M,Y|Spot list:K", {{"Spot list", "K"}}, "Spot list:K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qorServerPrefs prefs;
        prefs.initColorSortedMap(c.text);
        EXPECT_EQ(prefs.colorSortMap, c.map);
        EXPECT_EQ(prefs.colorSortedMap2String64(), c.written);
    }
    // The map is added to, not emptied first.
    qorServerPrefs prefs;
    prefs.initColorSortedMap("a:1");
    prefs.initColorSortedMap("b:2");
    EXPECT_EQ(prefs.colorSortedMap2String64(), "a:1|b:2");
}

} // namespace
