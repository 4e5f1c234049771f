// The colour-library widget: names, the server passes, the panel, its lists and context
// menu, the commands and the colour operations.
#include "widgets/colorsListWidget.h"

#include "Profiling/xyz.h"
#include "app/coreFunctions.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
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
#include "server/qorServerPrefs.h"
#include "widgets/LabEditWindow.h"
#include "widgets/whitePointWheel.h"
#include "widgets/widgetDesktopWindowLite.h"
#include "widgets/widgetServerCommand.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

logz sDebugLog("DEBUG");

// The suffix tells a colour library from a paper library in the stored name. libraryName4UI cuts
// it off for display and completeLibraryName puts it back.
constexpr const char* kColorSuffix = "__colorLib";
constexpr const char* kPaperSuffix = "__paperLib";
// The bracketed strings are the row values that dispatchAction compares after decoding, and most
// also serve as the shown text. They are not translated, so one constant serves both the list and
// the comparison.
constexpr const char* kNewLibrary = "[New Library...]";
constexpr const char* kAddColorFile = "[Add Color File...]";
constexpr const char* kAddColorAsLab = "[Add Color As Lab...]";
constexpr const char* kEditColor = "[Edit Color...]";
constexpr const char* kEditPaper = "[Edit Paper...]";
// The action that sends the next colour file of a queue.
constexpr char kNextColorFile[] = "uploadNextColorFile()";

std::string tr(const char* text) { return ApplicationServices::translate(text); }

// The libraries nobody may change: the makers' reference books and the action rows.
const std::vector<std::string>& readOnlyColorLibraries()
{
    // Names are matched after libraryName4UI has cut the suffix, exactly and with case, so an
    // entry must be written without a suffix. Because the action rows are listed too, a selected
    // "[New Library...]" counts as not editable and brings neither the add rows nor the context
    // menu.
    static const std::vector<std::string> names = {"PANTONE solid coated",
                                                   "PANTONE solid uncoated",
                                                   "PANTONE solid matte",
                                                   "PANTONE pastel coated",
                                                   "PANTONE pastel uncoated",
                                                   "PANTONE metallic coated",
                                                   "PANTONE Goe(tm) coated",
                                                   "PANTONE Goe(tm) uncoated",
                                                   "PANTONE PLUS coated",
                                                   "PANTONE PLUS uncoated",
                                                   "Touch7 Spots",
                                                   kNewLibrary,
                                                   kAddColorFile,
                                                   kAddColorAsLab};
    return names;
}

const std::vector<std::string>& readOnlyPaperLibraries()
{
    static const std::vector<std::string> names = {"Sappi Papers", "Stora Enso Papers", kNewLibrary, kAddColorFile,
                                                   kAddColorAsLab};
    return names;
}

bool versionAtLeast(const char* twoCharacters)
{
    // The first two characters are compared as text: "7D224" passes for "7B" because 'D' sorts
    // after 'B', while a version starting with "7A" fails. A version shorter than three
    // characters, such as an empty one before it is known, counts as too old.
    const std::string version = DODizIdivaviv::mServerVersion;
    if (version.size() < 3)
        return false;
    return version.compare(0, 2, twoCharacters) >= 0;
}

std::string content(xmlNodePtr node)
{
    // libxml2 returns an allocated copy that the caller owns. It is copied into a string first and
    // then released with xmlFree.
    xmlChar* value = xmlNodeGetContent(node);
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string quoteLess(std::string text)
{
    // One surrounding pair is removed and quotes inside stay: 'abc' gives abc. The size test keeps
    // a lone quote from being taken as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::shared_ptr<qorUIObjectListItem> selectedItemOf(const std::shared_ptr<qorUIObjectListView>& list)
{
    // A missing list and a list without a selection both give null, so callers need a single test.
    return list ? list->getSelectedItem() : nullptr;
}

bool askYesNo(const std::string& title, const std::string& message)
{
    return SystemWidgets::messageBox_YesNo(title, message);
}

// A library command: a failure alerts with the command's name.
template <class Arguments>
void sendLibraryCommand(const char* command, const std::string& onAnswer, const char* ticket, Arguments add)
{
    widget_server::send(command, onAnswer, widget_server::failedAlert(command), ticket, add);
}

using widget_server::noArguments;
using widget_server::send;

} // namespace

// Both pointers are static and therefore shared by all widgets of this class, and both can be
// replaced. A null sConfirm counts as a refusal, so nothing is removed on the server; a null
// sOpenLabWindow means no Lab window is opened.
bool (*colorsListWidget::sConfirm)(const std::string&, const std::string&) = &askYesNo;
LabEditWindow* (*colorsListWidget::sOpenLabWindow)(const qorRect&, std::vector<std::string>, std::string, std::string,
                                                   std::shared_ptr<labEditOwner>) = &LabEditWindow::open;

std::string fixString4Server(const std::string& s)
{
    // For example, R&D 'A'? becomes R_and_D `A`_why_. The replacements contain none of the three
    // characters, so a second pass changes nothing. The result can be longer than the input, and
    // nothing in this class turns it back.
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '?')
            out += "_why_";
        else if (c == '\'')
            out += '`';
        else if (c == '&')
            out += "_and_";
        else
            out += c;
    }
    return out;
}

colorsListWidget::colorsListWidget(std::shared_ptr<qorViewerInstance> instance) : libraryListWidget(std::move(instance))
{
    mMinimumWidth = 350;
    mMinimumHeight = 300;
}

colorsListWidget::~colorsListWidget()
{
    if (mLabWindow)
        mLabWindow->hide();
    mLabWindow = nullptr;
    gWINDOWLab = nullptr;
    // The wheel class keeps a static pointer to a widget's Lab array, set in buildColorWheelUI.
    // The arrays are members and vanish with this object, so the wheel has to drop them here.
    qorUIObjectWhitePointWheel::forgetLabTarget(mColorLab);
    qorUIObjectWhitePointWheel::forgetLabTarget(mWhitePointLab);
}

void colorsListWidget::installInHost()
{
    // This registers a factory and makes no widget yet. The lambda makes a new, shared widget each
    // time it is called.
    floatingWidget::registerWidget(kPageName, [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<colorsListWidget>(std::move(instance)));
    });
}

// ---- names ----

std::string colorsListWidget::libraryName4UI(const std::string& name)
{
    // One suffix at most is removed: "Inks__colorLib" gives "Inks". The name must be longer than
    // the suffix, so a name that is nothing but a suffix stays whole instead of becoming empty.
    for (std::string_view suffix : {std::string_view(kColorSuffix), std::string_view(kPaperSuffix)})
        if (name.size() > suffix.size() && std::string_view(name).ends_with(suffix))
            return name.substr(0, name.size() - suffix.size());
    return name;
}

std::string colorsListWidget::completeLibraryName(const std::string& name) const
{
    // The old suffix is cut first, so the call can be repeated: "Inks" and "Inks__colorLib" both
    // give "Inks__colorLib". For a widget on paper libraries both give "Inks__paperLib".
    return libraryName4UI(name) + (mPaperLibraries ? kPaperSuffix : kColorSuffix);
}

std::string colorsListWidget::currentLibrary4API() const
{
    // Company 12 with "Inks__colorLib" gives "12/Inks__colorLib"; company 0 gives the bare name.
    // The path is built from mCurrentLibrary, so a command about another library must set that
    // member first, as removeSelectedLibrary does.
    if (mCompanyId > 0)
        return std::to_string(mCompanyId) + "/" + mCurrentLibrary;
    return mCurrentLibrary;
}

bool colorsListWidget::doesColorLibBelongToCurrentCompany(const std::string& name) const
{
    // The name may come with or without its suffix, and so may the names the server sent, so both
    // forms are compared.
    const std::string shown = libraryName4UI(name), complete = completeLibraryName(name);
    return std::any_of(mCompanyLibraries.begin(), mCompanyLibraries.end(),
                       [&](const std::string& lib) { return lib == shown || lib == complete; });
}

bool colorsListWidget::doesColorLibBelongToSharedList(const std::string& name) const
{
    const std::string shown = libraryName4UI(name), complete = completeLibraryName(name);
    return std::any_of(mSharedLibraries.begin(), mSharedLibraries.end(),
                       [&](const std::string& lib) { return lib == shown || lib == complete; });
}

bool colorsListWidget::serverSupportsSharedColors() { return versionAtLeast("7B"); }

// This decides how a selected colour gets its Lab value: asked of the server and delivered later
// to getAsyncColorLABValueReturn, or worked out at once from the row's swatch.
bool colorsListWidget::serverSupportsAsyncLABValue() { return versionAtLeast("7C"); }

bool colorsListWidget::isServerAdminModeEnabled() const
{
    auto toggle = findObjectAs<qorUIObjectButton>("serverAdminModeToggle");
    // The toggle is built only for a user who is both server and company administrator, and only
    // with a close button. Where it is missing, the mode counts as off.
    return toggle ? toggle->selected() : false;
}

// A name may hold commas, quotes or brackets, which would disturb an action's argument list; its
// Base64 form has none of them. A row is therefore looked up with rowValue(name), and a value
// taken from a row goes through rowText first.
std::string colorsListWidget::rowValue(const std::string& text) { return Base64::encode(text); }

std::string colorsListWidget::rowText(const std::string& value) { return Base64::decode(value); }

// ---- server data ----

void colorsListWidget::term()
{
    // The Lab window is a separate native window, so closing the panel does not take it away. The
    // pointer is cleared so that the destructor does not hide it a second time.
    if (mLabWindow) {
        mLabWindow->hide();
        mLabWindow = nullptr;
    }
    floatingWidget::term();
}

std::string colorsListWidget::updateTextA() const
{
    return mPapersMode ? "window.colorsWidget_paperLibUpdatedReturn()" : "window.colorsWidget_colorLibUpdatedReturn()";
}

std::string colorsListWidget::updateTextB() const
{
    // This differs from updateTextA in white-point mode alone, where it gives the paper reply
    // instead of the colour one.
    return mPapersMode || mWhitePointMode ? "window.colorsWidget_paperLibUpdatedReturn()"
                                          : "window.colorsWidget_colorLibUpdatedReturn()";
}

void colorsListWidget::getAsyncData(bool firstLoad)
{
    widget_server::takeSession(mCompanyId, mServerAdminMode);
    // The flag outlives the request: endDataPass reads it when the answers are in, to choose
    // between building the panel (first load) and refreshing the one that is there.
    mAsyncRequest = firstLoad;
    mFirstQuery = firstLoad;
    // Profile choice needs the profiles and no libraries, so it leaves before the shared pass is
    // started.
    if (mProfileChoiceMode) {
        send("S_APIGetFavoriteProfilesXML",
             kxWidgetAnswerCallback("colorsWidget_getAsyncDataReturn", "res", mRequests.nextTag(mParams.name)),
             "alert('Server profiles list query has failed')", "securityTicket", noArguments);
        return;
    }
    int32_t company = mCompanyId;
    // Libraries come in two passes. With mCompanyId 12 the first query asks for company 0 and its
    // answer fills mSharedLibraries; getAsyncDataReturn then calls this again, and with
    // mSharedPassDone set the query asks for company 12. Both lists are cleared on the first pass
    // only, or the second would wipe the shared names.
    if (!(mPapersMode && isSubstrateMode()) && !mSharedPassDone) {
        mCompanyLibraries.clear();
        mSharedLibraries.clear();
        mSharedPassPending = true;
        company = 0;
    }
    gWidgetName = mWhitePointMode ? "whitePoint" : mPapersMode ? "papers" : "colors";
    // The answer names this widget and request: it reaches this widget even when another
    // colour widget asks at the same moment.
    const std::string tag = mRequests.nextTag(mParams.name.empty() ? gWidgetName : mParams.name);
    // Substrates need no shared pass of their own, because includeShared asks for both kinds in
    // one query.
    if (mPapersMode && isSubstrateMode()) {
        send("S_APIGetSubstratesXML", kxWidgetAnswerCallback("colorsWidget_getAsyncDataReturn", "res", tag),
             "alert('Server Substrates list query has failed')", "adminSecurityTicket",
             [company](webServiceCall& call) {
                 call.addIntArgument("companyId", company, false);
                 call.addBooleanArgument("includeShared", true);
                 call.addBooleanArgument("zipped", false);
             });
    } else if (mPapersMode || mColorsMode) {
        send("S_APIGetSpotColorLibrariesXML", kxWidgetAnswerCallback("colorsWidget_getAsyncDataReturn", "res", tag),
             "alert('Server spot color libraries query has failed')", "adminSecurityTicket", [&](webServiceCall& call) {
                 call.addIntArgument("companyId", company, false);
                 call.addBooleanArgument("papers", mPaperLibraries);
                 call.addBooleanArgument("zipped", false);
             });
    } else if (mWhitePointMode) {
        send("S_APIGetFavoriteProfilesXML", kxWidgetAnswerCallback("whitePointWidget_getAsyncDataReturn", "res", tag),
             "alert('Server profiles list query has failed')", "securityTicket", noArguments);
    }
}

void colorsListWidget::parseColorLibs(void* node)
{
    forEachChild(static_cast<xmlNodePtr>(node), "spotlib", [this](xmlNodePtr lib) {
        // The name is the key in mLibraryData, so an entry without one cannot be kept. If both
        // passes bring the same name, the later data replaces the earlier.
        const std::string name = attributeOf(lib, "name");
        if (name.empty())
            return;
        mLibraryData[name] = attributeOf(lib, "data");
        // The pending flag tells which pass this answer belongs to, so the parsing has to happen
        // before getAsyncDataReturn clears it. With company 0 there is no second pass and
        // everything counts as shared.
        if (mSharedPassPending || mCompanyId == 0)
            mSharedLibraries.push_back(name);
        else
            mCompanyLibraries.push_back(name);
    });
}

void colorsListWidget::getAsyncDataReturn(const std::string& answer)
{
    if (mWhitePointMode || mProfileChoiceMode)
        return; // the profile list belongs to the white-point and profile-choice forms
    // dispatchAction has already taken off one Base64 layer; this takes off the second. The
    // libraries are parsed while mSharedPassPending still tells which list they belong to.
    readXmlElement(Base64::decode(answer), "colour libraries", {"manifest", "spotlibs"},
                   [this](xmlNodePtr spotlibs) { parseColorLibs(spotlibs); });
    if (mSharedPassPending) {
        mSharedPassPending = false;
        mSharedPassDone = true;
        // After the shared pass a widget with a company asks again for its own libraries. The
        // saved flag is passed on, so a first load remains a first load through both passes. For
        // company 0 the shared answer is already complete.
        if (mCompanyId > 0) {
            getAsyncData(mAsyncRequest);
            return;
        }
    }
    endDataPass(true);
}

void colorsListWidget::endDataPass(bool reselect)
{
    // A first load has no panel yet, so it goes on to the server preferences, whose answer builds
    // and shows it. A refresh works on the existing panel: doUpdate refills the libraries combo
    // first, since changedLibrarySelection looks the library up there.
    if (mAsyncRequest) {
        getAsyncServerPrefsData();
        return;
    }
    doUpdate();
    if (reselect)
        changedLibrarySelection(mCurrentLibrary);
}

void colorsListWidget::reloadData(bool firstLoad)
{
    // Clearing this flag starts both passes afresh. The library data is emptied too, so a library
    // removed on the server does not linger in the combo.
    mSharedPassDone = false;
    mLibraryData.clear();
    getAsyncData(firstLoad);
}

void colorsListWidget::getAsyncServerPrefsData()
{
    gWidgetName = mPapersMode ? "papers" : mWhitePointMode ? "whitePoint" : "colors";
    send("S_getServerPrefs",
         kxWidgetAnswerCallback("colorsWidget_getAsyncServerPrefsDataReturn", "res",
                                mRequests.nextTag(mParams.name.empty() ? gWidgetName : mParams.name)),
         "alert('Server Prefs query has failed')", "adminSecurityTicket", noArguments);
}

void colorsListWidget::getAsyncServerPrefsDataReturn(const std::string& answer)
{
    const std::string text = Base64::decode(answer);
    static const std::string opening = "<xmlPrefs>", closing = "</xmlPrefs>";
    std::string prefs;
    // The element is cut out with its tags: "x<xmlPrefs>a</xmlPrefs>y" gives
    // "<xmlPrefs>a</xmlPrefs>". Without a closing tag the rest of the text is taken; without an
    // opening tag the parser is given an empty string.
    if (const size_t start = text.find(opening); start != std::string::npos) {
        const size_t end = text.find(closing, start + opening.size());
        prefs = end == std::string::npos ? text.substr(start) : text.substr(start, end + closing.size() - start);
    }
    if (qorServerPrefs* serverPrefs = DODizIdivaviv::serverPrefs())
        serverPrefs->parse(prefs);
    sDebugLog.printf("buildUI\n");
    // The order matters: the controls must exist before the wheel can be resized, and the window
    // is shown last, once it has its place and size.
    buildUI();
    sDebugLog.printf("resizeUI %d,%d\n", mParams.width, mParams.height);
    if (mParams.onDisplay) {
        center();
    } else {
        resizeUI(mParams.width, mParams.height);
        sDebugLog.printf("make visible\n");
    }
    show(true);
}

void colorsListWidget::getAsyncCompaniesXmlReturn(const std::string& xml)
{
    std::vector<qorCompany> found;
    readXmlElement(xml, "companies", {"Body"}, [&found](xmlNodePtr body) {
        forEachChild(body, "multiRef", [&found](xmlNodePtr ref) {
            qorCompany company;
            // The fields may come in any order, and the blank text nodes between them are passed
            // over. A field that is absent leaves the company's initial value in place.
            for (xmlNodePtr field = ref->children; field; field = field->next) {
                if (field->type != XML_ELEMENT_NODE)
                    continue;
                if (xmlStrcmp(field->name, BAD_CAST "id") == 0)
                    company.id = uiUtils::leadingInt(content(field).c_str());
                else if (xmlStrcmp(field->name, BAD_CAST "name") == 0)
                    company.name = content(field);
            }
            found.push_back(company);
        });
    });
    // Pointers are taken only after the vector is complete, because a push_back that grows it
    // would move the companies and leave earlier pointers dangling. setCompanies copies what they
    // point to before they go out of scope.
    std::vector<qorCompany*> pointers;
    for (auto& company : found)
        pointers.push_back(&company);
    setCompanies(pointers);
}

void colorsListWidget::setCompanies(const std::vector<qorCompany*>& companies)
{
    mCompanies.clear();
    for (const qorCompany* company : companies)
        if (company)
            mCompanies.push_back(*company);
}

void colorsListWidget::detectCurrentDisplay()
{
    // The base class overwrites mCurrentDisplayIndex, so the old value is kept to see whether the
    // display has really changed. If it has not, the wheel is left alone.
    const int32_t before = mCurrentDisplayIndex;
    floatingWidget::detectCurrentDisplay();
    mCurrentDisplay = mCurrentDisplayIndex;
    if (before == mCurrentDisplayIndex)
        return;
    std::fprintf(stderr, "CHANGED DISPLAY FROM %d TO %d\n", before, mCurrentDisplayIndex);
    if (auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId)) {
        // The new index is set before freeLAB2RGB, so a conversion made afterwards finds the
        // display the window is now on.
        wheel->mDisplayIndex = mCurrentDisplayIndex;
        wheel->freeLAB2RGB();
    }
}

qorRect colorsListWidget::wheelRect() const
{
    // The rectangle is in percent, as top, left, bottom, right, and leaves room for the button
    // bar. With a scaled bar of 32 pixels and a height of 800 the bar takes 4 percent, so the
    // bottom is at 96. A height of 0 gives no bar instead of a division by zero.
    const double height = mWindow ? mWindow->mViewHeight : mParams.height;
    const double bar = height > 0 ? 100.0 * uiScaler::scaleValue(32.0) / height : 0.0;
    return {0.0, 0.0, 100.0 - bar, 100.0};
}

void colorsListWidget::resizeWhitePointWheel()
{
    if (auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId))
        wheel->resize(wheelRect());
}

void colorsListWidget::resizeUI(int32_t width, int32_t height)
{
    // The bar has a fixed height in pixels, so its share in percent changes with the window: 32
    // pixels are 4 percent of 800 but 8 percent of 400. The wheel's rectangle has to be worked out
    // anew on a resize.
    resizeWhitePointWheel();
    floatingWidget::resizeUI(width, height);
}

// ---- panel ----

void colorsListWidget::buildColorWheelUI(uiBuilder& builder)
{
    // The pointer is static to the wheel class, so it names the array of the colour widget built
    // last. It is set before the wheel is built, and the destructor withdraws it.
    qorUIObjectWhitePointWheel::mLabParent = mColorLab;
    qorUIObjectWhitePointWheel::buildUI(mLayerMaster, wheelRect(), builder, 2, 100, mWheelUIVisible, false);
}

void colorsListWidget::addNameDialog(uiBuilder& builder, const nameDialog& d)
{
    // Offsets are written from the middle: half(-150) gives "50%-150" and half(55) gives "50%+55".
    // A dialog 300 wide thus starts at 50%-150 and is centred at any window size.
    auto half = [](int n) { return (n < 0 ? "50%-" : "50%+") + std::to_string(n < 0 ? -n : n); };
    addOverlay(builder, {d.id, "0", "0", "100%", "100%", "rgba(30%,30%,30%,80%)"}, [&] {
        builder.mContent += builder.buildRect(true, "renameBox2", half(-d.width / 2), half(-55),
                                              std::to_string(d.width), "110", "rgba(10%,10%,10%,100%)", "");
        uiTextFieldParams title;
        title.x = half(-d.width / 2 + 23);
        title.y = half(d.titleY);
        title.width = std::to_string(d.width - 40);
        title.height = "30";
        title.text = tr(d.title.c_str());
        title.align = "center";
        title.color = "grey";
        title.fontSize = 12;
        title.backgroundColor = "rgba(0, 0, 0, 0)";
        builder.mContent += builder.buildTextField(title);
        uiTextFieldParams name;
        // The code that opens, checks and reads the dialog finds its field by this id, so a change
        // here has to be made there as well.
        name.id = "nameEdit";
        name.x = half(-d.width / 2 + 20);
        name.y = half(d.fieldY);
        name.width = std::to_string(d.width - 40);
        name.height = "20";
        name.text = "";
        name.align = "left";
        name.color = "black";
        name.backgroundColor = "white";
        name.fontSize = 12;
        name.editable = true;
        name.maximumCount = 200;
        name.editCallback = d.editCallback;
        name.changedCallback = d.changedCallback;
        builder.mContent += builder.buildTextField(name);
        builder.mContent += builder.buildBasicLabelButton(
            true, d.okId, d.okAction, "", false, true, half(d.okX), half(30), 80, 22, tr(d.okLabel.c_str()), 0, 0, 12,
            "white", false, "rgba(15%,15%,15%,100%)", "rgba(40%,40%,40%,100%)", "rgba(0%,0%,90%,100%)");
        // A negative offset is written as the builder reads it, "50%+-30".
        const std::string cancelX = d.cancelX < 0 ? "50%+" + std::to_string(d.cancelX) : half(d.cancelX);
        builder.mContent += builder.buildBasicLabelButton(
            true, "", d.cancelAction, "", false, true, cancelX, half(30), 80, 22, tr("CANCEL"), 0, 0, 12, "white",
            false, "rgba(15%,15%,15%,100%)", "rgba(40%,40%,40%,100%)", "rgba(0%,0%,90%,100%)");
    });
}

void colorsListWidget::addNewLibraryDialog(uiBuilder& builder)
{
    nameDialog d;
    d.id = "addNewLibrary";
    d.title = "New Library Name";
    d.editCallback = d.changedCallback = "Library_Name_Edited()";
    // createButton looks for this id to switch the button on and off, and the action strings here
    // must match the names in dispatchAction's table.
    d.okId = "CreateButton";
    d.okAction = "createEmptyColorLib()";
    d.okLabel = "CREATE";
    d.cancelAction = "cancelCreateEmptyColorLib()";
    addNameDialog(builder, d);
}

void colorsListWidget::addNewLabDialog(uiBuilder& builder)
{
    addOverlay(builder, {"addNewLabColor", "0", "0", "100%", "100%", "rgba(30%,30%,30%,80%)"});
}

void colorsListWidget::buildUI()
{
    uiBuilder::sDisableTextFieldTextures = true;
    destroyUI();
    // The ids are set before anything is built, because the lookups in doUpdate and in the
    // visibility switches below go through these members.
    mLibrariesComboId = "librariesCombo";
    mColorsListId = "colorLibrariesList";
    mProfilesListId = "sourceProfilesList";
    const std::string groupId = mWhitePointMode ? "whitePointWidget" : mPapersMode ? "papersWidget" : "colorsWidget";

    uiGroupParams group = wholeWindowGroup(groupId, "rgba(40%,40%,40%,100%)");

    uiBuilder builder;
    builder.startGroup(group);
    setNativeWindowTitle(mParams.title);
    if (mPapersMode) {
        const std::vector<std::string> choices = {tr("White Points"), tr("Substrates")};
        builder.addRadioGroup("libraryTypeRadio", true, DODizIdivaviv::mServerVersion.compare("7D224") >= 0, "15", "10",
                              "50%-20", 20, 0, "rgba(30%,30%,30%,80%)", "rgba(100%,100%,100%,100%)",
                              "paperOptionChanged(?*)", isSubstrateMode() ? 1 : 0, choices, choices);
    }
    builder.addSearchFieldObject("colorSearch", "15", "40", "50%-20", 20, false, "colorSearch(?*)", "white", "white",
                                 "black", 12, "toolbar/search.png", 15, 17);
    builder.addListView(mColorsListId, groupId, "15", "70", "100%-30", "100%-200", 20, "rgb(50%,50%,50%)", {}, {}, {},
                        false, true, false, "colorsList.changedTo", "rgb(35%,35%,35%)", "rgb(25%,25%,25%)", 12, "white",
                        true);
    builder.addComboBox(mLibrariesComboId, groupId, "50%+5", "40", "50%-20", "300", 20, 20, "grey", "grey", "black",
                        "white", {}, {}, {}, false, false, false, "changedLibrarySelection", "grey", "grey", 12, 12,
                        "white", true);
    builder.addSearchFieldObject("profileSearch", "15", "7", "50%-20", 20, false, "profileSearch(?*)", "white", "white",
                                 "black", 12, "toolbar/search.png", 15, 17);
    builder.addListView(mProfilesListId, groupId, "15", "40", "100%-30", "100%-140", 20, "rgb(50%,50%,50%)", {}, {}, {},
                        false, true, false, "sourceProfilesList.changedTo", "rgb(35%,35%,35%)", "rgb(25%,25%,25%)", 12,
                        "white", false);
    // The companies: "Shared" (or "Unspecified Company") first, then every company for the
    // server administrator's view, else only the widget's own.
    std::vector<std::string> companyTexts, companyValues;
    const bool shared = serverSupportsSharedColors();
    if (shared || mServerAdminMode) {
        // The value "0" is what changedCompanySelection turns into company 0, the one whose
        // libraries are the shared ones.
        companyTexts.push_back(shared ? tr("Shared") : tr("Unspecified Company"));
        companyValues.push_back("0");
    }
    for (const qorCompany& company : mCompanies) {
        if (!mServerAdminMode && company.id != mCompanyId)
            continue;
        companyTexts.push_back(company.name);
        companyValues.push_back(std::to_string(company.id));
        if (!mServerAdminMode)
            break;
    }
    builder.addComboBox("companiesCombo", groupId, "50%+5", "5", "50%-20", "300", 20, 20, "grey", "grey", "black",
                        "white", companyTexts, companyValues, {}, false, false, false, "changedCompanySelection",
                        "grey", "grey", 12, 12, "white", true);
    addNewLibraryDialog(builder);
    addNewLabDialog(builder);
    builder.addRect(true, "", "0", "100%-28", "100%", "28", "rgba(15%,15%,15%,100%)", "", false, 0);
    // The wheel with its SAVE COLOR and CANCEL buttons belongs to the colours widget; the other
    // modes add their own controls through buildModeUI.
    if (mColorsMode) {
        buildColorWheelUI(builder);
        builder.addBasicLabelButton(true, "addColor", "addColor2Library()", "", false, false, "100%-270", "100%-25",
                                    130, 23, tr("SAVE COLOR"), 0, 0, 13, "white", false);
        builder.addBasicLabelButton(true, "cancelColor", "cancelColorAndBack()", "", false, false, "100%-120",
                                    "100%-25", 80, 23, tr("CANCEL"), 0, 0, 13, "white", false);
    } else {
        buildModeUI(builder);
    }
    const kxClientState::Snapshot session = kxGetClientState().snapshot();
    // Without a close label the panel gets no administrator toggle, no close button and no BACK.
    // The toggle moreover asks for both administrator roles, whereas the context menu is content
    // with either.
    if (!mParams.closeButtonLabel.empty()) {
        if (session.isServerAdministrator && session.isCompanyAdministrator)
            builder.addToggleButton(true, mServerAdminMode, "serverAdminModeToggle",
                                    "toggleWidgetServerAdminMode(" + mParams.name + ")", "", "0", "100%-28", 32, 28,
                                    true, false, true, "serverAdminModeToggleLabel", tr("SERVER ADMIN"), 40, 6, 13,
                                    "white", false);
        builder.addBasicLabelButton(true, "doneColors", "closeWidget(" + mParams.name + ")", "", false, true,
                                    "100%-120", "100%-25", 80, 23, mParams.closeButtonLabel, 0, 0, 13, "white", false);
        if (!mWhitePointMode)
            builder.addBasicLabelButton(true, "cancelProfilesEdit", "showSelectProfile(0)", "", false, true, "100%-150",
                                        "100%-25", 120, 23, tr("BACK"), 0, 0, 13, "white", false);
    }
    builder.finishGroup();

    if (auto layer = ui()) {
        // A group with the same id is destroyed before the new one is made, so a lookup by id
        // cannot find a control of the old panel.
        if (auto old = layer->findUIGroup(groupId))
            layer->destroyUIGroup(old);
        mUIGroup = layer->createGroup(builder.mDocument, true, nullptr, nullptr);
    }
    // The new lists are empty until this call. The later steps that read the selected company and
    // library rely on it.
    doUpdate();
    showCreateWhitePoint(false, false);
    // The colour wheel is built shown, as the other modes' wheel is; those hide theirs
    // through the white-point switch above. The colours widget opens on its libraries
    // and list, the wheel only coming with "[Edit Color...]".
    // The profile choice (its search field, list and BACK) belongs to the papers and
    // white-point widgets, which show and hide it themselves; here it stays hidden, or
    // BACK would cover CANCEL.
    if (mColorsMode) {
        showCreateColor(false);
        for (const std::string& id : {std::string("profileSearch"), mProfilesListId, std::string("cancelProfilesEdit")})
            if (auto object = findObjectAs<qorUIObject>(id))
                object->setVisible(false);
    }
    showSelectProfile(false);
    showSubstrateInfo(false);
    // A company already known is kept. Only company 0 is replaced by the combo's selection, and a
    // combo without a selection leaves it at 0.
    if (mCompanyId == 0)
        determineCurrentCompanyId();
    determineCurrentLibraryName();
    uiBuilder::sDisableTextFieldTextures = false;
    // This comes last because showSelectProfile(false) above has hidden the very form with which
    // the white-point widget opens.
    if (mWhitePointMode) {
        showCreateLabColor(false);
        showSelectProfile(true);
    }
}

void colorsListWidget::doUpdate()
{
    uiBuilder::sDisableTextFieldTextures = true;
    // Only an entry that is there is selected: asking the combo for a missing one would
    // select its first entry and report that as the user's choice, switching the company.
    if (auto companies = findObjectAs<qorUIObjectComboBox>("companiesCombo"))
        if (companies->getItemIndexByData(std::to_string(mCompanyId)) >= 0)
            companies->selectItemByData(std::to_string(mCompanyId), false);
    // The combo is filled before the list, because updateListView takes its colours from the
    // library selected in the combo.
    if (auto combo = findObjectAs<qorUIObjectComboBox>(mLibrariesComboId))
        updateLibsCombo(combo, 0, 20, false);
    if (!mProfileChoiceMode)
        if (auto list = findObjectAs<qorUIObjectListView>(mColorsListId))
            updateListView(list, 0, 20, false, false);
    if (auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId))
        wheel->updateBitmap(false);
    uiBuilder::sDisableTextFieldTextures = false;
}

void colorsListWidget::updateLibsCombo(const std::shared_ptr<qorUIObjectComboBox>& combo, int32_t, int32_t rowHeight,
                                       bool)
{
    if (!combo)
        return;
    std::vector<std::string> texts, values;
    // The data also holds what the shared pass brought. With a company chosen only that company's
    // libraries are listed; with company 0 all are. A library without data has no colours to show
    // and is left out.
    for (const auto& [name, data] : mLibraryData) {
        if (data.empty())
            continue;
        if (mCompanyId != 0 && !doesColorLibBelongToCurrentCompany(name))
            continue;
        texts.push_back(libraryName4UI(name));
        values.push_back(rowValue(name));
    }
    // The row for a new library goes last, so it is first only when there is no library at all. In
    // the shared view it is offered to nobody but a server administrator in administrator mode.
    if (mServerAdminMode || mCompanyId > 0) {
        texts.push_back(kNewLibrary);
        values.push_back(rowValue(kNewLibrary));
    }
    bindListActions();
    uiBuilder::sDisableTextFieldTextures = true;
    combo->setLabel("");
    fillList(combo, texts, values, std::vector<std::string>(texts.size()), rowHeight);
    for (int i = 0; auto item = combo->getItem(i); ++i)
        if (auto field = item->findTextField("txt"))
            field->setTextColor({1, 1, 1, 1});
    uiBuilder::sDisableTextFieldTextures = false;
}

void colorsListWidget::libraryRecords(const std::string& libraryText, qorListRecords& records)
{
    // Data that decodes to nothing returns early and leaves the caller's records as they are.
    const std::string text = Base64::decode(libraryText);
    if (text.empty())
        return;
    // Each entry goes straight into its record: a library of a hundred thousand colours is
    // held once, as the list keeps it.
    qorListRecords read;
    std::string root;
    streamOutsideXml(
        text.data(), text.size(), "UTF-8", kXmlParseRecoverOptions, "colour library", root,
        [&](xmlTextReaderPtr reader, const xmlChar* name) {
            // A colour is a "p" element with its name in "n" and its colour as a decimal number in
            // "c". 16744448 is 255, 128, 0 and gives "swatchTag:rgb(100%,50%,0%)". A missing "c"
            // reads as 0, which is black.
            if (xmlStrcmp(name, BAD_CAST "p") != 0)
                return;
            const std::string paper = readerAttribute(reader, "n");
            const long c = std::strtol(readerAttribute(reader, "c").c_str(), nullptr, 10);
            // Each channel in percent, cut toward zero: 255 is 100, 128 is 50, 127 is 49.
            const auto channel = [c](int shift) {
                return std::to_string(static_cast<int>(static_cast<float>((c >> shift) & 255) / 2.55f));
            };
            read.add(paper, rowValue(paper),
                     "swatchTag:rgb(" + channel(16) + "%," + channel(8) + "%," + channel(0) + "%)");
        },
        [&] { read.clear(); });
    // The entries were collected in `read`, so a text with another root element can be dropped
    // whole without touching the caller's records.
    if (root != "list")
        return;
    // An empty target takes over the whole store at once, which spares a copy of a large library.
    // A target that already has rows gets the new ones appended, in order.
    if (records.empty()) {
        records = std::move(read);
        return;
    }
    for (size_t i = 0; i < read.size(); ++i)
        records.add(read.text(i), read.data(i), read.extra(i));
}

void colorsListWidget::libraryRows(const std::string& libraryText, std::vector<std::string>& texts,
                                   std::vector<std::string>& values, std::vector<std::string>& tags)
{
    qorListRecords records;
    libraryRecords(libraryText, records);
    // Texts, values and tags grow together, so the same index means the same colour in all three.
    // The vectors are appended to, not cleared.
    for (size_t i = 0; i < records.size(); ++i) {
        texts.emplace_back(records.text(i));
        values.emplace_back(records.data(i));
        tags.emplace_back(records.extra(i));
    }
}

std::string colorsListWidget::selectedLibrary() const
{
    auto combo = findObjectAs<qorUIObjectComboBox>(mLibrariesComboId);
    auto item = selectedItemOf(combo);
    // The value keeps the library's suffix, unlike the row's shown text, so the result can serve
    // as a key in mLibraryData. Nothing selected gives an empty string.
    return item ? rowText(item->getData()) : std::string();
}

void colorsListWidget::updateListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t, int32_t rowHeight,
                                      bool, bool)
{
    if (mWhitePointMode || !list)
        return;
    qorListRecords records;
    const std::string library = selectedLibrary();
    if (!library.empty()) {
        // After a change of company mCurrentLibrary still names a library of the old one. The
        // combo's selection replaces it, and the flag stays up until there is a selection to take.
        if (mCompanyChanged) {
            mCurrentLibrary = library;
            mCompanyChanged = false;
        }
        // Looking up an unknown name, such as "[New Library...]", adds an empty entry to the data.
        // It decodes to no records here, and updateLibsCombo passes over entries without data.
        libraryRecords(mLibraryData[library], records);
    }
    const bool editable = mPapersMode ? isPaperLibraryEditable() : isColorLibraryEditable();
    const std::string edit = mPapersMode ? kEditPaper : kEditColor;
    // The papers widget shows other words but stores the same values, so one branch in
    // dispatchAction serves both. A library that may not be changed gets neither row.
    if (editable) {
        records.add(mPapersMode ? "[Add Paper File...]" : kAddColorFile, rowValue(kAddColorFile));
        records.add(mPapersMode ? "[Add Paper As Lab...]" : kAddColorAsLab, rowValue(kAddColorAsLab));
    }
    // The edit row is added even for a read-only library or with no library selected, so the list
    // has at least this one row.
    records.add(edit, rowValue(edit));
    bindListActions();
    uiBuilder::sDisableTextFieldTextures = true;
    // A library can hold a hundred thousand colours: the list keeps a record of each and
    // builds rows only for those it shows.
    list->setRecords(std::move(records), colourRowShape(rowHeight), "dark grey");
    list->selectItem(0, false);
    uiBuilder::sDisableTextFieldTextures = false;
}

qorListRowRecipe colorsListWidget::colourRowShape(int32_t rowHeight)
{
    // As uiBuilder::listRowRecipes gives each colour row.
    qorListRowRecipe shape;
    shape.x = "0";
    shape.width = "100%";
    shape.height = rowHeight;
    shape.color = "dark grey";
    shape.textColor = "white";
    shape.fontSize = 12;
    // The switch is copied when the recipe is made, so the caller has to set it beforehand, as
    // updateListView does. The rows built later from this recipe follow the copy.
    shape.noTextures = uiBuilder::sDisableTextFieldTextures;
    return shape;
}

bool colorsListWidget::isLibraryEditable(const std::vector<std::string>& readOnly) const
{
    auto item = selectedItemOf(findObjectAs<qorUIObjectComboBox>(mLibrariesComboId));
    // No selected library counts as not editable, so neither the add rows nor the menu appear for
    // it.
    if (!item)
        return false;
    const std::string name = libraryName4UI(rowText(item->getData()));
    return std::find(readOnly.begin(), readOnly.end(), name) == readOnly.end();
}

bool colorsListWidget::isColorLibraryEditable() const { return isLibraryEditable(readOnlyColorLibraries()); }

bool colorsListWidget::isPaperLibraryEditable() const { return isLibraryEditable(readOnlyPaperLibraries()); }

void colorsListWidget::setProgressValue(int percent, const std::string& name)
{
    showListProgress(mColorsListId, percent, name);
}

std::shared_ptr<qorUIObject> colorsListWidget::createButton() const
{
    // The button is looked for among the dialog's own buttons. Without the dialog the result is
    // null, and enableLibraryCreateButton then does nothing.
    if (auto dialog = findObjectAs<qorUIObjectRect>("addNewLibrary"))
        for (const auto& button : dialog->mButtons)
            if (button && button->mId == "CreateButton")
                return button;
    return nullptr;
}

void colorsListWidget::enableLibraryCreateButton(bool on)
{
    if (auto button = createButton())
        button->setEnable(on);
}

void colorsListWidget::determineCurrentCompanyId()
{
    auto item = selectedItemOf(findObjectAs<qorUIObjectComboBox>("companiesCombo"));
    if (item && !item->getData().empty())
        mCompanyId = uiUtils::string2Int(item->getData());
}

void colorsListWidget::determineCurrentLibraryName()
{
    // An empty combo, or an entry without a value, leaves mCurrentLibrary as it was.
    auto item = selectedItemOf(findObjectAs<qorUIObjectComboBox>("librariesCombo"));
    if (item && !item->getData().empty())
        mCurrentLibrary = rowText(item->getData());
}

// What `read` takes from each row of the list, in order; nothing without the list.
template <class Read>
std::vector<std::string> eachRow(const std::shared_ptr<qorUIObjectListView>& list, Read read)
{
    std::vector<std::string> out;
    if (list)
        for (int i = 0; auto item = list->getItem(i); ++i)
            out.push_back(read(*item));
    return out;
}

std::vector<std::string> colorsListWidget::colourRowTexts() const
{
    return eachRow(findObjectAs<qorUIObjectListView>(mColorsListId), [](auto& item) { return item.getText(); });
}

std::vector<std::string> colorsListWidget::colourRowValues() const
{
    return eachRow(findObjectAs<qorUIObjectListView>(mColorsListId), [](auto& item) { return item.getData(); });
}

void colorsListWidget::createContextMenu(int32_t x, int32_t y)
{
    if (mWhitePointMode)
        return;
    if (isSubstrateMode())
        return; // the substrates' menu is the papers widget's
    const kxClientState::Snapshot session = kxGetClientState().snapshot();
    // Either administrator role is enough for the menu; other users get none.
    if (!session.isServerAdministrator && !session.isCompanyAdministrator)
        return;
    if (!(mPapersMode ? isPaperLibraryEditable() : isColorLibraryEditable()))
        return;
    auto companies = findObjectAs<qorUIObjectComboBox>("companiesCombo");
    // The dropped list of the companies combo covers the controls below it. A click there is meant
    // for the companies, so no menu for a hidden library or colour may open.
    if (companies && companies->isOpen() && inside(companies->getRect(false), x, y))
        return;
    auto combo = findObjectAs<qorUIObjectComboBox>(mLibrariesComboId);
    auto list = findObjectAs<qorUIObjectListView>(mColorsListId);
    std::vector<menuRow> rows;
    // The open combo is tested before the list because its dropped rows lie over the colours: a
    // point inside both belongs to the combo. A closed combo does not count, and a point outside
    // both gives no menu.
    if (combo && combo->isOpen() && inside(combo->getRect(false), x, y)) {
        if (auto selected = selectedItemOf(combo); selected && isColorLibraryEditable()) {
            const std::string library = rowText(selected->getData());
            // A company's view offers removal for its own libraries. With company 0 it takes
            // administrator mode, since those libraries are shared.
            if (doesColorLibBelongToCurrentCompany(library) || (mCompanyId == 0 && mServerAdminMode))
                rows.emplace_back("Remove Library", "removeSelectedLibrary()");
            if (!serverSupportsSharedColors())
                rows.emplace_back("Add Library to Company", "addSelectedLibrary()");
        }
    } else if (list && inside(list->getRect(false), x, y)) {
        rows.emplace_back(mPaperLibraries ? "Remove Paper" : "Remove Color", "removeSelectedColorFromLibrary()");
    } else {
        return;
    }
    openContextMenu("colorsContextMenu", x, y, rows);
}

void colorsListWidget::closeContextMenu()
{
    if (auto layer = ui())
        layer->destroyContextMenu();
}

// ---- commands ----

bool colorsListWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    bindListActions();
    // The command is not finished here: the Lab window, being a window of its own, is closed
    // first, and the command then goes on down to the handler that closes the widget.
    if (command == "closeWidget")
        showCreateLabColor(false);
    // The wheel is asked first, then the general actions, then this widget, and the base class
    // last. A name that one of them accepts does not reach the later ones.
    if (auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId))
        if (wheel->dispatchAction(command, args))
            return true;
    {
        uiActions actions;
        if (actions.dispatchAction(command, args))
            return true;
    }
    const std::string first = args.empty() ? std::string() : args.front();
    auto needs = [&]() { return argumentGiven(args); };
    if (command == "toggleWidgetServerAdminMode") {
        if (!needs())
            return false;
        // The argument names the widget whose toggle was clicked; another name is passed to the
        // base class.
        if (first == mParams.name) {
            // The toggle already shows its new state. Switched on, the view starts at company 0;
            // switched off, it returns to the user's own company. The reload is a first load, so
            // that the panel is built again with the right list of companies.
            mServerAdminMode = isServerAdminModeEnabled();
            mCompanyId = mServerAdminMode ? 0 : kxGetClientState().snapshot().loggedInUserCompany;
            mCompanyChanged = true;
            reloadData(true);
            return true;
        }
        return floatingWidget::dispatchAction(command, args);
    }
    // The server's answers, which travel Base64-encoded through the page's bridge.
    static const struct {
        const char* name;
        void (colorsListWidget::*take)(const std::string&);
    } kAnswers[] = {
        {"getAsyncDataReturn", &colorsListWidget::getAsyncDataReturn},
        {"getAsyncServerPrefsDataReturn", &colorsListWidget::getAsyncServerPrefsDataReturn},
        {"getAsyncCompaniesXmlReturn", &colorsListWidget::getAsyncCompaniesXmlReturn},
    };
    for (const auto& answer : kAnswers)
        if (command == answer.name) {
            if (!needs())
                return false;
            (this->*answer.take)(Base64::decode(first));
            return true;
        }
    if (command == "getAsyncColorLABValueReturn") {
        if (!needs())
            return false;
        // The quotes are not part of the Base64 text, so they come off before it is decoded.
        getAsyncColorLABValueReturn(Base64::decode(quoteLess(first)));
        return true;
    }
    // A search field erased to nothing sends its action without an argument: an empty
    // search, which shows every row again.
    if (command == "colorSearch" || command == "profileSearch") {
        const bool colours = command == "colorSearch";
        // The field shows the decoded text, while the list's filter is handed the argument in the
        // form in which it came.
        if (auto field = findObjectAs<qorUIObjectRect>(command))
            if (auto text = field->findTextField(command))
                text->setText(Base64::decode(first));
        if (auto list = findObjectAs<qorUIObjectListView>(colours ? mColorsListId : mProfilesListId))
            list->setFilter(first);
        makeDirty();
        return true;
    }
    if (command == "colorsList.changedTo") {
        if (!needs())
            return false;
        const std::string value = rowText(first);
        if (value == kAddColorFile) {
            // The first function fills the queue of files and the second starts sending it.
            chooseAndUpload([this] { browse4Colors(false); }, [this] { uploadNextColorFile(); });
        } else if (value == kAddColorAsLab) {
            showCreateLabColor(true);
        } else if (value == kEditPaper) {
            showCreateWhitePoint(true, false);
        } else if (value == kEditColor) {
            showCreateColor(true);
        } else {
            std::string library, color;
            float lab[3];
            // The call is needed even when its results go unused: on a server with the Lab query
            // it sends that query, and lab holds just the default 100, 0, 0. Only an older
            // server's value, computed from the swatch, is ready to be copied here.
            geCurrentColorSelection(library, color, lab);
            if (!serverSupportsAsyncLABValue()) {
                float* target = mPapersMode || mWhitePointMode ? mWhitePointLab : mColorsMode ? mColorLab : nullptr;
                if (target)
                    std::copy(lab, lab + 3, target);
            }
        }
        return true;
    }
    if (command == "changedCompanySelection") {
        if (!needs())
            return false;
        mCompanyId = uiUtils::string2Int(first);
        // The flag makes updateListView take over the new company's selected library. The reload
        // refreshes the lists and keeps the panel.
        mCompanyChanged = true;
        reloadData(false);
        return true;
    }
    if (command == "changedLibrarySelection") {
        if (!needs())
            return false;
        const std::string library = rowText(first);
        // The action row opens the dialog and is not stored as the current library, so its
        // bracketed text does not become a library path.
        if (library == kNewLibrary)
            showCreateEmptyColorLib(true);
        else
            changedLibrarySelection(library);
        return true;
    }
    if (runNamed(command, {
                              {"colorLibUpdatedReturn", [this] { reloadData(false); }},
                              {"uploadNextColorFile", [this] { uploadNextColorFile(); }},
                              {"createEmptyColorLib", [this] { createEmptyColorLib(); }},
                              {"cancelCreateEmptyColorLib", [this] { showCreateEmptyColorLib(false); }},
                              {"createLabColor", [this] { createLabColor(); }},
                              {"cancelLabColor", [this] { showCreateLabColor(false); }},
                              {"Library_Name_Edited", [this] { Library_Name_Edited(); }},
                              // The Lab window's fields report each edit; it reads them itself.
                              {"LAB_L_Edited", [] {}},
                              {"LAB_A_Edited", [] {}},
                              {"LAB_B_Edited", [] {}},
                              {"LAB_Name_Edited", [] {}},
                              {"removeSelectedColorFromLibrary", [this] { removeSelectedColorFromLibrary(); }},
                              {"removeSelectedLibrary", [this] { removeSelectedLibrary(); }},
                              {"addSelectedLibrary", [this] { addSelectedLibrary(); }},
                              {"maximizeWidget", [this] { maximizeWidget(); }},
                              {"restoreWidget", [this] { restoreWidget(); }},
                              {"addColor2Library",
                               [this] {
                                   // SAVE COLOR sends nothing yet: it closes the wheel and opens
                                   // the Lab window, where the colour gets its name. The order
                                   // matters, because the first call switches the profile option
                                   // on and the second switches it off again.
                                   showCreateColor(false);
                                   showCreateLabColor(true);
                               }},
                              {"measureColor", [this] { measureColor(); }},
                              {"toggleWheelUI", [this] { toggleWheelUI(); }},
                          }))
        return true;
    if (command == "showSelectProfile") {
        if (!needs())
            return false;
        showSelectProfile(uiUtils::string2Int(first) != 0);
        return true;
    }
    if (command == "cancelWP") {
        showCreateWhitePoint(false, false);
        // 100, 0, 0 is white in Lab, so a cancelled white point falls back to neutral white.
        mWhitePointLab[0] = 100, mWhitePointLab[1] = 0, mWhitePointLab[2] = 0;
        return true;
    }
    if (command == "cancelColor" || command == "cancelColorAndBack") {
        showCreateColor(false);
        // The colour picked in the wheel is dropped for white after the wheel is hidden, so the
        // next opening starts from white unless another colour is selected.
        mColorLab[0] = 100, mColorLab[1] = 0, mColorLab[2] = 0;
        return true;
    }
    return floatingWidget::dispatchAction(command, args);
}

void colorsListWidget::changedLibrarySelection(const std::string& name)
{
    // The name is kept even without a combo, because the server commands build their path from it.
    mCurrentLibrary = name;
    uiBuilder::sDisableTextFieldTextures = true;
    auto combo = findObjectAs<qorUIObjectComboBox>(mLibrariesComboId);
    if (combo) {
        // A library the combo does not list leaves its first entry selected, unannounced:
        // announcing it would open the new-library dialog when that entry is the first.
        if (combo->getItemIndexByData(rowValue(name)) >= 0)
            combo->selectItemByData(rowValue(name), false);
        // The rows come from the combo's selection, not from `name`, so the selection has to be
        // made first. For a name that is not listed, the rows are those of the entry that stays
        // selected.
        if (auto list = findObjectAs<qorUIObjectListView>(mColorsListId))
            updateListView(list, 0, 20, false, false);
    }
    uiBuilder::sDisableTextFieldTextures = false;
    makeDirty();
}

void colorsListWidget::showCreateEmptyColorLib(bool show)
{
    auto dialog = findObjectAs<qorUIObjectRect>("addNewLibrary");
    if (dialog)
        dialog->setVisible(show);
    if (show) {
        if (auto name = dialog ? std::dynamic_pointer_cast<qorUITextField>(dialog->findByID("nameEdit")) : nullptr) {
            // CREATE stays off until the first edit, because the field may be empty when the
            // dialog opens. Library_Name_Edited turns it on.
            enableLibraryCreateButton(false);
            name->startEditing(2);
        }
    } else if (kxInputManager* inputs = kxInputManager::mFLTKManager) {
        // Closing the dialog also ends the text input, so typing does not go on into a hidden
        // field.
        inputs->closeActives();
    }
    makeDirty();
}

void colorsListWidget::Library_Name_Edited()
{
    // The button is switched on first, and each check that fails switches it off again. A name
    // that passes every check therefore needs no further step.
    enableLibraryCreateButton(true);
    auto dialog = findObjectAs<qorUIObjectRect>("addNewLibrary");
    auto field = dialog ? std::dynamic_pointer_cast<qorUITextField>(dialog->findByID("nameEdit")) : nullptr;
    if (!field)
        return;
    const std::string name = field->text();
    if (name.empty()) {
        field->startEditing(0);
        enableLibraryCreateButton(false);
        return;
    }
    auto combo = findObjectAs<qorUIObjectComboBox>(mLibrariesComboId);
    if (!combo)
        return;
    field->setTextColor({0, 0, 0, 1});
    // The typed name has no suffix, so it is compared with the shown texts rather than the stored
    // names. The row "[New Library...]" is compared too and cannot be used as a name.
    for (int i = 0; auto item = combo->getItem(i); ++i)
        if (item->getText() == name) {
            field->setTextColor({1, 0, 0, 1});
            enableLibraryCreateButton(false);
            return;
        }
    // In a company's view the combo leaves the shared libraries out, so their names need this
    // separate check.
    if (doesColorLibBelongToSharedList(name)) {
        field->setTextColor({1, 0, 0, 1});
        enableLibraryCreateButton(false);
    }
}

void colorsListWidget::createEmptyColorLib()
{
    auto dialog = findObjectAs<qorUIObjectRect>("addNewLibrary");
    // The suffix is added before the characters are replaced: "R&D" becomes "R_and_D__colorLib" in
    // the colours widget. Storing it as the current library gives the command its path and lets
    // the refresh after the answer select the new library.
    if (auto field = dialog ? std::dynamic_pointer_cast<qorUITextField>(dialog->findByID("nameEdit")) : nullptr)
        mCurrentLibrary = fixString4Server(completeLibraryName(field->text()));
    showCreateEmptyColorLib(false);
    sendLibraryCommand("S_CreateColorLibrary", updateTextA(), "securityTicket", [&](webServiceCall& call) {
        call.addArgument("libraryName", currentLibrary4API(), true);
        call.addBooleanArgument("isPaper", mPaperLibraries);
    });
}

void colorsListWidget::showCreateLabColor(bool show)
{
    // An open Lab window is closed whatever is asked for, so at most one belongs to this widget.
    // Closing it first also means a repeated request starts with fresh fields.
    if (mLabWindow) {
        mLabWindow->hide();
        mLabWindow = nullptr;
    }
    // With no library yet, "[New Library...]" stands where the library would be, and a
    // colour made now would be sent into that entry's name. The library is made first:
    // the new-library dialog opens in place of the Lab window.
    const bool newLibraryOffered = mServerAdminMode || mCompanyId > 0;
    if (show && (mCurrentLibrary == kNewLibrary || (mCurrentLibrary.empty() && newLibraryOffered))) {
        showSelectProfileOption(true);
        showCreateEmptyColorLib(true);
        return;
    }
    showSelectProfileOption(!show);
    if (!show || !sOpenLabWindow)
        return;
    // The window is placed on the widget's window in top-down screen pixels.
    qorRect owner{double(mPositionY), double(mPositionX), double(mPositionY + mParams.height),
                  double(mPositionX + mParams.width)};
    // The names already in use are the texts of the list's rows, action rows included, so none of
    // these is accepted for the new colour. The two action strings must match the names in
    // dispatchAction.
    mLabWindow = sOpenLabWindow(owner, colourRowTexts(), "createLabColor()", "cancelLabColor()", selfColors());
}

void colorsListWidget::createLabColor()
{
    if (!mLabWindow)
        return;
    // Values and name are read before showCreateLabColor(false) below, which hides the window and
    // drops the pointer.
    float lab[3] = {0, 0, 0};
    mLabWindow->getLABvalues(lab);
    std::string name = fixString4Server(mLabWindow->getName());
    const std::string L = uiUtils::float2String(lab[0], -1), a = uiUtils::float2String(lab[1], -1),
                      b = uiUtils::float2String(lab[2], -1);
    if (mAppendLabToName)
        name += " = " + L + " " + a + " " + b;
    // For the name "Red" and the number texts 50, 60 and 40 the definition is "Red[50,60,40]".
    // With the values appended to the name it is "Red = 50 60 40[50,60,40]".
    const std::string definition = name + "[" + L + "," + a + "," + b + "]";
    showCreateLabColor(false);
    sendLibraryCommand("S_APIAddLabColorToLibrary", updateTextB(), "securityTicket", [&](webServiceCall& call) {
        call.addArgument("libraryPath", currentLibrary4API(), true);
        call.addArgument("colorDef", definition, true);
    });
}

void colorsListWidget::showCreateColor(bool show)
{
    // The wheel is given the current colour as it is shown, so editing starts from the colour
    // selected in the list.
    if (auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId))
        wheel->setVisible(show, mColorLab[0], mColorLab[1], mColorLab[2]);
    // The close button and the wheel's CANCEL sit at the same place in the bar, so one must be
    // hidden whenever the other is shown.
    for (const char* id : {"serverAdminModeToggle", "doneColors"})
        if (auto object = findObjectAs<qorUIObject>(id))
            object->setVisible(!show);
    showSelectProfileOption(!show);
    for (const char* id : {"cancelColor", "addColor"})
        if (auto object = findObjectAs<qorUIObject>(id))
            object->setVisible(show);
    makeDirty();
}

void colorsListWidget::toggleWheelUI()
{
    // The state is kept in the widget as well as in the wheel, because a rebuilt panel gets a new
    // wheel and passes it this value.
    mWheelUIVisible = !mWheelUIVisible;
    if (auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId))
        wheel->mShowUI = mWheelUIVisible;
    makeDirty();
}

void colorsListWidget::removeSelectedColorFromLibrary()
{
    auto item = selectedItemOf(findObjectAs<qorUIObjectListView>(mColorsListId));
    if (!item)
        return;
    const std::string color = item->getText();
    // Deleting on the server cannot be undone: the user confirms first.
    if (!sConfirm || !sConfirm(tr("Remove Color"), "\"" + color + "\" " + tr("will be removed from the library.") +
                                                       "\n" + tr("Do you want to continue?")))
        return;
    sendLibraryCommand("S_APIRemoveColorFromColorLibrary", updateTextB(), "securityTicket", [&](webServiceCall& call) {
        call.addArgument("libraryPath", currentLibrary4API(), true);
        call.addArgument("colorName", color, true);
    });
}

void colorsListWidget::removeSelectedLibrary()
{
    auto item = selectedItemOf(findObjectAs<qorUIObjectComboBox>(mLibrariesComboId));
    if (!item)
        return;
    const std::string library = rowText(item->getData());
    if (!sConfirm || !sConfirm(tr("Remove Library"), "\"" + libraryName4UI(library) + "\" " +
                                                         tr("will be removed from the server.") + "\n" +
                                                         tr("Do you want to continue?")))
        return;
    // currentLibrary4API works from mCurrentLibrary alone, so the selected library is put there
    // just long enough to build the path, for example "12/Inks__colorLib". The old name is put
    // back at once and the refresh can select it again.
    const std::string kept = mCurrentLibrary;
    mCurrentLibrary = library;
    const std::string path = currentLibrary4API();
    mCurrentLibrary = kept;
    sendLibraryCommand("S_APIRemoveColorLibrary", updateTextB(), "securityTicket", [&](webServiceCall& call) {
        call.addArgument("libraryPath", path, true);
        call.addBooleanArgument("isPaper", mPaperLibraries);
    });
}

void colorsListWidget::addSelectedLibrary()
{
    auto item = selectedItemOf(findObjectAs<qorUIObjectComboBox>(mLibrariesComboId));
    if (!item)
        return;
    sendLibraryCommand("S_APIAddColorLibraryToCompany", updateTextB(), "adminSecurityTicket",
                       [&](webServiceCall& call) {
                           // The library is named without a company in front; the company that is
                           // to receive it goes as an argument of its own.
                           call.addArgument("libraryName", rowText(item->getData()), true);
                           call.addBooleanArgument("isPaper", mPaperLibraries);
                           call.addIntArgument("companyId", mCompanyId, true);
                       });
}

void colorsListWidget::measureColor()
{
    if (!mWindow)
        return;
    liveLABs& store = mWindow->mLiveLABs;
    // Without a reading the patch keeps its colour, but the live display is still put over it
    // below.
    if (!store.mLabs.empty())
        updateColorPatch(store.lab(0), false);
    auto patch = findObjectAs<qorUIObject>("colorPatch");
    if (!patch)
        return;
    placeLiveReading(patch->getRect(false));
    makeDirty();
}

void colorsListWidget::browse4Colors(bool)
{
    std::vector<std::string> paths;
    // A dialog that gives no files empties the queue, so files left from an earlier choice are not
    // sent instead.
    if (!OSXServices::openFile(paths, "cxf", true, false))
        paths.clear();
    mColorFilesToUpload = paths;
}

void colorsListWidget::uploadNextColorFile()
{
    // One call sends one file. The callbacks are given the queue, the uploading flag and
    // kNextColorFile, whose action dispatchAction leads back to this method, so the queue is
    // walked by repeated calls and not by a loop here.
    const std::optional<std::string> path = takeNextUpload(mColorFilesToUpload, mUploadingColorFile);
    if (!path)
        return;
    using callbacks = libraryUploadCallbacks<colorsListWidget, &colorsListWidget::mColorFilesToUpload,
                                             &colorsListWidget::mUploadingColorFile, kNextColorFile>;
    DODizIdivaviv::wsUploadColorFile(*path, currentLibrary4API(), mPaperLibraries, &callbacks::uploaded,
                                     &callbacks::progress, selfWidget(), &callbacks::failed);
}

void colorsListWidget::colorFileUploadFailed() { endFailedUpload(mColorFilesToUpload, mUploadingColorFile); }

void colorsListWidget::geCurrentColorSelection(std::string& library, std::string& color, float lab[3])
{
    // The results get their defaults first, so each early return leaves a defined answer: an empty
    // name for what is not selected, and white for the colour.
    library.clear();
    color.clear();
    lab[0] = 100, lab[1] = 0, lab[2] = 0;
    auto combo = findObjectAs<qorUIObjectComboBox>(mLibrariesComboId);
    auto selected = selectedItemOf(combo);
    if (!selected)
        return;
    library = rowText(selected->getData());
    auto item = selectedItemOf(findObjectAs<qorUIObjectListView>(mColorsListId));
    if (!item)
        return;
    color = item->getText();
    // The server answers later, so lab still holds 100, 0, 0 on return. The caller must not take
    // it for the colour's value.
    if (serverSupportsAsyncLABValue()) {
        DODizIdivaviv::wsGetColorLABValue(mPaperLibraries ? "papers" : "colors", currentLibrary4API(), color);
        return;
    }
    // Without the server's Lab query the swatch gives the colour.
    float rgb[3] = {0, 0, 0};
    if (item->mColorSwatch) {
        rgb[0] = item->mColorSwatch->mColor.x;
        rgb[1] = item->mColorSwatch->mColor.y;
        rgb[2] = item->mColorSwatch->mColor.z;
    }
    float X = 0, Y = 0, Z = 0;
    // The swatch's channels are multiplied by 100 to give percent, then go through XYZ to Lab.
    // libraryRecords cut them to whole percents, so the result is coarser than the library's
    // colour: a channel of 128 arrives here as 50 percent, not 50.2.
    RGB2XYZ(rgb[0] * 100.0f, rgb[1] * 100.0f, rgb[2] * 100.0f, &X, &Y, &Z);
    XYZ2Lab(X, Y, Z, &lab[0], &lab[1], &lab[2]);
}

void colorsListWidget::getAsyncColorLABValueReturn(const std::string& answer)
{
    const std::vector<std::string> parts = uiUtils::split(answer, '|');
    if (parts.size() < 3) {
        // A short answer leaves the colour as it was.
        mBaseLog.printf("colour Lab answer with %zu parts ignored\n", parts.size());
        return;
    }
    float lab[3];
    // "50|20|-10" gives L 50, a 20 and b -10. Parts after the third are ignored.
    for (int i = 0; i < 3; ++i)
        lab[i] = uiUtils::string2Float(parts[i]);
    // Papers and white points share one target and colours have their own. In any other mode the
    // answer is not stored.
    float* target = mPapersMode || mWhitePointMode ? mWhitePointLab : mColorsMode ? mColorLab : nullptr;
    if (target)
        std::copy(lab, lab + 3, target);
    auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId);
    // A hidden wheel needs no update here: showCreateColor hands it the stored colour when it
    // opens.
    if (!wheel || !wheel->isVisible())
        return;
    float r = 0, g = 0, b = 0;
    wheel->convertLAB2RGB(lab[0], lab[1], lab[2], r, g, b);
    std::copy(lab, lab + 3, wheel->mLab);
    // Adding 0.49 rounds to the nearest step, with an exact half going down: 0.5 gives 127.99 and
    // so 127, and 1.0 gives 255.49 and so 255, not 256.
    wheel->mRGB[0] = static_cast<int32_t>(r * 255 + 0.49f);
    wheel->mRGB[1] = static_cast<int32_t>(g * 255 + 0.49f);
    wheel->mRGB[2] = static_cast<int32_t>(b * 255 + 0.49f);
    // The wheel's Lab and RGB fields are both set before this call, so that the two sets of
    // numbers belong to the same colour.
    wheel->updateInfo();
    wheel->setVisible(true, lab[0], lab[1], lab[2]);
}
