// The print job: the print list, the self-printing report "print.html" with its image
// pages, annotations and approvals, and its opening in the desktop's browser.
#include "foundation/ApplicationServices.h"
#include "foundation/atomicFile.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/OSXServices.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/printing/printRules.h"
#include "viewer/printing/qorPrintingState.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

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

// A report's opening: a new page after the images when there are any, its title with who
// printed it, and its table's bordered heads after `firstHeads`.
std::string reportOpening(const qorViewer& viewer, const char* title, const char* firstHeads,
                          std::initializer_list<const char*> heads)
{
    std::string s = "<div class=\"pagebreakafter\" ";
    if (viewer.mPrinting->mPrintOptions.mPrintImages && !viewer.mPrinting->mPrintList.empty())
        s += "style=\"page-break-before: always;\"";
    s += std::string("><p>") + title + ", Printed by: " + html(userName(viewer)) + "</p>";
    s += std::string("<table class=\"report\"><thead>") + firstHeads;
    for (const char* head : heads)
        s += std::string("<th style=\"border:1px solid\">") + head + "</th>";
    return s + "</thead><tbody>";
}

std::string reportPath() { return qorViewer::printFolder() + "print.html"; }

// The pages the options choose, in the proof's order: every page, or the pages of the
// current file from page to page (none without a current image).
std::vector<std::shared_ptr<qorProofImage>> chosenPages(const qorViewer& viewer)
{
    std::vector<std::shared_ptr<qorProofImage>> pages;
    const qorViewerPrintOptions& o = viewer.mPrinting->mPrintOptions;
    if (!viewer.mViewerParams)
        return pages;
    const std::shared_ptr<qorProofImage>& current = viewer.mCurrentProofImage;
    for (const auto& image : viewer.mViewerParams->images) {
        if (!image)
            continue;
        if (!o.mAllPages) {
            if (!current)
                break;
            if (image->parentFileID != current->parentFileID || image->pageNumber < o.mPageFrom ||
                image->pageNumber > o.mPageTo)
                continue;
        }
        pages.push_back(image);
    }
    return pages;
}

// Why a range of the current file chose no page: the pages asked for and the ones the
// file has.
std::string noPagesMessage(const qorViewer& viewer)
{
    const std::shared_ptr<qorProofImage>& current = viewer.mCurrentProofImage;
    if (!current || !viewer.mViewerParams)
        return "Nothing was printed: no file is shown to print pages of.\nChoose All Files and Pages.";
    int32_t first = current->pageNumber, last = current->pageNumber;
    for (const auto& image : viewer.mViewerParams->images)
        if (image && image->parentFileID == current->parentFileID) {
            first = std::min(first, image->pageNumber);
            last = std::max(last, image->pageNumber);
        }
    const qorViewerPrintOptions& o = viewer.mPrinting->mPrintOptions;
    const std::string has = first == last ? "page " + std::to_string(first)
                                          : "pages " + std::to_string(first) + " to " + std::to_string(last);
    return "Nothing was printed: the file \"" + current->name + "\" has no page from " + std::to_string(o.mPageFrom) +
           " to " + std::to_string(o.mPageTo) + ".\nIt has " + has + ": choose pages in it.";
}

// The report of the job before, under a second name while this job's pictures are written:
// a job that cannot write them all puts it back, so the report is never one whose pictures
// are missing.
std::string previousReportPath() { return qorViewer::printFolder() + ".print.html.previous"; }

} // namespace

void qorViewer::dropPreviousPrintReport() { ::unlink(previousReportPath().c_str()); }

void qorViewer::printWriteFailed(const std::string& what, const std::string& path, int cause, bool reportReplaced)
{
    if (reportReplaced) {
        // Renaming needs no room on the disk: the report before comes back whole, and
        // without one the new report, whose pictures are not all there, goes.
        const std::string report = reportPath();
        if (::rename(previousReportPath().c_str(), report.c_str()) != 0)
            ::unlink(report.c_str());
    } else {
        dropPreviousPrintReport();
    }
    const std::string why = cause ? std::strerror(cause) : "the write failed";
    std::fprintf(stderr, "printing failed: %s could not be written to %s: %s\n", what.c_str(), path.c_str(),
                 why.c_str());
    // The alert shows three lines: what, where, why.
    createOKAlert("Printing failed: " + what + " could not be written to\n" + path + "\n(" + why +
                      "). The report was not opened.",
                  "Print Images", 460, 110, -1, -1, "OK", "");
}

std::string qorViewer::printFolder() { return commonFolders::getUserTmpPath("print", false); }

void qorViewer::printJob()
{
    printCollectOptions();
    // Without the pictures and without the reports, the report holds only its heading: the
    // browser would print a blank sheet as though the job had gone.
    const qorViewerPrintOptions& o = mPrinting->mPrintOptions;
    if (!o.mPrintImages && !o.mPrintAnnotations) {
        createOKAlert(
            "Nothing was printed: Images and Annotations are both unticked.\nTick what the report is to hold.",
            "Print Images", 360, 100, -1, -1, "OK", "");
        return;
    }
    // A range that holds none of the current file's pages would open an empty report as
    // though the job had gone: the user is told, and the dialog stays to choose again.
    if (!o.mAllPages && chosenPages(*this).empty()) {
        createOKAlert(noPagesMessage(*this), "Print Images", 360, 100, -1, -1, "OK", "");
        return;
    }
    addDelayedAction("removeGroup(printDialog)", 0);
    setNeedsDisplay();
    addDelayedAction("exportPrintableHTML()", 0);
}

std::string qorViewer::exportPrintableImagePages()
{
    // The pages chosen are listed with or without their pictures: the annotations and
    // approvals reports are the notes and sign-offs of these pages.
    mPrinting->mPrintList = chosenPages(*this);
    std::string s = "<div>";
    const qorViewerPrintOptions& o = mPrinting->mPrintOptions;
    if (!o.mPrintImages)
        return s + "</div>";
    const std::string printedBy = html(userName(*this));
    bool first = true;
    for (const auto& image : mPrinting->mPrintList) {
        // Each page after the first starts on a sheet of its own. The break goes before a
        // page, never after the last one: a break with nothing after it prints a blank sheet
        // (the reports that follow start on their own sheet themselves).
        if (!first)
            s += "<h2 style=\"page-break-before: always;\"></h2>";
        first = false;
        s += "<table class=\"reporttitle\"><tr><td>File Name: " + html(image->name) + ", ";
        if (image->parentFileVersion > 0)
            s += "Revision: " + std::to_string(image->parentFileVersion) + ", ";
        s += "Page: " + std::to_string(image->pageNumber) + ", ";
        const std::string status = image->getSignoffStatus();
        if (o.mPrintStatus && !status.empty())
            s += "Status: " + html(status) + ", ";
        s += "Printed by: " + printedBy + "</td></tr></table>";
        const std::string digest = qorPrintingState::sPrintDigestFor(image->imageLocation, false);
        s += "<div class=\"pagebreakafter\" ><img style=\"border: 1px solid gray\" " +
             printRules::pictureSizeAttribute(image->width, image->height, o.mPaperWidth, o.mPaperHeight,
                                              o.mScaleToFit) +
             " src=\"" + html(digest) + ".jpg?" + MiscServices::getCurrentDateTime() + "\"/></div>";
    }
    return s + "</div>";
}

std::string qorViewer::exportPrintableAnnotationsReport()
{
    if (!mPrinting->mPrintOptions.mPrintAnnotations)
        return "<div/>";
    std::string s = reportOpening(*this, "Annotations Report", "<th style=\"border:1px solid\" >ID</th>",
                                  {"File Name", "Page", "Reviewer", "Date", "Note"});
    const auto row = [&s](const qorProofImage& image, const qorProofNote& note) {
        s += "<tr>" + cell(std::to_string(note.NoteID)) + cell(image.name) + cell(std::to_string(image.pageNumber)) +
             cell(note.Username) + cell(MiscServices::getDateTimeClean(note.modDate));
        s += note.ParentNoteID == -1 ? "<td>" : "<td>&nbsp;&nbsp;";
        s += html(note.getText()) + "</td></tr>";
    };
    // An image keeps its replies with the note they answer: each note's row is followed by
    // its replies', indented, as the notes panel shows the thread. The report shows no more
    // than the panel: without the right to see other users' notes a thread stops at the
    // first entry of someone else's.
    const bool viewOthers = qorPermissions::granted(permissions(), "CanViewOtherUserNote");
    for (const auto& image : mPrinting->mPrintList)
        for (const auto& note : image->notes) {
            if (!note)
                continue;
            std::vector<std::shared_ptr<qorProofNote>> thread{note};
            thread.insert(thread.end(), note->replies.begin(), note->replies.end());
            for (const auto& entry : thread) {
                if (!entry)
                    continue;
                if (!viewOthers && !isSignedInUser(entry->Username))
                    break;
                row(*image, *entry);
            }
        }
    return s + "</tbody></table></div>";
}

std::string qorViewer::exportPrintableApprovalsReport()
{
    if (!mPrinting->mPrintOptions.mPrintAnnotations || !mPrinting->mPrintOptions.mPrintStatus)
        return "<div/>";
    std::string s = reportOpening(*this, "Approvals Report", "",
                                  {"File Name", "Page", "Status", "Reviewer", "Date", "Reason", "Comment"});
    for (const auto& image : mPrinting->mPrintList)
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
    const qorViewerPrintOptions& o = mPrinting->mPrintOptions;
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
    // The browser prints on the paper and in the orientation chosen, not on its own.
    const std::string page = printRules::pageRule(o.mPaperWidth, o.mPaperHeight);
    mPrinting->mPrintableHTML =
        std::string("<html><title>Print Report</title><head>") +
        "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\"/>"
        "<meta http-equiv=\"cache-control\" content=\"no-store\"/>"
        "<meta http-equiv=\"pragma\" content=\"no-cache\"/>"
        "<meta http-equiv=\"expires\" content=\"Sat, 4 Jul 1970 11:12:01 GMT\"/>"
        "<style type=\"text/css\">" +
        kStyle + (page.empty() ? "" : " " + page) +
        "</style><script language=\"javascript\">{function printPage() {window.print();}}</script>"
        "</head><body onload=\"printPage()\">" +
        header + pages + annotations + approvals + "</body></html>";

    // The report is written whole or not at all; one that cannot be written is told, and
    // nothing is rendered or opened: the browser would show the previous job's report.
    const std::string path = reportPath();
    dropPreviousPrintReport();
    if (o.mPrintImages)
        ::link(path.c_str(), previousReportPath().c_str());
    const std::string text = mPrinting->mPrintableHTML + "\n";
    if (!writeFileAtomically(path, text.data(), text.size())) {
        printWriteFailed("the report", path, errno, false);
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
