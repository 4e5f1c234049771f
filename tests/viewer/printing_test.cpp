// Printing in the viewer: the print dialog opened as the tool bar does, its fields and the
// options it hands to a print job; the report written beside the page pictures; the page
// steps and the print bar; download for print with its waits, names and opening. The
// desktop's opener is a recording stand-in placed first in PATH; the viewer draws into an
// offscreen EGL context.
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "app/runtime/qorTimer.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "platform/webkit/cefLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofImage.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "support/waitUntil.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/printing/printGroups.h"
#include "viewer/printing/qorPrintingState.h"
#include "overlayViewerFixture.h"
#include "proofPanelSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

using namespace lumivane_test;
namespace fs = std::filesystem;

namespace {

const auto* gFolders = usePrivateFolders(
    {"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR", "HOME"},
    [](const TempDir&) { qorFont::sKXClient = true; });

constexpr int kWidth = 1000, kHeight = 600;

// The desktop's opener, replaced for the whole test program by a script that writes one
// line per call: the number of its arguments, a tab, and its first argument.
class FakeOpener {
public:
    FakeOpener()
    {
        fs::create_directories(mDir.path() / "bin");
        const fs::path script = mDir.path() / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$#\" \"$1\" >> '" << record().string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* path = getenv("PATH");
        setenv("PATH", ((mDir.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    }
    fs::path record() const { return mDir.path() / "opened.txt"; }
    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(record()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void clear() const { fs::remove(record()); }

private:
    TempDir mDir;
};

FakeOpener& opener()
{
    static FakeOpener fake;
    return fake;
}

// A digest that names pictures as the digest tool would, without running it.
std::string fakeDigest(const std::string& value, bool)
{
    std::string hex;
    for (size_t i = 0; i < 32; ++i)
        hex += "0123456789abcdef"[(i < value.size() ? static_cast<unsigned char>(value[i]) : i) % 16];
    return hex;
}
std::string noDigest(const std::string&, bool) { return ""; }

int64_t gNowMs = 0;

class PrintingTest : public viewertest::OverlayViewerTest {
protected:
    PrintingTest() : OverlayViewerTest("printingTest", kWidth, kHeight) {}

    void SetUp() override
    {
        opener().clear();
        OverlayViewerTest::SetUp();
    }
    void arrange() override
    {
        setImages(3);
        viewertest::recordPageScripts();
        qorPrintingState::sPrintDigestFor = &fakeDigest;
        qorPrintingState::sPrintClock = [] { return gNowMs; };
        gNowMs = 1000;
    }

    void TearDown() override
    {
        qorPrintingState::sPrintDigestFor = &MiscServices::getMD5DigestFor;
        qorViewerInstance::sCallJavascriptV6Callback = nullptr;
        OverlayViewerTest::TearDown();
    }

    // A proof of `count` pages of one file, named "page <n>", each 100 × 50.
    void setImages(int count)
    {
        auto params = viewertest::proofOfImages(1, count);
        params->username = "pat";
        int page = 0;
        for (auto& image : params->images) {
            image->name = "page " + std::to_string(++page);
            image->parentFileID = 7;
            image->pageNumber = page;
            image->width = 100;
            image->height = 50;
        }
        viewer->mViewerParams = params;
        viewer->mCurrentProofImage = params->images.front();
    }

    std::shared_ptr<qorUIGroup> dialog() { return layer->findUIGroup("printDialog"); }

    template <class T>
    std::shared_ptr<T> object(const std::string& id)
    {
        auto group = dialog();
        return group ? std::dynamic_pointer_cast<T>(group->findUIObject(id)) : nullptr;
    }

    std::shared_ptr<qorUITextField> pageField(const std::string& id)
    {
        auto box = object<qorUIObjectRect>("printPagesFromTo");
        return box ? std::dynamic_pointer_cast<qorUITextField>(box->findByID(id)) : nullptr;
    }

    void run(const std::string& action) { uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0); }

    // Runs the queued actions pass by pass, as the main loop does, until none is left.
    void runQueue(int passes = 20)
    {
        for (int pass = 0; pass < passes && !master->queuedActions().empty(); ++pass)
            master->performDelayedActionsMainThread();
    }

    std::vector<std::string> queued() { return master->queuedActions(); }
    bool isQueued(const std::string& action)
    {
        const auto actions = queued();
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    }

    fs::path printFolder() const { return qorViewer::printFolder(); }
};

} // namespace

TEST_F(PrintingTest, TheToolBarOpensTheDialogShowingTheOptions)
{
    viewer->mPrinting->mPrintOptions.mPaper = "210:297";
    viewer->mPrinting->mPrintOptions.mFasterPrinting = false;
    master->addDelayedAction("openPrintDialog()");
    runQueue();
    auto group = dialog();
    ASSERT_TRUE(group);
    EXPECT_TRUE(std::dynamic_pointer_cast<qorPrintDialog>(group));
    for (const char* id :
         {"mainBox", "printLabelsBox", "printImages", "printAnnotations", "printStatus", "printShowMarkups",
          "printScaleToFit", "printQuality", "printPageRange", "printPagesFromTo", "paperOrientation", "printShowTitle",
          "printLowButton", "printPrintButton", "printCancelButton", "printPapersCombo"})
        EXPECT_TRUE(group->findUIObject(id)) << id;
    // One display: centred on the view.
    const qorRect main = object<qorUIObjectRect>("mainBox")->getRect(false);
    EXPECT_DOUBLE_EQ(main.left, kWidth / 2 - 235);
    EXPECT_DOUBLE_EQ(main.top, kHeight / 2 - 215);
    EXPECT_EQ(viewer->getPrintPaper(), "210:297");
    EXPECT_EQ(viewer->getPrintRadio("printQuality"), "Higher Quality");
    EXPECT_EQ(viewer->getPrintRadio("printPageRange"), "Current File from Page");
    EXPECT_TRUE(viewer->getPrintCheck("printImages"));
    EXPECT_FALSE(viewer->getPrintCheck("printAnnotations"));
    EXPECT_EQ(object<qorUIObjectRect>("printPrintButton")->mOnClick, "printJob()");
    EXPECT_EQ(object<qorUIObjectRect>("printCancelButton")->mOnClick, "cancelPrint()");
}

// Every choice of the dialog's radio groups draws its picture, and its chosen picture when
// picked: a name the build does not draw leaves the choice blank.
TEST_F(PrintingTest, EveryRadioChoiceOfTheDialogHasBothItsPictures)
{
    // The pictures the build draws, where the program finds them.
    master->mResourcesPath = (lumivane_test::binDir().parent_path() / "resources").string();
    viewer->openPrintDialog();
    ASSERT_TRUE(dialog());
    for (const char* id : {"printQuality", "printPageRange", "paperOrientation"}) {
        SCOPED_TRACE(id);
        auto radio = object<qorUIObjectRadioControl>(id);
        ASSERT_TRUE(radio);
        ASSERT_EQ(radio->mRadioButtons.size(), 2u);
        for (const auto& button : radio->mRadioButtons) {
            SCOPED_TRACE(button->mOffIcon);
            ASSERT_TRUE(button->mIcon);
            EXPECT_TRUE(button->mIcon->mUpBitmap);
            EXPECT_TRUE(button->mIcon->mDownBitmap) << button->mOnIcon;
            EXPECT_GT(button->mIcon->width(), 0);
        }
    }
    // The orientation choices show pages, not the plain radio marks.
    auto orientation = object<qorUIObjectRadioControl>("paperOrientation");
    EXPECT_EQ(orientation->mRadioButtons[0]->mOffIcon, "toolbar/but_portrait.png");
    EXPECT_EQ(orientation->mRadioButtons[1]->mOffIcon, "toolbar/but_landscape.png");
}

// The page size list opened as a click opens it shows the papers' names: in each of its
// first rows some pixels stand out from the row's own colour (the letters).
TEST_F(PrintingTest, TheOpenPageSizeListShowsThePapersNames)
{
    // The pictures the build draws (the combo's open button among them), where the program
    // finds them.
    master->mResourcesPath = (lumivane_test::binDir().parent_path() / "resources").string();
    viewer->openPrintDialog();
    auto combo = object<qorUIObjectComboBox>("printPapersCombo");
    ASSERT_TRUE(combo);
    const auto paint = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        master->containerPaint();
        glFinish();
    };
    paint();
    const qorRect label = combo->getLabelBoxRect();
    const int cx = int((label.left + label.right) / 2), cy = int((label.top + label.bottom) / 2);
    master->manageMouseEvent(0, cx, cy);
    master->manageMouseEvent(1, cx, cy);
    ASSERT_TRUE(combo->isOpen());
    // Twice: the rows' letters are made on the first paint of the open list.
    paint();
    paint();

    constexpr int kRowHeight = 20, kRows = 5, kScrollBar = 16;
    const qorRect list = combo->getRect(false);
    // Inside the list's frame, left of its scroll bar.
    const int left = int(list.left) + 6, width = int(list.right - list.left) - kScrollBar - 12;
    ASSERT_GT(width, 100);
    ASSERT_LE(int(list.top) + kRows * kRowHeight, kHeight);
    for (int row = 0; row < kRows; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const int top = int(list.top) + row * kRowHeight + 2, height = kRowHeight - 4;
        const std::vector<Rgba8> pixels = readPixelsTopDown(left, kHeight - top - height, width, height);
        // The row's ground is its most frequent grey level; letters are far from it.
        std::map<int, int> levels;
        for (const Rgba8& p : pixels)
            ++levels[(p.r + p.g + p.b) / 3];
        const int ground =
            std::max_element(levels.begin(), levels.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const auto letters = std::count_if(pixels.begin(), pixels.end(), [&](const Rgba8& p) {
            return std::abs((p.r + p.g + p.b) / 3 - ground) > 80;
        });
        EXPECT_GT(letters, 20) << "the row shows no name on its ground of grey level " << ground;
    }
}

TEST_F(PrintingTest, TwoDisplaysPutTheDialogOnTheLeftHalf)
{
    viewer->mConfig.displays = {0, 1};
    viewer->openPrintDialog();
    ASSERT_TRUE(dialog());
    EXPECT_DOUBLE_EQ(object<qorUIObjectRect>("mainBox")->getRect(false).left, kWidth / 4 - 235);
}

// A side panel open along the right edge is drawn over the dialog: the dialog is centred on
// the view left of it, so that PRINT stays within reach; a faded-out panel covers nothing.
TEST_F(PrintingTest, AnOpenSidePanelMovesTheDialogIntoTheViewLeftOfIt)
{
    constexpr int kPanel = 450;
    ASSERT_TRUE(
        viewer->createGroup("<root><groupBox id='fx' type='strip' content='" +
                                Base64::encode("<root><VBox x='100%-" + std::to_string(kPanel) + "' y='0' width='" +
                                               std::to_string(kPanel) + "' height='400' visible='true'/></root>") +
                                "'/></root>",
                            true));
    for (const auto& [opacity, left] : {std::pair{255, (kWidth - kPanel) / 2 - 235}, std::pair{0, kWidth / 2 - 235}}) {
        SCOPED_TRACE(opacity);
        viewer->findGroup("fx")->mOpacity = static_cast<float>(opacity);
        viewer->openPrintDialog();
        ASSERT_TRUE(dialog());
        const qorRect main = object<qorUIObjectRect>("mainBox")->getRect(false);
        EXPECT_DOUBLE_EQ(main.left, left);
        EXPECT_DOUBLE_EQ(main.top, kHeight / 2 - 215);
        viewer->removeGroup("printDialog");
    }
}

TEST_F(PrintingTest, PageFieldsAreEditableOnlyForSeveralImagesAndStayInRange)
{
    viewer->openPrintDialog();
    ASSERT_TRUE(pageField("pageFrom"));
    EXPECT_TRUE(pageField("pageFrom")->mEditable) << "three images, current file";
    EXPECT_FALSE(viewer->printCheck("setEnablePagesRange", {}));
    EXPECT_TRUE(viewer->printCheck("setEnablePagesRange", {"All Files and Pages"}));
    EXPECT_FALSE(pageField("pageFrom")->mEditable);
    EXPECT_FALSE(pageField("pageTo")->mEditable);
    EXPECT_TRUE(viewer->printCheck("setEnablePagesRange", {"Current File from Page"}));
    EXPECT_TRUE(pageField("pageTo")->mEditable);

    struct Case {
        const char* field;
        const char* typed;
        const char* from;
        const char* to;
    } cases[] = {
        {"From", "0", "1", "1"}, {"From", "-3", "1", "1"}, {"From", "", "1", "1"},  {"From", "2", "2", "2"},
        {"From", "9", "3", "3"}, {"To", "1", "3", "1"},    {"From", "1", "1", "1"}, {"To", "2", "1", "2"},
        {"From", "3", "3", "3"}, {"To", "0", "3", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(viewer->printCheck(std::string("print") + c.field + "PageChanged", {Base64::encode(c.typed)}));
        EXPECT_EQ(pageField("pageFrom")->text(), c.from) << c.field << " " << c.typed;
        EXPECT_EQ(pageField("pageTo")->text(), c.to) << c.field << " " << c.typed;
    }

    // The title field follows its check box.
    EXPECT_TRUE(viewer->printCheck("setEnablePrintTitle", {"true"}));
    auto labels = object<qorUIObjectRect>("printLabelsBox");
    auto title = std::dynamic_pointer_cast<qorUITextField>(labels->findByID("printTitle"));
    EXPECT_TRUE(title->mEditable);
    EXPECT_TRUE(viewer->printCheck("setEnablePrintTitle", {"yes"}));
    EXPECT_FALSE(title->mEditable);
    EXPECT_TRUE(viewer->printCheck("printTitleChanged", {Base64::encode("Run <1> & \"2\"")}));
    EXPECT_EQ(title->text(), "Run <1> & \"2\"");
    // An emptied title field sends no argument: the title is empty, not the last one kept.
    EXPECT_TRUE(viewer->printCheck("printTitleChanged", {}));
    EXPECT_EQ(title->text(), "");

    // One image: never editable.
    setImages(1);
    viewer->setEnablePrintPagesFromTo(false);
    EXPECT_FALSE(pageField("pageFrom")->mEditable);
}

TEST_F(PrintingTest, OptionsAreTakenOnlyWhenPrintingStarts)
{
    viewer->openPrintDialog();
    auto combo = object<qorUIObjectComboBox>("printPapersCombo");
    ASSERT_TRUE(combo);
    combo->selectItemByData("210:297", false);
    auto orientation = object<qorUIObjectRadioControl>("paperOrientation");
    ASSERT_TRUE(orientation);
    orientation->setSelected(1);
    EXPECT_FALSE(viewer->printCheck("printPaperCombo.changedTo", {"210:297"}));
    const qorViewerPrintOptions before = viewer->mPrinting->mPrintOptions;
    EXPECT_FALSE(viewer->printCheck("cancelPrint", {}));
    EXPECT_TRUE(isQueued("removeGroup(printDialog)"));
    EXPECT_EQ(viewer->mPrinting->mPrintOptions.mPaper, before.mPaper);
    EXPECT_TRUE(viewer->mPrinting->mPrintOptions.mPortrait);

    // PRINT takes them: the paper, and landscape swaps its sides.
    EXPECT_FALSE(viewer->printCheck("printJob", {})) << "carried out, and offered further";
    EXPECT_EQ(viewer->mPrinting->mPrintOptions.mPaper, "210:297");
    EXPECT_FALSE(viewer->mPrinting->mPrintOptions.mPortrait);
    EXPECT_FLOAT_EQ(viewer->mPrinting->mPrintOptions.mPaperWidth, 297);
    EXPECT_FLOAT_EQ(viewer->mPrinting->mPrintOptions.mPaperHeight, 210);
    EXPECT_EQ(viewer->mPrinting->mPrintOptions.mPageFrom, 1);
    EXPECT_TRUE(isQueued("exportPrintableHTML()"));
}

// The report asks the browser for the paper and orientation chosen in the dialog, with the
// margins that leave the area its pictures were sized for (the paper less 50 mm across): a
// browser left to its own paper and margins printed A3 landscape on its default sheet, and
// pushed a picture as wide as its narrow margins allow onto a sheet of its own.
TEST_F(PrintingTest, TheReportPrintsOnThePaperAndOrientationChosen)
{
    struct Case {
        const char* paper;
        int orientation; // 0 portrait, 1 landscape
        const char* rule;
    } cases[] = {
        {"216:279", 0, "@page { size: 216mm 279mm; margin: 15mm 25mm; }"},
        {"297:420", 1, "@page { size: 420mm 297mm; margin: 15mm 25mm; }"},
        {"210:297", 0, "@page { size: 210mm 297mm; margin: 15mm 25mm; }"},
        {"148:210", 1, "@page { size: 210mm 148mm; margin: 15mm 25mm; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + (c.orientation ? " landscape" : " portrait"));
        viewer->openPrintDialog();
        auto combo = object<qorUIObjectComboBox>("printPapersCombo");
        auto orientation = object<qorUIObjectRadioControl>("paperOrientation");
        ASSERT_TRUE(combo && orientation);
        combo->selectItemByData(c.paper, false);
        orientation->setSelected(c.orientation);
        EXPECT_FALSE(viewer->printCheck("printJob", {}));
        viewer->exportPrintableHTML();
        const std::string report = readFile(printFolder() / "print.html");
        const size_t style = report.find("<style type=\"text/css\">"), styleEnd = report.find("</style>");
        ASSERT_NE(style, std::string::npos);
        const std::string sheet = report.substr(style, styleEnd - style);
        EXPECT_NE(sheet.find(c.rule), std::string::npos) << sheet;
        EXPECT_EQ(sheet.find("@page"), sheet.rfind("@page")) << "one paper only: " << sheet;
        viewer->removeGroup("printDialog");
    }
}

TEST_F(PrintingTest, TheCommandsRefuseShortArgumentListsAndLeaveOthersAlone)
{
    EXPECT_FALSE(viewer->printCheck("checkDownloadForPrintCompleted", {"1", "2", "3"}));
    EXPECT_TRUE(viewertest::gPageScripts.empty());
    EXPECT_FALSE(viewer->printCheck("checkDownloadForPrintCompleted", {"7", "1", "1", "5"}));
    ASSERT_EQ(viewertest::gPageScripts.size(), 1u);
    EXPECT_EQ(viewertest::gPageScripts[0], "checkDownload4PrintCompleted(7,1,1,5)");
    EXPECT_FALSE(viewer->printCheck("printFromPageChanged", {}));
    EXPECT_FALSE(viewer->printCheck("unknownPrintThing", {"x"}));
}

namespace {

std::shared_ptr<qorProofNote> note(int32_t id, int32_t parent, const std::string& text)
{
    auto n = std::make_shared<qorProofNote>();
    n->NoteID = id;
    n->ParentNoteID = parent;
    n->Username = "ann & <bob>";
    n->modDate = "2026-03-04T05:06:07Z";
    n->setText(text);
    return n;
}

} // namespace

TEST_F(PrintingTest, TheReportEscapesProofTextsAndFollowsTheOptions)
{
    auto& o = viewer->mPrinting->mPrintOptions;
    o.mPaper = "210:297";
    o.parsePaperSize();
    o.mAllPages = true;
    o.mPrintAnnotations = true;
    o.mShowTitle = true;
    o.mTitle = "<script>x</script>";
    auto first = viewer->mViewerParams->images[0];
    first->name = "a \"b\" <c>";
    first->notes = {note(11, -1, "<b>&"), note(12, 11, "reply")};
    viewer->exportPrintableHTML();
    const std::string report = readFile(printFolder() / "print.html");
    EXPECT_EQ(report, viewer->mPrinting->mPrintableHTML + "\n");
    EXPECT_NE(report.find("<th colspan=\"2\">&lt;script&gt;x&lt;/script&gt;</th>"), std::string::npos);
    EXPECT_EQ(report.find("<script>x"), std::string::npos);
    EXPECT_NE(report.find("File Name: a &quot;b&quot; &lt;c&gt;, Page: 1, Printed by: pat"), std::string::npos);
    EXPECT_NE(report.find("<td>&lt;b&gt;&amp;</td>"), std::string::npos) << "the note";
    EXPECT_NE(report.find("<td>&nbsp;&nbsp;reply</td>"), std::string::npos) << "the reply";
    EXPECT_NE(report.find("<td>ann &amp; &lt;bob&gt;</td>"), std::string::npos);
    EXPECT_NE(report.find("width=\"100%\" src=\"" + fakeDigest("/ProofImages/1.tiles", false) + ".jpg?"),
              std::string::npos);
    // Annotations without status: no approvals table.
    EXPECT_NE(report.find("<div/></body></html>"), std::string::npos);
    EXPECT_EQ(viewer->mPrinting->mPrintList.size(), 3u);
    EXPECT_TRUE(isQueued("readyPrint(0)"));
    EXPECT_TRUE(layer->findUIGroup("printBar"));
}

// Notes are kept as the server's notes are read: replies with the note they answer. The
// annotations report lists every note of the printed images with its replies after it,
// indented, in the order they were stored; without the right to see other users' notes it
// shows what the notes panel shows: a thread stops at the first entry of someone else's.
TEST_F(PrintingTest, TheAnnotationsReportListsEachNoteWithItsReplies)
{
    auto& o = viewer->mPrinting->mPrintOptions;
    o.mAllPages = true;
    o.mPrintAnnotations = true;
    auto first = viewer->mViewerParams->images[0];
    first->notes.clear();
    struct Stored {
        int32_t id, parent;
        const char* author;
        const char* text;
    };
    const Stored stored[] = {{21, -1, "pat", "check the cyan ramp"},
                             {22, 21, "ann", "looks right"},
                             {23, -1, "ann", "keep the frame black"},
                             {24, 21, "pat", "agreed"},
                             {25, 23, "pat", "it is 100 K"}};
    for (const Stored& n : stored) {
        auto entry = note(n.id, n.parent, n.text);
        entry->Username = n.author;
        first->addNote(entry);
    }
    struct Row {
        int32_t id;
        const char* noteCell;
    };
    struct Case {
        bool viewOthers;
        std::vector<Row> rows;
    };
    const Case cases[] = {{true,
                           {{21, "<td>check the cyan ramp</td>"},
                            {22, "<td>&nbsp;&nbsp;looks right</td>"},
                            {24, "<td>&nbsp;&nbsp;agreed</td>"},
                            {23, "<td>keep the frame black</td>"},
                            {25, "<td>&nbsp;&nbsp;it is 100 K</td>"}}},
                          {false, {{21, "<td>check the cyan ramp</td>"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewOthers ? "with the right to see others' notes" : "without it");
        viewertest::setRight(*viewer->mViewerParams, "CanViewOtherUserNote", c.viewOthers);
        viewer->exportPrintableHTML();
        const std::string report = readFile(printFolder() / "print.html");
        size_t from = 0;
        for (const Row& row : c.rows) {
            const size_t at = report.find("<tr><td>" + std::to_string(row.id) + "</td>", from);
            ASSERT_NE(at, std::string::npos) << "no row for note " << row.id << " after the rows before it\n" << report;
            const size_t end = report.find("</tr>", at);
            EXPECT_NE(report.substr(at, end - at).find(row.noteCell), std::string::npos)
                << "note " << row.id << ": " << report.substr(at, end - at);
            from = end;
        }
        const size_t body = report.find("<tbody>", report.find("Annotations Report"));
        const size_t bodyEnd = report.find("</tbody>", body);
        size_t listed = 0;
        for (size_t at = report.find("<tr>", body); at < bodyEnd; at = report.find("<tr>", at + 1))
            ++listed;
        EXPECT_EQ(listed, c.rows.size()) << report.substr(body, bodyEnd - body);
    }
}

// The reports are of the pages chosen in the dialog, whether their pictures are printed or
// not: with Images unticked the annotations and approvals tables still hold the notes and
// sign-offs of those pages (and of no others), and no picture is written or waited for.
TEST_F(PrintingTest, TheReportsHoldTheChosenPagesWithOrWithoutTheirPictures)
{
    auto& images = viewer->mViewerParams->images;
    for (size_t i = 0; i < images.size(); ++i) {
        const int32_t page = int32_t(i) + 1;
        images[i]->notes = {note(30 + page, -1, "note on page " + std::to_string(page))};
        auto signoff = std::make_shared<qorProofSignoff>();
        signoff->signoffStatus = "Approved";
        signoff->setComments("signed page " + std::to_string(page));
        images[i]->signoffs = {signoff};
    }
    struct Case {
        bool pictures, allPages;
        int32_t from, to;
        std::vector<int32_t> pages; // the pages whose notes and sign-offs are reported
    };
    const Case cases[] = {{false, true, 1, 1, {1, 2, 3}},
                          {false, false, 2, 3, {2, 3}},
                          {false, false, 1, 1, {1}},
                          {true, false, 2, 3, {2, 3}}};
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.pictures ? "with" : "without") + " pictures, " +
            (c.allPages ? "all pages" : "pages " + std::to_string(c.from) + " to " + std::to_string(c.to));
        SCOPED_TRACE(label);
        master->clearDelayedActions();
        auto& o = viewer->mPrinting->mPrintOptions;
        o.mPrintImages = c.pictures;
        o.mPrintAnnotations = true;
        o.mPrintStatus = true;
        o.mAllPages = c.allPages;
        o.mPageFrom = c.from;
        o.mPageTo = c.to;
        viewer->exportPrintableHTML();
        const std::string report = readFile(printFolder() / "print.html");
        const size_t notesAt = report.find("Annotations Report");
        const size_t approvalsAt = report.find("Approvals Report");
        ASSERT_NE(notesAt, std::string::npos) << report;
        ASSERT_NE(approvalsAt, std::string::npos) << report;
        const std::string notes = report.substr(notesAt, approvalsAt - notesAt);
        const std::string approvals = report.substr(approvalsAt);
        for (int32_t page = 1; page <= int32_t(images.size()); ++page) {
            const bool chosen = std::find(c.pages.begin(), c.pages.end(), page) != c.pages.end();
            const std::string p = std::to_string(page);
            EXPECT_EQ(notes.find("<td>note on page " + p + "</td>") != std::string::npos, chosen)
                << "note of page " << p << "\n"
                << notes;
            EXPECT_EQ(approvals.find("<td>signed page " + p + "</td>") != std::string::npos, chosen)
                << "sign-off of page " << p << "\n"
                << approvals;
        }
        EXPECT_EQ(report.find("<img ") != std::string::npos, c.pictures);
        EXPECT_EQ(isQueued("readyPrint(0)"), c.pictures);
        EXPECT_EQ(isQueued("openPrintFile()"), !c.pictures);
    }
}

// Each sheet the browser prints holds something: every forced page break in the report is
// followed by a page's picture or a report's table before the next break or the end. A
// break after the last picture would print a blank sheet at the end of the job, or between
// the pictures and the reports.
TEST_F(PrintingTest, EveryPrintedSheetHoldsAPageOrAReport)
{
    struct Case {
        int32_t from, to;
        bool annotations, status;
        int sheets; // pictures plus reports
    };
    const Case cases[] = {{1, 1, false, false, 1},
                          {1, 3, false, false, 3},
                          {2, 3, true, false, 3},
                          {1, 1, true, true, 3},
                          {1, 3, true, true, 5}};
    const std::string breakText = "page-break-before: always;";
    for (const Case& c : cases) {
        auto& o = viewer->mPrinting->mPrintOptions;
        o.mAllPages = false;
        o.mPageFrom = c.from;
        o.mPageTo = c.to;
        o.mPrintAnnotations = c.annotations;
        o.mPrintStatus = c.status;
        viewer->exportPrintableHTML();
        const std::string report = readFile(printFolder() / "print.html");
        const std::string body = report.substr(report.find("<body"));
        const std::string label = "pages " + std::to_string(c.from) + " to " + std::to_string(c.to) +
                                  (c.annotations ? ", annotations" : "") + (c.status ? ", status" : "");
        EXPECT_EQ(viewer->mPrinting->mPrintList.size(), size_t(c.to - c.from + 1)) << label;

        std::vector<std::string> sheets;
        size_t start = 0;
        for (size_t at = body.find(breakText); at != std::string::npos; at = body.find(breakText, start)) {
            sheets.push_back(body.substr(start, at - start));
            start = at + breakText.size();
        }
        sheets.push_back(body.substr(start));
        EXPECT_EQ(sheets.size(), size_t(c.sheets)) << label << "\n" << body;
        for (size_t i = 0; i < sheets.size(); ++i)
            EXPECT_TRUE(sheets[i].find("<img ") != std::string::npos ||
                        sheets[i].find("<table class=\"report\">") != std::string::npos)
                << label << ": sheet " << i + 1 << " of " << sheets.size() << " is blank: " << sheets[i];
    }
}

// PRINT with a range that holds no page of the current file (past its last page, or "to"
// below "from") prints nothing: the empty report the browser opened looked like a job that
// had gone. The user is told which pages the file has and the dialog stays; a range that
// reaches into the file prints the pages it holds.
TEST_F(PrintingTest, ARangeWithoutPagesOfTheCurrentFileIsToldAndTheDialogStays)
{
    // The current file has three pages; a second file of six lets the fields take up to 9.
    setImages(9);
    for (auto& image : viewer->mViewerParams->images) {
        image->name = image->pageNumber <= 3 ? "brochure.pdf" : "leaflet.pdf";
        if (image->pageNumber > 3) {
            image->parentFileID = 8;
            image->pageNumber -= 3;
        }
    }
    struct Case {
        const char *from, *to;
        std::vector<std::string> told; // the alert's lines; none when the job goes
        std::vector<int32_t> pages;    // the pages printed
    };
    const std::string has = "It has pages 1 to 3: choose pages in it.";
    const Case cases[] = {
        {"5", "9", {"Nothing was printed: the file \"brochure.pdf\" has no page from 5 to 9.", has}, {}},
        {"9", "9", {"Nothing was printed: the file \"brochure.pdf\" has no page from 9 to 9.", has}, {}},
        {"3", "1", {"Nothing was printed: the file \"brochure.pdf\" has no page from 3 to 1.", has}, {}},
        {"2", "9", {}, {2, 3}},
        {"1", "3", {}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("pages ") + c.from + " to " + c.to);
        master->clearDelayedActions();
        viewer->openPrintDialog();
        ASSERT_TRUE(dialog());
        EXPECT_TRUE(viewer->printCheck("printFromPageChanged", {Base64::encode(c.from)}));
        EXPECT_TRUE(viewer->printCheck("printToPageChanged", {Base64::encode(c.to)}));
        EXPECT_FALSE(viewer->printCheck("printJob", {}));
        EXPECT_EQ(alertLines(), c.told);
        const bool goes = c.told.empty();
        EXPECT_EQ(isQueued("removeGroup(printDialog)"), goes);
        EXPECT_EQ(isQueued("exportPrintableHTML()"), goes);
        if (goes) {
            viewer->exportPrintableImagePages();
            std::vector<int32_t> printed;
            for (const auto& image : viewer->mPrinting->mPrintList) {
                EXPECT_EQ(image->parentFileID, 7);
                printed.push_back(image->pageNumber);
            }
            EXPECT_EQ(printed, c.pages);
        }
        viewer->removeGroup("alertDialogLast", true);
        viewer->removeGroup("printDialog", true);
    }
}

// PRINT with neither Images nor Annotations ticked prints nothing: the report would hold
// only its heading, and the browser printed that blank sheet as though the job had gone.
// The user is told and the dialog stays; either of the two ticked, the job goes.
TEST_F(PrintingTest, AReportWithNeitherImagesNorAnnotationsIsToldAndTheDialogStays)
{
    setImages(2);
    const std::vector<std::string> told = {"Nothing was printed: Images and Annotations are both unticked.",
                                           "Tick what the report is to hold."};
    struct Case {
        bool images, annotations, status;
        bool goes;
    };
    const Case cases[] = {
        {false, false, false, false},
        {false, false, true, false},
        {true, false, false, true},
        {false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("images ") + (c.images ? "on" : "off") + ", annotations " +
                     (c.annotations ? "on" : "off") + ", status " + (c.status ? "on" : "off"));
        master->clearDelayedActions();
        auto& options = viewer->mPrinting->mPrintOptions;
        options.mPrintImages = c.images;
        options.mPrintAnnotations = c.annotations;
        options.mPrintStatus = c.status;
        viewer->openPrintDialog();
        ASSERT_TRUE(dialog());
        EXPECT_FALSE(viewer->printCheck("printJob", {}));
        EXPECT_EQ(alertLines(), c.goes ? std::vector<std::string>{} : told);
        EXPECT_EQ(isQueued("removeGroup(printDialog)"), c.goes);
        EXPECT_EQ(isQueued("exportPrintableHTML()"), c.goes);
        viewer->removeGroup("alertDialogLast", true);
        viewer->removeGroup("printDialog", true);
    }
}

TEST_F(PrintingTest, TheCurrentFileWithoutACurrentImagePrintsNoPage)
{
    viewer->mCurrentProofImage.reset();
    viewer->mPrinting->mPrintOptions.mAllPages = false;
    viewer->mPrinting->mPrintOptions.mPrintImages = true;
    EXPECT_EQ(viewer->exportPrintableImagePages(), "<div></div>");
    EXPECT_TRUE(viewer->mPrinting->mPrintList.empty());
}

TEST_F(PrintingTest, WithoutPicturesTheReportOpensAtOnce)
{
    viewer->mPrinting->mPrintOptions.mPrintImages = false;
    viewer->exportPrintableHTML();
    EXPECT_FALSE(layer->findUIGroup("printBar"));
    ASSERT_TRUE(isQueued("openPrintFile()"));
    runQueue();
    ASSERT_TRUE(waitUntil([&] { return !opener().calls().empty(); }, kWaitLimit));
    EXPECT_EQ(opener().calls(), std::vector<std::string>{"1\t" + (printFolder() / "print.html").string()});
}

TEST_F(PrintingTest, AReportThatCannotBeWrittenIsToldAndNothingOpens)
{
    // With the folder's place taken by a file, print.html cannot be written.
    const std::string blocked = (fs::path(commonFolders::getUserTmpPath(nullptr, false)) / "print").string();
    fs::remove_all(blocked);
    std::ofstream(blocked) << "a file where the folder would be";
    viewer->mPrinting->mPrintOptions.mPrintImages = false;
    viewer->exportPrintableHTML();
    EXPECT_TRUE(layer->findUIGroup("alertDialogLast"));
    EXPECT_FALSE(isQueued("openPrintFile()"));
    EXPECT_FALSE(isQueued("readyPrint(0)"));
    fs::remove(blocked);
}

TEST_F(PrintingTest, AnEmptyPrintListEndsTheRunAndOpensTheReport)
{
    viewer->mPrinting->mPrintList.clear();
    viewer->createPrintBar();
    ASSERT_TRUE(layer->findUIGroup("printBar"));
    EXPECT_FALSE(viewer->printCheck("readyPrint", {"0"}));
    EXPECT_FALSE(layer->findUIGroup("printBar"));
    EXPECT_TRUE(isQueued("openPrintFile()"));
}

TEST_F(PrintingTest, ThumbnailsAreNamedShortenedAndCentred)
{
    const std::string shortName = qorViewer::makeThumb4PrintObjectXML("u", "p1", 0, 0, 130, 170, 7, 1);
    EXPECT_NE(shortName.find("text='p1' tooltip=''"), std::string::npos) << shortName;
    const std::string longName(80, 'w');
    const std::string cut = qorViewer::makeThumb4PrintObjectXML("u", longName, 0, 0, 130, 170, 7, 1);
    EXPECT_NE(cut.find("...' tooltip='" + longName + "'"), std::string::npos) << cut;

    setImages(20);
    viewer->mPrinting->mPrintOptions.mAllPages = true;
    viewer->exportPrintableImagePages();
    auto bar = std::dynamic_pointer_cast<qorPrintBar>(viewer->createPrintBar());
    ASSERT_TRUE(bar);
    std::vector<std::shared_ptr<qorUIObjectThumb4Print>> thumbs;
    for (const auto& o : bar->objects())
        if (auto t = std::dynamic_pointer_cast<qorUIObjectThumb4Print>(o))
            thumbs.push_back(t);
    ASSERT_EQ(thumbs.size(), 20u);
    EXPECT_EQ(thumbs.front()->mPrintIndex, 0);
    EXPECT_EQ(thumbs.back()->mPrintIndex, 19);
    master->containerPaint();
    ASSERT_TRUE(bar->mHorizontalScrollBar);
    viewer->setThumbPrintCompleted(19);
    EXPECT_FLOAT_EQ(bar->mHorizontalScrollBar->mValue, bar->mHorizontalScrollBar->mMaximum);
    viewer->setThumbPrintCompleted(0);
    EXPECT_FLOAT_EQ(bar->mHorizontalScrollBar->mValue, 0);
    viewer->setThumbProgress(3, 42);
    EXPECT_EQ(viewer->thumbProgress(3), 42);
}

// A page's thumbnail shows its folder's "icon.jpg", joined with one separator whether or
// not the location ends with its "/" (the proof server's do): an address with an empty
// segment has no place in the download cache, is never fetched and leaves a grey box.
TEST_F(PrintingTest, AThumbnailsPictureIsItsFoldersIcon)
{
    const struct {
        const char* folder;
        const char* picture;
    } cases[] = {
        {"https://h:8443/ProofImages/101/a.tiles/", "https://h:8443/ProofImages/101/a.tiles/icon.jpg"},
        {"https://h:8443/ProofImages/101/a.tiles", "https://h:8443/ProofImages/101/a.tiles/icon.jpg"},
    };
    for (const auto& c : cases) {
        const std::string xml = qorViewer::makeThumb4PrintObjectXML(c.folder, "p1", 0, 0, 130, 170, 7, 1);
        EXPECT_NE(xml.find(std::string("source='") + c.picture + "'"), std::string::npos) << xml;
    }
}

TEST_F(PrintingTest, APageNotReadyWithinTwoMinutesIsSkippedWithoutAPicture)
{
    viewer->mPrinting->mPrintOptions.mAllPages = true;
    viewer->exportPrintableImagePages();
    viewer->createPrintBar();
    viewer->readyPrint(0);
    ASSERT_TRUE(viewer->mPrintImg) << "the page's item is made first";
    // The item waiting for its files is one the grid hands downloads to; once released it is
    // not.
    const std::shared_ptr<qorImg> item = viewer->mPrintImg;
    EXPECT_TRUE(viewer->isImgValid(item));
    EXPECT_TRUE(isQueued("readyPrint(0)"));
    master->performDelayedActionsMainThread();
    gNowMs += 60 * 1000;
    viewer->readyPrint(0);
    EXPECT_TRUE(viewer->mPrintImg) << "still waiting within the limit";
    gNowMs += 61 * 1000;
    viewer->readyPrint(0);
    EXPECT_FALSE(viewer->mPrintImg);
    EXPECT_FALSE(viewer->isImgValid(item));
    EXPECT_TRUE(isQueued("readyPrint(1)"));
    EXPECT_FALSE(fs::exists(printFolder() / (fakeDigest("/ProofImages/1.tiles", false) + ".jpg")));
}

TEST_F(PrintingTest, APageWithoutADigestFailsWithAMessage)
{
    qorPrintingState::sPrintDigestFor = &noDigest;
    viewer->mPrinting->mPrintOptions.mAllPages = true;
    viewer->exportPrintableImagePages();
    viewer->createPrintBar();
    viewer->readyPrint(0);
    EXPECT_FALSE(viewer->mPrintImg);
    EXPECT_TRUE(layer->findUIGroup("alertDialogLast"));
    EXPECT_TRUE(isQueued("readyPrint(1)"));
    EXPECT_FALSE(fs::exists(printFolder() / ".jpg"));
}

// ---- download for print ----

TEST_F(PrintingTest, TheDownloadRequestCarriesTheImageAndItsHiddenChannels)
{
    auto image = viewer->mCurrentProofImage;
    image->proofID = 5;
    image->srcProfID = 31;
    image->renderingIntent = 1;
    image->name = "it's \"p1\"";
    image->paperColorData = "";
    // Without an image item: mask 0, no profile chosen: 0, no process data: ''.
    EXPECT_EQ(viewer->download4PrintScript(), "download4Print3(7,1,1,5,31,0,1,'it\\'s \\\"p1\\\"','',0,'','')");

    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    img->mChannelVisible = {false, true, false, true};
    img->setProofImageId(1);
    viewer->mImages.push_back(img);
    viewer->selectImg(img);
    const std::string script = viewer->download4PrintScript();
    EXPECT_NE(script.find(",5,''"), std::string::npos) << script;

    viewer->download4PrintJob();
    ASSERT_FALSE(viewertest::gPageScripts.empty());
    EXPECT_EQ(viewertest::gPageScripts.back().rfind("download4Print3(7,1,1,5,31,0,1,", 0), 0u);
    EXPECT_TRUE(viewer->mGlobalSpinner);
    EXPECT_TRUE(isQueued("removeGroup(download4PrintDialog)"));
}

TEST_F(PrintingTest, WaitingForTheFileAsksAgainFromATimerAndGivesUpAfterFiveMinutes)
{
    viewer->download4PrintJob();
    master->performDelayedActionsMainThread();
    viewertest::gPageScripts.clear();

    viewer->download4PrintURLReady("");
    EXPECT_TRUE(queued().empty()) << "nothing is asked before the timer fires";
    ASSERT_TRUE(viewer->mPrinting->mDownload4PrintTimer);
    EXPECT_TRUE(viewer->mPrinting->mDownload4PrintTimer->isRunning());
    runQueue();
    EXPECT_TRUE(viewertest::gPageScripts.empty());
    viewer->download4PrintPollDue();
    EXPECT_TRUE(isQueued("checkDownloadForPrintCompleted(7,1,1,0)"));
    runQueue();
    EXPECT_EQ(viewertest::gPageScripts, std::vector<std::string>{"checkDownload4PrintCompleted(7,1,1,0)"});

    gNowMs += qorPrintingState::kDownload4PrintGiveUpMs + 1;
    viewer->download4PrintURLReady("");
    EXPECT_FALSE(viewer->mPrinting->mDownload4PrintTimer);
    EXPECT_FALSE(viewer->mGlobalSpinner);
    EXPECT_TRUE(layer->findUIGroup("alertDialogLast"));
    viewer->download4PrintPollDue();
    EXPECT_FALSE(isQueued("checkDownloadForPrintCompleted(7,1,1,0)"));
}

// A question for the file that the page fails (its alert, an error page) or never answers
// brings no answer at all, neither the address nor an empty one: the wait ends once the
// page's time to answer has passed, the spinner goes and the user is told, whether the first
// question or a later one went unanswered. The spinner stayed over the image for good.
TEST_F(PrintingTest, AQuestionThePageNeverAnswersEndsTheWaitAndTellsTheUser)
{
    const int64_t bound = qorPrintingState::sDownload4PrintAnswerTimeoutMs;
    qorPrintingState::sDownload4PrintAnswerTimeoutMs = 50;
    for (const bool firstAnswered : {false, true}) {
        SCOPED_TRACE(firstAnswered ? "the second question unanswered" : "the request unanswered");
        viewer->removeGroup("alertDialogLast", true);
        viewer->download4PrintJob();
        runQueue();
        if (firstAnswered) {
            viewer->download4PrintURLReady("");
            viewer->download4PrintPollDue();
            runQueue();
            ASSERT_EQ(viewertest::gPageScripts.back(), "checkDownload4PrintCompleted(7,1,1,0)");
        }
        ASSERT_TRUE(viewer->mGlobalSpinner);
        // The main loop runs the program's timers.
        EXPECT_TRUE(waitUntil(
            [&] {
                CefDoMessageLoopWork();
                return !viewer->mGlobalSpinner;
            },
            kWaitLimit))
            << "the spinner stayed";
        EXPECT_TRUE(layer->findUIGroup("alertDialogLast")) << "the user was not told";
        viewertest::gPageScripts.clear();
        viewer->download4PrintPollDue();
        runQueue();
        EXPECT_TRUE(viewertest::gPageScripts.empty()) << "asked again after the wait ended";
    }
    qorPrintingState::sDownload4PrintAnswerTimeoutMs = bound;
}

TEST_F(PrintingTest, AnEmptyAnswerAfterTheProofClosedStopsTheSpinner)
{
    viewer->download4PrintJob();
    viewer->mCurrentProofImage.reset();
    viewer->download4PrintURLReady("");
    EXPECT_FALSE(viewer->mGlobalSpinner);
    EXPECT_FALSE(viewer->mPrinting->mDownload4PrintTimer && viewer->mPrinting->mDownload4PrintTimer->isRunning());
}

TEST_F(PrintingTest, ADownloadedFileOpensOnlyWhenItIsAPictureOrPDFOfItsType)
{
    const std::string folder = commonFolders::getDownloadFolder("Lumivane", false);
    ASSERT_FALSE(folder.empty());
    struct Case {
        const char* name;
        std::string bytes;
        bool opened;
    } cases[] = {
        {"ok.pdf", "%PDF-1.4 x", true},
        {"my print file.jpg", "\xFF\xD8\xFF\xE0 x", true},
        {"p.jpg", "<html>error</html>", false},
        {"a.exe", "MZ", false},
    };
    for (const Case& c : cases) {
        opener().clear();
        const std::string path = folder + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        viewer->mPrinting->mDownload4PrintFile = path;
        viewer->removeGroup("alertDialogLast", true);
        viewer->printDownloadedFile();
        const size_t expected = c.opened ? 2 : 1;
        ASSERT_TRUE(waitUntil([&] { return opener().calls().size() >= expected; }, kWaitLimit)) << c.name;
        std::vector<std::string> calls = opener().calls();
        std::sort(calls.begin(), calls.end());
        std::vector<std::string> want{"1\t" + folder};
        if (c.opened)
            want.push_back("1\t" + path); // one argument, spaces and all
        std::sort(want.begin(), want.end());
        EXPECT_EQ(calls, want) << c.name;
        EXPECT_EQ(bool(layer->findUIGroup("alertDialogLast")), !c.opened) << c.name;
    }
}

TEST_F(PrintingTest, AnAddressIsSavedUnderItsLastPartInTheDownloadsFolder)
{
    auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
    img->setProofImageId(1);
    viewer->mImages.push_back(img);
    viewer->selectImg(img);
    const std::string folder = commonFolders::getDownloadFolder("Lumivane", false);
    viewer->download4PrintURLReady("https://proofs.example.test/out/../x.tif");
    EXPECT_EQ(viewer->mPrinting->mDownload4PrintFile, folder + "x.tif");
    viewer->mPrinting->mDownload4PrintFile.clear();
    viewer->download4PrintURLReady("https://proofs.example.test/out/%2F..%2Fy.jpg");
    EXPECT_EQ(viewer->mPrinting->mDownload4PrintFile, "");
    EXPECT_TRUE(layer->findUIGroup("alertDialogLast"));
}
