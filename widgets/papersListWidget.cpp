// The papers widget's substrates, the paper-white wheel, and the profile choice with the
// upload of a profile copy carrying a new white.
#include "widgets/papersListWidget.h"

#include "Profiling/lcms_direct.h"
#include "Profiling/xyz.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/kxClientState.h"
#include "server/qorProofDescription.h"
#include "widgets/profileList.h"
#include "widgets/whitePointWheel.h"
#include "widgets/widgetServerCommand.h"
#include "widgets/widgetDesktopWindowLite.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

std::string trPaper(const char* text) { return ApplicationServices::translate(text); }

// The action that sends the next substrate file of a queue.
constexpr char kNextSubstrateFile[] = "uploadNextSubstrateFile()";

void tellUser(const std::string& title, const std::string& message) { SystemWidgets::messageBox_Ok(title, message); }

void setShown(const std::shared_ptr<qorUIObject>& object, bool show)
{
    // Accepting null lets the show and hide methods name objects that the present mode did not
    // build, such as "addWPPaper" in the white-point widget.
    if (object)
        object->setVisible(show);
}

std::string lowered(std::string text)
{
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which the bytes of a UTF-8 name can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// Both calls to the outside go through static pointers that can be exchanged. Null is allowed:
// without sTellUser no message appears, and without sOpenFiles no file is chosen.
void (*papersListWidget::sTellUser)(const std::string&, const std::string&) = &tellUser;
bool (*papersListWidget::sOpenFiles)(std::vector<std::string>&, const std::string&, bool,
                                     bool) = &OSXServices::openFile;

// ---- papers widget ----

papersListWidget::papersListWidget(std::shared_ptr<qorViewerInstance> instance) : colorsListWidget(std::move(instance))
{
    // These flags choose between the branches of the shared code. whitePointWidget derives from
    // this class and sets its own values once this constructor has run.
    mColorsMode = false;
    mPapersMode = true;
    mWhitePointMode = false;
    mPaperLibraries = true;
    mSharedSubstrates.clear();
    mCompanySubstrates.clear();
    mSubstrateMode = false;
}

papersListWidget::~papersListWidget()
{
    mSharedSubstrates.clear();
    mCompanySubstrates.clear();
}

void papersListWidget::installInHost()
{
    floatingWidget::registerWidget(kPageName, [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<papersListWidget>(std::move(instance)));
    });
}

void papersListWidget::paperOptionChanged(const std::string& value)
{
    // The option arrives as its shown text, so it is compared with the translated word and not
    // with the English one.
    mSubstrateMode = value == trPaper("Substrates");
    showSubstrateInfo(mSubstrateMode);
    if (auto combo = findObjectAs<qorUIObject>(mLibrariesComboId))
        combo->setVisible(!mSubstrateMode);
    if (auto list = findObjectAs<qorUIObject>(mColorsListId)) {
        // The substrate list gives up 200 more than the paper list to make room for the picture
        // beneath it. In a panel 900 high the list's height is 500 instead of 700, and the picture
        // takes 580 to 860.
        list->mBox.mH = mSubstrateMode ? "100%-400" : "100%-200";
        list->mBox.update(false);
    }
    reloadData(false);
}

void papersListWidget::reloadData(bool firstLoad)
{
    mSharedPassDone = false;
    // Emptied before the request because the substrate reader appends to its lists; without this a
    // second reading would show each substrate twice. Just the present mode's data goes, the other
    // mode's stays.
    if (mSubstrateMode) {
        mCompanySubstrates.clear();
        mSharedSubstrates.clear();
    } else {
        mLibraryData.clear();
    }
    getAsyncData(firstLoad);
}

void papersListWidget::parseSubstrates(void* node)
{
    forEachChild(static_cast<xmlNodePtr>(node), "substrate", [this](xmlNodePtr item) {
        _substrateDef substrate;
        substrate.name = attributeOf(item, "name");
        substrate.url = attributeOf(item, "url");
        bool present = false;
        const std::string shared = attributeOf(item, "shared", &present);
        // A substrate without the attribute counts as shared, and so do the values "true" and "1".
        // Any other value, an empty one included, makes it the company's own.
        substrate.shared = !present || shared == "true" || shared == "1";
        if (substrate.name.empty())
            return;
        // Without a company (id 0) even an unshared substrate joins the shared list, since that is
        // the list updateListView shows in that case.
        if (!substrate.shared && mCompanyId != 0)
            mCompanySubstrates.push_back(substrate);
        else
            mSharedSubstrates.push_back(substrate);
    });
}

void papersListWidget::parseSubstratesAnswer(const std::string& answer)
{
    readXmlElement(Base64::decode(answer), "substrates", {"manifest", "substrates"},
                   [this](xmlNodePtr substrates) { parseSubstrates(substrates); });
}

void papersListWidget::getAsyncDataReturn(const std::string& answer)
{
    // The white-point widget reads every answer as profiles, the papers widget just while the
    // profile choice is open. showSelectProfile therefore sets mProfileChoiceMode before it asks
    // for the data.
    if (mWhitePointMode || mProfileChoiceMode) {
        getAsyncDataReturn4Profiles(answer);
        return;
    }
    if (!mSubstrateMode) {
        colorsListWidget::getAsyncDataReturn(answer);
        return;
    }
    // The lists have to be filled before the pass is ended, or the end of the pass would work with
    // the data from before this answer.
    parseSubstratesAnswer(answer);
    endDataPass(true);
}

void papersListWidget::updateListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t ignored,
                                      int32_t rowHeight, bool unused1, bool unused2)
{
    if (!mSubstrateMode) {
        colorsListWidget::updateListView(list, ignored, rowHeight, unused1, unused2);
        return;
    }
    if (!list)
        return;
    std::vector<std::string> texts, values, tags;
    // The three vectors describe the same rows by index, so each row adds one entry to every one
    // of them, an empty one where it has nothing to say.
    for (const _substrateDef& substrate : mCompanyId != 0 ? mCompanySubstrates : mSharedSubstrates) {
        texts.push_back(substrate.name);
        values.push_back(rowValue(substrate.url));
        tags.emplace_back();
    }
    // After the substrates come a separator without text and the row that opens the file chooser.
    // dispatchAction knows that row by its value kChooseSubstrate, not by its place in the list.
    texts.emplace_back();
    values.emplace_back();
    tags.emplace_back("listItemSeparation");
    texts.emplace_back(kChooseSubstrate);
    values.push_back(rowValue(kChooseSubstrate));
    tags.emplace_back();
    bindListActions();
    // This switch is static and so holds for every builder. It is on just while the rows are made
    // and must be off again at the end, so no return may be put in between.
    uiBuilder::sDisableTextFieldTextures = true;
    fillList(list, texts, values, tags, rowHeight);
    // fillList selects the first row without announcing it, so "colorsList.changedTo" does not run
    // for it. Its picture is asked for here instead.
    if (auto selected = list->getSelectedItem())
        substrateSelected(rowText(selected->getData()));
    uiBuilder::sDisableTextFieldTextures = false;
}

void papersListWidget::doUpdate()
{
    // The base's update comes first, then the profile list, which is filled just while the choice
    // is open. The 0 stands for no selected profile, as in getProfileIdByName, and the rows are 20
    // high.
    colorsListWidget::doUpdate();
    if (mProfileChoiceMode)
        if (auto list = findObjectAs<qorUIObjectListView>(mProfilesListId))
            updateProfilesListView(list, 0, 20, false, false);
}

void papersListWidget::showSubstrateInfo(bool show)
{
    // The picture is built in papers mode alone, so in the white-point widget this finds nothing
    // and returns.
    auto thumb = findObjectAs<qorUIObjectRect>("substrateThumb");
    if (!thumb)
        return;
    // The image is set up again at each showing because every icon lands in the same file, whose
    // content changes while its path does not. Hiding leaves the image as it is.
    if (show && !mSubstrateIconPath.empty())
        if (auto image = thumb->findImage("substrateThumb_image"))
            image->setupImage(mSubstrateIconPath, qorRect{0, 0, 0, 0}, 0);
    thumb->setVisible(show);
}

void papersListWidget::substrateSelected(const std::string& url)
{
    // Company 7 and a substrate folder "matte" give the path /Substrates/7/matte/icon.jpg on the
    // host.
    startIconDownload(kxGetClientState().hostURL() + "/Substrates/" + std::to_string(mCompanyId) + "/" + url +
                      "/icon.jpg");
}

void papersListWidget::startIconDownload(const std::string& url)
{
    // Every icon lands in the same file: the one selected last is the one shown.
    mSelectedIconURL = url;
    // The address is remembered above even when this call starts nothing. Choose A, then B, then A
    // again while A is still loading: the second A is refused as pending, but the first one's
    // arrival matches the selection and is shown.
    startOwnDownload("icon", url, mSubstrateIconPath, &floatingWidget::downloadTargetFor);
}

std::vector<std::string> papersListWidget::browse4Substrates(bool)
{
    std::vector<std::string> paths;
    // A cancelled or failed choice counts as no files, even if some paths had already been filled
    // in.
    if (!sOpenFiles || !sOpenFiles(paths, "png", true, false))
        paths.clear();
    // Replaces the queue and does not add to it: files still waiting from an earlier choice are
    // dropped.
    mSubstrateFilesToUpload = paths;
    return mSubstrateFilesToUpload;
}

void papersListWidget::uploadNextSubstrateFile()
{
    const std::optional<std::string> path = takeNextUpload(mSubstrateFilesToUpload, mUploadingSubstrateFile);
    if (!path)
        return;
    mUploadCount += 1;
    using callbacks = libraryUploadCallbacks<papersListWidget, &papersListWidget::mSubstrateFilesToUpload,
                                             &papersListWidget::mUploadingSubstrateFile, kNextSubstrateFile>;
    // The upload keeps itself going: `uploaded` calls fileUploaded, which queues
    // "uploadNextSubstrateFile()", and dispatchAction brings that back here until the queue is
    // empty. `failed` empties the queue and so breaks the chain.
    DODizIdivaviv::wsUploadSubstrateFile(*path, mUploadingSubstrateFile, mCompanyId, &callbacks::uploaded,
                                         &callbacks::progress, selfWidget(), &callbacks::failed);
}

void papersListWidget::substrateUploadFailed() { endFailedUpload(mSubstrateFilesToUpload, mUploadingSubstrateFile); }

void papersListWidget::removeSelectedSubstrateFromCompany()
{
    auto list = findObjectAs<qorUIObjectListView>(mColorsListId);
    auto item = list ? list->getSelectedItem() : nullptr;
    if (!item)
        return;
    // All the server needs comes from the row and the company: the row's text is the substrate's
    // name and its data the folder, as updateListView stored them. A change to the row's contents
    // there changes this request too.
    widget_server::send("S_APIRemoveSubstrateFromCompany", updateTextA(),
                        widget_server::failedAlert("S_APIRemoveSubstrateFromCompany"), "securityTicket",
                        [&](webServiceCall& call) {
                            call.addIntArgument("companyId", mCompanyId, true);
                            call.addArgument("substrateName", item->getText(), true);
                            call.addArgument("substrateFolder", rowText(item->getData()), true);
                        });
}

void papersListWidget::createContextMenu(int32_t x, int32_t y)
{
    // The white-point widget goes to the base's menu even with substrate mode on.
    if (mSubstrateMode && !mWhitePointMode) {
        createContextMenuSubstrates(x, y);
        return;
    }
    colorsListWidget::createContextMenu(x, y);
}

void papersListWidget::createContextMenuSubstrates(int32_t x, int32_t y)
{
    // Both rights are read from one snapshot, so they belong to the same moment of the session.
    // Either of them is enough for the menu.
    const kxClientState::Snapshot session = kxGetClientState().snapshot();
    if (!session.isServerAdministrator && !session.isCompanyAdministrator)
        return;
    if (auto companies = findObjectAs<qorUIObjectComboBox>("companiesCombo"); companies && companies->isOpen())
        return;
    auto list = findObjectAs<qorUIObjectListView>(mColorsListId);
    // The menu opens just over the substrate list; a click elsewhere in the panel, or a panel
    // without the list, gives none.
    if (!list || !inside(list->getRect(false), x, y))
        return;
    openContextMenu("substratesContextMenu", x, y, {{"Remove Substrate", "removeSelectedSubstrateFromCompany()"}});
}

bool papersListWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    bindListActions();
    // Commands that need an argument are handled first, each refused with false when it has none.
    // Then come the named ones without arguments, and whatever is left goes to the base class.
    const std::string first = args.empty() ? std::string() : args.front();
    if (command == "paperOptionChanged") {
        if (!argumentGiven(args))
            return false;
        paperOptionChanged(first);
        return true;
    }
    // Papers and substrates share one list and one command. Outside substrate mode this test fails
    // and the base class handles the change of row.
    if (command == "colorsList.changedTo" && mSubstrateMode) {
        if (!argumentGiven(args))
            return false;
        const std::string value = rowText(first);
        if (value == kChooseSubstrate) {
            chooseAndUpload([this] { browse4Substrates(false); }, [this] { uploadNextSubstrateFile(); });
        } else {
            // The panel shows the picture it already has, if any, and the new one replaces it when
            // its download arrives. Choosing files in the branch above asks for no picture.
            showSubstrateInfo(true);
            substrateSelected(value);
        }
        return true;
    }
    if (command == "sourceProfilesList.changedTo") {
        if (!argumentGiven(args))
            return false;
        // The argument is the profile's id as updateProfilesListView stored it, in plain digits,
        // so it is not passed through rowText as a substrate's value is.
        startProfileDownload(first);
        return true;
    }
    // These names are the action texts of buttons, menus and delayed actions without their "()":
    // "updateProfileWP()" on the SAVE PROFILE button arrives here as "updateProfileWP". Renaming
    // one side alone leaves the button without effect.
    if (runNamed(command, {
                              {"paperLibUpdatedReturn", [this] { reloadData(false); }},
                              {"uploadNextSubstrateFile", [this] { uploadNextSubstrateFile(); }},
                              {"removeSelectedSubstrateFromCompany", [this] { removeSelectedSubstrateFromCompany(); }},
                              {"addWP2Library", [this] { addWP2Library(); }},
                              {"updateProfileWP", [this] { updateProfileWP(); }},
                              {"selectPaperFromProfile", [this] { selectPaperFromProfile(); }},
                              {"cancelWP", [this] { cancelWP(); }},
                              {"cancelWPAndBack", [this] { cancelWPAndBack(); }},
                              {"uploadProfile2Server", [this] { uploadProfile2Server(); }},
                              {"cancelUploadProfile", [this] { showUpdateProfile(false); }},
                              {"Profile_Name_Edited", [this] { Profile_Name_Edited(); }},
                          }))
        return true;
    return colorsListWidget::dispatchAction(command, args);
}

// ---- panel parts ----

void papersListWidget::buildModeUI(uiBuilder& builder)
{
    buildWhitePointWheelUI(builder);
    // One of the two save buttons is built, at the same place in either mode. It is 130 wide from
    // 100%-270 and so ends at 100%-140, 20 before CANCEL.
    if (mWhitePointMode)
        builder.addBasicLabelButton(true, "updateProfileWP", "updateProfileWP()", "", false, false, "100%-270",
                                    "100%-25", 130, 23, trPaper("SAVE PROFILE"), 0, 0, 13, "white", false);
    else
        builder.addBasicLabelButton(true, "addWPPaper", "addWP2Library()", "", false, false, "100%-270", "100%-25", 130,
                                    23, trPaper("SAVE PAPER"), 0, 0, 13, "white", false);
    builder.addBasicLabelButton(true, "cancelWP", "cancelWPAndBack()", "", false, false, "100%-120", "100%-25", 80, 23,
                                trPaper("CANCEL"), 0, 0, 13, "white", false);
    if (mPapersMode)
        addSubstrateThumb(builder);
    addUpdateProfileDialog(builder);
}

void papersListWidget::buildWhitePointWheelUI(uiBuilder& builder)
{
    // The wheel takes its parent colour from a static member, so this has to be set before the
    // wheel is built.
    qorUIObjectWhitePointWheel::mLabParent = mWhitePointLab;
    qorUIObjectWhitePointWheel::buildUI(mLayerMaster, wheelRect(), builder, 2, 100, mWheelUIVisible, true);
}

void papersListWidget::addSubstrateThumb(uiBuilder& builder)
{
    // Starting 320 above the panel's lower edge and 280 high, the picture leaves 40 free below it
    // for the bottom bar, with 15 at either side.
    addOverlay(builder, {"substrateThumb", "15", "100%-320", "100%-30", "280", "rgba(20%,20%,20%,100%)"}, [&] {
        uiImageParams image{.id = "substrateThumb_image", .width = "100%", .height = "100%", .align = "center"};
        builder.mContent += builder.buildImage(image);
    });
}

void papersListWidget::addUpdateProfileDialog(uiBuilder& builder)
{
    nameDialog d;
    // The id is how the other methods find this dialog, and the three actions come back through
    // dispatchAction: an edit runs Profile_Name_Edited, OK runs uploadProfile2Server, and cancel
    // just hides the dialog.
    d.id = "updateProfile";
    d.title = "Profile Name";
    d.editCallback = "Profile_Name_Edited()";
    d.width = 600;
    d.titleY = -45;
    d.fieldY = -10;
    d.okId = "uploadProfileButton";
    d.okAction = "uploadProfile2Server()";
    d.okLabel = "UPLOAD";
    d.okX = 210;
    d.cancelX = 120;
    d.cancelAction = "cancelUploadProfile()";
    addNameDialog(builder, d);
}

// ---- the wheel ----

void papersListWidget::showCreateWhitePoint(bool show, bool withProfileUpdate)
{
    if (auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId)) {
        // Set before setVisible, which also hands the wheel the present white, so mWhitePointLab
        // must hold the wanted colour before this method is called.
        wheel->mShowUI = mWheelUIVisible;
        wheel->setVisible(show, mWhitePointLab[0], mWhitePointLab[1], mWhitePointLab[2]);
    }
    setShown(findObjectAs<qorUIObject>("serverAdminModeToggle"), !show);
    showSelectProfileOption(!show);
    // Leaving the wheel gives the bottom bar back to the list beneath it, as the profile
    // choice sets it: BACK belongs to the profile choice, and where it stands (papers
    // widget) CLOSE is hidden, the two sharing the bar's right end.
    const bool choice = mProfileChoiceMode;
    // With the wheel hidden, CLOSE shows in the papers widget while no profile is being chosen,
    // and in the white-point widget while one is. showSelectProfile keeps the same rule; the two
    // must change together.
    setShown(findObjectAs<qorUIObject>("doneColors"), !show && (mWhitePointMode ? choice : !choice));
    setShown(findObjectAs<qorUIObject>("cancelProfilesEdit"), !show && choice);
    setShown(findObjectAs<qorUIObject>("cancelWP"), show);
    setShown(findObjectAs<qorUIObject>("addWPPaper"), show);
    // A profile can be saved just when one was read: takeDownloadedProfile passes true, while the
    // calls that close the wheel pass false.
    setShown(findObjectAs<qorUIObject>("updateProfileWP"), show && withProfileUpdate);
    makeDirty();
}

void papersListWidget::addWP2Library()
{
    // Unlike cancelWP, this keeps mWhitePointLab: the wheel closes and the colour dialog takes its
    // place for saving the paper.
    showCreateWhitePoint(false, false);
    showCreateLabColor(true);
}

void papersListWidget::cancelWP()
{
    showCreateWhitePoint(false, false);
    // Back to plain white, L 100 with a and b 0, so that a dropped choice does not become the
    // start of the next one.
    mWhitePointLab[0] = 100, mWhitePointLab[1] = 0, mWhitePointLab[2] = 0;
}

void papersListWidget::cancelWPAndBack()
{
    cancelWP();
    // The white-point widget returns to its profile list, the papers widget to its papers, since
    // the flag is true in the first alone.
    showSelectProfile(mWhitePointMode);
}

void papersListWidget::selectPaperFromProfile()
{
    showCreateLabColor(false);
    showSelectProfile(true);
}

void papersListWidget::updateProfileWP()
{
    showCreateWhitePoint(false, false);
    if (auto dialog = findObjectAs<qorUIObjectRect>("updateProfile")) {
        std::string description = mProfileDescription;
        // Takes the ending off for editing, so "matte.icc" is offered as "matte". uploadPathFor
        // adds ".icc" again when the file name is made.
        if (description.size() > 5 && description.compare(description.size() - 4, 4, ".icc") == 0)
            description.resize(description.size() - 4);
        if (auto field = dialog->findTextField("nameEdit"))
            field->setText(description);
    }
    showUpdateProfile(true);
    // Runs the check once by hand, so a description that is already the name of a listed profile
    // is red, with UPLOAD off, from the start and not after the first edit.
    Profile_Name_Edited();
}

void papersListWidget::updateColorPatch(qorVector3 lab, bool keepLabText)
{
    auto patch = findObjectAs<qorUIObjectRect>("colorPatch");
    if (patch) {
        // The display colour of the reading, through the fixed working space.
        XYZCol xyz{};
        Lab2XYZ(LABCol{lab.x, lab.y, lab.z}, &xyz);
        float r = 0, g = 0, b = 0;
        XYZ2RGB(xyz.X, xyz.Y, xyz.Z, &r, &g, &b);
        // The channels are on a scale of 100: 50 becomes 0.5. A colour the display space cannot
        // hold gives values outside it, which are cut off, so 120 becomes 1 and -3 becomes 0.
        auto unit = [](float v) { return std::clamp(v / 100.0f, 0.0f, 1.0f); };
        patch->changeBackgroundColor({unit(r), unit(g), unit(b), 1}, {0, 0, 0, 1});
    }
    if (auto box = findObjectAs<qorUIObjectRect>("Lab"))
        if (auto text = box->findTextField("LabText")) {
            std::ostringstream out;
            out << trPaper("Lab:") << ' ' << lab.x << ' ' << lab.y << ' ' << lab.z;
            std::string shown = out.str();
            // Unless the caller's numbers are to stay, the text comes from the window's live
            // store. It must be read before placeLiveReading below, which empties that store.
            if (!keepLabText && mWindow)
                shown = mWindow->mLiveLABs.labInfo(0);
            text->setText(shown);
        }
    if (patch && mWindow) {
        liveLABs& store = placeLiveReading(patch->getRect(false));
        store.mShowDelta = false;
        store.mWidgetOwned = true;
    }
    makeDirty();
}

// ---- profile choice ----

void papersListWidget::showSelectProfile(bool show)
{
    // Profiles and papers take turns in the same panel: the profile list, its search field and
    // BACK follow `show`, the papers' list and search field do the opposite.
    setShown(findObjectAs<qorUIObject>(mProfilesListId), show);
    setShown(findObjectAs<qorUIObject>("profileSearch"), show);
    showSelectProfileOption(!show);
    setShown(findObjectAs<qorUIObject>("cancelProfilesEdit"), show);
    setShown(findObjectAs<qorUIObject>(mColorsListId), !show);
    if (!show)
        showCreateLabColor(false);
    setShown(findObjectAs<qorUIObject>("colorSearch"), !show);
    // Has to be set before reloadData at the end, since getAsyncDataReturn and doUpdate ask this
    // flag whether they deal with profiles.
    mProfileChoiceMode = show;
    // The profile list is the white-point widget's main page, so the admin switch and CLOSE belong
    // to it there. In the papers widget it is a side page, and both are hidden while it is open.
    setShown(findObjectAs<qorUIObject>("serverAdminModeToggle"), mWhitePointMode ? show : !show);
    setShown(findObjectAs<qorUIObject>("doneColors"), mWhitePointMode ? show : !show);
    // The company cannot be changed while a profile is being chosen.
    if (auto companies = findObjectAs<qorUIObject>("companiesCombo"))
        companies->setEnable(!show);
    reloadData(false);
}

void papersListWidget::showSelectProfileOption(bool show)
{
    setShown(findObjectAs<qorUIObject>("selectPaperFromProfile"), show);
}

void papersListWidget::getAsyncDataReturn4Profiles(const std::string& answer)
{
    std::vector<std::shared_ptr<qorProfile>> records;
    readXmlElement(Base64::decode(answer), "profiles", {"profiles"},
                   [&records](xmlNodePtr profiles) { parseProfilesNodeXML(profiles, records); });
    setProfiles(records);
    endDataPass(false);
}

void papersListWidget::setProfiles(const std::vector<std::shared_ptr<qorProfile>>& records)
{
    // Replaces the whole list with copies and passes over empty records. A pointer got from
    // getProfileByID before this call must not be used after it.
    mProfiles.clear();
    for (const auto& record : records)
        if (record)
            mProfiles.push_back(*record);
}

qorProfile* papersListWidget::getProfileByID(int32_t id) { return profileWithId(mProfiles, id); }

int32_t papersListWidget::getProfileIdByName(const std::string& name) const
{
    // The names must match exactly, capitals included, and the first match wins. 0 means that no
    // listed profile has the name, which Profile_Name_Edited takes as free to use.
    for (const qorProfile& profile : mProfiles)
        if (profile.name == name)
            return profile.profileID;
    return 0;
}

void papersListWidget::updateProfilesListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t selectedId,
                                              int32_t itemHeight, bool showAll, bool withNone)
{
    if (!list)
        return;
    // The list is narrowed to the company when one is chosen, unless the caller wants all or a
    // server administrator has admin mode on. The mode alone, without the right, does not lift the
    // limit.
    const bool restricted =
        mCompanyId > 0 && !showAll && (!mServerAdminMode || !kxGetClientState().snapshot().isServerAdministrator);
    std::vector<std::string> texts, data, tags;
    if (withNone) {
        texts.emplace_back("None");
        data.emplace_back("None");
        tags.emplace_back();
    }
    for (const qorProfile& profile : mProfiles) {
        // For company 7, a profile of companies {3, 7} is listed and one of {3} is not. One whose
        // single company is 0 is listed for every company, and so are the CMYK and RGB defaults.
        const bool listed =
            !restricted || profile.defaultCMYK || profile.defaultRGB ||
            std::find(profile.companies.begin(), profile.companies.end(), mCompanyId) != profile.companies.end() ||
            (profile.companies.size() == 1 && profile.companies.front() == 0);
        if (!listed)
            continue;
        texts.push_back(profile.name);
        // The row carries the id as text. The selection further down and startProfileDownload both
        // rely on that.
        data.push_back(std::to_string(profile.profileID));
        tags.emplace_back("colorTag:Grey");
    }
    texts.emplace_back();
    data.emplace_back();
    tags.emplace_back("listItemSeparation");
    bindListActions();
    uiActions::applySavedColorSortingToList(mProfilesListId, texts, tags);
    tags.resize(texts.size());
    uiBuilder::sDisableTextFieldTextures = true;
    fillList(list, texts, data, tags, itemHeight);
    // An unknown id changes nothing, so the first row chosen by fillList stays selected. The
    // selection is not announced and starts no download.
    if (getProfileByID(selectedId))
        list->selectItemByData(std::to_string(selectedId), false);
    uiBuilder::sDisableTextFieldTextures = false;
}

void papersListWidget::startProfileDownload(const std::string& profileId)
{
    // The id 12 gives /Profiles/12.icc on the host. The file's local path goes to
    // mProfileDownloadPath, whose folder later takes the edited copy as well.
    const std::string url = kxGetClientState().hostURL() + "/Profiles/" + profileId + ".icc";
    startOwnDownload("profile", url, mProfileDownloadPath,
                     [](const std::string& address) { return localProfilePathFor(address, false); });
}

bool papersListWidget::streamDownloadAsFile(qorBrowserDownloadObject* download, const std::string& url,
                                            const std::string& localFile)
{
    if (!download)
        return false;
    const bool icon = download->kind == "icon";
    if (icon) {
        // All icons share one file: an icon that arrives after another substrate was
        // chosen would show the wrong picture, so only the selected one is taken.
        if (url != mSelectedIconURL) {
            // The address must leave the pending set although its file is not used:
            // startOwnDownload refuses an address still in it, so this icon could not be fetched
            // again later.
            forgetPendingDownload(url);
            return true;
        }
        // The overload with an error code is used so that a file that cannot be examined does not
        // throw. A missing icon is just written to standard error; the base class still gets the
        // download.
        std::error_code error;
        if (localFile.empty() || !std::filesystem::is_regular_file(localFile, error) ||
            ApplicationServices::is404ErrorFile(localFile.c_str()))
            std::fprintf(stderr, "substrate icon missing on the server: %s\n", url.c_str());
    }
    // The base class deals with the arrival first. The widget's own steps for a profile or an icon
    // follow just when it returns true.
    if (!floatingWidget::streamDownloadAsFile(download, url, localFile))
        return true;
    if (download->kind == "profile")
        return takeDownloadedProfile();
    if (icon) {
        std::error_code error;
        if (!mSubstrateIconPath.empty() && std::filesystem::exists(mSubstrateIconPath, error))
            showSubstrateInfo(true);
    }
    return true;
}

bool papersListWidget::takeDownloadedProfile()
{
    std::error_code error;
    // No file is not counted as a failure: there is nothing to show and the answer is true. A file
    // that is there but cannot be read as a profile gives false.
    if (mProfileDownloadPath.empty() || !std::filesystem::exists(mProfileDownloadPath, error))
        return true;
    lcms_direct profile;
    if (!profile.read(mProfileDownloadPath.c_str()))
        return false;
    const cmsCIEXYZ white = profile.getWhitePoint();
    LABCol lab{};
    // The profile's white counts Y as 1 while XYZCol counts it as 100. The D50 white 0.9642, 1,
    // 0.8249 becomes 96.42, 100, 82.49 and, measured against D50, Lab 100, 0, 0.
    XYZ2Lab(XYZCol{float(white.X * 100), float(white.Y * 100), float(white.Z * 100)}, &lab, kD50White);
    // Stored before the wheel opens, because showCreateWhitePoint sets the wheel from these three
    // values.
    mWhitePointLab[0] = lab.L, mWhitePointLab[1] = lab.a, mWhitePointLab[2] = lab.b;
    mProfileDescription = profile.getProfileDesc();
    showCreateWhitePoint(true, true);
    return true;
}

void papersListWidget::showUpdateProfile(bool show)
{
    setShown(findObjectAs<qorUIObject>("updateProfile"), show);
    if (!show) {
        // Hiding first ends an open text input and then lets waiting messages run. Other events
        // can therefore be handled inside this call, so a caller should not count on state it read
        // before it.
        if (kxInputManager* inputs = kxInputManager::mFLTKManager)
            inputs->closeActives();
        OSXServices::processMessages();
    }
    makeDirty();
}

void papersListWidget::Profile_Name_Edited()
{
    auto dialog = findObjectAs<qorUIObjectRect>("updateProfile");
    auto field = dialog ? dialog->findTextField("nameEdit") : nullptr;
    if (!field)
        return;
    // The button starts enabled, and each test that fails turns it off, so a name corrected by the
    // next edit frees it again.
    enableProfileUploadButton(true);
    const std::string name = field->text();
    if (name.empty()) {
        // An empty name puts the cursor back into the field and ends the check, as there is no
        // text to colour or compare.
        field->startEditing(0);
        enableProfileUploadButton(false);
        return;
    }
    field->setTextColor({0, 0, 0, 1});
    // A name already in the list turns red and blocks the upload; black was set just before, so
    // the red of an earlier check does not stay.
    if (getProfileIdByName(name) != 0) {
        field->setTextColor({1, 0, 0, 1});
        enableProfileUploadButton(false);
    }
}

void papersListWidget::enableProfileUploadButton(bool enable)
{
    if (auto dialog = findObjectAs<qorUIObjectRect>("updateProfile"))
        if (auto button = dialog->findObjectByID("uploadProfileButton"))
            button->setEnable(enable);
}

std::string papersListWidget::uploadPathFor(const std::string& name) const
{
    // The name is the user's or the profile's own description (text from the server):
    // it must stay one file name inside the downloaded profile's folder.
    std::string safe;
    // Path separators and control characters become "_", so "a/b" turns into "a_b". Bytes above
    // 0x7f pass unchanged, which keeps UTF-8 names whole.
    for (unsigned char c : name)
        safe += (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) ? '_' : char(c);
    // An empty result means that no path can be made: the name is empty or stands for a folder, or
    // no profile has been downloaded whose folder could be used. The caller reports it and stops.
    if (safe.empty() || safe == "." || safe == ".." || mProfileDownloadPath.empty())
        return {};
    std::string path = (std::filesystem::path(mProfileDownloadPath).parent_path() / (safe + ".icc")).string();
    // A name that already had the ending would get it twice: "Matte.ICC" becomes "Matte.ICC.icc"
    // and is cut back to "Matte.ICC". Lower case is used for the comparison alone.
    if (path.size() > 8 && lowered(path.substr(path.size() - 8)) == ".icc.icc")
        path.resize(path.size() - 4);
    return std::filesystem::absolute(path).string();
}

void papersListWidget::uploadProfile2Server()
{
    // Hiding the dialog closes its text input, so this comes before the field's text is read
    // below. The dialog is hidden but still there, which is why its field can be found.
    showUpdateProfile(false);
    if (auto dialog = findObjectAs<qorUIObjectRect>("updateProfile"))
        if (auto field = dialog->findTextField("nameEdit")) {
            enableProfileUploadButton(true);
            mNewProfileName = field->text();
        }
    // An emptied name falls back to the downloaded profile's own description.
    const std::string name = !mNewProfileName.empty() ? mNewProfileName : mProfileDescription;
    const std::string path = uploadPathFor(name);
    // Messages show the file name really used, after the replacements of uploadPathFor, or the
    // name as given when no path came of it.
    const std::string shownName = path.empty() ? name : std::filesystem::path(path).filename().string();
    auto fail = [&](const char* what) {
        if (sTellUser)
            sTellUser(trPaper("Profile Upload"), trPaper(what) + std::string(" ") + shownName);
    };
    if (path.empty()) {
        fail("This name cannot be used for a profile file:");
        return;
    }
    // The destination comes first and the source second. The white point and the description are
    // then written into this copy, so it has to exist before lcms_direct opens it.
    if (!ApplicationServices::copyFile(path.c_str(), mProfileDownloadPath.c_str())) {
        fail("The profile could not be copied to");
        return;
    }
    XYZCol xyz{};
    // The way back from takeDownloadedProfile, against the same D50 white: Lab 100, 0, 0 gives
    // 96.42, 100, 82.49, and the division by 100 returns it to the profile's scale.
    Lab2XYZ(LABCol{mWhitePointLab[0], mWhitePointLab[1], mWhitePointLab[2]}, &xyz, kD50White);
    lcms_direct copy;
    if (!copy.read(path.c_str()) || !copy.setWhitePoint(xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0)) {
        fail("The new white point could not be written into");
        return;
    }
    // Without a "wtpt" tag the edit went to a second file next to the copy; that one is sent.
    const std::string edited = copy.path().empty() ? path : copy.path();
    // The description gets the name as typed, without the replacements made for the file name, so
    // a "/" stays in it.
    if (!copy.setProfileDesc(name)) {
        fail("The new description could not be written into");
        return;
    }
    // Set before the upload starts, because the progress and failure callbacks read it as the
    // bar's label.
    mProfileUploadName = qorFileInfo(edited).baseName();
    setEnableCancel(true);
    DODizIdivaviv::wsUploadProfile(edited, &profileCopyUploadedCallback, &profileCopyUploadProgressCallback,
                                   selfWidget(), &profileCopyUploadFailedCallback);
}

void papersListWidget::setProfileProgressValue(int percent, const std::string& label)
{
    showListProgress(mProfilesListId, percent, label);
}

bool papersListWidget::addProfile(const std::string& path, int32_t profileId, const std::string& md5)
{
    // The new profile is added to the list in memory, so it can be shown without asking the server
    // for all profiles again.
    addUploadedProfile(mProfiles, path, profileId, md5, mCompanyId);
    return true;
}

void papersListWidget::profileUploadFinished()
{
    // One profile is uploaded at a time: its arrival ends the upload.
    setEnableCancel(false);
    bindListActions();
    if (mUIGroup)
        uiActions::saveColorSortingForList(mUIGroup, mColorsListId);
}

void papersListWidget::profileUploadFailed()
{
    // A failure hides the bar with -1 and turns Cancel off. There is no queue to empty, since
    // profiles go one at a time.
    setProfileProgressValue(-1, mProfileUploadName);
    setEnableCancel(false);
}

// ---- white-point widget ----

whitePointWidget::whitePointWidget(std::shared_ptr<qorViewerInstance> instance) : papersListWidget(std::move(instance))
{
    // Runs after the papersListWidget constructor and replaces the flags set there. Code called
    // from that constructor would still see the papers mode.
    mColorsMode = false;
    mPapersMode = false;
    mWhitePointMode = true;
    mPaperLibraries = true;
}

whitePointWidget::~whitePointWidget() = default;

void whitePointWidget::installInHost()
{
    floatingWidget::registerWidget(kPageName, [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<whitePointWidget>(std::move(instance)));
    });
}

bool whitePointWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    bindListActions();
    return papersListWidget::dispatchAction(command, args);
}

// ---- callbacks ----

void profileCopyUploadProgressCallback(const std::shared_ptr<floatingWidget>& widget, int percent)
{
    // The upload knows its widget just as a floatingWidget. The cast gives null for an empty
    // pointer or another kind of widget, and the report is then dropped.
    if (auto papers = std::dynamic_pointer_cast<papersListWidget>(widget))
        papers->setProfileProgressValue(percent, papers->mProfileUploadName);
}

void profileCopyUploadedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string& path, int profileId,
                                 const std::string& md5)
{
    auto papers = std::dynamic_pointer_cast<papersListWidget>(widget);
    if (!papers)
        return;
    // The order matters: doUpdate builds the rows from mProfiles, so the profile is added first,
    // and the list's sorting is saved last, when the update is done.
    papers->addProfile(path, profileId, md5);
    papers->doUpdate();
    papers->profileUploadFinished();
}

void profileCopyUploadFailedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string&)
{
    if (auto papers = std::dynamic_pointer_cast<papersListWidget>(widget))
        papers->profileUploadFailed();
}
