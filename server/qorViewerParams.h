// The session model of one open proof: who is signed in, what the user may do, the proof's
// settings, its users, profiles, images and folders, the server's and the user's
// preferences, and the merge of a newer description into the live record.
#pragma once

#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorProofLink.h"
#include "server/qorServerPrefs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

struct qorUser {
    std::string username;
    std::string iconURL;
};

struct qorProfile {
    std::string name;
    std::string fingerprint;
    int32_t profileID = 0;
    bool favorite = false;
    std::vector<int32_t> companies;
    // The server's default CMYK and RGB profiles, as the profiles widget marks them from
    // the server preferences; the profile XML does not carry them.
    bool defaultCMYK = false;
    bool defaultRGB = false;
};

struct qorProofFolder {
    qorProofFolder(int32_t folderId, std::string folderName) : id(folderId), name(std::move(folderName)) {}
    int32_t id;
    std::string name;
};

struct qorViewerParamsChanged {
    bool imagesChanged = false;
    bool profilesChanged = false;
    std::vector<int32_t> removedProofImageIDs;
};

class qorViewerParams {
public:
    explicit qorViewerParams(std::shared_ptr<qorProofLink> owner = nullptr);
    qorViewerParams(const qorViewerParams&) = delete;
    qorViewerParams& operator=(const qorViewerParams&) = delete;

    // Merges a fresh record of a proof update into this live one. The fresh record takes
    // the previous images, profiles and users; they stay alive while anything holds them.
    qorViewerParamsChanged updateFrom(qorViewerParams& fresh);
    void sortProfiles();
    static bool compareProfilesNames(const qorProfile& a, const qorProfile& b);

    const std::string& getViewboothPrefConnection() const { return viewBoothConnection; }
    std::string getViewboothCode() const;
    static std::string viewboothCodeFor(const std::string& model);
    std::string getIlluminant() const;
    void setNewIlluminantTarget(const std::string& target);
    std::string getIlluminantStandard() const;
    std::string getIlluminantDesc() const;
    int32_t getLuminance() const { return useMaxLum ? -1 : lumValue; }
    std::string getLuminanceDesc() const { return useMaxLum ? "Max" : std::to_string(lumValue); }
    // Points a calibration target illuminant (setD50, setD65, setP3, setKelvin,
    // setWhitePoint, setViewboothCode) at the proof's light.
    template <class IlluminantParameter>
    void fillIlluminantParameters(IlluminantParameter& parameter) const;
    std::string getProofFolderName(int32_t id) const;
    void updateSignoffStatuses(const std::vector<std::string>& statuses);
    std::string getUserIconURL(const std::string& user) const;
    // The server's build code: the (at most) five characters after "(build ".
    std::string serverBuild() const;
    bool isProductionManager() const;

    std::shared_ptr<qorProofLink> instance;
    std::string serverVersion = "KX Proof Server 6.0.1 (build 6A096)";
    std::string viewerVersion;
    std::string calibratorVersion = "1B94";
    bool supportsCompanies = false;
    std::string securityTicket;
    std::string server;
    std::string serverHost;
    std::string serverCacheFolder;
    int32_t proofID = 0;
    int32_t startProofImageID = 0;
    std::string username, firstName, lastName, password;
    std::string fullName;
    std::string workgroups, companyId, companyName, role, rolePermissions, xmlPrefs;
    std::string language = "english";
    std::string dateFormat;
    std::string magnification = "Best Fit";
    std::string imagePosition;
    std::string viewBoothConnection;
    int32_t viewBoothOffset = 0;
    bool requireCalibration = false;
    int32_t inkCoverage = 400;
    std::string viewBooth;
    std::string created, dueDate, xmlSignoffStatus;
    int32_t illuminantCode = 4;
    bool useMaxLum = false;
    int32_t lumValue = 160;
    bool contentOnly = false;
    std::string proofName;
    std::string proofCompanyId;
    std::vector<std::shared_ptr<qorProofImage>> images;
    std::vector<std::shared_ptr<qorProfile>> profiles;
    std::vector<std::shared_ptr<qorUser>> users;
    qorPermissions permissions;
    std::string defaultPrintProcess;
    bool usesServerDefaultPrintProcess = false;
    std::vector<qorProofFolder> folders;
    qorServerPrefs serverPrefs;

    static const std::string d50desc, d65desc, k5400desc;
    static const std::string defaultUserIcon;
};

// The viewer's accessors for the images and profiles of its open proof (null: no proof).
namespace proofImages {
int32_t getProofImagesCount(const qorViewerParams* params);
std::shared_ptr<qorProofImage> getProofImageByIndex(const qorViewerParams* params, int32_t index);
std::shared_ptr<qorProofImage> getProofImageByID(const qorViewerParams* params, int32_t proofImageID);
// Position of the first image with that id; 0 when none.
int32_t getIndexInListFromProofImageID(const qorViewerParams* params, int32_t proofImageID);
void clearProofImages(qorViewerParams* params);
std::shared_ptr<qorProfile> getProfileByID(const qorViewerParams* params, int32_t profileID);
// The address of a server profile: the server address, "/Profiles/", the id and ".icc".
std::string profileURL(const qorViewerParams& params, int32_t profileID);
} // namespace proofImages

// The annotations layer of an image view, as the note markups need it.
class qorNoteMarkupLayer {
public:
    virtual ~qorNoteMarkupLayer() = default;
    virtual void clearSelectedAnnotation() = 0;
    virtual void destroyAnnotations() = 0;
    virtual void setCurrentNoteID(const std::string& id) = 0;
    virtual void importMarkupsFromXML(const std::string& xml) = 0;
    virtual void unselectAllMarkups() = 0;
};

namespace proofImages {
// Rebuilds the layer's markups from the top-level notes of the proof image with that id;
// with no such image the layer is only cleared.
void applyNoteMarkups(const qorViewerParams* params, int32_t proofImageID, qorNoteMarkupLayer* layer);
void clearNoteMarkups(qorNoteMarkupLayer* layer);
} // namespace proofImages

template <class IlluminantParameter>
void qorViewerParams::fillIlluminantParameters(IlluminantParameter& parameter) const
{
    const std::string light = getIlluminant();
    if (light == "D50") {
        parameter.setD50();
    } else if (light == "D65") {
        parameter.setD65();
    } else if (light == "P3") {
        parameter.setP3();
    } else if (!light.empty() && light.back() == 'K') {
        parameter.setKelvin(static_cast<float>(std::atof(light.substr(0, light.size() - 1).c_str())));
    } else if (light.rfind("xy:", 0) == 0) {
        float x = 0, y = 0;
        std::sscanf(light.c_str() + 3, "%f,%f", &x, &y);
        parameter.setWhitePoint(x, y);
    } else {
        parameter.setViewboothCode(light);
    }
}
