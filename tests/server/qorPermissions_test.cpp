// Permissions documents and server-preferences documents.
#include "server/qorPermissions.h"
#include "server/qorServerPrefs.h"

#include "foundation/Base64.h"
#include "serverTestSupport.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string permissionsDoc(const std::string& children) { return "<permissions>" + children + "</permissions>"; }

TEST(Permissions, SlotTableHas52NamedRightsInTheirNumbers)
{
    int named = 0;
    // Each name must lead back to its own slot, which would fail if two slots shared a name. Slots
    // 0 to 53 without the unnamed 23 and 50 make the 52 names counted below.
    for (int slot = 0; slot < qorPermissions::kSlotCount; ++slot) {
        if (const char* name = qorPermissions::slotName(slot)) {
            ++named;
            EXPECT_EQ(qorPermissions::slotOf(name), slot) << name;
        }
    }
    EXPECT_EQ(named, qorPermissions::kNamedRights);
    EXPECT_EQ(qorPermissions::slotName(23), nullptr);
    EXPECT_EQ(qorPermissions::slotName(50), nullptr);
    EXPECT_STREQ(qorPermissions::slotName(0), "InkvaneMode");
    EXPECT_STREQ(qorPermissions::slotName(22), "CanBypassCalibration");
    EXPECT_STREQ(qorPermissions::slotName(24), "CanEditTICLimit");
    EXPECT_STREQ(qorPermissions::slotName(49), "CanSignoffAllFiles");
    EXPECT_STREQ(qorPermissions::slotName(51), "CanBypassPasswordForSignoff");
    EXPECT_STREQ(qorPermissions::slotName(53), "CanUseFx");
    EXPECT_EQ(qorPermissions::slotOf("CanFly"), -1);
    EXPECT_EQ(qorPermissions::slotName(54), nullptr);
    EXPECT_EQ(qorPermissions::slotName(-1), nullptr);
}

// A record that has read nothing grants all rights, the unnamed slots included. It is parse that
// takes them away, so code that must refuse by default has to call it. A slot number outside the
// table is refused even here.
TEST(Permissions, ConstructedGrantsEverything)
{
    qorPermissions p;
    for (int slot = 0; slot < qorPermissions::kSlotCount; ++slot)
        EXPECT_TRUE(p.get(slot)) << slot;
    EXPECT_EQ(p.maxImageZoom, 550);
    EXPECT_FALSE(p.get(54));
}

TEST(Permissions, OnlyListedRightsAreGranted)
{
    qorPermissions p;
    // parse clears all the rights before it reads the document, so the one listed is the only one
    // left from a record that granted everything.
    ASSERT_TRUE(p.parse(permissionsDoc("<CanUseFx value='true'/>")));
    for (int slot = 0; slot < qorPermissions::kSlotCount; ++slot)
        EXPECT_EQ(p.get(slot), slot == qorPermissions::kUseFx) << slot;
    EXPECT_EQ(p.maxImageZoom, 550);
    EXPECT_EQ(p.zoomLimit(), 550);
}

TEST(Permissions, ValuesMirrorSlotAndZoomLimit)
{
    struct Case {
        const char* children;
        int slot;
        bool granted;
    };
    // Only "1" and "true" grant among these values; another word or a missing attribute refuses.
    // Slot 23 has no name of its own and follows CanEditSourceProfile in both directions.
    const Case cases[] = {
        {"<CanSendEmail value='1'/>", 7, true},
        {"<CanSendEmail value='yes'/>", 7, false},
        {"<CanSendEmail/>", 7, false},
        {"<CanSendEmail value='true'/><CanSendEmail value='false'/>", 7, false}, // last counts
        {"<CanEditSourceProfile value='true'/>", 23, true},                      // mirrors 26
        {"<CanEditSourceProfile value='false'/>", 23, false},
    };
    for (const Case& c : cases) {
        qorPermissions p;
        ASSERT_TRUE(p.parse(permissionsDoc(c.children)));
        EXPECT_EQ(p.get(c.slot), c.granted) << c.children;
        EXPECT_FALSE(p.get(50));
    }

    qorPermissions zoom;
    ASSERT_TRUE(zoom.parse(permissionsDoc("<CanLimitMagnification value='true' maxImageZoom='1600'/>")));
    EXPECT_TRUE(zoom.get(qorPermissions::kLimitMagnification));
    EXPECT_EQ(zoom.zoomLimit(), 1600);
    // The same record reads a second document. The number is stored whether or not the right is
    // granted, but zoomLimit uses it only with the right: maxImageZoom is 1600 in both readings,
    // while the limit goes from 1600 back to 550.
    ASSERT_TRUE(zoom.parse(permissionsDoc("<CanLimitMagnification value='false' maxImageZoom='1600'/>")));
    EXPECT_EQ(zoom.maxImageZoom, 1600);
    EXPECT_EQ(zoom.zoomLimit(), 550);
}

// An unreadable document returns false and also withdraws every right the constructor gave, so a
// caller that ignores the result still ends up with none.
TEST(Permissions, UnreadableDocumentGrantsNothing)
{
    for (const std::string text : {"", "not xml at all", "\x01\x02"}) {
        qorPermissions p;
        EXPECT_FALSE(p.parse(text));
        for (int slot = 0; slot < qorPermissions::kSlotCount; ++slot)
            EXPECT_FALSE(p.get(slot)) << slot;
        EXPECT_EQ(p.zoomLimit(), 550);
    }
}

TEST(Permissions, UnknownRightIsLoggedAndIgnored)
{
    qorPermissions p;
    ASSERT_TRUE(p.parse(permissionsDoc("<CanFly value='true'/><CanOpenFiles value='true'/>")));
    EXPECT_TRUE(p.get(2));
    // The message is looked for anywhere in the file, since the log directory is shared and can
    // hold lines from elsewhere. An unknown name does not end the reading: the right after it is
    // still granted.
    const auto log = std::filesystem::path(lumivane_test::sharedLogsDir()) / "KX" / "logs" / "errors.log";
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_NE(lumivane_test::readFile(log).find("Unknown permission: CanFly"), std::string::npos);
}

TEST(ServerPrefs, DefaultsAndBuiltInProcesses)
{
    qorServerPrefs prefs;
    EXPECT_EQ(prefs.defaultProfileName, "SWOP2006_Coated3v2");
    EXPECT_EQ(prefs.defaultRGBProfileFingerprint, "900115f945b69c5e8325a91277f9ce16");
    EXPECT_EQ(prefs.defaultRenderingIntent, 3);
    EXPECT_EQ(prefs.inkWarning, 280);
    EXPECT_EQ(prefs.signoffModel, "5.x");
    EXPECT_EQ(prefs.defaultPrintProcess, "Offset/Gravure");
    EXPECT_NE(prefs.getAdminProcess("Offset/Gravure"), nullptr);
    EXPECT_NE(prefs.getAdminProcess("Flexo/InkJet"), nullptr);
    EXPECT_EQ(prefs.getAdminProcess("Screen"), nullptr);
}

TEST(ServerPrefs, DocumentFields)
{
    const std::string processes =
        Base64::encode("<root><process name='Screen'><channel id='All' curve='0|0|100|100|' opacity='0.5'/></process>"
                       "<process name='Screen'/></root>");
    // Several values are deliberately irregular: "310%" reads as 310, "soon" reads as 0,
    // "Flexo/Inkjet" is changed to the built-in spelling "Flexo/InkJet", the map entry "bad" has
    // no colon and is dropped, and the unknown element is ignored.
    const std::string doc = "<xmlPrefs><defaultProfileName>CMYK A &amp; B</defaultProfileName>"
                            "<defaultRenderingIntent>Perceptual</defaultRenderingIntent>"
                            "<spotChannelWarnings>false</spotChannelWarnings><inkWarning>310%</inkWarning>"
                            "<calibrationIntervalInDays>soon</calibrationIntervalInDays>"
                            "<defaultPrintProcess>Flexo/Inkjet</defaultPrintProcess>"
                            "<defaultProcessesV6>" +
                            processes +
                            "</defaultProcessesV6>"
                            "<colorSortMap>Cyan:1|Magenta:2|bad</colorSortMap><unknown>x</unknown></xmlPrefs>";
    qorServerPrefs prefs;
    EXPECT_TRUE(prefs.parse(doc));
    EXPECT_EQ(prefs.defaultProfileName, "CMYK A & B");
    // The preferences number the intents Perceptual 2, Relative Colorimetric 1 and Absolute
    // Colorimetric 3. An image's own attribute uses 0 for Perceptual, so the two must not be
    // exchanged without conversion.
    EXPECT_EQ(prefs.defaultRenderingIntent, 2);
    EXPECT_FALSE(prefs.spotChannelWarnings);
    EXPECT_EQ(prefs.inkWarning, 310);
    EXPECT_EQ(prefs.calibrationIntervalInDays, 0);
    EXPECT_EQ(prefs.signoffModel, "5.x"); // absent: kept
    EXPECT_EQ(prefs.defaultPrintProcess, "Flexo/InkJet");
    ASSERT_NE(prefs.getAdminProcess("Screen"), nullptr);
    EXPECT_FLOAT_EQ(prefs.getAdminProcess("Screen")->mOpacities.at("All"), 0.5f);
    EXPECT_EQ(prefs.printProcesses.size(), 3u); // Screen once, plus the two built-ins
    EXPECT_EQ(prefs.colorSortMap.size(), 2u);
    EXPECT_EQ(prefs.colorSortMap.at("Magenta"), "2");

    qorServerPrefs intents;
    intents.parse("<p><defaultRenderingIntent>Relative Colorimetric</defaultRenderingIntent></p>");
    EXPECT_EQ(intents.defaultRenderingIntent, 1);
    intents.parse("<p><defaultRenderingIntent>Absolute Colorimetric</defaultRenderingIntent></p>");
    EXPECT_EQ(intents.defaultRenderingIntent, 3);
}

// Unlike permissions, preferences report success for text they cannot read. Single fields keep
// their earlier values, here 300, but the lists are rebuilt from nothing: the colour map becomes
// empty and the processes are the two built-in ones again.
TEST(ServerPrefs, UnreadableDocumentKeepsFieldsAndRebuildsLists)
{
    qorServerPrefs prefs;
    prefs.parse("<p><inkWarning>300</inkWarning><colorSortMap>A:1</colorSortMap></p>");
    ASSERT_EQ(prefs.colorSortMap.size(), 1u);
    for (const std::string text : {"", "garbage"}) {
        EXPECT_TRUE(prefs.parse(text));
        EXPECT_EQ(prefs.inkWarning, 300);
        EXPECT_TRUE(prefs.colorSortMap.empty());
        EXPECT_EQ(prefs.printProcesses.size(), 2u);
    }
}

// Assignment moves the print processes and copies the other fields. Afterwards the source has no
// processes, while its signoffModel still reads "6.2".
TEST(ServerPrefs, AssignmentHandsOverTheProcesses)
{
    qorServerPrefs fresh;
    fresh.parse("<p><signoffModel>6.2</signoffModel><defaultProcessesV6>" +
                Base64::encode("<root><process name='Screen'/></root>") + "</defaultProcessesV6></p>");
    qorServerPrefs live;
    live = std::move(fresh);
    EXPECT_EQ(live.signoffModel, "6.2");
    EXPECT_NE(live.getAdminProcess("Screen"), nullptr);
    EXPECT_TRUE(fresh.printProcesses.empty()); // NOLINT(bugprone-use-after-move): documented state
    EXPECT_EQ(fresh.signoffModel, "6.2");
}

TEST(PrintProcesses, ProjectDefaultDuplicatesAndDamagedLists)
{
    const std::string list = Base64::encode(
        "<root><process name='_ProjectDefault_' readOnly='true'/><process name='A'/><process name='A'/></root>");
    const qorServerPrefs prefs;
    // The entry named _ProjectDefault_ takes the name passed in and is marked as the default. The
    // second A is dropped, which leaves two processes. A list that cannot be decoded or is not XML
    // gives an empty result.
    const auto parsed = prefs.parsePrintProcesses(list, "Mine");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].mName, "Mine");
    EXPECT_TRUE(parsed[0].mIsDefault);
    EXPECT_TRUE(parsed[0].mReadOnly);
    EXPECT_TRUE(prefs.parsePrintProcesses("%%%", "Mine").empty());
    EXPECT_TRUE(prefs.parsePrintProcesses(Base64::encode("plain"), "Mine").empty());

    // Writing the list out and reading it with another name gives "Other" and not "Mine", so the
    // default entry is written under its marker and can be given a new name at each reading.
    const auto again = prefs.parsePrintProcesses(qorServerPrefs::printProcesses2String64(parsed), "Other");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].mName, "Other");
    EXPECT_EQ(qorPrintProcess::makeProcessDataString({{1, 1}, {100, 100}}), "1|1|100|100|");
}

} // namespace
