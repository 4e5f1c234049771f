// The print job: the print list, the self-printing report "print.html" with its image
// pages, annotations and approvals, and its opening in the desktop's browser.
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/OSXServices.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/printing/printRules.h"

#include <cstdio>

using printRules::html;

namespace {

std::string userName(const qorViewer& viewer)
{
    if (!viewer.mViewerParams)
        return {};
    return viewer.mViewerParams->fullName.empty() ? viewer.mViewerParams->username : viewer.mViewerParams->fullName;
}

const char* const kStyle = "table.report { width: 100%; font-family: Arial; font-weight: normal; font-size: 10px; "
                           "text-align: left;\tborder: 1px solid;\tborder-collapse: collapse;\tborder-spacing: 0px; "
                           "margin-top: 0px;} table.report td, table.report.th{\tborder: 1px solid;} \ttable.report "
                           "thead {font-size: 12px; display:table-header-group;} table.reportdiv{\tfont-size: 12px;} "
                           "table.report tbody {font-size: 12px; display:table-row-group;} table.reporttitle "
                           "{font-family: Arial;\tfont-weight: normal;font-size: 10pt; width: 100%} table.reporttitle "
                           "th {font-size: 100%} div.pagebreakbefore { } div.pagebreakafter {font-size: 10pt;}";

std::string cell(const std::string& text) { return "<td>" + html(text) + "</td>"; }

} // namespace

std::string qorViewer::printFolder() { return commonFolders::getUserTmpPath("print", false); }

void qorViewer::printJob()
{
    printCollectOptions();
    addDelayedAction("removeGroup(printDialog)", 0);
    setNeedsDisplay();
    addDelayedAction("exportPrintableHTML()", 0);
}

std::string qorViewer::exportPrintableImagePages()
{
    mPrintList.clear();
    std::string s = "<div>";
    const qorViewerPrintOptions& o = mPrintOptions;
    if (!o.mPrintImages || !mViewerParams)
        return s + "</div>";
    const std::string printedBy = html(userName(*this));
    for (const auto& image : mViewerParams->images) {
        if (!image)
            continue;
        if (!o.mAllPages) {
            if (!mCurrentProofImage)
                break;
            if (image->parentFileID != mCurrentProofImage->parentFileID || image->pageNumber < o.mPageFrom ||
                image->pageNumber > o.mPageTo)
                continue;
        }
        mPrintList.push_back(image);
        s += "<table class=\"reporttitle\"><tr><td>File Name: " + html(image->name) + ", ";
        if (image->parentFileVersion > 0)
            s += "Revision: " + std::to_string(image->parentFileVersion) + ", ";
        s += "Page: " + std::to_string(image->pageNumber) + ", ";
        const std::string status = image->getSignoffStatus();
        if (o.mPrintStatus && !status.empty())
            s += "Status: " + html(status) + ", ";
        s += "Printed by: " + printedBy + "</td></tr></table>";
        const std::string digest = sPrintDigestFor(image->imageLocation, false);
        s += "<div class=\"pagebreakafter\" ><img style=\"border: 1px solid gray\" " +
             printRules::pictureSizeAttribute(image->width, image->height, o.mPaperWidth, o.mPaperHeight,
                                              o.mScaleToFit) +
             " src=\"" + html(digest) + ".jpg?" + MiscServices::getCurrentDateTime() +
             "\"/></div><h2 style=\"page-break-before: always;\"></h2>";
    }
    return s + "</div>";
}

std::string qorViewer::exportPrintableAnnotationsReport()
{
    if (!mPrintOptions.mPrintAnnotations)
        return "<div/>";
    std::string s = "<div class=\"pagebreakafter\" ";
    if (mPrintOptions.mPrintImages && !mPrintList.empty())
        s += "style=\"page-break-before: always;\"";
    s += "><p>Annotations Report, Printed by: " + html(userName(*this)) + "</p>";
    s += "<table class=\"report\"><thead><th style=\"border:1px solid\" >ID</th>";
    for (const char* head : {"File Name", "Page", "Reviewer", "Date", "Note"})
        s += std::string("<th style=\"border:1px solid\">") + head + "</th>";
    s += "</thead><tbody>";
    for (const auto& image : mPrintList)
        for (const auto& note : image->notes) {
            if (!note)
                continue;
            s += "<tr>" + cell(std::to_string(note->NoteID)) + cell(image->name) +
                 cell(std::to_string(image->pageNumber)) + cell(note->Username) +
                 cell(MiscServices::getDateTimeClean(note->modDate));
            s += note->ParentNoteID == -1 ? "<td>" : "<td>&nbsp;&nbsp;";
            s += html(note->getText()) + "</td></tr>";
        }
    return s + "</tbody></table></div>";
}

std::string qorViewer::exportPrintableApprovalsReport()
{
    if (!mPrintOptions.mPrintAnnotations || !mPrintOptions.mPrintStatus)
        return "<div/>";
    std::string s = "<div class=\"pagebreakafter\" ";
    if (mPrintOptions.mPrintImages && !mPrintList.empty())
        s += "style=\"page-break-before: always;\"";
    s += "><p>Approvals Report, Printed by: " + html(userName(*this)) + "</p>";
    s += "<table class=\"report\"><thead>";
    for (const char* head : {"File Name", "Page", "Status", "Reviewer", "Date", "Reason", "Comment"})
        s += std::string("<th style=\"border:1px solid\">") + head + "</th>";
    s += "</thead><tbody>";
    for (const auto& image : mPrintList)
        for (const auto& signoff : image->signoffs) {
            if (!signoff || signoff->signoffStatus.empty())
                continue;
            s += "<tr>" + cell(image->name) + cell(std::to_string(image->pageNumber)) + cell(signoff->signoffStatus) +
                 cell(signoff->Username) + cell(MiscServices::getDateTimeClean(signoff->modDate)) +
                 cell(signoff->getStatus()) + cell(signoff->getComments()) + "</tr>";
        }
    return s + "</tbody></table></div>";
}

void qorViewer::exportPrintableHTML()
{
    const qorViewerPrintOptions& o = mPrintOptions;
    std::string header = "<table class=\"reporttitle\">";
    if (o.mShowTitle)
        header += "<tr><th colspan=\"2\">" + html(o.mTitle) + "</th></tr>";
    const std::string now = MiscServices::getCurrentLocalDateTime();
    header += "<tr><td>Date: " + MiscServices::getDateTimeClean(now) + "</td><td align=\"right\">" +
              ApplicationServices::translate("Filter") + ": Date is " + MiscServices::getDateTimeSmart(now) +
              "</td></tr></table>";
    const std::string pages = exportPrintableImagePages();
    std::string annotations = "<div/>", approvals = "<div/>";
    if (o.mPrintAnnotations) {
        annotations = exportPrintableAnnotationsReport();
        approvals = exportPrintableApprovalsReport();
    }
    mPrintableHTML = std::string("<html><title>Print Report</title><head>") +
                     "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\"/>"
                     "<meta http-equiv=\"cache-control\" content=\"no-store\"/>"
                     "<meta http-equiv=\"pragma\" content=\"no-cache\"/>"
                     "<meta http-equiv=\"expires\" content=\"Sat, 4 Jul 1970 11:12:01 GMT\"/>"
                     "<style type=\"text/css\">" +
                     kStyle +
                     "</style><script language=\"javascript\">{function printPage() {window.print();}}</script>"
                     "</head><body onload=\"printPage()\">" +
                     header + pages + annotations + approvals + "</body></html>";

    // A report that cannot be written is told, and nothing is rendered or opened: the
    // browser would show the previous job's report.
    const std::string path = printFolder() + "print.html";
    FILE* file = std::fopen(path.c_str(), "w");
    bool written = file != nullptr;
    if (file) {
        written = std::fputs(mPrintableHTML.c_str(), file) >= 0 && std::fputc('\n', file) != EOF;
        written = std::fclose(file) == 0 && written;
    }
    if (!written) {
        createOKAlert("The print report could not be written to\n" + path, "Print Images", 400, 110, -1, -1, "OK", "");
        return;
    }
    if (!o.mPrintImages) {
        // Without page pictures there is nothing to wait for: the report opens now.
        addDelayedAction("openPrintFile()", 0);
        return;
    }
    createPrintBar();
    setNeedsDisplay();
    addDelayedAction("readyPrint(0)", 0);
}

void qorViewer::openPrintFile()
{
    // The desktop's opener shows the report in the default browser; the path is one
    // argument, so spaces need no escaping.
    OSXServices::openFinder(commonFolders::getUserTmpPath(nullptr, false) + "print/print.html");
}
