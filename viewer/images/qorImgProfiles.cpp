// The image item's profiles: the scan and output-intent addresses from the proof
// description, the set-up step that makes every profile local, and the channel names of
// n-colour source profiles matched and reordered against the image's own.
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgData.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorViewer.h"

#include "Profiling/lcms.h"
#include "Profiling/lcms_direct.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "foundation/qorPathFormat.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorViewerParams.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string profileAddress(const qorViewerParams& params, int32_t id) { return proofImages::profileURL(params, id); }

constexpr uint32_t sig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kGraySpace = sig("GRAY");
constexpr uint32_t kRGBSpace = sig("RGB ");

// The colour space in the profile's header; 0 when it cannot be read.
uint32_t headerColorSpace(const std::string& path)
{
    lcms_direct profile;
    if (!profile.read(path.c_str()) || profile.bytes().size() < 128)
        return 0;
    return profile.colorSpace();
}

// How the user knows a profile: its description, else its file name; cut to fit a line of
// the alert or a combo's label.
std::string profileDescription(const std::string& path)
{
    lcms_direct profile;
    std::string name = profile.read(path.c_str()) ? profile.getProfileDesc() : std::string();
    if (name.empty())
        name = qorFileInfo(path).fileName();
    constexpr size_t kLongest = 30;
    if (name.size() > kLongest) {
        size_t cut = kLongest - 3;
        while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80) // not inside a UTF-8 character
            --cut;
        name = name.substr(0, cut) + "...";
    }
    return name;
}

// The same in quotes, as the alert names it.
std::string profileName(const std::string& path) { return "\"" + profileDescription(path) + "\""; }

} // namespace

// ---- addresses -------------------------------------------------------------------------------

std::string qorImg::scanProfileURLFor(const qorViewerParams* params, int32_t proofImageId)
{
    const auto image = proofImages::getProofImageByID(params, proofImageId);
    if (!image || image->customProfID == 0)
        return "";
    if (!proofImages::getProfileByID(params, image->customProfID))
        return "";
    return profileAddress(*params, image->customProfID);
}

std::string qorImg::embeddedProfileURLFor(const qorViewerParams* params, int32_t proofImageId)
{
    const auto image = proofImages::getProofImageByID(params, proofImageId);
    if (!image)
        return "";
    const std::string intent = image->outputIntent.empty() ? std::string("n/a") : image->outputIntent;
    for (const auto& profile : params->profiles)
        if (profile && profile->name == intent)
            return profileAddress(*params, profile->profileID);
    return "";
}

std::shared_ptr<qorViewerParams> qorImg::proofParams()
{
    auto viewer = std::dynamic_pointer_cast<qorViewer>(getParentLayout());
    return viewer ? viewer->viewerParams() : nullptr;
}

std::string qorImg::getScanProfileURL()
{
    const auto params = getParentLayout() ? proofParams() : nullptr;
    return params ? scanProfileURLFor(params.get(), proofImageId()) : std::string();
}

std::string qorImg::getEmbeddedProfileURL()
{
    const auto params = getParentLayout() ? proofParams() : nullptr;
    return params ? embeddedProfileURLFor(params.get(), proofImageId()) : std::string();
}

std::string qorImg::localProfilePath(const std::string& url, bool replaceSpaces)
{
    return localProfilePathFor(url, replaceSpaces);
}

// ---- the profile step ------------------------------------------------------------------------

bool qorImg::setupProviderAndImage_setupDownloadProfiles()
{
    // A profile the server does not have counts as no profile, so that the set-up goes on
    // instead of asking for it again on every frame.
    auto missing = [this](const std::string& url) {
        return std::find(mProfilesMissingOnServer.begin(), mProfilesMissingOnServer.end(), url) !=
               mProfilesMissingOnServer.end();
    };
    // Scan and output-intent profiles: "" when none, else local or requested.
    auto localOrRequest = [&](const std::string& url, std::string& path) {
        path.clear();
        if (url.empty() || missing(url))
            return true;
        const std::string local = localProfilePath(url, false);
        if (local.empty())
            return true; // an address that would be kept outside the temporary folder
        if (fileExists(local)) {
            path = local;
            return true;
        }
        appendProfileToDownload(url);
        return false;
    };
    if (!localOrRequest(getScanProfileURL(), mScanProfilePath))
        return false;
    if (!localOrRequest(getEmbeddedProfileURL(), mEmbeddedProfilePath))
        return false;
    if (mScanProfilePath.empty())
        mScanProfilePath = mEmbeddedProfilePath;

    const std::string source = mSourceProfileURL.empty() || missing(mSourceProfileURL)
                                   ? std::string()
                                   : localProfilePath(mSourceProfileURL, true);
    const bool simulated = !mSimulationProfileURL.empty() && !missing(mSimulationProfileURL);
    const std::string simulation = simulated ? localProfilePath(mSimulationProfileURL, true) : std::string();
    if (source.empty())
        return true; // no source profile to examine: the image is set up without one
    if (!fileExists(source)) {
        mWaitingProfile = true;
        appendProfileToDownload(mSourceProfileURL);
        return false;
    }
    if (simulated && !simulation.empty() && !fileExists(simulation)) {
        appendProfileToDownload(mSimulationProfileURL);
        return false;
    }

    mDownloadedSourceProfilePath = source;
    std::string sourcePath = source;
    {
        lcms_direct profile;
        if (!profile.read(source.c_str()) || profile.bytes().size() < 128)
            return true;
        const std::string fallback = profileServices::getDefaultCMYKProfilePath();
        const auto space = cmsColorSpaceSignature(profile.colorSpace());
        // A profile without the intent's table serves it with its perceptual one (A2B0), as
        // the ICC rules and Little CMS do; only a profile with neither is replaced.
        const bool hasTable =
            profile.getA2BxNumGridPoints(mRenderingIntent) != 0 || profile.getA2BxNumGridPoints(0) != 0;
        mSourceProfileUsedInstead.clear();
        if (cmsChannelsOfColorSpace(space) > 3 && !hasTable && fileExists(fallback)) {
            static logz log("qorImgProfiles");
            log.printfOrange("Source profile is non compatible so swap with default CMYK profile: %s\n",
                             fallback.c_str());
            const std::string copy =
                qorFileInfo(source).dir().path() + qorFileInfo(fallback).baseName() + qorFileInfo(source).extension();
            ApplicationServices::copyFile(copy.c_str(), fallback.c_str());
            sourcePath = copy;
            showProfileNotice("The source profile " + profileName(source) + "\nhas no colour table for this image:\n" +
                              profileName(fallback) + " is used instead.");
            mSourceProfileUsedInstead = profileDescription(fallback);
        }
    }
    collectChannelNamesFromProfile(sourcePath);
    adjustChannelNames();
    mSourceProfilePath = sourcePath;
    mSimulationProfilePath = simulated ? simulation : std::string();
    return true;
}

// ---- the profile and the image's data -------------------------------------------------------

std::string qorImg::defaultProfileForData(bool cmyk) const
{
    if (!cmyk)
        return commonFolders::getDefaultProfilePath(kRGBSpace);
    if (!mDefaultProfileName.empty() && mDefaultProfileName.find('/') == std::string::npos) {
        const std::string own = mResourcesPath + "/" + mDefaultProfileName;
        if (fileExists(own))
            return own;
    }
    return profileServices::getDefaultCMYKProfilePath();
}

std::string qorImg::drawingProfilePath() const
{
    if (!mSourceProfilePath.empty())
        return mSourceProfilePath;
    const bool rgbData = mProvider && !mProvider->isCMYK() && mProvider->spp() == 3;
    if (rgbData && !mScanProfilePath.empty() && headerColorSpace(mScanProfilePath) == kRGBSpace)
        return mScanProfilePath;
    return "";
}

void qorImg::noteDrawingProfile(const std::string& drawn)
{
    if (drawn.empty() || drawn == mSourceProfilePath)
        return;
    mSourceProfileUsedInstead = profileDescription(drawn);
    if (auto viewer = std::dynamic_pointer_cast<qorViewer>(getParentLayout()))
        viewer->updateProfileCombos();
}

bool qorImg::checkSourceProfileSuitsData()
{
    if (mSourceProfilePath.empty() || !mProvider)
        return true;
    const uint32_t space = headerColorSpace(mSourceProfilePath);
    // An image delivered as RGB reads its tiles as CMYK while a CMYK source profile serves
    // it; an RGB source profile takes it back to its own RGB data (the scan-to-CMYK step
    // that follows), so the data is RGB for this choice.
    const bool cmyk = mProvider->isCMYK() && !(space == kRGBSpace && isRGBOriginally());
    const bool refused =
        cmyk ? space == kRGBSpace || space == kGraySpace : mProvider->spp() == 3 && space == kGraySpace;
    if (!refused)
        return true;
    const std::string fallback = defaultProfileForData(cmyk);
    const std::string refusedName = profileName(mSourceProfilePath);
    // Without a default file the image keeps the profile its renderer was made with.
    mSourceProfilePath = fileExists(fallback) ? fallback : std::string();
    if (mView)
        mView->mSourceProfilePath = mSourceProfilePath;
    mSourceProfileUsedInstead = mSourceProfilePath.empty()
                                    ? ApplicationServices::translate("the image's default profile")
                                    : profileDescription(mSourceProfilePath);
    // The info panel names the profile the picture is drawn with.
    if (auto viewer = std::dynamic_pointer_cast<qorViewer>(getParentLayout()))
        viewer->updateProfileCombos();
    showProfileNotice(
        "The source profile " + refusedName + "\nis " + (space == kRGBSpace ? "an RGB" : "a grey") +
        " profile and this image is " + (cmyk ? "CMYK" : "RGB") + ":\n" +
        (mSourceProfilePath.empty() ? std::string("the image's default profile") : profileName(mSourceProfilePath)) +
        " is used instead.");
    return false;
}

void qorImg::showProfileNotice(const std::string& text)
{
    if (auto layout = getParentLayout())
        layout->createOKAlert(text, "Lumivane", 600, 120, -1, -1, "OK", "");
}

// ---- channel names ---------------------------------------------------------------------------

void qorImg::collectChannelNamesFromProfile(const std::string& path)
{
    lcms_direct profile;
    if (!profile.read(path.c_str()) || profile.bytes().size() < 20)
        return;
    const uint32_t space = gCMS.adjustColorSpace(profile.colorSpace());
    int channels = 0;
    switch (space) {
    case sig("MCH5"): channels = 5; break;
    case sig("MCH6"): channels = 6; break;
    case sig("MCH7"): channels = 7; break;
    case sig("MCH8"): channels = 8; break;
    default: mProfileChannelNames.clear(); return;
    }
    uint32_t namedSize = 0, colorantSize = 0;
    const uint8_t* named = profile.getTagDataPtr(sig("ncl2"), namedSize);
    const uint8_t* colorants = named ? nullptr : profile.getTagDataPtr(sig("clrt"), colorantSize);
    std::vector<std::string> names;
    if (!profileChannelNames(channels, named, namedSize, colorants, colorantSize, names))
        return;
    mProfileChannelNames = names;
    channelsColorsRGB(path, channels);
}

void qorImg::adjustChannelNames()
{
    determineNProfileInserts();
    mProfileChannelIndices.clear();
    const int32_t imageChannels = int32_t(mChannelNames.size());
    std::string order;
    std::vector<std::string> names;
    for (size_t i = 0; i < mProfileChannelNames.size() && i < mProfileToImageChannel.size(); ++i) {
        mProfileChannelIndices.push_back(int32_t(i));
        const int32_t a = mProfileToImageChannel[i];
        order += char('a' + a);
        names.push_back(a < imageChannels ? mChannelNames[size_t(a)] : "unused (" + mProfileChannelNames[i] + ")");
    }
    for (int32_t j = 0; j < imageChannels; ++j) {
        if (std::find(mProfileToImageChannel.begin(), mProfileToImageChannel.end(), j) != mProfileToImageChannel.end())
            continue;
        order += char('a' + j);
        names.push_back(mChannelNames[size_t(j)]);
    }
    std::fprintf(stderr, "\n\n\n********************order=%s\n\n\n", order.c_str());
    bool identity = true;
    for (size_t i = 0; i < order.size(); ++i)
        identity = identity && order[i] == char('a' + i);
    if (!identity)
        mChannelOrder = order;
    mChannelNames = names;
    if (!mChannelOrder.empty()) {
        mNeedsColors = true;
        mRefreshNamesAndColors = false;
    }
}
