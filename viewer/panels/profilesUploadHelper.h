// The profiles upload helper: the profiles widget working for one profile combo of the
// viewer ("[Choose Profile...]"). It uploads the files the user picks, one after another;
// when the last one has arrived, that profile joins the open proof's list and the local
// profile cache and is selected in the helper's own combo, which commits it.
#pragma once

#include "widgets/profilesListWidget.h"

#include <memory>
#include <string>

class qorViewerInstance;
class qorLayerMaster;
class qorUIGroup;

// What the helper needs of the viewer once an upload has arrived.
class qorProfileUploadHost {
public:
    virtual ~qorProfileUploadHost() = default;
    // The uploaded profile joins the open proof's list and the local profile cache; false
    // when the viewer has closed and nothing more is taken.
    virtual bool cacheProfileAndAddToList(int32_t profileId, const std::string& path) = 0;
    // The profile is selected in the combo of the group, which commits it.
    virtual void selectProfileUIandSet(const std::string& groupName, const std::string& comboId, int32_t profileId) = 0;
};

class profilesUploadHelper : public profilesListWidget {
public:
    // For the combo `comboId` of the group named `groupName`, in the viewer's instance and
    // layer master; the uploads are assigned to the company (none for 0 or less).
    profilesUploadHelper(std::shared_ptr<qorProfileUploadHost> host, std::shared_ptr<qorViewerInstance> instance,
                         const std::shared_ptr<qorLayerMaster>& master, int32_t companyId,
                         const std::shared_ptr<qorUIGroup>& group, const std::string& groupName,
                         const std::string& comboId);
    ~profilesUploadHelper() override;

    // After every finished upload; only the one that empties the queue is taken.
    void doUpdate() override;

    // The viewer's side; it holds the viewer weakly: the viewer owns the helper, and a
    // helper kept alive by a running upload must not keep a closed viewer alive.
    std::shared_ptr<qorProfileUploadHost> mHost;
    // The group and combo this helper's upload is for, kept from its making: a later
    // "[Choose Profile...]" elsewhere does not move a running upload's selection.
    std::string mGroupName;
    std::string mComboId;
};
