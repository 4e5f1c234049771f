/*
 * Looks up and extends a widget's vector of server profiles, with the lookup also serving as the
 * duplicate check before a new entry is appended.
 */
#include "widgets/profileList.h"

#include "foundation/qorPathFormat.h"

qorProfile* profileWithId(std::vector<qorProfile>& profiles, int32_t id)
{
    if (id <= 0)
        return nullptr;
    for (qorProfile& profile : profiles)
        if (profile.profileID == id)
            return &profile;
    return nullptr;
}

bool addUploadedProfile(std::vector<qorProfile>& profiles, const std::string& path, int32_t id,
                        const std::string& fingerprint, int32_t companyId)
{
    if (profileWithId(profiles, id))
        return false;
    qorProfile profile;
    profile.name = qorFileInfo(path).baseName();
    profile.profileID = id;
    profile.fingerprint = fingerprint;
    if (companyId > 0)
        profile.companies.push_back(companyId);
    // The append may reallocate the vector, so a pointer from profileWithId must not be kept
    // across it.
    profiles.push_back(profile);
    return true;
}
