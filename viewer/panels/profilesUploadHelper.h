// The profiles upload helper: the profiles widget working for one profile combo of the
// viewer ("[Choose Profile...]"). It uploads the files the user picks, one after another;
// when the last one has arrived, that profile joins the open proof's list and the local
// profile cache and is selected in the helper's own combo, which commits it.
#pragma once

#include "widgets/profilesListWidget.h"

#include <memory>
#include <string>

class qorViewer;
class qorUIGroup;

class profilesUploadHelper : public profilesListWidget {
public:
    // For the combo `comboId` of the group named `groupName`; the widget's layer master is
    // the viewer's, and the uploads are assigned to the proof's company (none for 0 or less).
    profilesUploadHelper(const std::shared_ptr<qorViewer>& viewer, const std::shared_ptr<qorUIGroup>& group,
                         const std::string& groupName, const std::string& comboId);
    ~profilesUploadHelper() override;

    // After every finished upload; only the one that empties the queue is taken.
    void doUpdate() override;

    // The viewer is held weakly: it owns the helper, and a helper kept alive by a running
    // upload must not keep a closed viewer alive.
    std::weak_ptr<qorViewer> mViewer;
    // The group and combo this helper's upload is for, kept from its making: a later
    // "[Choose Profile...]" elsewhere does not move a running upload's selection.
    std::string mGroupName;
    std::string mComboId;
};
