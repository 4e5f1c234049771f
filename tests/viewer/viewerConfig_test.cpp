// The viewer configuration against files in a temporary per-user folder: what a stored
// "viewer.cfg" reads as, what is written back, the older "viewer.xml", metamerism
// targets and names that carry line breaks.
#include "viewer/core/qorViewerConfig.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lumivane_test::TempDir;

// Runs each test against a folder of its own, so load() and save() work on real files without
// touching the user's. Tests put files there with writeConfig(), let a configuration read or write
// them, and check either its fields or the stored text.
class ViewerConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before any load() or save(), which are given no path and find the per-user
        // folder through the environment.
        mRoot.pointFolders({"XDG_DATA_HOME"});
        // Spells out where the configuration is expected to look. The path is only composed here,
        // so a test that writes nothing starts without the folder, as a new user would.
        mConfigs = mRoot.path() / "data" / "lumivane" / "RUV" / "Configs";
    }
    // The variable belongs to the whole process, so it is removed again; otherwise later tests
    // would still point at this test's folder.
    void TearDown() override { lumivane_test::unsetFolders({"XDG_DATA_HOME"}); }

    // Replaces the file if it exists, and can be called repeatedly in one test.
    void writeConfig(const std::string& name, const std::string& text) const
    {
        // Does nothing when the folder is already there, so it can stand in front of every write.
        std::filesystem::create_directories(mConfigs);
        // Binary mode keeps "\r\n" exactly as the test spells it on every platform. The stream is
        // a temporary that closes at the end of the statement, so the text is on disk before the
        // next load().
        std::ofstream(mConfigs / name, std::ios::binary) << text;
    }
    // The raw text, for tests that care about the exact form and not only about the values read
    // back.
    std::string storedConfig() const { return lumivane_test::readFile(mConfigs / "viewer.cfg"); }
    // Splits at line feeds only, so a carriage return would stay visible at the end of its line. A
    // last line counts with or without a closing line feed.
    std::vector<std::string> storedLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(storedConfig());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Each test object has its own, so files from one test are never found by the next.
    TempDir mRoot;
    std::filesystem::path mConfigs;
};

// The keys of "viewer.cfg", in the order they are written.
const std::vector<std::string> kFileKeys = {
    "desktop:displays",
    "viewerState:wasFullScreen",
    "viewerState:lastFloatingLeft",
    "viewerState:lastFloatingTop",
    "viewerState:lastFloatingRight",
    "viewerState:lastFloatingBottom",
    "viewerState:panelSelected",
    "viewerState:panelLocked",
    "viewerState:toolbarLocked",
    "viewerState:navigationObjectEnabled",
    "viewerState:thumbnailsBarEnabled",
    "viewerState:tilesDownloadProgressEnabled",
    "viewerState:imgHighlightEnabled",
    "viewerState:imgBackgroundWhitePoint",
    "viewerState:autoNotesRefresh",
    "viewerState:uvOn",
    "calibration:lastSelectedDisplayIndex",
    "calibration:lastDisplayPlugin",
    "calibration:lastSensorPlugin",
    "calibration:showReport",
    "calibration:recalibrate",
    "calibration:maskOver",
    "calibration:eizoSelfEnabled",
    "calibration:eizoSelfIlluminant",
    "calibration:eizoSelfLuminance",
    "calibration:eizoSelfScheduleDay",
    "calibration:eizoSelfScheduleTime",
    "calibration:ignoreSelfCalibrationOption",
    "calibration:metamerismTargets",
    "calibration:unmanagedDisplays",
    "calibration:lastCorrelationFactor",
};

// A stored file with the checks on what it reads as. Keeping the checks in a function lets each
// case look at just the fields it is about.
struct StoredCase {
    // Shown in the failure message, because the checks run from one shared loop.
    const char* what;
    // The whole content of "viewer.cfg", not a change to an earlier one.
    const char* file;
    std::function<void(const qorViewerConfig&)> check;
};

// The cases cover the reader's tolerance: positions out of range, flags that are not "1", absent
// and empty values, and lines that are not in the section:key=value form.
TEST_F(ViewerConfigTest, StoredFilesReadAsTheViewerExpects)
{
    const std::vector<StoredCase> cases = {
        {"a wrapped window position is corrected",
         "viewerState:lastFloatingLeft=65000\nviewerState:lastFloatingTop=30000\n"
         "viewerState:lastFloatingRight=30001\nviewerState:lastFloatingBottom=-20\n",
         [](const qorViewerConfig& c) {
             // A value that wrapped around 16 bits is brought back by subtracting 65536: 65000 -
             // 65536 = -536.
             EXPECT_EQ(c.lastFloatingLeft, -536);
             // The largest value left alone: 30000 stays while 30001, on the next line, is taken
             // as wrapped and becomes -35535. The two cases pin the limit from both sides.
             EXPECT_EQ(c.lastFloatingTop, 30000);
             EXPECT_EQ(c.lastFloatingRight, 30001 - 65536);
             // Already negative, so it is kept as stored.
             EXPECT_EQ(c.lastFloatingBottom, -20);
         }},
        {"\"true\" is not a true flag",
         "viewerState:panelLocked=true\nviewerState:toolbarLocked=1\nviewerState:uvOn=2\n",
         [](const qorViewerConfig& c) {
             EXPECT_FALSE(c.panelLocked);
             EXPECT_TRUE(c.toolbarLocked);
             // A number other than 1 is off as well, so a flag is not read as "anything but zero".
             EXPECT_FALSE(c.uvOn);
         }},
        {"missing keys take the file defaults", "calibration:maskOver=0\n",
         [](const qorViewerConfig& c) {
             // Locks default to off when read, unlike a new configuration.
             EXPECT_FALSE(c.panelLocked);
             EXPECT_FALSE(c.toolbarLocked);
             EXPECT_TRUE(c.navigationObjectEnabled);
             // floating() is the opposite of the stored wasFullScreen, so with the key absent the
             // viewer starts in a floating window.
             EXPECT_TRUE(c.floating());
             EXPECT_EQ(c.panelSelected, "infos");
             EXPECT_FALSE(c.maskOver);
             EXPECT_TRUE(c.showReport);
             EXPECT_EQ(c.eizoSelfCalibration.luminance, 160);
             EXPECT_FLOAT_EQ(c.lastCorrelationFactor, 0.6f);
             // The list is never left empty by a file without the key: it falls back to the single
             // display 0, as it does for an empty value.
             EXPECT_EQ(c.displays, std::vector<int32_t>{0});
         }},
        {"empty displays", "desktop:displays=\n",
         [](const qorViewerConfig& c) { EXPECT_EQ(c.displays, std::vector<int32_t>{0}); }},
        {"two displays", "desktop:displays=1,2\n",
         [](const qorViewerConfig& c) {
             EXPECT_EQ(c.displays, (std::vector<int32_t>{1, 2}));
         }},
        {"an empty panel", "viewerState:panelSelected=\n",
         [](const qorViewerConfig& c) { EXPECT_EQ(c.panelSelected, "infos"); }},
        {"a stored panel", "viewerState:panelSelected=notes\nviewerState:wasFullScreen=1\n",
         [](const qorViewerConfig& c) {
             EXPECT_EQ(c.panelSelected, "notes");
             EXPECT_FALSE(c.floating());
         }},
        {"section and key swapped", "viewerState=panelSelected:notes\n",
         [](const qorViewerConfig& c) {
             EXPECT_EQ(c.panelSelected, "infos");
             // The line splits at its first "=", so this one has the key "viewerState" and the
             // value "panelSelected:notes". It is held under that name and leaves the panel at its
             // default.
             EXPECT_EQ(c.getValueStr("viewerState", ""), "panelSelected:notes");
         }},
        {"lines without both marks are ignored; a later line wins",
         "garbage\nviewerState:panelSelected\npanelSelected=fx\nviewerState:panelSelected=meas\n"
         "viewerState:panelSelected=channels\r\n",
         [](const qorViewerConfig& c) {
             EXPECT_EQ(c.panelSelected, "channels");
             // Of the five lines, three lack the ":" or the "=" in the key and are not held at
             // all. The last two share one key, which leaves a single entry with the later value,
             // its carriage return removed.
             EXPECT_EQ(c.values.size(), 1u);
         }},
        {"calibration values",
         "calibration:lastSensorPlugin=i1Pro\ncalibration:eizoSelfLuminance=120\n"
         "calibration:lastCorrelationFactor=0.75\ncalibration:unmanagedDisplays=A|B\n"
         "calibration:metamerismTargets=ann#Monitor 2:250,240,230:95,1.5,-2:1\n",
         [](const qorViewerConfig& c) {
             EXPECT_EQ(c.lastSensorPlugin, "i1Pro");
             EXPECT_EQ(c.eizoSelfCalibration.luminance, 120);
             EXPECT_FLOAT_EQ(c.lastCorrelationFactor, 0.75f);
             EXPECT_EQ(c.unmanaged, (std::vector<std::string>{"A", "B"}));
             // Fatal, since the entry is read by index below.
             ASSERT_EQ(c.metamerism.size(), 1u);
             EXPECT_EQ(c.metamerism[0].displayName, "Monitor 2"); // kept as written
             EXPECT_TRUE(c.metamerism[0].enabled);
         }},
    };
    // A new configuration for each case, so a value can only come from the file just written or
    // from the defaults.
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeConfig("viewer.cfg", c.file);
        qorViewerConfig config;
        config.load(false, true);
        EXPECT_TRUE(config.loaded);
        c.check(config);
    }
}

// Sets the raw text directly in values, without a file, to test the conversion by itself.
TEST_F(ViewerConfigTest, FlagValuesCountOnlyOneAsTrue)
{
    qorViewerConfig config;
    // "+1" counts as true and "-1" as false: the text is read as a number and compared with 1, not
    // matched as a string.
    const std::vector<std::pair<std::string, bool>> cases = {{"1", true},     {"+1", true}, {"0", false}, {"2", false},
                                                             {"true", false}, {"", false},  {"-1", false}};
    for (const auto& [text, expected] : cases) {
        config.values["viewerState:uvOn"] = text;
        // The default passed is the opposite of what is expected, so a read that fell back on it
        // would fail. The case of "" therefore shows that a key present without a value is false,
        // and is not treated as absent.
        EXPECT_EQ(config.getValue("viewerState:uvOn", !expected), expected) << '"' << text << '"';
    }
    EXPECT_TRUE(config.getValue("viewerState:absent", true));
    // The explicit int32_t selects the integer form of getValue(), as the float literal on the
    // next line selects its own; the type of the default decides how the text is read.
    EXPECT_EQ(config.getValue("viewerState:absent", int32_t(7)), 7);
    EXPECT_FLOAT_EQ(config.getValue("viewerState:absent", 0.25f), 0.25f);
}

// Compares the whole file as text, because the order of keys, the number formats and the closing
// line feed are all part of what is stored.
TEST_F(ViewerConfigTest, SavedFileKeepsKeyOrderAndNumberFormats)
{
    qorViewerConfig config;
    // Needed although there is nothing to read: save() refuses a configuration that was never
    // loaded.
    config.load(false, false); // no file at all: the current values stay
    config.displays = {1, 2};
    config.setFloating(false);
    // Positions lose their fraction towards zero when written: -536.7 is stored as -536, not -537,
    // and 20.9 as 20.
    config.lastFloatingLeft = -536.7;
    config.lastFloatingTop = 20.9;
    config.lastFloatingRight = 1200;
    config.lastFloatingBottom = 900.5;
    config.panelSelected = "notes";
    config.panelLocked = false;
    config.autoNotesRefresh = true;
    config.lastSelectedDisplayIndex = 1;
    config.lastDisplayPlugin = "Generic";
    config.recalibrate = true;
    config.eizoSelfCalibration.luminance = 120;
    // Blue and a are left unset on purpose, so the stored text shows their defaults, 255 and 0,
    // among the set values.
    metamerismTarget target;
    target.userName = "ann";
    target.displayName = "Monitor";
    target.red = 250;
    target.green = 240.5f;
    target.L = 95;
    target.b = -1.25f;
    target.enabled = true;
    config.metamerism.add(target);
    config.unmanaged.add("Projector");
    config.unmanaged.add("TV");
    // Written with six significant digits, so 0.123456789 becomes 0.123457 in the file.
    config.lastCorrelationFactor = 0.123456789f;
    config.save(false, false);

    // Every key is written, including those still at their defaults, so an empty plugin name
    // appears as a key with nothing after the "=".
    EXPECT_EQ(storedConfig(), "desktop:displays=1,2\n"
                              "viewerState:wasFullScreen=1\n"
                              "viewerState:lastFloatingLeft=-536\n"
                              "viewerState:lastFloatingTop=20\n"
                              "viewerState:lastFloatingRight=1200\n"
                              "viewerState:lastFloatingBottom=900\n"
                              "viewerState:panelSelected=notes\n"
                              "viewerState:panelLocked=0\n"
                              "viewerState:toolbarLocked=1\n"
                              "viewerState:navigationObjectEnabled=1\n"
                              "viewerState:thumbnailsBarEnabled=1\n"
                              "viewerState:tilesDownloadProgressEnabled=1\n"
                              "viewerState:imgHighlightEnabled=1\n"
                              "viewerState:imgBackgroundWhitePoint=1\n"
                              "viewerState:autoNotesRefresh=1\n"
                              "viewerState:uvOn=1\n"
                              "calibration:lastSelectedDisplayIndex=1\n"
                              "calibration:lastDisplayPlugin=Generic\n"
                              "calibration:lastSensorPlugin=\n"
                              "calibration:showReport=1\n"
                              "calibration:recalibrate=1\n"
                              "calibration:maskOver=1\n"
                              "calibration:eizoSelfEnabled=0\n"
                              "calibration:eizoSelfIlluminant=D50\n"
                              "calibration:eizoSelfLuminance=120\n"
                              "calibration:eizoSelfScheduleDay=Daily\n"
                              "calibration:eizoSelfScheduleTime=Midnight\n"
                              "calibration:ignoreSelfCalibrationOption=0\n"
                              "calibration:metamerismTargets=ann#Monitor:250,240.5,255:95,0,-1.25:1\n"
                              "calibration:unmanagedDisplays=Projector|TV\n"
                              "calibration:lastCorrelationFactor=0.123457\n");

    // And it reads back as it was held (positions as the integers written).
    qorViewerConfig again;
    again.load(false, false);
    EXPECT_EQ(again.displays, config.displays);
    EXPECT_FALSE(again.floating());
    EXPECT_EQ(again.lastFloatingLeft, -536);
    EXPECT_EQ(again.lastFloatingBottom, 900);
    EXPECT_EQ(again.panelSelected, "notes");
    EXPECT_FALSE(again.panelLocked);
    EXPECT_TRUE(again.toolbarLocked);
    EXPECT_TRUE(again.autoNotesRefresh);
    EXPECT_EQ(again.lastSelectedDisplayIndex, 1);
    EXPECT_EQ(again.lastDisplayPlugin, "Generic");
    EXPECT_TRUE(again.recalibrate);
    EXPECT_EQ(again.eizoSelfCalibration.luminance, 120);
    // Compared through their stored form, which covers every field of every target in one
    // comparison.
    EXPECT_EQ(again.metamerism.collect(), config.metamerism.collect());
    EXPECT_EQ(again.unmanaged, config.unmanaged);
    // Compared with the rounded number and not with config's own value: EXPECT_FLOAT_EQ allows a
    // difference of four float steps, and the rounding to six digits moves this value by more than
    // that.
    EXPECT_FLOAT_EQ(again.lastCorrelationFactor, 0.123457f);
}

// Guards against writing defaults over settings that were never read. The test covers both
// situations: no file yet, and a file that must stay as it is.
TEST_F(ViewerConfigTest, SaveBeforeLoadIsRefused)
{
    qorViewerConfig config;
    config.panelSelected = "fx";
    ::testing::internal::CaptureStderr();
    config.save(false, false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Looks for the message within the output, so other text around it does not fail the test.
    EXPECT_NE(err.find("Don't save a config unless it was loaded first\n"), std::string::npos) << err;
    // The refusal leaves no trace, not even an empty file, which a later load() would take for a
    // stored configuration.
    EXPECT_FALSE(std::filesystem::exists(mConfigs / "viewer.cfg"));

    writeConfig("viewer.cfg", "viewerState:panelSelected=notes\n");
    // Still refused: a file that appeared in the meantime does not count as having been loaded by
    // this object.
    config.save(false, false);
    EXPECT_EQ(storedConfig(), "viewerState:panelSelected=notes\n");
}

// Two configurations share one file. The second to save must not put back the calibration values
// it read before the first one changed them.
TEST_F(ViewerConfigTest, SavingWithRereadKeepsAnotherWritersCalibration)
{
    writeConfig("viewer.cfg", "viewerState:panelSelected=notes\ncalibration:lastSensorPlugin=old\n");
    // Loaded before the change, so it goes on holding "old" as the sensor plugin until its own
    // save.
    qorViewerConfig viewer;
    viewer.load(false, true);
    qorViewerConfig widget;
    widget.load(false, false);

    // The calibration dialog changes the calibration values and saves them.
    widget.lastSensorPlugin = "i1Display";
    widget.recalibrate = true;
    widget.unmanaged.add("Projector");
    // From here the file is newer than what the viewer's object holds.
    widget.save(false, false);

    // The viewer then saves its own state over the file.
    viewer.panelSelected = "channels";
    viewer.displays = {2};
    // The reread takes place as part of the save: the calibration values are taken from the file,
    // and the viewer's own panel and displays are then written with them. A plain write of the
    // held values would bring "old" back.
    viewer.save(true, true);

    qorViewerConfig reader;
    // A third object reads the result, so the checks concern the file and not what either writer
    // has in memory.
    reader.load(false, false);
    EXPECT_EQ(reader.panelSelected, "channels");
    EXPECT_EQ(reader.displays, std::vector<int32_t>{2});
    EXPECT_EQ(reader.lastSensorPlugin, "i1Display");
    EXPECT_TRUE(reader.recalibrate);
    EXPECT_TRUE(reader.unmanaged.find("Projector"));
    // The viewer holds the calibration values of the file now, its own state unchanged.
    EXPECT_EQ(viewer.lastSensorPlugin, "i1Display");
    EXPECT_EQ(viewer.panelSelected, "channels");
}

// The old file here holds different values for both fields on purpose; if it were read in place of
// the missing one, "fx" and "x" would show up below.
TEST_F(ViewerConfigTest, RereadWithoutAFileKeepsWhatTheConfigurationHolds)
{
    // A first save of a new user: nothing on disk to reread, and the old file must not
    // replace the state this configuration holds.
    writeConfig("viewer.xml", "<root><viewerState panelSelected=\"fx\"/><calibration lastSensorPlugin=\"x\"/></root>");
    qorViewerConfig config;
    // Set by hand because save() insists on it, while calling load() is what this test has to
    // avoid.
    config.loaded = true;
    config.panelSelected = "notes";
    config.lastSensorPlugin = "mine";
    // Asked to reread, but there is no "viewer.cfg": the step must leave the values as they are,
    // and the save must still go through.
    config.save(true, false);
    EXPECT_EQ(config.panelSelected, "notes");
    EXPECT_EQ(config.lastSensorPlugin, "mine");
    qorViewerConfig reader;
    // Reads the file that the save created, which shows that the kept values were also written.
    reader.load(false, false);
    EXPECT_EQ(reader.panelSelected, "notes");
    EXPECT_EQ(reader.lastSensorPlugin, "mine");
}

// The old format follows rules of its own for flags and positions, so this test spells out where
// the two readers differ as well as what they share.
TEST_F(ViewerConfigTest, OldXmlFileIsReadWhenThereIsNoConfigFile)
{
    writeConfig("viewer.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <desktop displays="1,3"/>
  <viewerState wasFullScreen="true" lastFloatingLeft="65000" lastFloatingTop="12.5" panelSelected=""
               panelLocked="1" thumbnailsBarEnabled="false" uvOn="0"/>
  <calibration lastSensorPlugin="i1Pro" recalibrate="true" eizoSelfLuminance="140"
               unmanagedDisplays="TV" metamerismTargets="bob#Screen:1,2,3:4,5,6:0"
               lastCorrelationFactor="0.5"/>
</root>)");
    qorViewerConfig config;
    config.load(false, true);
    EXPECT_TRUE(config.loaded);
    EXPECT_EQ(config.displays, (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(config.floating());
    // In "viewer.cfg" the same 65000 would be read as -536.
    EXPECT_DOUBLE_EQ(config.lastFloatingLeft, 65000); // no correction in the old file
    // The fraction is kept on reading; it is lost only when the position is written in the new
    // format.
    EXPECT_DOUBLE_EQ(config.lastFloatingTop, 12.5);
    // An empty attribute is treated like a missing one, the same as in the new file.
    EXPECT_EQ(config.panelSelected, "infos");
    EXPECT_TRUE(config.panelLocked);
    EXPECT_FALSE(config.toolbarLocked);
    EXPECT_FALSE(config.thumbnailsBarEnabled);
    EXPECT_FALSE(config.uvOn);
    EXPECT_EQ(config.lastSensorPlugin, "i1Pro");
    EXPECT_TRUE(config.recalibrate); // the old file's readers take "true"
    EXPECT_EQ(config.eizoSelfCalibration.luminance, 140);
    EXPECT_TRUE(config.unmanaged.find("TV"));
    ASSERT_EQ(config.metamerism.size(), 1u);
    EXPECT_EQ(config.metamerism[0].userName, "bob");
    EXPECT_FLOAT_EQ(config.lastCorrelationFactor, 0.5f);

    // Once "viewer.cfg" exists, the old file is no longer read.
    config.save(false, false);
    // Changed after the save, so the two files now disagree and the next load() shows which one it
    // used.
    writeConfig("viewer.xml", "<root><viewerState panelSelected=\"fx\"/></root>");
    qorViewerConfig next;
    next.load(false, true);
    // "infos" is what the save wrote; "fx" would mean that the old file had been read again.
    EXPECT_EQ(next.panelSelected, "infos");
    EXPECT_EQ(next.displays, (std::vector<int32_t>{1, 3}));
}

// Two ways of having nothing usable: no file at all, and an XML file whose last tag is cut off.
// Neither may reset a value that the configuration already holds.
TEST_F(ViewerConfigTest, MissingOrBrokenFilesLeaveTheValues)
{
    // The empty string stands for the case without a file: nothing is written for it.
    for (const char* xml : {"", "<root><viewerState panelSelected=\"fx\"></root"}) {
        SCOPED_TRACE(xml);
        // Removes the folder with everything in it, so each pass starts without files and the
        // first really runs without a folder.
        std::filesystem::remove_all(mConfigs);
        if (*xml)
            writeConfig("viewer.xml", xml);
        qorViewerConfig config;
        config.panelSelected = "notes";
        config.displays = {4};
        config.load(false, true);
        // Counts as loaded although nothing was read, which is what allows a new user's first
        // save().
        EXPECT_TRUE(config.loaded);
        // The broken file names the panel "fx" before the place where it ends, so nothing is taken
        // from a document that does not parse as a whole.
        EXPECT_EQ(config.panelSelected, "notes");
        EXPECT_EQ(config.displays, std::vector<int32_t>{4});
    }
}

// The file is a plain list of lines, so a line feed inside a value would start a line of its own
// and could set another key. Names that come from outside must therefore lose their control
// characters on the way to the file.
TEST_F(ViewerConfigTest, LineBreaksInNamesAddNoKeys)
{
    qorViewerConfig config;
    config.load(false, false);
    // A display name from EDID and a user name from the server, each with a line feed
    // followed by what would read as a key of its own.
    config.unmanaged.add("Dell\ncalibration:recalibrate=1");
    metamerismTarget target;
    // Carries a carriage return and a line feed, so both have to be dropped, not only the one that
    // ends a line.
    target.userName = "eve\r\nviewerState:panelSelected=fx";
    // The closing \x07 is a control character that breaks no line, placed at the end of a name to
    // go with the line feed in its middle.
    target.displayName = "Screen\ncalibration:showReport=0\x07";
    config.metamerism.add(target);
    config.lastSensorPlugin = "sensor\n\tdesktop:displays=5";
    config.save(false, false);

    const std::vector<std::string> lines = storedLines();
    // One line for each key and no more. It is fatal because the loop below uses the same index
    // for both lists.
    ASSERT_EQ(lines.size(), kFileKeys.size());
    // rfind() with position 0 can only match at the start, so a result of 0 means that the line
    // begins with its key. An injected line would shift those after it and fail here.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(kFileKeys[i] + "=", 0), 0u) << lines[i];

    qorViewerConfig reader;
    reader.load(false, false);
    // The values read back are the defaults, not the ones spelled inside the names:
    // "recalibrate=1" and "showReport=0" had no effect.
    EXPECT_FALSE(reader.recalibrate);
    EXPECT_TRUE(reader.showReport);
    EXPECT_EQ(reader.panelSelected, "infos");
    EXPECT_EQ(reader.displays, std::vector<int32_t>{0});
    std::set<std::string> keys;
    for (const auto& entry : reader.values)
        keys.insert(entry.first);
    // Compares sets in both directions, so an extra key fails as well as a missing one.
    EXPECT_EQ(keys, std::set<std::string>(kFileKeys.begin(), kFileKeys.end()));
    // The names come back without the control characters.
    EXPECT_TRUE(reader.unmanaged.find("Dellcalibration:recalibrate=1"));
    // The text after the line feed and tab is joined to the name. It contains a second "=", which
    // stays in the value because the line is split at the first.
    EXPECT_EQ(reader.lastSensorPlugin, "sensordesktop:displays=5");
    ASSERT_EQ(reader.metamerism.size(), 1u);
    EXPECT_EQ(reader.metamerism[0].userName, "eveviewerState:panelSelected=fx");
}

// The form is user#display:red,green,blue:L,a,b:enabled. Parts may be missing from the end, and
// what is missing or malformed leaves the field as it was.
TEST(MetamerismTargetTest, StringFormsParseAndPrint)
{
    struct Case {
        const char* text;
        const char* user;
        const char* display;
        float rgb[3];
        float lab[3];
        bool enabled;
    };
    // In "u#D:1,2:4,5,6,7:yes" one colour piece has two numbers and the other four. Neither is
    // taken in part, so both keep their defaults, and "yes" does not switch the target on.
    const Case cases[] = {
        {"ann#Monitor:250,240.5,230:95,0.5,-2:1", "ann", "Monitor", {250, 240.5f, 230}, {95, 0.5f, -2}, true},
        {"ann#Monitor:250,240,230:95,0,0:0", "ann", "Monitor", {250, 240, 230}, {95, 0, 0}, false},
        // Without "#" the user name keeps its value (here the default, empty).
        {"Monitor:1,2,3", "", "Monitor", {1, 2, 3}, {100, 0, 0}, false},
        // Malformed colour pieces keep the defaults; the flag is only "1".
        {"u#D:1,2:4,5,6,7:yes", "u", "D", {255, 255, 255}, {100, 0, 0}, false},
        {"u#D", "u", "D", {255, 255, 255}, {100, 0, 0}, false},
        {"u#", "u", "", {255, 255, 255}, {100, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        metamerismTarget target;
        target.parseString(c.text);
        EXPECT_EQ(target.userName, c.user);
        EXPECT_EQ(target.displayName, c.display);
        EXPECT_FLOAT_EQ(target.red, c.rgb[0]);
        EXPECT_FLOAT_EQ(target.green, c.rgb[1]);
        EXPECT_FLOAT_EQ(target.blue, c.rgb[2]);
        EXPECT_FLOAT_EQ(target.L, c.lab[0]);
        EXPECT_FLOAT_EQ(target.a, c.lab[1]);
        EXPECT_FLOAT_EQ(target.b, c.lab[2]);
        EXPECT_EQ(target.enabled, c.enabled);
        metamerismTarget copy;
        // Printing and parsing again must give the same text, which holds for malformed input too:
        // what is printed is always the complete form.
        copy.parseString(target.makeString());
        EXPECT_EQ(copy.makeString(), target.makeString());
    }
    metamerismTarget fresh;
    // The printed defaults: white at 255, an L of 100 with a and b at 0, switched off, and both
    // names empty around the "#".
    EXPECT_EQ(fresh.makeString(), "#:255,255,255:100,0,0:0");

    metamerismTarget keepsUser;
    keepsUser.userName = "zoe";
    // The user name was set before parsing, so an implementation that cleared it for a text
    // without "#" would fail here; the table above could not show that, its default being empty.
    keepsUser.parseString("Panel:1,1,1");
    EXPECT_EQ(keepsUser.userName, "zoe");
}

// The number a desktop adds to tell displays apart can change, so a lookup ignores it. The rest
// shows where the name is stripped and where it is kept as written.
TEST(MetamerismTargetTest, DisplayNamesAreMatchedWithoutTheDesktopsNumber)
{
    // Only a space followed by a single digit from 1 to 9 at the end is removed, and only if
    // something remains: "a 1" becomes "a", while " 1", "Monitor 0" and "Monitor 10" stay whole.
    const std::vector<std::pair<std::string, std::string>> strips = {
        {"Monitor 2", "Monitor"},
        {"Monitor 9", "Monitor"},
        {"Monitor 0", "Monitor 0"},
        {"Monitor 10", "Monitor 10"},
        {"Monitor2", "Monitor2"},
        {" 1", " 1"},
        {"a 1", "a"},
        {"", ""},
    };
    for (const auto& [name, stripped] : strips)
        EXPECT_EQ(metamerismOptions::stripDisplayName(name), stripped) << '"' << name << '"';

    metamerismOptions options;
    // Targets are separated by "|". Their names are stored as they stand in the text, so the
    // second one remains "Monitor 2".
    options.fill("ann#Monitor:250,250,250:100,0,0:1|bob#Monitor 2:1,2,3:4,5,6:0");
    ASSERT_EQ(options.size(), 2u);
    // The name asked for is stripped from "Monitor 3" to "Monitor" and then matches the first
    // entry.
    metamerismTarget* found = options.find("ann", "Monitor 3");
    ASSERT_NE(found, nullptr);
    EXPECT_FLOAT_EQ(found->red, 250);
    // Only the name asked for is stripped, not the stored one, so "Monitor" is compared with
    // "Monitor 2" and nothing is found.
    EXPECT_EQ(options.find("bob", "Monitor"), nullptr); // stored as written, "Monitor 2"
    EXPECT_EQ(options.find("carl", "Monitor"), nullptr);

    // Adding for a known user and display overwrites; another user appends.
    metamerismTarget update;
    update.userName = "ann";
    update.displayName = "Monitor 4";
    update.red = 200;
    update.enabled = false;
    // "Monitor 4" is reduced to "Monitor" and meets ann's entry. All its colour values are
    // replaced, not just red: green and blue go from 250 to the update's 255.
    options.add(update);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].displayName, "Monitor");
    EXPECT_FLOAT_EQ(options[0].red, 200);
    EXPECT_FALSE(options[0].enabled);
    update.userName = "carl";
    // Same display but another user, so no entry matches and one is appended. Its name is stored
    // without the number, as "Monitor", unlike a name that came in through fill().
    options.add(update);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options.collect(), "ann#Monitor:200,255,255:100,0,0:0|bob#Monitor 2:1,2,3:4,5,6:0|"
                                 "carl#Monitor:200,255,255:100,0,0:0");

    // An empty text replaces the list with an empty one, not with one target of default values.
    options.fill("");
    EXPECT_TRUE(options.empty());
}

// Replaces the service that changes the display's tables with a function that notes its arguments,
// so no real display is touched.
TEST(MetamerismTargetTest, ApplyingScalesTheDisplaysTables)
{
    // Static, so the lambda can write to it without a capture.
    static std::vector<float> seen;
    metamerismTarget::sScaleVideoLUTs = [](int32_t display, float r, float g, float b, bool apply) {
        // All five arguments are put in one list of floats, the flag as 1 or 0, so a single
        // comparison covers them.
        seen = {float(display), r, g, b, apply ? 1.0f : 0.0f};
    };
    metamerismTarget target;
    target.red = 255;
    target.green = 127.5f;
    target.blue = 0;
    // The colours are scaled from 0..255 to 0..1: 255 gives 1, 127.5 gives 0.5 and 0 stays 0.
    target.applyToDisplay(2);
    // The hook is a static member shared by the whole program, so it is cleared before the test
    // ends; the last call below also depends on its being empty.
    metamerismTarget::sScaleVideoLUTs = nullptr;
    EXPECT_EQ(seen, (std::vector<float>{2, 1, 0.5f, 0, 1}));
    target.applyToDisplay(1); // without the service nothing happens
}

// Covers the list's stored form, which uses "|" like the metamerism targets, and how the
// configuration uses the list to decide on a display.
TEST(UnmanagedDisplaysTest, ListOperationsAndManagedDisplays)
{
    unmanagedDisplays list;
    list.fill("A||B|");
    // An empty piece between two separators is kept as a name, but the one after the last
    // separator is not, so "A||B|" gives three entries.
    EXPECT_EQ(list, (std::vector<std::string>{"A", "", "B"}));
    list.add("A");
    list.add("C");
    list.remove("");
    // "A" was already there and is not added twice, "C" goes to the end, and removing "" takes out
    // the empty entry.
    EXPECT_EQ(list.collect(), "A|B|C");
    // Names are compared with their case, so "a" does not find "A".
    EXPECT_FALSE(list.find("a"));
    list.fill("");
    EXPECT_TRUE(list.empty());

    qorViewerConfig config;
    config.unmanaged.add("TV");
    EXPECT_FALSE(config.isDisplayManaged("TV"));
    EXPECT_TRUE(config.isDisplayManaged("Monitor"));
    config.displays.clear();
    // With no displays chosen the list of unmanaged ones is not applied: "TV" is still in it, yet
    // counts as managed.
    EXPECT_TRUE(config.isDisplayManaged("TV"));
}

// The configuration takes over the objects handed to storeImagePosition(), so the test deletes
// none of them and must not use one after it has been replaced or removed.
TEST(ViewerConfigPositionsTest, StoredPositionsAreOwnedAndReplaced)
{
    qorViewerConfig config;
    auto* first = new qorViewerConfigImagePosition;
    first->proofImageID = 7;
    first->url = "a";
    first->indexInLayout = 3;
    first->row = 1;
    auto* second = new qorViewerConfigImagePosition;
    second->proofImageID = 8;
    second->url = "b";
    second->indexInLayout = 2;
    second->zoomFactor = 2;
    config.storeImagePosition(first);
    config.storeImagePosition(second);
    // The same image ID and URL as the first object, which makes it a replacement and not a third
    // entry.
    auto* again = new qorViewerConfigImagePosition;
    again->proofImageID = 7;
    again->url = "a";
    again->indexInLayout = 5;
    config.storeImagePosition(again);
    // Fatal, because the entries are read by index from here on.
    ASSERT_EQ(config.imagePositions.size(), 2u);
    // The replacement stands at the end and not in the place of the old entry, so the remaining
    // one has moved to index 0. Code that holds an index across a store would read the wrong
    // image.
    EXPECT_EQ(config.imagePositions[1], again);

    // Takes the URLs that stay selected. An entry not named loses its place in the layout, shown
    // by the index -1, but is kept with its zoom so that the view can be restored later.
    config.markImagesAsSelected({"a"});
    EXPECT_EQ(config.imagePositions[1]->indexInLayout, 5);
    EXPECT_EQ(config.imagePositions[0]->indexInLayout, -1);
    EXPECT_FLOAT_EQ(config.imagePositions[0]->zoomFactor, 2);

    // Removes by image ID alone, without the URL; the other entry stays and moves nowhere, being
    // already first or taking the free place.
    config.removeImagePosition(8);
    ASSERT_EQ(config.imagePositions.size(), 1u);
    EXPECT_EQ(config.imagePositions[0]->proofImageID, 7);
}

} // namespace
