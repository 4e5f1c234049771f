// The profiles upload helper and the viewer's side of it: making and dropping the helper,
// the "[Choose Profile...]" start, adding an uploaded profile to the open proof and the
// local profile cache, and selecting it in its combo.
#include "viewer/panels/profilesUploadHelper.h"

#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "server/downloadHandler.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"

#include <algorithm>

profilesUploadHelper::profilesUploadHelper(std::shared_ptr<qorProfileUploadHost> host,
                                           std::shared_ptr<qorViewerInstance> instance,
                                           const std::shared_ptr<qorLayerMaster>& master, int32_t companyId,
                                           const std::shared_ptr<qorUIGroup>& group, const std::string& groupName,
                                           const std::string& comboId)
    : profilesListWidget(std::move(instance)), mHost(std::move(host)), mGroupName(groupName), mComboId(comboId)
{
    setMaster(master);
    mCompanyId = companyId;
    setGroup(group);
    mProfilesListId = comboId;
}

profilesUploadHelper::~profilesUploadHelper()
{
    mHost.reset();
    // The layer master is the viewer's: the widget's own ending of its master must not
    // end the viewer's.
    setMaster(nullptr);
}

void profilesUploadHelper::doUpdate()
{
    if (!done())
        return;
    if (!mHost || !mHost->cacheProfileAndAddToList(mLastUploadedProfileId, mLastUploadedFile))
        return;
    // The base's refresh lists its profiles into the object of the list id; here that is
    // the combo the viewer has just refilled, which keeps its combo rows.
    auto g = group();
    if (!(g && std::dynamic_pointer_cast<qorUIObjectComboBox>(g->findUIObject(mProfilesListId))))
        profilesListWidget::doUpdate();
    mHost->selectProfileUIandSet(mGroupName, mComboId, mLastUploadedProfileId);
    makeDirty();
}

// ---- the viewer's side ----

namespace {

// The viewer as the helper's host, held weakly: a closed viewer takes no more uploads.
class viewerUploadHost : public qorProfileUploadHost {
public:
    explicit viewerUploadHost(std::weak_ptr<qorViewer> viewer) : mViewer(std::move(viewer)) {}
    bool cacheProfileAndAddToList(int32_t profileId, const std::string& path) override
    {
        auto viewer = mViewer.lock();
        if (viewer)
            viewer->cacheProfileAndAddToList(profileId, path);
        return viewer != nullptr;
    }
    void selectProfileUIandSet(const std::string& groupName, const std::string& comboId, int32_t profileId) override
    {
        if (auto viewer = mViewer.lock())
            viewer->selectProfileUIandSet(groupName, comboId, profileId);
    }

private:
    std::weak_ptr<qorViewer> mViewer;
};

} // namespace

std::shared_ptr<profilesUploadHelper> qorViewer::profilesUploadHelperNow() const
{
    return mPanels->mProfilesUploadHelper;
}

void qorViewer::destroyProfilesUploadHelper() { mPanels->mProfilesUploadHelper.reset(); }

void qorViewer::createProfilesUploadHelper(const std::shared_ptr<qorUIGroup>& group, const std::string& comboId)
{
    destroyProfilesUploadHelper();
    if (!group)
        return;
    const int32_t companyId = mViewerParams ? uiUtils::string2Int(mViewerParams->proofCompanyId) : -1;
    auto helper = std::make_shared<profilesUploadHelper>(std::make_shared<viewerUploadHost>(self()), viewerInstance(),
                                                         layerMaster(), companyId, group, group->mId, comboId);
    if (mViewerParams)
        helper->setProfiles(mViewerParams->profiles);
    mPanels->mProfilesUploadHelper = helper;
}

void qorViewer::startProfilesUpload(const std::string& groupName, const std::string& comboId)
{
    mPanels->mProfileUploadGroup = groupName;
    auto group = findGroup(groupName);
    createProfilesUploadHelper(group, comboId);
    auto helper = mPanels->mProfilesUploadHelper;
    if (!helper)
        return;
    helper->browse4Profiles(false);
    helper->uploadNextProfile();
}

void qorViewer::cacheProfileAndAddToList(int32_t profileId, const std::string& path)
{
    if (!mViewerParams)
        return;
    auto& profiles = mViewerParams->profiles;
    // A profile the server already had comes back under its own id: listed once.
    const bool listed = std::any_of(profiles.begin(), profiles.end(),
                                    [&](const auto& profile) { return profile && profile->profileID == profileId; });
    if (!listed) {
        auto profile = std::make_shared<qorProfile>();
        profile->profileID = profileId;
        profile->name = qorFileInfo(path).baseName();
        profiles.push_back(profile);
        mViewerParams->sortProfiles();
    }
    updateProfileCombos();
    updateProfileCombos4Print();
    if (!selectedImg())
        return;
    const std::string target = localProfilePathFor(proofImages::profileURL(*mViewerParams, profileId), false);
    if (!target.empty())
        fileDownloader::copyFile(target, path);
}

void qorViewer::selectProfileUIandSet(const std::string& groupName, const std::string& comboId, int32_t profileId)
{
    auto group = findGroup(groupName);
    if (!group)
        return;
    const std::string id = std::to_string(profileId);
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(comboId));
    if (combo && proofImages::getProfileByID(mViewerParams.get(), profileId) && combo->getItemIndexByData(id) >= 0)
        combo->selectItemByData(id, false);
    addDelayedAction(comboId + ".changedTo(" + id + ")");
    enableInfoPanelDone(true);
}
