#include "widgets/profilesListWidget.h"

#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"

#include <algorithm>

profilesListWidget::profilesListWidget(std::shared_ptr<qorViewerInstance> instance)
    : floatingWidget(std::move(instance))
{
    mWantsServerData = false;
}

profilesListWidget::~profilesListWidget() = default;

void profilesListWidget::setProfiles(const std::vector<std::shared_ptr<qorProfile>>& profiles)
{
    mProfiles.clear();
    for (const auto& profile : profiles)
        if (profile)
            mProfiles.push_back(*profile);
}

std::vector<qorProfile> profilesListWidget::listedProfiles() const
{
    std::vector<qorProfile> listed;
    for (const auto& profile : mProfiles)
        if (mCompanyId <= 0 || profile.companies.empty() ||
            std::find(profile.companies.begin(), profile.companies.end(), mCompanyId) != profile.companies.end())
            listed.push_back(profile);
    return listed;
}

void profilesListWidget::updateCombo(const std::shared_ptr<qorUIObjectComboBox>& combo, int32_t profileID,
                                     int32_t itemHeight, bool leadingNone)
{
    if (!combo)
        return;
    std::vector<std::string> texts, data, tags;
    if (leadingNone) {
        texts.push_back("None");
        data.push_back("None");
        tags.push_back("none");
    }
    bool listed = false;
    std::vector<std::string> names, ids, nameTags;
    for (const auto& profile : listedProfiles()) {
        names.push_back(profile.name);
        ids.push_back(std::to_string(profile.profileID));
        nameTags.push_back("colorTag:Grey");
        listed = listed || (profileID > 0 && profile.profileID == profileID);
    }
    // The profiles in the colour sorting saved for this list.
    uiActions::applySavedColorSortingToList(combo->mId, names, nameTags);
    texts.insert(texts.end(), names.begin(), names.end());
    data.insert(data.end(), ids.begin(), ids.end());
    tags.insert(tags.end(), nameTags.begin(), nameTags.end());
    texts.push_back("");
    data.push_back("");
    tags.push_back("listItemSeparation");
    texts.push_back("[Choose Profile...]");
    data.push_back("[Choose Profile...]");
    tags.push_back("colorTag:Grey");
    uiBuilder builder;
    combo->setData(
        "<root>" +
        builder.buildListItemsCollection(texts, data, tags, "100%", itemHeight, "dark grey", "dark grey", "white", 12) +
        "</root>");
    combo->selectItem(0, false);
    if (listed)
        combo->selectItemByData(std::to_string(profileID), false);
}
