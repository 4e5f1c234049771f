// The profiles a widget lists, as the server described them to it.
#pragma once

#include "server/qorViewerParams.h"

#include <cstdint>
#include <string>
#include <vector>

// The profile with that server id; none for an id of 0 or less.
qorProfile* profileWithId(std::vector<qorProfile>& profiles, int32_t id);

// A profile uploaded as `path` joins the list, in the company shown when there is one;
// false, the list unchanged, when it already holds that id.
bool addUploadedProfile(std::vector<qorProfile>& profiles, const std::string& path, int32_t id,
                        const std::string& fingerprint, int32_t companyId);
