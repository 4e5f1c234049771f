// What the profiles widget shows: its panel, the rows of its list (the same rows fill the
// profile combos of other panels), the rows' colours and default icons, the upload
// progress bar and Cancel button, and the list's context menu.
#include "widgets/profilesListWidget.h"

#include "foundation/ApplicationServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/DODizIdivaviv.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kProfilesGroupId = "profilesWidget";
constexpr const char* kPanelSourceList = "sourceProfilesList";
constexpr const char* kProfileTag = "colorTag:Grey";

std::string trProfiles(const char* text) { return ApplicationServices::translate(text); }

// Company 0 stands for the whole server, and it must be the only entry: {0} counts, while {0, 7}
// and an empty list do not.
bool isServerWide(const qorProfile& profile) { return profile.companies.size() == 1 && profile.companies[0] == 0; }

bool sharedWithCompany(const qorProfile& profile, int32_t company)
{
    return std::find(profile.companies.begin(), profile.companies.end(), company) != profile.companies.end();
}

// Right and bottom edges are outside: with left 10 and right 30, x = 29 is a hit and x = 30 is
// not.
bool isInside(const qorRect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Turns a distance in screen pixels into a position measured from the right edge. The distance is
// scaled back first because layout strings hold unscaled units.
std::string rightOffset(int32_t pixels) { return "100%-" + std::to_string(uiScaler::reverseScaleValue(pixels)); }

// The builder's switch is process-wide: on for the work, off afterwards.
struct noTextFieldTextures {
    // The destructor writes false rather than the earlier value, so scopes do not nest: when an
    // inner one ends, the switch is off for the rest of the outer one too.
    noTextFieldTextures() { uiBuilder::sDisableTextFieldTextures = true; }
    ~noTextFieldTextures() { uiBuilder::sDisableTextFieldTextures = false; }
};

} // namespace

// ---- the panel ----

void profilesListWidget::buildUI()
{
    // The lock is held until the end of the method and released by hand, so an early return added
    // in between would leave it held.
    lock();
    uiBuilder::sDisableTextFieldTextures = true;
    destroyUI();
    // doUpdate, setProgressValue and createContextMenu find the list through this id, so it has to
    // be set before the doUpdate call below.
    mProfilesListId = kPanelSourceList;

    uiGroupParams group = wholeWindowGroup(kProfilesGroupId, "rgba(40%,40%,40%,100%)");

    uiBuilder builder;
    builder.startGroup(group);
    setNativeWindowTitle(mParams.title);

    builder.addSearchFieldObject("profileSearch", "15", "10", "50%-20", 20, false, "profileSearch(?*)", "white",
                                 "white", "black", 12, "toolbar/search.png", 15, 17);
    builder.addListView(kPanelSourceList, kProfilesGroupId, "15", "40", "100%-30", "100%-140", 20, "rgb(50%,50%,50%)",
                        {}, {}, {}, true, true, false, "sourceProfilesList.changedTo", "rgb(35%,35%,35%)",
                        "rgb(25%,25%,25%)", 12, "white", true);

    // Texts and data are parallel: the row's data is the company id. In server admin mode the "All
    // Profiles" row (id 0) is left out only when there is exactly one company, so three companies
    // give four rows. Otherwise only the current company is offered, and the combo stays empty
    // when mCompanyId matches none.
    std::vector<std::string> companyTexts, companyData;
    if (mServerAdminMode) {
        if (mCompanies.size() != 1) {
            companyTexts.push_back(trProfiles("All Profiles"));
            companyData.push_back("0");
        }
        for (const auto& company : mCompanies) {
            companyTexts.push_back(company.name);
            companyData.push_back(std::to_string(company.id));
        }
    } else {
        for (const auto& company : mCompanies)
            if (company.id == mCompanyId) {
                companyTexts.push_back(company.name);
                companyData.push_back(std::to_string(company.id));
                break;
            }
    }
    builder.addComboBox("companiesCombo", kProfilesGroupId, "50%+5", "10", "50%-20", "300", 20, 20, "grey", "grey",
                        "black", "white", companyTexts, companyData, {}, false, false, false, "changedCompanySelection",
                        "grey", "grey", 12, 12, "white", true);

    builder.addRect(true, "", "0", "100%-28", "100%", "28", "rgba(15%,15%,15%,100%)", "", false, 0);
    // One snapshot serves both administrator checks, so they describe the same moment. The toggle
    // needs both roles, and a close button label as well.
    const kxClientState::Snapshot session = kxGetClientState().snapshot();
    if (!mParams.closeButtonLabel.empty() && session.isServerAdministrator && session.isCompanyAdministrator)
        builder.addToggleButton(true, mServerAdminMode, "serverAdminModeToggle",
                                "toggleWidgetServerAdminMode(" + mParams.name + ")", trProfiles("Server Admin"), "0",
                                "100%-28", 32, 28, true, false, true, "serverAdminModeToggleLabel",
                                trProfiles("SERVER ADMIN"), 40, 0, 13, "white", false);
    if (!mParams.closeButtonLabel.empty())
        builder.addBasicLabelButton(true, "upload2Server", "closeWidget(" + mParams.name + ")", trProfiles("Done"),
                                    false, true, "100%-200", "100%-25", 80, 23, mParams.closeButtonLabel, 0, 0, 13,
                                    "white", false);
    builder.addBasicLabelButton(false, "cancelProfileUpload", "cancelProfileUpload()", trProfiles("Cancel"), false,
                                true, "100%-105", "100%-25", 80, 23, trProfiles("CANCEL"), 0, 0, 13, "white", false);
    builder.finishGroup();

    // A group left over with the same id is destroyed first, since later lookups go by id and must
    // reach the new one.
    if (auto layer = ui()) {
        if (auto old = layer->findUIGroup(kProfilesGroupId))
            layer->destroyUIGroup(old);
        mUIGroup = layer->createGroup(builder.mDocument, true, nullptr, nullptr);
        mGroup = mUIGroup;
    }

    // Comes after the group is created because doUpdate looks the list up in it. With mCompanyId
    // still 0 this first fill is not narrowed to a company.
    doUpdate();
    if (mCompanyId == 0)
        determineCurrentCompanyId();
    uiBuilder::sDisableTextFieldTextures = false;
    unlock();
}

void profilesListWidget::doUpdate()
{
    noTextFieldTextures off;
    auto g = group();
    auto list = g ? std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(mProfilesListId)) : nullptr;
    if (!list)
        return;
    updateListView(list, 0, 20, false, false);
    // The context menu counts several selected rows, which this makes possible.
    list->mMultiSelectionAllowed = true;
}

// ---- rows ----

void profilesListWidget::updateListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t selectedId,
                                        int32_t rowHeight, bool comboMode, bool withNone)
{
    if (!list)
        return;
    // Rows are left out only for a chosen company outside combos, and not for a server
    // administrator in admin mode, who sees every profile. For company 7 a profile with companies
    // {7} or {0} is kept, and one with {3} only if it is a default.
    const bool filtering =
        mCompanyId > 0 && !comboMode && (!kxGetClientState().snapshot().isServerAdministrator || !mServerAdminMode);

    // The four vectors share one index per row, so each row must be pushed to all of them.
    std::vector<std::string> texts, data, tags;
    std::vector<bool> uploaded;
    if (withNone) {
        texts.push_back("None");
        data.push_back("None");
        tags.push_back("");
        uploaded.push_back(false);
    }
    for (const auto& profile : mProfiles) {
        if (filtering && !profile.defaultCMYK && !profile.defaultRGB && !sharedWithCompany(profile, mCompanyId) &&
            !isServerWide(profile))
            continue;
        texts.push_back(profile.name);
        data.push_back(std::to_string(profile.profileID));
        tags.push_back(kProfileTag);
        uploaded.push_back(std::find(mUploadedProfileIds.begin(), mUploadedProfileIds.end(), profile.profileID) !=
                           mUploadedProfileIds.end());
    }
    // The separator's empty data makes refreshDefaultsInItems skip it. This row and the Choose row
    // are added in every case, so the vectors are never empty when back() is used below.
    texts.push_back("");
    data.push_back("");
    tags.push_back("listItemSeparation");
    uploaded.push_back(false);
    texts.push_back(kChooseRow);
    data.push_back(kChooseRow);
    tags.push_back(kProfileTag);
    uploaded.push_back(false);

    bindListActions();
    uiActions::applySavedColorSortingToList(list->mId, texts, tags);
    // The loop below reads tags by text index, so both must have the same length after the saved
    // sorting was applied.
    tags.resize(texts.size());
    // Profiles that arrived in this batch take the Choose row's mark, so that they show
    // together with it.
    for (size_t i = 0; i < texts.size(); ++i)
        if (uploaded[i])
            tags[i] = tags.back();

    noTextFieldTextures off;
    uiBuilder builder;
    list->setData(
        "<root>" +
        builder.buildListItemsCollection(texts, data, tags, "100%", rowHeight, "dark grey", "dark grey", "white", 12) +
        "</root>");
    list->buildFilteredList();
    // Row 0 is the fallback; the row of selectedId is chosen afterwards, and only when that id is
    // a known profile.
    list->selectItem(0, false);
    if (getProfileByID(selectedId))
        list->selectItemByData(std::to_string(selectedId), false);
    // Neither -1 passes the "> 0" tests, so the default flags stay as they are and only the icons
    // are redrawn.
    refreshDefaultsInItems(-1, -1);
}

// Works because the combo is itself a list view; a null combo is caught by updateListView.
void profilesListWidget::updateCombo(const std::shared_ptr<qorUIObjectComboBox>& combo, int32_t selectedId,
                                     int32_t rowHeight, bool withNone)
{
    updateListView(combo, selectedId, rowHeight, true, withNone);
}

// A positive id makes that profile the sole default of its kind, and other ids leave the kind
// alone. With (12, -1), profile 12 becomes the CMYK default, all others lose that flag, and the
// RGB flags do not change. A positive id that is not in the list clears the flag everywhere.
void profilesListWidget::refreshDefaultsInItems(int32_t cmykId, int32_t rgbId)
{
    for (auto& profile : mProfiles) {
        if (cmykId > 0)
            profile.defaultCMYK = profile.profileID == cmykId;
        if (rgbId > 0)
            profile.defaultRGB = profile.profileID == rgbId;
    }
    // Only the widget's own list carries the icons; the combos of other panels get none.
    auto g = group();
    auto list = g ? std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(kPanelSourceList)) : nullptr;
    if (!list)
        return;
    for (const auto& item : list->mItems) {
        const std::string rowData = item ? item->getData() : std::string();
        if (rowData.empty() || rowData == "0")
            continue;
        // Removed before the profile is looked at, so a row whose profile is no longer a default
        // does not keep its old icon.
        item->removeIcon();
        const qorProfile* profile = getProfileByID(uiUtils::string2Int(rowData));
        if (!profile)
            continue;
        const char* icon = nullptr;
        int32_t width = 0, offset = 0;
        // The order decides: the combined icon must be tested before the single ones, and the
        // read-only icon appears only on server-wide profiles that are no default. Each offset is
        // the icon's width plus 20, as in 126 + 20 = 146, which leaves the same 20 pixel gap at
        // the right edge.
        if (profile->defaultCMYK && profile->defaultRGB) {
            icon = "toolbar/colors_cmyk_rgb.png";
            width = 126;
            offset = 146;
        } else if (profile->defaultRGB) {
            icon = "toolbar/colors_rgb.png";
            width = 48;
            offset = 68;
        } else if (profile->defaultCMYK) {
            icon = "toolbar/colors_cmyk.png";
            width = 64;
            offset = 84;
        } else if (isServerWide(*profile)) {
            icon = "toolbar/readonly.png";
            width = 16;
            offset = 36;
        }
        if (icon)
            item->addIcon(icon, uiScaler::reverseScaleValue(width), uiScaler::reverseScaleValue(16),
                          rightOffset(offset), "4");
    }
}

// Recolours the existing rows instead of refilling the list. With company 7, a profile shared with
// 7 or server-wide turns white and one with only {3} turns grey; company 0 makes every row white.
// The new mCompanyId also steers the filter of the next fill and the context menu entries.
void profilesListWidget::changedCompanySelection(int32_t companyId)
{
    std::fprintf(stderr, "in profilesListWidget::changedCompanySelection\n");
    lock();
    mCompanyId = companyId;
    // The two stock profiles of every server are shown to every company.
    static const char* const kStock[] = {"69613d578c77c794cce4d05f8a3f8263", "900115f945b69c5e8325a91277f9ce16"};
    auto g = ui() ? group() : nullptr;
    auto list = g ? std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(kPanelSourceList)) : nullptr;
    if (list) {
        // Drops the selection, so rows picked under the former company are not carried over to
        // menu commands for the new one.
        list->unselectAll();
        for (const auto& item : list->mItems) {
            if (!item || item->isSeparation() || !item->mTextField)
                continue;
            const qorProfile* profile = getProfileByID(uiUtils::string2Int(item->getData()));
            // A row without a profile is white only for company 0. The null test must stay ahead
            // of the fingerprint and company checks, which dereference the pointer.
            const bool white =
                companyId == 0 || (profile && (profile->fingerprint == kStock[0] || profile->fingerprint == kStock[1] ||
                                               sharedWithCompany(*profile, companyId) || isServerWide(*profile)));
            item->mTextField->setTextColor(white ? qorVector4{1, 1, 1, 1} : qorVector4{0.6f, 0.6f, 0.6f, 1});
        }
    }
    unlock();
    std::fprintf(stderr, "out profilesListWidget::changedCompanySelection\n");
}

// ---- progress and Cancel ----

void profilesListWidget::setProgressValue(int32_t percent, const std::string& text)
{
    auto g = group();
    auto list = g ? std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(mProfilesListId)) : nullptr;
    auto bar = list ? std::dynamic_pointer_cast<qorUIProgressBar>(list->findByID("progress")) : nullptr;
    if (!bar)
        return;
    if (percent < 0 || percent == 100) {
        bar->setVisible(false);
    } else {
        bar->setVisible(true);
        bar->mValue = percent;
        bar->mLabel = text;
    }
    makeDirty();
}

void profilesListWidget::setEnableCancel(bool enabled)
{
    auto g = group();
    if (auto button = g ? g->findUIObject("cancelProfileUpload") : nullptr)
        button->setEnable(enabled);
}

// ---- context menu ----

void profilesListWidget::createContextMenu(int32_t x, int32_t y)
{
    auto g = group();
    if (auto combo = g ? std::dynamic_pointer_cast<qorUIObjectComboBox>(g->findUIObject("companiesCombo")) : nullptr)
        if (combo->isOpen() && isInside(combo->getRect(false), x, y))
            return;
    auto shown = g ? std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(mProfilesListId)) : nullptr;
    bool single = false;
    if (shown) {
        if (!isInside(shown->getRect(false), x, y))
            return;
        single = shown->getSelectedItems().size() == 1;
    }

    // Assigning needs a target, so it is not offered while "All Profiles" (company 0) is chosen.
    const bool assign = mServerAdminMode && mCompanyId != 0;
    // With server versions that compare below "7B211", removal is offered only under "All
    // Profiles"; otherwise admin mode is enough.
    const bool remove =
        DODizIdivaviv::mServerVersion < "7B211" ? (mServerAdminMode && mCompanyId == 0) : mServerAdminMode;

    // These starting values hold only when the source list is not found; otherwise the counts
    // below replace them.
    bool showAssign = assign, showUnassign = true, showRemove = remove;
    if (auto list = g ? std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(kPanelSourceList)) : nullptr) {
        const auto selected = list->getSelectedItems();
        const int n = static_cast<int>(selected.size());
        // Each count starts at the number of selected rows and loses one for every profile the
        // action does not fit; an entry appears while its count is above 0. In admin mode with
        // company 7, selecting profiles with {7} and {3} takes assign and unassign from 2 to 1, so
        // both are offered. An empty selection offers none of the three.
        int assignCount = assign ? n : 0, removeCount = remove ? n : 0, unassignCount = n;
        // Stops at 0 because a count may already start there when the mode does not permit the
        // action.
        const auto lower = [](int& count) { count = std::max(0, count - 1); };
        for (const auto& item : selected) {
            const std::string rowData = item->getData();
            std::fprintf(stderr, "selected profile id:%s\n", rowData.c_str());
            const qorProfile* profile = rowData.empty() ? nullptr : getProfileByID(uiUtils::string2Int(rowData));
            if (!profile)
                continue;
            // A server-wide profile fits none of the three actions. This test precedes the
            // membership test, because with company 0 chosen the profile would also count as
            // shared.
            if (isServerWide(*profile)) {
                lower(assignCount);
                lower(removeCount);
                lower(unassignCount);
            } else if (profile->companies.empty()) {
                lower(unassignCount);
            } else if (sharedWithCompany(*profile, mCompanyId)) {
                lower(assignCount);
            } else {
                lower(unassignCount);
            }
        }
        showAssign = assign && assignCount > 0;
        showUnassign = unassignCount > 0;
        showRemove = remove && removeCount > 0;
    }

    uiContextMenuGroupParams params;
    params.id = "profilesContextMenu";
    // x and y arrive in screen pixels, as the hit tests above use them, while the menu's box takes
    // unscaled units.
    params.groupBox.x = std::to_string(uiScaler::reverseScaleValue(x));
    params.groupBox.y = std::to_string(uiScaler::reverseScaleValue(y));
    params.groupBox.width = "200";
    const auto entry = [&params](const char* text, const char* command) {
        params.items.emplace_back("", trProfiles(text), command, true, true, "", "", "", false, 32);
    };
    if (showAssign)
        entry("Assign to Company", "assignSelectedProfilesToCompany()");
    if (showUnassign)
        entry("Remove from Company", "unAssignSelectedProfilesFromCompany()");
    if (showRemove)
        entry("Remove From Server", "removeSelectedProfilesFromServer()");
    // Only one profile can be the default of a kind, hence the demand for exactly one selected
    // row.
    if (mServerAdminMode && single) {
        entry("Set As Default CMYK", "setDefaultCMYKProfile()");
        entry("Set As Default RGB", "setDefaultRGBProfile()");
    }
    // No menu is created when no entry is left.
    if (!params.items.empty())
        if (auto layer = ui())
            layer->createContextMenu(params);
    makeDirty();
}

void profilesListWidget::closeContextMenu()
{
    if (auto layer = ui())
        layer->destroyContextMenu();
}
