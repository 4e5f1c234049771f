// The papers widget's substrates (mode switch, answer, list, icon, uploads, menu) and the
// white-point widget's wheel and profile choice: the profile download and its white, the
// update dialog's name check, and the copy uploaded with the moved white.
#include "Profiling/lcms_direct.h"
#include "Profiling/xyz.h"
#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/kxClientState.h"
#include "server/qorServiceInstance.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "widgets/LabEditWindow.h"
#include "widgets/widgetTestFixture.h"
#include "widgets/papersListWidget.h"
#include "widgets/whitePointWheel.h"
#include "widgets/widgetDesktopWindowLite.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using widget_test::LibraryWidgetTest;

// The nesting matters to the reader of the answer: substrates placed directly under the root,
// without the manifest level, count as an unreadable answer in
// SubstratesAreSortedIntoSharedAndCompanyLists.
std::string substratesAnswer(const std::string& body)
{
    return Base64::encode("<r><manifest><substrates>" + body + "</substrates></manifest></r>");
}

// Profiles sit directly under the root, with no manifest level as for substrates. An empty body
// makes a well-formed answer with no profiles, which is how open() feeds the white-point page.
std::string profilesAnswer(const std::string& body)
{
    return Base64::encode("<r><profiles>" + body + "</profiles></r>");
}

// An RGB profile with the given media white (Y = 1) and description.
void writeProfile(const std::filesystem::path& path, double X, double Y, double Z, const char* description)
{
    // Starting from lcms's built-in sRGB profile gives a complete RGB profile, so just the two
    // tags under test have to be replaced.
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsCIEXYZ white{X, Y, Z};
    // cmsWriteTag keeps its own copy of the data, so the white may live on the stack and the
    // description can be freed before the profile is saved.
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, desc);
    cmsMLUfree(desc);
    cmsSaveProfileToFile(profile, path.string().c_str());
    cmsCloseProfile(profile);
}

// Addresses the widgets asked to download, in order. It lives outside the fixture because the
// callback that fills it is a plain function pointer, and a lambda that captures the fixture could
// not be stored there.
std::vector<std::string> gStartedDownloads;

// The test's X server, kept from before the fixture hides it: a dialog's name field opens
// its input window there.
const std::string gDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";

// Replaces the static hooks through which the widgets start downloads and tell the user something,
// so that a test can read what was asked for and then play the server and the browser by hand.
// Both the papers and the white-point pages are driven through the same papersListWidget pointer.
class PapersWidget : public LibraryWidgetTest<papersListWidget> {
protected:
    // The 12 comes back as the company folder in the icon addresses the tests expect, such as
    // Substrates/12/gloss/icon.jpg.
    PapersWidget() : LibraryWidgetTest("7D300", 12) {}

    void SetUp() override
    {
        LibraryWidgetTest::SetUp();
        if (!setUpDone())
            return;
        // Every download address the tests expect starts with this host, and deliverProfile()
        // spells it out again, so the two must change together.
        kxGetClientState().setHostURL("https://proofs.example");
        startSession();
        gStartedDownloads.clear();
        // Saved before the hook is replaced, so that TearDown can put the same callback back.
        mSavedStart = qorBrowserDownloadObject::sStartDownloadCallback;
        // Returning true reports the download as started although nothing is fetched. The download
        // then stays pending until a test hands over a file through streamDownloadAsFile().
        qorBrowserDownloadObject::sStartDownloadCallback = [](const std::string&, const std::string& url) {
            gStartedDownloads.push_back(url);
            return true;
        };
        papersListWidget::installInHost();
        whitePointWidget::installInHost();
        papersListWidget::sTellUser = [](const std::string&, const std::string& message) { gTold.push_back(message); };
        // gTold is static and outlives the test, so messages from an earlier test have to be
        // dropped here.
        gTold.clear();
    }

    // The hooks, the language dictionary and the downloader are shared by the whole process. A
    // file chooser or Lab window stub, or a translated "Substrates", left in place would change
    // the tests that run after this one.
    void TearDown() override
    {
        LibraryWidgetTest::TearDown();
        qorBrowserDownloadObject::sStartDownloadCallback = mSavedStart;
        papersListWidget::sOpenFiles = &OSXServices::openFile;
        colorsListWidget::sOpenLabWindow = &LabEditWindow::open;
        ApplicationServices::localLangDictionary.clear();
        downloader().clear();
    }

    // Opens the widget of a page and answers its first load.
    void open(const char* page)
    {
        // The cast gives null when the page name leads to a widget that is not a papersListWidget,
        // and the next line reports that before anything is read through the pointer.
        mWidget = std::dynamic_pointer_cast<papersListWidget>(floatingWidget::startWidget(mInstance, page, 400, 300));
        ASSERT_NE(mWidget, nullptr);
        // Set at each opening, before the first answer, because the wheel tests open a new widget
        // for each case.
        mTarget = mWidget->mParams.name;
        mWidget->getAsyncData(true);
        // The first load differs by page. The papers page gets one library answer, and a second
        // one when a company is set; the white-point page gets a single answer with the profiles.
        // The preferences answer follows in both cases, and after it the UI group must exist.
        if (!mWidget->mWhitePointMode) {
            answer("getAsyncDataReturn", Base64::encode("<r><manifest><spotlibs/></manifest></r>"));
            if (mWidget->mCompanyId > 0)
                answer("getAsyncDataReturn", Base64::encode("<r><manifest><spotlibs/></manifest></r>"));
        } else {
            answer("getAsyncDataReturn", profilesAnswer(""));
        }
        answer("getAsyncServerPrefsDataReturn", Base64::encode("<r><xmlPrefs></xmlPrefs></r>"));
        ASSERT_NE(mWidget->mUIGroup, nullptr);
    }
    // False for a hidden object and also for an id the page does not have. One list of ids can
    // therefore be checked on both pages, but a misspelt id would pass every EXPECT_FALSE.
    bool shown(const char* id)
    {
        auto object = mWidget->findObjectAs<qorUIObject>(id);
        return object && object->isVisible();
    }
    // Reads rows until getItem() gives null. A missing list yields the same empty vector as a list
    // without rows.
    std::vector<std::string> rowTexts(const std::string& id)
    {
        std::vector<std::string> texts;
        if (auto list = mWidget->findObjectAs<qorUIObjectListView>(id))
            for (int i = 0; auto item = list->getItem(i); ++i)
                texts.push_back(item->getText());
        return texts;
    }
    // Looked up afresh at each call, and null while the update dialog does not exist, so callers
    // test the result before setting a text.
    std::shared_ptr<qorUITextField> nameField()
    {
        auto dialog = mWidget->findObjectAs<qorUIObjectRect>("updateProfile");
        return dialog ? dialog->findTextField("nameEdit") : nullptr;
    }
    // A downloaded profile handed to the widget as the browser delivers it.
    bool deliverProfile(const std::string& id, const std::filesystem::path& file)
    {
        mWidget->startProfileDownload(id);
        const std::string url = "https://proofs.example/Profiles/" + id + ".icc";
        qorBrowserDownloadObjectWidget object("profile", mWidget, mWidget, url, "");
        return mWidget->streamDownloadAsFile(&object, url, file.string());
    }

    static inline std::vector<std::string> gTold;
    bool (*mSavedStart)(const std::string&, const std::string&) = nullptr;
};

TEST_F(PapersWidget, TheModeSwitchShowsTheThumbnailHidesTheLibrariesAndAsksForItsData)
{
    open("papersOnly");
    struct Case {
        const char* name;
        const char* dictionary; // the translation of "Substrates", or none
        const char* value;
        bool substrates;
        const char* height;
        const char* request;
    };
    // The mode is decided by comparing the chosen text with the translation of "Substrates". With
    // "Supports" in the dictionary, "Supports" selects the substrates, while the English word no
    // longer matches and selects the white points. In substrate mode the list is 200 shorter, and
    // the thumbnail is shown.
    const Case cases[] = {
        {"substrates", nullptr, "Substrates", true, "100%-400", "S_APIGetSubstratesXML"},
        {"white points", nullptr, "White Points", false, "100%-200", "S_APIGetSpotColorLibrariesXML"},
        {"substrates in another language", "Supports", "Supports", true, "100%-400", "S_APIGetSubstratesXML"},
        {"the English word in another language", "Supports", "Substrates", false, "100%-200",
         "S_APIGetSpotColorLibrariesXML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationServices::localLangDictionary.clear();
        if (c.dictionary)
            ApplicationServices::localLangDictionary["Substrates"] = c.dictionary;
        // Emptied before the switch, so that the front script below is the request this switch
        // made and not one left from the previous case.
        mPage->scripts.clear();
        EXPECT_TRUE(mWidget->dispatchAction("paperOptionChanged", {c.value}));
        EXPECT_EQ(mWidget->isSubstrateMode(), c.substrates);
        EXPECT_EQ(shown("substrateThumb"), c.substrates);
        EXPECT_EQ(shown("librariesCombo"), !c.substrates);
        EXPECT_EQ(mWidget->findObjectAs<qorUIObject>("colorLibrariesList")->mBox.mH, c.height);
        ASSERT_FALSE(mPage->scripts.empty());
        EXPECT_NE(mPage->scripts.front().find(c.request), std::string::npos) << mPage->scripts.front();
    }
    testing::internal::CaptureStderr();
    // Without an argument the action is refused: it returns false and logs the reason, which is
    // why stderr is captured just before.
    EXPECT_FALSE(mWidget->dispatchAction("paperOptionChanged", {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing arguments"), std::string::npos);
}

TEST_F(PapersWidget, SubstratesAreSortedIntoSharedAndCompanyLists)
{
    open("papersOnly");
    // One element for each way to be read: no name (skipped), no shared attribute (shared), '1'
    // and 'true' (shared), 'no' (the company's own), and an element of another kind (skipped).
    const std::string body = "<substrate url='noname'/>"
                             "<substrate name='Plain' url='plain'/>"
                             "<substrate name='One' url='one' shared='1'/>"
                             "<substrate name='Own' url='own' shared='no'/>"
                             "<substrate name='Also' url='also' shared='true'/><other name='x'/>";
    struct Case {
        int company;
        std::vector<std::string> shared, own, rows;
    };
    // Without a company, everything counts as shared, even the substrate marked 'no', and the list
    // shows the shared ones. With company 12, "Own" moves to the company's list and is the one
    // substrate shown. Both end with an empty row and the upload row.
    const Case cases[] = {
        {0, {"Plain", "One", "Own", "Also"}, {}, {"Plain", "One", "Own", "Also", "", "[Choose Substrate...]"}},
        {12, {"Plain", "One", "Also"}, {"Own"}, {"Own", "", "[Choose Substrate...]"}},
    };
    mWidget->dispatchAction("paperOptionChanged", {"Substrates"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        mWidget->mCompanyId = c.company;
        // The company has to be set before the reload and its answer, since the sorting and the
        // rows depend on it.
        mWidget->reloadData(false);
        answer("getAsyncDataReturn", substratesAnswer(body));
        std::vector<std::string> shared, own;
        for (const auto& s : mWidget->mSharedSubstrates)
            shared.push_back(s.name);
        for (const auto& s : mWidget->mCompanySubstrates)
            own.push_back(s.name);
        EXPECT_EQ(shared, c.shared);
        EXPECT_EQ(own, c.own);
        EXPECT_EQ(rowTexts("colorLibrariesList"), c.rows);
    }
    // Answers that do not read leave only the upload row.
    for (const std::string& bad : {std::string("@@@"), Base64::encode("<r><substrates/></r>"), Base64::encode("<")}) {
        // The three bad answers are text that is not Base64, XML without the manifest level, and
        // XML that breaks off. The last case above left "Own" in the list, so finding just the two
        // closing rows also shows that old substrates are dropped.
        mWidget->reloadData(false);
        answer("getAsyncDataReturn", bad);
        EXPECT_EQ(rowTexts("colorLibrariesList"), (std::vector<std::string>{"", "[Choose Substrate...]"}));
    }
}

TEST_F(PapersWidget, TheSelectedSubstratesIconIsFetchedOnceAndOnlyItsArrivalIsShown)
{
    open("papersOnly");
    mWidget->dispatchAction("paperOptionChanged", {"Substrates"});
    // Cleared between the mode switch and the answer, so that what is recorded next comes from the
    // answer alone. The answer selects the first substrate, and its icon is requested without a
    // click.
    gStartedDownloads.clear();
    // A folder name from the server travels encoded and arrives whole.
    answer("getAsyncDataReturn", substratesAnswer("<substrate name='Gloss' url='gloss' shared='0'/>"
                                                  "<substrate name='Matte, 2' url='matte)(x' shared='0'/>"));
    ASSERT_EQ(gStartedDownloads, std::vector<std::string>{"https://proofs.example/Substrates/12/gloss/icon.jpg"});
    // The row value is made from the url attribute, not from the displayed name. Encoding it keeps
    // the brackets in "matte)(x" from being taken for the end of the action's argument.
    act("colorsList.changedTo(" + colorsListWidget::rowValue("gloss") + ")");
    EXPECT_EQ(gStartedDownloads.size(), 1u) << "a pending icon is not asked for again";
    act("colorsList.changedTo(" + colorsListWidget::rowValue("matte)(x") + ")");
    ASSERT_EQ(gStartedDownloads.size(), 2u);
    EXPECT_EQ(gStartedDownloads.back(), "https://proofs.example/Substrates/12/matte)(x/icon.jpg");

    const std::string gloss = gStartedDownloads.front(), matte = gStartedDownloads.back();
    // Both files carry the .jpg extension and differ in content alone, so the widget has to look
    // at the bytes to tell a picture from an error page.
    const auto picture = mRoot.write("picture.jpg", "\xff\xd8\xff\xe0 jpeg bytes");
    const auto errorPage = mRoot.write("error.jpg", "<html><body>404 Not Found</body></html>");
    // The first substrate's icon arrives late: it is not taken.
    qorBrowserDownloadObjectWidget late("icon", mWidget, mWidget, gloss, "");
    // "matte)(x" is selected by now, so the address of this download no longer belongs to the
    // selection and no icon file may appear.
    mWidget->streamDownloadAsFile(&late, gloss, picture.string());
    EXPECT_FALSE(std::filesystem::exists(mWidget->mSubstrateIconPath));
    // The selected one is an error page: the stock picture is shown and the log names it.
    qorBrowserDownloadObjectWidget selected("icon", mWidget, mWidget, matte, "");
    testing::internal::CaptureStderr();
    // The delivery still returns true, because the widget handles the error page by putting the
    // stock picture at mSubstrateIconPath. The log must contain the address that failed.
    EXPECT_TRUE(mWidget->streamDownloadAsFile(&selected, matte, errorPage.string()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(matte), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(mWidget->mSubstrateIconPath));
    std::ifstream shownFile(mWidget->mSubstrateIconPath, std::ios::binary);
    // Reading the file's content is needed here: that it exists does not show whether it holds the
    // stock picture or the error page.
    const std::string shownBytes((std::istreambuf_iterator<char>(shownFile)), {});
    EXPECT_EQ(shownBytes.find("<html>"), std::string::npos) << "the error page itself is never shown";
    EXPECT_TRUE(shown("substrateThumb"));
}

TEST_F(PapersWidget, SubstrateFilesUploadOneAtATimeThenOneReloadAndAFailureEndsTheQueue)
{
    open("papersOnly");
    mWidget->dispatchAction("paperOptionChanged", {"Substrates"});
    answer("getAsyncDataReturn", substratesAnswer(""));
    std::vector<std::string> files;
    for (const char* name : {"one.png", "two.png", "three.png"})
        files.push_back(mRoot.write(name, "png bytes").string());
    // The file chooser stub is a lambda without captures, so it reaches the paths through a
    // static. It is assigned in a separate statement to be refilled when the test runs again in
    // the same process.
    static std::vector<std::string> sFiles;
    sFiles = files;
    papersListWidget::sOpenFiles = [](std::vector<std::string>& paths, const std::string& kind, bool several, bool) {
        EXPECT_EQ(kind, "png");
        EXPECT_TRUE(several);
        paths = sFiles;
        return true;
    };
    mPage->scripts.clear();
    // Choosing the upload row opens the file chooser, and the upload of the first returned file
    // starts at once, so the first turn of the loop already finds its chunk.
    act("colorsList.changedTo(" + colorsListWidget::rowValue("[Choose Substrate...]") + ")");
    for (const char* base : {"one", "two", "three"}) {
        SCOPED_TRACE(base);
        // The upload goes by the file name without its extension: one.png is uploaded as "one".
        EXPECT_EQ(mWidget->mUploadingSubstrateFile, base);
        const auto chunks = mPage->with("S_APIUploadSubstrateFileChunk");
        ASSERT_FALSE(chunks.empty());
        EXPECT_TRUE(mPage->with("S_APIGetSubstratesXML").empty()) << "no reload before the last file";
        // Cleared before the server's replies are played. The next turn then sees just the
        // following file's chunk, and after the third file only the reload is left to count.
        mPage->scripts.clear();
        DODizIdivaviv::wsSubstrateFileChunkUploadedToServer(0);
        DODizIdivaviv::wsSubstrateFileUploadedToServer();
        // The server's replies take effect through actions delayed to the main thread. The test
        // runs them itself; without this call the next file would not have started when the loop
        // checks for it.
        mInstance->performDelayedActionsMainThread();
    }
    EXPECT_EQ(mPage->with("S_APIGetSubstratesXML").size(), 1u) << "one reload after the third";

    // The queue is filled directly, without the chooser, to start a second run that fails on its
    // first file. The failure must drop the remaining files too, not go on to the next one.
    mWidget->mSubstrateFilesToUpload = files;
    mWidget->uploadNextSubstrateFile();
    // Progress is set before the failure so that there is a bar for the failure to hide.
    mWidget->setProgressValue(30, "one");
    DODizIdivaviv::wsSubstrateFileUploadFailed();
    mInstance->performDelayedActionsMainThread();
    EXPECT_TRUE(mWidget->mSubstrateFilesToUpload.empty());
    auto list = mWidget->findObjectAs<qorUIObjectRect>("colorLibrariesList");
    ASSERT_NE(list->mProgressBar, nullptr);
    EXPECT_FALSE(list->mProgressBar->isVisible());
}

TEST_F(PapersWidget, TheSubstrateMenuRemovesTheSelectedFolderButNotWhileTheCompaniesAreOpen)
{
    open("papersOnly");
    mWidget->dispatchAction("paperOptionChanged", {"Substrates"});
    // The folder name holds an apostrophe, hence the double quotes around this attribute. The
    // removal request puts its values between single quotes, so such a name is the awkward one to
    // pass on.
    answer("getAsyncDataReturn", substratesAnswer("<substrate name='Gloss' url=\"it's/odd\" shared='0'/>"));
    const qorRect list = mWidget->findObjectAs<qorUIObjectListView>("colorLibrariesList")->getRect(false);
    auto companies = mWidget->findObjectAs<qorUIObjectComboBox>("companiesCombo");
    ASSERT_NE(companies, nullptr);
    companies->setOpen();
    // Both calls click the same point, two pixels inside the list's corner. The open companies
    // combo is the one difference, so it alone accounts for the missing menu the first time.
    mWidget->createContextMenu(int32_t(list.left + 2), int32_t(list.top + 2));
    companies->setClose();
    EXPECT_EQ(mWidget->ui()->mContextMenuGroup, nullptr);
    mWidget->createContextMenu(int32_t(list.left + 2), int32_t(list.top + 2));
    EXPECT_NE(mWidget->ui()->mContextMenuGroup, nullptr);
    mPage->scripts.clear();
    act("removeSelectedSubstrateFromCompany()");
    // Exactly one request may go out. It has to carry the substrate's name, its folder, and the
    // function that is to be called when the server has answered.
    const auto calls = mPage->with("S_APIRemoveSubstrateFromCompany");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("substrateName:'Gloss'"), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("odd"), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("window.colorsWidget_paperLibUpdatedReturn()"), std::string::npos);
}

TEST_F(PapersWidget, TheWheelStateShowsOnlyTheWheelAndItsButtons)
{
    struct Case {
        const char* page;
        bool withProfileUpdate;
        std::vector<const char*> shownInWheel, hiddenInWheel;
    };
    // SAVE PAPER appears on the papers page, and the profile update needs both the white-point
    // page and the second argument set to true. The list's own CLOSE button is hidden in every
    // case, as the wheel has its own buttons.
    const Case cases[] = {
        {"papersOnly", false, {"WPWheel", "cancelWP", "addWPPaper"}, {"doneColors", "updateProfileWP"}},
        {"whitePoint", true, {"WPWheel", "cancelWP", "updateProfileWP"}, {"doneColors"}},
        {"whitePoint", false, {"WPWheel", "cancelWP"}, {"doneColors", "updateProfileWP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.withProfileUpdate ? " with update" : ""));
        open(c.page);
        mWidget->showCreateWhitePoint(true, c.withProfileUpdate);
        for (const char* id : c.shownInWheel)
            EXPECT_TRUE(shown(id)) << id;
        for (const char* id : c.hiddenInWheel)
            EXPECT_FALSE(shown(id)) << id;
        // Hiding must take away every wheel button, whichever of them the case had shown, and
        // bring CLOSE back.
        mWidget->showCreateWhitePoint(false, false);
        for (const char* id : {"WPWheel", "cancelWP", "addWPPaper", "updateProfileWP"})
            EXPECT_FALSE(shown(id)) << id;
        EXPECT_TRUE(shown("doneColors"));
    }
}

// Leaving the wheel gives the bottom bar back to the list beneath it. BACK belongs to the
// profile choice and stands over CLOSE in the papers widget, so the two are never shown
// together, and no shown button of the bar covers another.
TEST_F(PapersWidget, LeavingTheWheelShowsTheListsOwnBottomBar)
{
    // Returning null stands for a Lab window that did not open, so addWP2Library() can run without
    // one and the bottom bar can be checked afterwards.
    colorsListWidget::sOpenLabWindow = [](const qorRect&, std::vector<std::string>, std::string, std::string,
                                          std::shared_ptr<labEditOwner>) {
        return static_cast<LabEditWindow*>(nullptr);
    };
    struct Case {
        const char* page;
        bool fromProfileChoice;
        const char* leave;
        // expected
        bool close, back;
    };
    // BACK remains in one case: on the papers page, with the wheel opened from the profile choice
    // and left by cancelWP(), which returns to that choice. cancelWPAndBack() goes on to the list
    // there and so shows CLOSE. The white-point page ends with CLOSE either way.
    const Case cases[] = {
        {"papersOnly", false, "cancelWP()", true, false},        {"papersOnly", false, "addWP2Library()", true, false},
        {"papersOnly", false, "cancelWPAndBack()", true, false}, {"papersOnly", true, "cancelWP()", false, true},
        {"papersOnly", true, "cancelWPAndBack()", true, false},  {"whitePoint", true, "cancelWP()", true, false},
        {"whitePoint", true, "cancelWPAndBack()", true, false},
    };
    const char* const bar[] = {"doneColors", "cancelProfilesEdit", "cancelWP", "addWPPaper", "updateProfileWP"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.fromProfileChoice ? " from the profiles, " : " from the list, ") +
                     c.leave);
        open(c.page);
        mWidget->mCurrentLibrary = "Coated__paperLib";
        // The profile choice is set before the wheel opens, because the place the wheel was opened
        // from decides which button comes back when it is left.
        mWidget->showSelectProfile(c.fromProfileChoice);
        mWidget->showCreateWhitePoint(true, c.fromProfileChoice);
        act(c.leave);
        EXPECT_FALSE(shown("WPWheel"));
        EXPECT_EQ(shown("doneColors"), c.close);
        EXPECT_EQ(shown("cancelProfilesEdit"), c.back);
        std::vector<std::pair<const char*, qorRect>> boxes;
        for (const char* id : bar)
            if (shown(id))
                boxes.emplace_back(id, mWidget->findObjectAs<qorUIObject>(id)->getRect(false));
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const qorRect &a = boxes[i].second, &b = boxes[j].second;
                // Strict comparisons let buttons touch: one that ends at 100 and another that
                // begins at 100 do not overlap. Each pair is compared once, since j starts after
                // i.
                const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                EXPECT_FALSE(overlap) << boxes[i].first << " covers " << boxes[j].first;
            }
    }
}

// SAVE PAPER needs a library to put the paper in. Without one the combo holds only
// "[New Library...]", and the paper would be sent into a library of that name: the
// new-library dialog opens instead of the Lab entry, and once a library is there SAVE
// PAPER opens the Lab entry for it.
TEST_F(PapersWidget, SavingAPaperWithoutALibraryMakesTheLibraryFirst)
{
    // The dialog's name field needs a real display, so the test is skipped on a machine that had
    // none when the program started.
    if (gDisplay.empty())
        LUMIVANE_SKIP_UNLESS_CI() << "no X display for the new-library dialog's name field";
    // Static because the stub below captures nothing. It is set to zero separately, since the
    // initial value is given just once per process and the test may be repeated.
    static int labWindows;
    labWindows = 0;
    colorsListWidget::sOpenLabWindow = [](const qorRect&, std::vector<std::string>, std::string, std::string,
                                          std::shared_ptr<labEditOwner>) {
        ++labWindows;
        return static_cast<LabEditWindow*>(nullptr);
    };
    open("papersOnly");
    struct Case {
        const char* name;
        std::map<std::string, std::string> libraries;
        bool newLibraryDialog;
    };
    const std::string papers = Base64::encode("<list><p n='Matt' c='16777215'/></list>");
    const Case cases[] = {
        {"no library", {}, true},
        {"the company's library", {{"Coated__paperLib", papers}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        labWindows = 0;
        mWidget->mLibraryData = c.libraries;
        // The list of company libraries repeats the keys of mLibraryData. Both are replaced
        // together, before buildUI(), so that the rebuilt combo matches the data of this case.
        mWidget->mCompanyLibraries.clear();
        for (const auto& library : c.libraries)
            mWidget->mCompanyLibraries.push_back(library.first);
        mWidget->buildUI();
        // Choosing the "[Edit Paper...]" row opens the wheel with SAVE PAPER, the state the next
        // action needs.
        act("colorsList.changedTo(" + colorsListWidget::rowValue("[Edit Paper...]") + ")");
        ASSERT_TRUE(shown("addWPPaper"));
        // The display is restored just for the steps that may open the dialog. The dialog is
        // cancelled before the variable is removed again, so the next case starts with the display
        // hidden as the fixture left it.
        setenv("DISPLAY", gDisplay.c_str(), 1);
        act("addWP2Library()");
        EXPECT_EQ(shown("addNewLibrary"), c.newLibraryDialog);
        // Either the new-library dialog or the Lab entry opens, never both: a count of 0 goes with
        // the dialog and 1 with an existing library.
        EXPECT_EQ(labWindows, c.newLibraryDialog ? 0 : 1);
        EXPECT_FALSE(shown("WPWheel"));
        act("cancelCreateEmptyColorLib()");
        unsetenv("DISPLAY");
    }
}

TEST_F(PapersWidget, TheToggleHoldsAndCancelResetsTheWhite)
{
    open("whitePoint");
    // The wheel object exists while it is hidden, which makes it possible to toggle its state
    // before it is first shown.
    auto wheel = mWidget->findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId);
    ASSERT_NE(wheel, nullptr);
    // Toggled while the wheel is hidden: the next showing keeps it.
    act("toggleWheelUI()");
    mWidget->showCreateWhitePoint(true, true);
    EXPECT_FALSE(wheel->mShowUI);
    EXPECT_FALSE(mWidget->mWheelUIVisible);

    // All three white values differ from the neutral 100, 0, 0, so a component that is not reset
    // would be noticed. The 50 in mColorLab is there to show that cancelling leaves the colour
    // alone.
    mWidget->mWhitePointLab[0] = 90, mWidget->mWhitePointLab[1] = 3, mWidget->mWhitePointLab[2] = -4;
    mWidget->mColorLab[0] = 50;
    act("cancelWP()");
    EXPECT_FALSE(shown("WPWheel"));
    EXPECT_EQ(std::vector<float>(mWidget->mWhitePointLab, mWidget->mWhitePointLab + 3),
              (std::vector<float>{100, 0, 0}));
    EXPECT_EQ(mWidget->mColorLab[0], 50) << "the white-point forms never write the colour";

    // The choice mode is switched off first, so that finding it on after cancelWPAndBack() proves
    // that the action turned it on.
    mWidget->showSelectProfile(false);
    mWidget->showCreateWhitePoint(true, true);
    mWidget->mWhitePointLab[1] = 7;
    act("cancelWPAndBack()");
    EXPECT_TRUE(mWidget->mProfileChoiceMode) << "the white-point widget returns to its profiles";
    EXPECT_TRUE(shown("sourceProfilesList"));
    EXPECT_EQ(mWidget->mWhitePointLab[1], 0);
}

TEST_F(PapersWidget, TheProfileListFollowsTheCompany)
{
    open("whitePoint");
    session(5, false, true);
    mWidget->mCompanyId = 5;
    mWidget->mServerAdminMode = false;
    // Two companies inside one profile exercise the nested form of the answer. The records it
    // yields are replaced right below, so the row checks do not depend on it.
    const std::string body = "<profile name='Both' id='1'><companies><company id='3'/><company id='5'/></companies>"
                             "</profile>";
    answer("getAsyncDataReturn", profilesAnswer(body));
    // The records the list shows, set directly: companies decide what a company sees.
    mWidget->mProfiles.clear();
    auto add = [&](const char* name, int id, std::vector<int32_t> companies) {
        qorProfile p;
        p.name = name;
        p.profileID = id;
        p.companies = std::move(companies);
        mWidget->mProfiles.push_back(p);
    };
    add("Mine", 1, {3, 5});
    add("Shared", 2, {0});
    add("Mixed", 3, {0, 3});
    add("Nobody", 4, {});
    auto list = mWidget->findObjectAs<qorUIObjectListView>("sourceProfilesList");
    // For company 5, "Mine" is listed because it names 5, and "Shared" because its one entry is 0.
    // "Mixed" has 0 next to 3 and is left out, so a 0 among other companies does not share a
    // profile. "Nobody" names no company and is left out too.
    mWidget->updateProfilesListView(list, 0, 20, false, false);
    EXPECT_EQ(rowTexts("sourceProfilesList"), (std::vector<std::string>{"Mine", "Shared", ""}));
    mWidget->mCompanyId = 0;
    mWidget->updateProfilesListView(list, 0, 20, false, false);
    // Without a company nothing is filtered: the four profiles and the empty closing row make
    // five.
    EXPECT_EQ(rowTexts("sourceProfilesList").size(), 5u);
    // 0 is the answer for a name that is not found, so it cannot serve as a real profile's id.
    EXPECT_EQ(mWidget->getProfileIdByName("mine"), 0) << "names match exactly";
    EXPECT_EQ(mWidget->getProfileIdByName("Mine"), 1);
}

TEST_F(PapersWidget, ADownloadedProfileShowsItsWhiteAndANonProfileShowsNoWheel)
{
    open("whitePoint");
    gStartedDownloads.clear();
    const auto d50 = mRoot.path() / "d50.icc";
    // These are the D50 values, the same white that Lab is measured against here. Each ratio to
    // the reference is 1, so L is 116 - 16 = 100, and a and b are differences of equal terms,
    // hence 0.
    writeProfile(d50, 0.9642, 1.0, 0.8249, "Coated proof.icc");
    ASSERT_TRUE(deliverProfile("1", d50));
    EXPECT_EQ(gStartedDownloads, std::vector<std::string>{"https://proofs.example/Profiles/1.icc"});
    EXPECT_NEAR(mWidget->mWhitePointLab[0], 100, 0.05);
    EXPECT_NEAR(mWidget->mWhitePointLab[1], 0, 0.05);
    EXPECT_NEAR(mWidget->mWhitePointLab[2], 0, 0.05);
    EXPECT_EQ(mWidget->mProfileDescription, "Coated proof.icc");
    EXPECT_TRUE(shown("WPWheel"));
    EXPECT_TRUE(shown("updateProfileWP"));
    // Asked again while pending: nothing new starts.
    mWidget->startProfileDownload("2");
    mWidget->startProfileDownload("2");
    // Two in all: one for profile 1 above and one for profile 2, whose second request was ignored.
    EXPECT_EQ(gStartedDownloads.size(), 2u);

    // The wheel is hidden first; otherwise it would still be showing from the good profile, and
    // the check after the junk file would say nothing.
    mWidget->showCreateWhitePoint(false, false);
    const auto junk = mRoot.write("junk.icc", "this is not a profile at all, only text");
    EXPECT_FALSE(deliverProfile("3", junk));
    EXPECT_FALSE(shown("WPWheel"));

    act("updateProfileWP()");
    ASSERT_NE(nameField(), nullptr);
    EXPECT_TRUE(shown("updateProfile"));
}

TEST_F(PapersWidget, TheCopysNameStaysOneFileInTheProfilesFolder)
{
    open("whitePoint");
    // The folder of the copy is taken from the path of the downloaded profile. No file is needed
    // there, because this test looks at the resulting path and nothing is written.
    mWidget->mProfileDownloadPath = (mRoot.path() / "host" / "1.icc").string();
    const std::string folder = (mRoot.path() / "host").string();
    struct Case {
        const char* name;
        const char* file; // "" when refused
    };
    // Slashes, backslashes and the tab each become an underscore, so "../../evil" turns into
    // ".._.._evil" and then gets its extension. An .icc ending in either case is kept and not
    // doubled. Names that are empty or just "." or ".." name no file and give an empty path.
    const Case cases[] = {
        {"Proof", "Proof.icc"},
        {"Proof.icc", "Proof.icc"},
        {"Proof.ICC", "Proof.ICC"},
        {"../../evil", ".._.._evil.icc"},
        {"a\\b/c", "a_b_c.icc"},
        {"tab\there", "tab_here.icc"},
        {"..", ""},
        {".", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mWidget->uploadPathFor(c.name);
        if (!*c.file) {
            EXPECT_TRUE(path.empty()) << path;
            continue;
        }
        // Comparing the parent folder shows that no part of the name was taken as a directory.
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), folder);
        EXPECT_EQ(std::filesystem::path(path).filename().string(), c.file);
    }
}

TEST_F(PapersWidget, TheNameCheckProgressAndKnownProfiles)
{
    open("whitePoint");
    answer("getAsyncDataReturn", profilesAnswer("<profile name='Coated' id='4'/>"));
    // The list is set by hand so that it holds exactly one record, which the size checks further
    // down rely on.
    mWidget->mProfiles = {};
    qorProfile known;
    known.name = "Coated";
    known.profileID = 4;
    mWidget->mProfiles.push_back(known);
    mWidget->showUpdateProfile(true);
    auto field = nameField();
    ASSERT_NE(field, nullptr);
    struct Name {
        const char* text;
        bool uploadEnabled;
    };
    // A name already in use disables the upload. Names are compared with their case, so "coated"
    // is a new name beside "Coated".
    for (const Name& n : {Name{"Coated", false}, Name{"coated", true}, Name{"New", true}}) {
        SCOPED_TRACE(n.text);
        field->setText(n.text);
        // The action is sent by hand after the text is set, and it is this action that checks the
        // name and switches the button.
        act("Profile_Name_Edited()");
        auto dialog = mWidget->findObjectAs<qorUIObjectRect>("updateProfile");
        EXPECT_EQ(dialog->findObjectByID("uploadProfileButton")->isEnabled(), n.uploadEnabled);
    }
    auto list = mWidget->findObjectAs<qorUIObjectRect>("sourceProfilesList");
    ASSERT_NE(list->mProgressBar, nullptr);
    // The bar shows from 0 up to 99. Both 100, the finished upload, and -1 hide it.
    for (int percent : {0, 42, 99, 100, -1}) {
        SCOPED_TRACE(percent);
        mWidget->setProfileProgressValue(percent, "Copy");
        EXPECT_EQ(list->mProgressBar->isVisible(), percent >= 0 && percent < 100);
    }
    mWidget->mCompanyId = 12;
    // True is returned for a known id as well, so the result does not tell whether a record was
    // added; the size of the list does.
    EXPECT_TRUE(mWidget->addProfile("/x/Coated copy.icc", 4, "aa"));
    EXPECT_EQ(mWidget->mProfiles.size(), 1u) << "a known id adds nothing";
    EXPECT_TRUE(mWidget->addProfile("/x/Coated copy.icc", 9, "bb"));
    ASSERT_EQ(mWidget->mProfiles.size(), 2u);
    // The new record's name is the file name without folder and extension, and it belongs to the
    // company that was current when it was added.
    EXPECT_EQ(mWidget->mProfiles.back().name, "Coated copy");
    EXPECT_EQ(mWidget->mProfiles.back().companies, std::vector<int32_t>{12});
}

TEST_F(PapersWidget, TheUploadedCopyCarriesTheMovedWhiteAndItsName)
{
    open("whitePoint");
    const auto folder = mRoot.path() / "dl";
    std::filesystem::create_directories(folder);
    const auto original = folder / "1.icc";
    writeProfile(original, 0.9642, 1.0, 0.8249, "Coated");
    mWidget->mProfileDownloadPath = original.string();
    // No new name is given, so the file name comes from the description. Its slash becomes an
    // underscore in the file name, while the description written into the copy keeps "../Coated"
    // unchanged.
    mWidget->mProfileDescription = "../Coated";
    mWidget->mNewProfileName.clear();
    // Well away from the original's 100, 0, 0, so a copy made without moving the white would fail
    // the checks below.
    mWidget->mWhitePointLab[0] = 95, mWidget->mWhitePointLab[1] = 2, mWidget->mWhitePointLab[2] = -3;
    mPage->scripts.clear();
    act("uploadProfile2Server()");
    const auto copy = folder / ".._Coated.icc";
    ASSERT_TRUE(std::filesystem::exists(copy)) << "the description's path parts stay in the folder";
    EXPECT_FALSE(mPage->scripts.empty()) << "the upload started";
    lcms_direct read;
    ASSERT_TRUE(read.read(copy.string().c_str()));
    const cmsCIEXYZ white = read.getWhitePoint();
    LABCol lab{};
    // The profile stores a white with Y near 1, while the conversion is fed values on a scale of
    // 100, hence the factor. For L = 95, Y is ((95 + 16) / 116) cubed, about 0.876, which becomes
    // 87.6 here.
    XYZ2Lab(XYZCol{float(white.X * 100), float(white.Y * 100), float(white.Z * 100)}, &lab, kD50White);
    // The margin covers rounding: profiles hold XYZ as fixed-point numbers, so the values do not
    // come back exactly.
    EXPECT_NEAR(lab.L, 95, 0.1);
    EXPECT_NEAR(lab.a, 2, 0.1);
    EXPECT_NEAR(lab.b, -3, 0.1);
    EXPECT_EQ(read.getProfileDesc(), "../Coated");
    EXPECT_TRUE(gTold.empty());
    // The upload fails on the way: the progress bar goes and Cancel is off.
    auto list = mWidget->findObjectAs<qorUIObjectRect>("sourceProfilesList");
    ASSERT_NE(list->mProgressBar, nullptr);
    mWidget->setProfileProgressValue(40, mWidget->mProfileUploadName);
    EXPECT_TRUE(list->mProgressBar->isVisible());
    DODizIdivaviv::wsProfileUploadFailed();
    // The failure reaches the widget through a delayed action, so the bar cannot be checked before
    // this has run.
    mInstance->performDelayedActionsMainThread();
    EXPECT_FALSE(list->mProgressBar->isVisible());

    // A copy that cannot be made: the user is told which, and nothing is sent.
    mWidget->mProfileDownloadPath = (folder / "missing.icc").string();
    // The name is set in the widget and, if the dialog is open, in its field as well, so that both
    // sources agree on "Other" whichever one the upload reads.
    mWidget->mNewProfileName = "Other";
    if (auto field = nameField())
        field->setText("Other");
    // Cleared so that the scripts of the successful upload above are not mistaken for a request
    // made by this one.
    mPage->scripts.clear();
    act("uploadProfile2Server()");
    ASSERT_EQ(gTold.size(), 1u);
    EXPECT_NE(gTold[0].find("Other.icc"), std::string::npos) << gTold[0];
    EXPECT_TRUE(mPage->with("S_API").empty());
    EXPECT_EQ(mWidget->mWhitePointLab[0], 95) << "the white is kept";
}

} // namespace
