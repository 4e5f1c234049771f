// The outcome of a certification run: the HTML certification report in the shared
// "KX Certification Report" folder, the result pane over the viewer and the commands that
// open the last report and the folder of verification sets.
#include "viewer/measurement/qorMeasPanel.h"

#include "QOR_CalSDK/reports/CalibrationReports.h"
#include "QOR_CalSDK/src/QORCalibrator.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/OSXServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "viewer/core/customElements.h"
#include "viewer/core/htmlText.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorViewer.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

// A plain function of this signature, so that its address can be the starting value of
// measReportClock.
std::string utcNow() { return MiscServices::getCurrentDateTime(); }

// writeReport joins the folder path and the file name without adding a separator, so the path
// returned for this name has to end in one.
const char* const kReportFolder = "KX Certification Report";
// Serves both as the id of the group in the pane's description and as the key for setting its
// priority; the two must stay the same text.
const char* const kPaneGroup = "showValidationReport";

// Label and value go into the markup as they are. Callers pass text through measHtmlText first,
// since a name with an angle bracket would otherwise break the table.
std::string plainRow(const std::string& label, const std::string& value)
{
    return "<div><table width='750'><tr><td style='font-size:100%; color: black;' width='200'>" + label +
           "</td><td style='font-size:100%; color: black;'>" + value + "</td></tr></table></div>";
}

std::string boldRow(const std::string& label, const std::string& value)
{
    return "<div><table width='750'><tr><td style='border:0px;font-size:100%; font-weight: bold;' width='200'>" +
           label + "</td><td style='border:0px;font-size:100%; font-weight: bold;'>" + value +
           "</td></tr></table></div>";
}

// Gives an empty name when there is no calibrator or the index lies outside the list; the report
// then shows its display row with a blank value.
std::string currentDisplayName()
{
    if (!qorSDK)
        return {};
    const std::vector<std::string> names = qorSDK->getDisplaysName();
    const int index = qorSDK->currentDisplayIndex();
    if (index < 0 || static_cast<size_t>(index) >= names.size())
        return {};
    return names[static_cast<size_t>(index)];
}

// Cut toward zero to thousandths, printed as a stream prints a float.
std::string threeDecimals(float value)
{
    std::ostringstream out;
    // 1.2345 becomes 1234.5, is cut to 1234 and prints as 1.234, while 2.0 prints as 2 with no
    // zeros added. The stream keeps six significant digits, so 1234.567 prints as 1234.57.
    out << std::trunc(value * 1000.0f) / 1000.0f;
    return out.str();
}

// Escapes the text itself, so callers hand over raw names; escaping them beforehand would show the
// entities in the pane. The position, width, alignment and colour are inserted unchanged and must
// not contain an apostrophe.
std::string paneField(const char* x, int y, const char* width, const char* align, const std::string& colour,
                      const std::string& text)
{
    return "<textField x='" + std::string(x) + "' y='" + std::to_string(y) + "' width='" + width +
           "' height='22' align='" + align + "' color='" + colour + "' fontSize='11' notexture='false' text='" +
           xmlEscape(text) + "'/>";
}

// The opening must end inside a content attribute whose quote is still open: the encoded
// description is appended and the quote closed here. Base64 has no quotes or angle brackets, so a
// whole nested document fits in one attribute.
std::string object64(const std::string& opening, const std::string& description, const std::string& type)
{
    return opening + Base64::encode(description) + "' type='" + type + "'/>";
}

} // namespace

// Replaceable clock of the report. One report calls it twice, first for the file name and then for
// the time printed in the header, so the two can differ slightly and a replacement must cope with
// both calls.
std::string (*measReportClock)() = &utcNow;

// A colon is not allowed in Windows file names, so a time of 10:20:30 becomes 10.20.30. Other
// characters pass unchanged, so the clock's text must otherwise be fit for a file name. Two
// reports with the same clock text get the same name.
std::string measReportFileName(const std::string& utc)
{
    std::string date = utc;
    for (char& c : date)
        if (c == ':')
            c = '.';
    return "KX_Certification_Report_" + date + ".htm";
}

std::string measHtmlText(const std::string& text)
{
    // Names come from the proof server and from files: never markup of the report.
    std::string out;
    // The report's attributes stand in single quotes, so an apostrophe has to become an entity
    // too. This is done on the result of printRules::html, so the ampersand of that entity does
    // not go through the escaping a second time.
    for (const char c : printRules::html(text))
        if (c == '\'')
            out += "&#39;";
        else
            out += c;
    return out;
}

// ---- the report ----

bool mediaWedgeDesc::writeReport()
{
    // The path is fixed before the text is built, because the message about a failure names it as
    // well.
    const std::string folder = commonFolders::getSharedSupportPath4Sure(kReportFolder);
    const std::string path = folder + measReportFileName(measReportClock());
    std::error_code error;
    // The overload with an error code reports a missing or unreadable folder as false instead of
    // throwing. The test below then stops at once, and the report text is not even built.
    const bool folderReady = std::filesystem::is_directory(folder, error);
    if (!folderReady || !ApplicationServices::writeTextFile(path.c_str(), makeHeader() + makeBody())) {
        // The last report written stays the one SHOW DETAILS opens.
        SystemWidgets::messageBox_Ok(tr("Certification Report"),
                                     tr("The certification report could not be written to") + "\n" + path);
        return false;
    }
    // Set only after the file is written. showReport treats an empty path as no report yet, so
    // this assignment is what makes SHOW DETAILS work.
    mReportPath = path;
    return true;
}

std::string mediaWedgeDesc::makeHeader() const
{
    std::string out =
        "<style rhead='text/css'>table.test { width: 750px; font-family: Arial; font-weight: normal; font-size: 10px; "
        "text-align: left;\tborder: 1px solid;\tborder-collapse: collapse;\tborder-spacing: 0px; margin-top: 0px;}";
    out += " table.rhead td { table-layout: fixed; border: 1px solid;}";
    out += " table.rhead th { table-layout: fixed; border: 1px solid;}";
    out += " table.rhead thead {table-layout: fixed; font-size: 12px; display:table-header-group; color: white; "
           "background-color: black;'}";
    out += " table.rhead div {\tfont-size: 12px;}";
    out += " table.rhead tbody {font-size: 12px; display:table-row-group;}";
    out += " table.rhead title {font-family: Arial;\tfont-weight: normal;font-size: 10pt; width: 100%}";
    out += " table.rhead title th {font-size: 100%} div.pagebreakbefore { } div.pagebreakafter {font-size: "
           "10pt;}</style>";
    out += "<div><table width='750'><tr><td style='font-size:140%; font-weight: bold; color: black;'>Lumivane "
           "Client</td><td style='font-size:140%; font-weight: bold; color: black;' align='right'>" +
           measHtmlText(tr("Certification Report")) + "</td></tr></table></div>";
    out += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: white; "
           "background-color: black;'>" +
           measHtmlText(tr("General Results")) + "</td></tr></table></div>";
    out += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: black;' width='200'>" +
           measHtmlText(tr("Report Summary")) + "</td>";
    // Both branches leave the cell open; the next statement closes it before adding the time. A
    // change to one branch has to keep this, or the summary row falls apart.
    out += passed() ? "<td style='font-size:100%; font-weight: bold; color: green;'>" + measHtmlText(tr("Passed"))
                    : "<td style='font-size:100%; font-weight: bold; color: red;'>" + measHtmlText(tr("Failed"));
    out += "</td><td align='right'>" + measHtmlText(measReportClock()) + "</td></tr></table></div>";
    out += plainRow(measHtmlText(tr("Source Profile")), measHtmlText(mSourceProfileName));
    out += plainRow(measHtmlText(tr("Display:")), measHtmlText(currentDisplayName()));
    out += plainRow(measHtmlText(tr("Measuring device:")), measHtmlText(mSensorName));
    // The two figures are numbers formatted here, not outside text, so only their labels are
    // escaped.
    out += boldRow(measHtmlText(tr("Average ΔE  ")), n2s(mAverageDeltaE, 2));
    out += boldRow(measHtmlText(tr("Maximum ΔE  ")), n2s(mMaximumDeltaE, 2));
    return out;
}

std::string mediaWedgeDesc::makeBody() const
{
    std::string out = buildWedgeStrip4Report();
    // The row appears only when there are more readings than set patches. With the first spot at
    // index 24, 24 readings give no row and 25 give one. A negative index is raised to 0 first,
    // since the cast would turn it into a huge number and suppress the row.
    if (mMeasuredDeltaE.size() > static_cast<size_t>(std::max(mFirstSpotIndex, 0)))
        out += boldRow(measHtmlText(tr("Spots Average ΔE  ")), n2s(mSpotsAverageDeltaE, 2));
    return out;
}

std::string mediaWedgeDesc::buildWedgeStrip4Report() const
{
    // Without a loaded set there is no strip, and the body consists at most of the spots row.
    if (mSetPath.empty())
        return {};
    // This index splits the patches: those before it form the grid, those from it on get a row
    // each with their name. The number of cells follows the colours, not the readings, so a run
    // that ended early still shows each patch.
    const int32_t n = mFirstSpotIndex;
    const int32_t all = static_cast<int32_t>(mDisplayRGB.size());
    // The worst patch among the readings that exist; the first of equals.
    int32_t worst = 0;
    if (mMeasuredDeltaE.size() >= 2) {
        // Starting below zero lets a perfect reading of 0 count. For readings 1.2, gap, 3.4, 3.4
        // the result is index 2: the gap is skipped and the equal value after it is not larger.
        // With fewer than two readings, or only gaps, worst stays 0.
        float largest = -1;
        for (size_t i = 0; i < mMeasuredDeltaE.size(); ++i)
            if (!measIsGap(mMeasuredDeltaE[i]) && mMeasuredDeltaE[i] > largest) {
                largest = mMeasuredDeltaE[i];
                worst = static_cast<int32_t>(i);
            }
    }
    // Builds one table cell for grid and spots alike. The index must lie within mDisplayRGB, which
    // is not checked here; both loops below keep to that range.
    const auto cell = [&](int32_t i) {
        const qorVector3& c = mDisplayRGB[static_cast<size_t>(i)];
        const int R = static_cast<int>(c.x), G = static_cast<int>(c.y), B = static_cast<int>(c.z);
        // The Rec. 601 luma weights add up to 1, so the result has the range of the channels.
        // Yellow 255, 255, 0 gives about 226 and gets dark text; blue 0, 0, 255 gives about 29 and
        // gets light text and, if it is the worst patch, a light frame.
        const float luminance = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
        const std::string text = luminance > 200 ? "#333333" : "#EEEEEE";
        const std::string frame = luminance > 50 ? "#333333" : "#CCCCCC";
        const size_t k = static_cast<size_t>(i);
        // A patch without a reading shows a dash rather than another patch's value.
        const std::string label = k < mMeasuredDeltaE.size() && !measIsGap(mMeasuredDeltaE[k])
                                      ? "Δ " + uiUtils::float2String(mMeasuredDeltaE[k], 2)
                                      : std::string("–");
        const std::string border = i == worst ? "border: 3px solid " + frame + ";" : "border: 0px solid;";
        return "<td title='" + label + "' style='" + border + " color: " + text + "; background-color:rgb(" +
               std::to_string(R) + "," + std::to_string(G) + "," + std::to_string(B) +
               "); text-align: center; vertical-align: middle;' height='60' width='60'>" + label + "</td>";
    };
    std::string out = "<table class='report' style='font-size:100%; font-weight: bold;'><thead></thead><tbody "
                      "style='font-size:70%; font-weight:normal;'>";
    // The first spot index can exceed the number of colours, so the grid ends at the smaller of
    // the two. A negative index gives no grid rows at all.
    const int32_t setPatches = std::min(n, all);
    // Rows hold 24 patches. For 30 patches row 0 covers 0 to 23 and row 1 covers 24 to 29; row 2
    // would start at 48 and ends the loop.
    for (int32_t row = 0; row * 24 < setPatches; ++row) {
        out += "<tr>";
        for (int32_t i = row * 24; i <= std::min(row * 24 + 23, setPatches - 1); ++i)
            out += cell(i);
        out += "</tr>";
    }
    for (int32_t i = std::max(n, 0); i < all; ++i) {
        // Names are looked up by the index in the whole list, not counted from the first spot, so
        // mPatchNames has to run parallel to the colours. A shorter list leaves the name cell
        // empty.
        const std::string name = static_cast<size_t>(i) < mPatchNames.size() ? mPatchNames[static_cast<size_t>(i)] : "";
        out += "<tr>" + cell(i) +
               "<td style='vertical-align: middle; text-align: left; font-weight: normal; font-size: 11px; "
               "padding-left: 10px;'>" +
               measHtmlText(name) + "</td></tr>";
    }
    out += "</tbody></table>";
    return out;
}

void mediaWedgeDesc::showReport() const
{
    if (mReportPath.empty())
        return;
    // Two requests: the folder that holds the report, taken from the stored path, and then the
    // report itself.
    OSXServices::openFinder(std::filesystem::path(mReportPath).parent_path().string());
    OSXServices::openFinder(mReportPath);
}

void mediaWedgeDesc::locateFolder() { OSXServices::openFinder(measUserSetsFolder()); }

// ---- the result pane ----

qorCertificationReportDialog::~qorCertificationReportDialog() = default;

// Factory whose address is registered under the type validationReport; the pane's description
// names that type for its group.
std::shared_ptr<qorUIGroup> createCertificationReportDialog(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorCertificationReportDialog>(master);
}

void qorViewer::createCertificationReportPane()
{
    if (!mLayerMaster)
        return;
    // Registered before createGroup below reads the description, because the description refers to
    // this type.
    addDialogElements(ui(), "validationReport", &createCertificationReportDialog);
    const mediaWedgeDesc& set = mMeasurement->mMediaSet;
    // The pane's centre line: the middle of the width with one display, a quarter of it when more
    // are configured. The offset of 250 used with it is half of the pane's width of 500.
    const std::string X = mConfig.displays.size() > 1 ? "25%" : "50%";
    // Evaluated once, so that the colour and the word of the verdict cannot contradict each other.
    const bool passed = set.passed();

    const std::string background =
        "<root><HBox align='absolute' backgroundVisible='false' mouseEventsOnInvisible='true' x='0' y='0' "
        "width='100%' height='100%' color='rgba(0%,0%,0%,0%)' fadeEffect='false' "
        "returnTrueIfContainsMouseOnMoveEvent='true'></HBox></root>";
    const std::string frame = "<root><HBox x='" + X +
                              "-250' y='50%-150' width='500' height='300' align='top' spacing='4' cornerSize='12' "
                              "shadow='on' shadowSize='0' color='rgba(20%,20%,20%,90%)' fadeEffect='false'></HBox>"
                              "<titleBar hideButton='false' draggable='false' text='" +
                              xmlEscape(tr("Certification Report")) +
                              "' x='0' y='0' width='500' height='28' align='left' spacing='4' "
                              "background='rgba(10%,10%,10%,90%)' color='rgba(90%,90%,90%,100%)'></titleBar></root>";
    std::string labels = "<root><VBox visible='true' x='" + X +
                         "-250' y='50%-150' width='500' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    labels += paneField("0", 45, "100%", "center", "white", tr("Set: ") + set.mSetName);
    labels += paneField("0", 71, "50%", "right", "white", tr("Delta Average:"));
    // Cutting instead of rounding keeps an average just below a limit from looking as if it had
    // reached it: 1.9999 reads 1.999, not 2.
    labels += paneField("260", 71, "48", "left", "white", threeDecimals(set.mAverageDeltaE));
    labels += paneField("310", 71, "100", "left", passed ? "green" : "red", passed ? tr("(Passed)") : tr("(Failed)"));
    labels +=
        paneField("0", 97, "100%", "center", "grey", "[" + tr("Source Profile") + "=" + set.mSourceProfileName + "]");
    labels += "</root>";
    // The bar begins 114 below the middle and is 36 high, so it ends at 150, the lower edge of the
    // 300 high frame. A new frame height has to be carried over to this bar and to both buttons.
    const std::string bar = "<root><HBox x='" + X +
                            "-250' y='50%+114' width='500' height='36' shadow='off' "
                            "color='rgba(15%,15%,15%,100%)'/></root>";
    const std::string details =
        "<root><VBox x='" + X +
        "-240' y='50%+120' onClick='showCertificationDetails()' width='130' height='20' shadow='on' shadowSize='4' "
        "color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
        "clickHighlight='rgba(0%,0%,90%,100%)'/><textField id='labelShow' y='0' height='15' margin='0' "
        "align='center' color='white' fontSize='13' notexture='false' text='" +
        xmlEscape(tr("SHOW DETAILS")) + "'/></root>";
    // Starts 150 right of the centre and is 90 wide, so it ends at 240, the mirror image of SHOW
    // DETAILS, which starts at 240 to the left.
    const std::string close =
        "<root><VBox x='" + X +
        "+150' y='50%+120'  disableAfterClick='true' onClick='hideReportPane()' width='90' height='20' shadow='on' "
        "shadowSize='4' color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
        "clickHighlight='rgba(0%,0%,90%,100%)'/><textField id='labelClose' y='0' height='15' margin='0' "
        "align='center' color='white' fontSize='13' notexture='false' text='" +
        xmlEscape(tr("CLOSE")) + "'/></root>";

    // Each part is a complete small document of its own, encoded and placed in the outer one, so
    // quotes inside a part cannot end the attribute that carries it.
    std::string document = "<root><groupBox id='" + std::string(kPaneGroup) + "' content='" +
                           Base64::encode(background) + "' type='validationReport'/>";
    document +=
        object64("<object64 id='mainBox3' needsAlignment='true' visible='true' content='", frame, "titledObject");
    document +=
        object64("<object64 id='ValidatelabelsBox' needsAlignment='false' visible='true' content='", labels, "rect");
    document +=
        object64("<object64 id='calibrateLowButton' needsAlignment='false' visible='true' content='", bar, "rect");
    document +=
        object64("<object64 id='showDetailsButton' needsAlignment='false' visible='true' content='", details, "rect");
    document += object64("<object64 id='closeButton' needsAlignment='false' visible='true' content='", close, "rect");
    document += "</root>";
    // If no group comes back, nothing is shown and no property is set; the written report is not
    // affected.
    if (auto group = createGroup(document, true)) {
        group->setVisible(true);
        setGroupProperty(kPaneGroup, "priority", "5");
        setNeedsDisplay();
    }
}
