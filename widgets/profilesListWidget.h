// The profiles widget's list of a proof's profiles and the profile combos it fills: one
// item per profile listed for the widget's company, then a separator and
// "[Choose Profile...]"; with a leading "None" for the combos that may have no profile.
#pragma once

#include "server/qorViewerParams.h"
#include "widgets/floatingWidget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorUIObjectComboBox;

class profilesListWidget : public floatingWidget {
public:
    explicit profilesListWidget(std::shared_ptr<qorViewerInstance> instance);
    ~profilesListWidget() override;

    // Copies of the records; the widget's list follows them.
    void setProfiles(const std::vector<std::shared_ptr<qorProfile>>& profiles);
    // The group that holds the combos the widget fills (not owned).
    void setGroup(std::shared_ptr<qorUIGroup> group) { mGroup = std::move(group); }
    // The profiles listed for the widget's company: every one for no company (0 or less),
    // else those assigned to no company or to it; in list order.
    std::vector<qorProfile> listedProfiles() const;
    // Fills the combo and selects the first item, then the one of that ProfileID when the
    // widget lists it. The texts are the profiles' names and the data their ProfileIDs.
    void updateCombo(const std::shared_ptr<qorUIObjectComboBox>& combo, int32_t profileID, int32_t itemHeight,
                     bool leadingNone);
    // True when no chosen profile file waits for its upload.
    bool done() const { return mUploadQueue.empty(); }

    int32_t mCompanyId = -1;
    std::vector<qorProfile> mProfiles;
    std::vector<std::string> mUploadQueue;
    std::weak_ptr<qorUIGroup> mGroup;
};
