// The session model's questions about the proof, and the merge of a proof update.
#include "server/qorViewerParams.h"

#include "foundation/utils.h"
#include "server/qorProofDescription.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// Answers questions about one open proof from the fields of its live record, and merges a newer
// description into that record. The light questions start from the booth's model text: a model
// found in the table decides, otherwise the numeric illuminant code does. The merge compares the
// old and new lists, copies the settings, carries this session's own work to the new images and
// then swaps the lists, in that order. The free functions find images and profiles and put an
// image's note markups on a layer.
const std::string qorViewerParams::defaultUserIcon = "/UsersIcon/default.png";

namespace {

struct BoothCode {
    const char* model;
    const char* code;
};

// Models are matched by their exact text, case included. The names ending in D50 or D65 come in
// pairs that differ in those three characters alone, which lets setNewIlluminantTarget switch the
// light by rewriting the end of the name.
const BoothCode kBoothCodes[] = {
    {"GTI SOFV-1ex", "GTI"},
    {"JUST Color Communicator2", "JCC"},
    {"Florescent Lighting", "JCC"},
    {"JUST Virtual ProofStation", "JVP"},
    {"JUST LED Lighting", "JLD"},
    {"LED Lighting", "JLD"},
    {"JUST LED Lighting D50", "D50_JLD"},
    {"JUST LED Lighting D65", "D65_JLD"},
    {"SmartLightningSystem", "SLS"},
    {"Viewmark D50", "D50_VM"},
    {"Viewmark D65", "D65_VM"},
    {"Viewmark", "D50_VM"},
    {"QOR Color Viewmark", "D50_VM"},
};

bool singleIlluminantCode(const std::string& code)
{
    return code.size() >= 3 && (code.compare(0, 3, "D50") == 0 || code.compare(0, 3, "D65") == 0);
}

} // namespace

qorViewerParams::qorViewerParams(std::shared_ptr<qorProofLink> owner) : instance(std::move(owner)) {}

// Ignores case, and a name that is the start of another comes first: "swop" precedes "SWOP2006".
// Names differing in case alone are equivalent, as a strict weak ordering allows.
bool qorViewerParams::compareProfilesNames(const qorProfile& a, const qorProfile& b)
{
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a.name[i])));
        const unsigned char cb = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b.name[i])));
        if (ca != cb)
            return ca < cb;
    }
    return a.name.size() < b.name.size();
}

void qorViewerParams::sortProfiles()
{
    // Stable, so profiles with equivalent names keep their order. Each entry is dereferenced, so
    // the list must hold no null pointers.
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const auto& a, const auto& b) { return compareProfilesNames(*a, *b); });
}

std::string qorViewerParams::viewboothCodeFor(const std::string& model)
{
    for (const BoothCode& entry : kBoothCodes)
        if (model == entry.model)
            return entry.code;
    return "";
}

std::string qorViewerParams::getViewboothCode() const { return viewboothCodeFor(viewBooth); }

// May return a booth code instead of a plain light: "Viewmark D50" gives "D50_VM", which
// fillIlluminantParameters hands to setViewboothCode, while "5400K" reaches setKelvin. Without a
// known booth, an illuminantCode other than 6 or 7 counts as D50.
std::string qorViewerParams::getIlluminant() const
{
    const std::string code = getViewboothCode();
    if (!code.empty())
        return code;
    if (illuminantCode == 7)
        return "5400K";
    if (illuminantCode == 6)
        return "D65";
    return "D50";
}

// Changes the field that decides the light: illuminantCode without a known booth, the model name
// with one. A booth whose code does not begin with a light, such as "GTI", stays as it is.
void qorViewerParams::setNewIlluminantTarget(const std::string& target)
{
    if (target != "D50" && target != "D65")
        return;
    const std::string code = getViewboothCode();
    if (code.empty()) {
        illuminantCode = target == "D50" ? 4 : 6;
        return;
    }
    if (singleIlluminantCode(code) && viewBooth.size() > 3) {
        const std::string previous = viewBooth;
        // "Viewmark D50" with target D65 becomes "Viewmark D65". Plain "Viewmark" also has a D50
        // code but would become "ViewmD65", which the table does not hold, so the previous name is
        // put back.
        viewBooth = viewBooth.substr(0, viewBooth.size() - 3) + target;
        if (getViewboothCode().empty())
            viewBooth = previous;
    }
}

// A booth code is cut to the light it begins with, so "D65_VM" gives "dStandard: D65"; one without
// a light is passed on whole, as in "dStandard: JCC".
std::string qorViewerParams::getIlluminantStandard() const
{
    const std::string code = getViewboothCode();
    if (code.empty()) {
        if (illuminantCode == 6)
            return "dStandard: D65";
        if (illuminantCode == 7)
            return "kelvin: 5400";
        return "dStandard: D50";
    }
    if (code.size() >= 3) {
        const std::string first = code.substr(0, 3);
        myPrintf("VIEWBOOTH illuminant='%s'\n", first.c_str());
        if (first == "D50")
            return "dStandard: D50";
        if (first == "D65")
            return "dStandard: D65";
    }
    return "dStandard: " + code;
}

std::string qorViewerParams::getIlluminantDesc() const
{
    if (!viewBooth.empty())
        return viewBooth;
    switch (illuminantCode) {
    case 4: return d50desc;
    case 6: return d65desc;
    case 7: return k5400desc;
    default: return "";
    }
}

std::string qorViewerParams::getProofFolderName(int32_t id) const
{
    for (const qorProofFolder& folder : folders)
        if (folder.id == id)
            return folder.name;
    return "Unknown";
}

// Expects the proof's status, then the image ids joined by "|", then one status per id. With {"A",
// "12|15", "B", "C"} the proof gets A, image 12 gets B and image 15 gets C.
void qorViewerParams::updateSignoffStatuses(const std::vector<std::string>& statuses)
{
    if (statuses.empty())
        return;
    xmlSignoffStatus = statuses[0];
    if (statuses.size() < 2)
        return;
    const std::vector<std::string> ids = uiUtils::split(statuses[1], '|');
    // The second bound leaves out ids that have no status. An id without an image is skipped but
    // still uses up its position, so later ids keep their own statuses.
    for (size_t i = 0; i < ids.size() && i + 2 < statuses.size(); ++i) {
        const int32_t id = uiUtils::string2Int(ids[i]);
        const auto image = proofImages::getProofImageByID(this, id);
        if (!image) {
            myPrintf("signoff status: proof image not found:%d\n", id);
            continue;
        }
        image->xmlSignoffStatus = statuses[i + 2];
    }
}

std::string qorViewerParams::getUserIconURL(const std::string& user) const
{
    for (const auto& u : users)
        if (u->username == user)
            return u->iconURL;
    return defaultUserIcon;
}

// "KX Proof Server 6.0.1 (build 6A096)" gives "6A096". Without the marker the whole version text
// is returned.
std::string qorViewerParams::serverBuild() const
{
    const std::string key = "(build ";
    const size_t at = serverVersion.find(key);
    if (at == std::string::npos)
        return serverVersion;
    return serverVersion.substr(at + key.size(), 5);
}

// A role, when there is one, decides alone, and a longer role that begins with the 18 characters
// of "Production Manager" counts too. The permissions are consulted for an empty role.
bool qorViewerParams::isProductionManager() const
{
    if (role.empty())
        return permissions.get(qorPermissions::kEditSourceProfile) && permissions.get(qorPermissions::kEditTICLimit);
    return role.compare(0, 18, "Production Manager") == 0 && role.size() >= 18;
}

// Fields not copied here, such as permissions, folders and the signed-in user, keep their live
// values.
qorViewerParamsChanged qorViewerParams::updateFrom(qorViewerParams& fresh)
{
    myPrintf("***updateFrom\n");
    qorViewerParamsChanged changes;
    for (const auto& live : images) {
        const bool kept = std::any_of(fresh.images.begin(), fresh.images.end(),
                                      [&](const auto& f) { return f->proofImageID == live->proofImageID; });
        if (!kept)
            changes.removedProofImageIDs.push_back(live->proofImageID);
    }
    // Going from images {1, 2} to {1, 3} is a change through the removed id 2, and to {1, 2, 3}
    // through the size. The same ids in another order are not.
    changes.imagesChanged = !changes.removedProofImageIDs.empty() || images.size() != fresh.images.size();
    changes.profilesChanged = profiles.size() != fresh.profiles.size();
    for (size_t i = 0; !changes.profilesChanged && i < profiles.size(); ++i)
        changes.profilesChanged = profiles[i]->fingerprint != fresh.profiles[i]->fingerprint;

    language = fresh.language;
    dateFormat = fresh.dateFormat;
    requireCalibration = fresh.requireCalibration;
    inkCoverage = fresh.inkCoverage;
    viewBooth = fresh.viewBooth;
    created = fresh.created;
    dueDate = fresh.dueDate;
    xmlSignoffStatus = fresh.xmlSignoffStatus;
    illuminantCode = fresh.illuminantCode;
    useMaxLum = fresh.useMaxLum;
    lumValue = fresh.lumValue;
    contentOnly = fresh.contentOnly;
    proofName = fresh.proofName;
    // The live print-process list and colour-sort map keep what this session changed (a
    // process made in the editor and not saved yet, a list uploaded whose write reaches the
    // server after the description was read).
    serverPrefs.updateFrom(fresh.serverPrefs);

    // Notes and sign-offs sent but not yet numbered by the server are not in the fresh
    // description: they stay with their images, so that their ids still find them.
    // So do the substrate chosen for an image and the order its channels were moved into.
    for (const auto& live : images) {
        if (!live)
            continue;
        for (const auto& f : fresh.images) {
            if (!f || f->proofImageID != live->proofImageID)
                continue;
            // Pointers are compared, not ids, so a note that the fresh image already returns as
            // this same object is not added twice.
            for (const auto& note : live->pendingAdditions().waitingNotes(*live))
                if (f->getProofNoteForID(note->NoteID) != note)
                    f->addNote(note);
            for (const auto& signoff : live->pendingAdditions().waitingSignoffs(*live))
                if (f->getProofSignoffForID(signoff->NoteID) != signoff)
                    f->addSignoff(signoff);
            // The substrate is the user's choice in this session: the description does not
            // carry it, so an update (the page answers the choice itself with one) keeps it.
            if (f->substrateName.empty() && f->substrateURL.empty()) {
                f->substrateName = live->substrateName;
                f->substrateURL = live->substrateURL;
            }
            f->userChannelOrder = live->userChannelOrder;
            break;
        }
    }

    // The swap must follow the loop above, which needs the old images in `images` and the new ones
    // in `fresh`.
    images.swap(fresh.images);
    profiles.swap(fresh.profiles);
    sortProfiles();
    users.swap(fresh.users);
    myPrintf("done with updateFrom\n");
    return changes;
}

namespace proofImages {

int32_t getProofImagesCount(const qorViewerParams* params)
{
    return params ? static_cast<int32_t>(params->images.size()) : 0;
}

std::shared_ptr<qorProofImage> getProofImageByIndex(const qorViewerParams* params, int32_t index)
{
    if (!params || index < 0 || static_cast<size_t>(index) >= params->images.size())
        return nullptr;
    return params->images[static_cast<size_t>(index)];
}

std::shared_ptr<qorProofImage> getProofImageByID(const qorViewerParams* params, int32_t proofImageID)
{
    if (!params)
        return nullptr;
    for (const auto& image : params->images)
        if (image->proofImageID == proofImageID)
            return image;
    return nullptr;
}

// As 0 is also the first image's position, a caller that must notice a missing image needs
// getProofImageByID.
int32_t getIndexInListFromProofImageID(const qorViewerParams* params, int32_t proofImageID)
{
    if (!params)
        return 0;
    for (size_t i = 0; i < params->images.size(); ++i)
        if (params->images[i]->proofImageID == proofImageID)
            return static_cast<int32_t>(i);
    return 0;
}

void clearProofImages(qorViewerParams* params)
{
    if (params)
        params->images.clear();
}

// A qorProfile has profileID 0 until one is set, so refusing 0 keeps such a profile from being
// found.
std::shared_ptr<qorProfile> getProfileByID(const qorViewerParams* params, int32_t profileID)
{
    if (!params || profileID <= 0)
        return nullptr;
    for (const auto& profile : params->profiles)
        if (profile->profileID == profileID)
            return profile;
    return nullptr;
}

std::string profileURL(const qorViewerParams& params, int32_t profileID)
{
    return params.server + "/Profiles/" + std::to_string(profileID) + ".icc";
}

void clearNoteMarkups(qorNoteMarkupLayer* layer)
{
    if (!layer)
        return;
    layer->clearSelectedAnnotation();
    layer->destroyAnnotations();
}

void applyNoteMarkups(const qorViewerParams* params, int32_t proofImageID, qorNoteMarkupLayer* layer)
{
    if (!layer)
        return;
    // Clearing comes before the image lookup, so markups already on the layer do not stay when the
    // id is unknown.
    clearNoteMarkups(layer);
    const auto image = getProofImageByID(params, proofImageID);
    if (!image)
        return;
    // A reply keeps its own markup under its own id (the one it was drawn with): each thread's
    // markups are put on the layer, the note's first and then its replies' in order.
    const auto import = [layer](const qorProofNote& note) {
        if (note.markupXML.empty())
            return;
        // The id is set before the import, so the layer already has the note's id when its markups
        // arrive.
        layer->setCurrentNoteID(std::to_string(note.NoteID));
        layer->importMarkupsFromXML(note.markupXML);
        layer->unselectAllMarkups();
    };
    for (const auto& note : image->notes) {
        if (!note)
            continue;
        import(*note);
        for (const auto& reply : note->replies)
            if (reply)
                import(*reply);
    }
}

} // namespace proofImages
