// Reading the proof description and its companion documents into the session model.
#include "server/qorProofDescription.h"

#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"
#include "foundation/utils.h"
#include "server/qorProofXml.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

// Takes the duplicate-profile messages of parseProfilesNodeXML; the other messages go to standard
// error through myPrintf. gProofModelDiagnostics switches both.
logz gProfilesLog("ProofProfiles");

// Called after each change made here to the rights, so that the session hooks hear the answer
// belonging to the current ones.
void applyPermissionsFlag(const qorViewerParams& params)
{
    proofSessionHooks().setUserIsProductionManager(params.isProductionManager());
}

// The server preferences parsed here are consulted by readProof and choosePrintProcess. Parts are
// read in document order, so credentials must stand before the proof and the images for those to
// see them.
void readCredentials(xmlNodePtr node, qorViewerParams& p)
{
    using namespace proofXml;
    qorProofSessionHooks& hooks = proofSessionHooks();
    p.server = stringProp(node, "server", "");
    p.serverVersion = stringProp(node, "serverVersion", "");
    hooks.setServerVersion(p.serverVersion);
    p.securityTicket = stringProp(node, "securityTicket", "");
    hooks.setSecurityTicket(p.securityTicket);
    p.supportsCompanies = boolProp(node, "supportsCompanies", false);
    p.role = stringProp(node, "role", "");
    p.workgroups = stringProp(node, "workgroups", "");
    p.companyId = stringProp(node, "companyId", "");
    p.companyName = stringProp(node, "companyName", "");
    p.rolePermissions = stringProp(node, "rolePermissions", "");
    p.username = stringProp(node, "username", "");
    p.firstName = stringProp(node, "firstName", "");
    p.lastName = stringProp(node, "lastName", "");
    p.password = stringProp(node, "password", "");
    p.xmlPrefs = stringProp(node, "xmlPrefs", "");
    hooks.setServerAdministrator(boolProp(node, "isServerAdministrator", false));
    hooks.setCompanyAdministrator(boolProp(node, "isCompanyAdministrator", false));
    const std::string serverPrefs = stringProp(node, "serverPrefs", "");

    // Cleared first because params may already hold a name from an earlier description. First and
    // last name are joined by a space, one alone is taken without it, and with neither the
    // username stands in.
    p.fullName.clear();
    if (!p.firstName.empty())
        p.fullName = p.firstName;
    if (!p.lastName.empty()) {
        if (!p.fullName.empty())
            p.fullName += " ";
        p.fullName += p.lastName;
    }
    if (p.fullName.empty())
        p.fullName = p.username;

    // The role's rights come with the credentials; missing or unreadable ones grant nothing.
    p.permissions.parse(p.rolePermissions);
    applyPermissionsFlag(p);
    p.serverPrefs.parse(serverPrefs);
}

// 12=Covers|7=Inside gives (12, Covers) and (7, Inside) in that order. A piece that does not split
// into exactly two parts, an id of 0 or less and an empty name are passed over.
void readFolders(const std::string& text, qorViewerParams& p)
{
    p.folders.clear();
    for (const std::string& piece : uiUtils::split(text, '|')) {
        const std::vector<std::string> parts = uiUtils::split(piece, '=');
        if (parts.size() != 2)
            continue;
        const int32_t id = uiUtils::string2Int(parts[0]);
        if (id > 0 && !parts[1].empty())
            p.folders.emplace_back(id, parts[1]);
    }
}

// Sets the proof id and the default print process that readImage and choosePrintProcess take from
// p, so the images must be read after it.
void readProof(xmlNodePtr node, qorViewerParams& p)
{
    using namespace proofXml;
    p.proofID = intProp(node, "id", 0);
    p.requireCalibration = boolProp(node, "requireCalibration", false);
    p.inkCoverage = intProp(node, "inkCoverage", 400);
    p.viewBooth = stringProp(node, "viewBooth", "");
    p.created = stringProp(node, "created", "");
    p.dueDate = stringProp(node, "dueDate", "");
    p.xmlSignoffStatus = stringProp(node, "xmlSignoffStatus", "");
    // A missing code becomes 4, while an explicit -1 becomes 7; the two cases are kept apart.
    p.illuminantCode = intProp(node, "illuminantCode", 4);
    if (p.illuminantCode == -1)
        p.illuminantCode = 7;
    p.useMaxLum = boolProp(node, "useMaxLum", false);
    p.lumValue = intProp(node, "lumValue", 160);
    p.contentOnly = boolProp(node, "contentOnly", false);
    p.proofCompanyId = stringProp(node, "companyId", "");
    p.proofName = stringProp(node, "name", "");

    // An empty name is first turned into the server-default marker, so a missing attribute and an
    // explicit marker take the same path.
    std::string process = stringProp(node, "defaultPrintProcess", "");
    if (process.empty())
        process = qorPrintProcess::serverDefaultPrintProcess;
    // The flag has to be recorded before process is replaced by the actual name from the server
    // preferences; afterwards the marker is gone.
    p.usesServerDefaultPrintProcess = process == qorPrintProcess::serverDefaultPrintProcess;
    if (p.usesServerDefaultPrintProcess)
        process = p.serverPrefs.defaultPrintProcess;
    // This spelling is mapped to the system's own name after the server default has been filled
    // in, so it is caught from either source.
    if (process == "Flexo/Inkjet")
        process = qorPrintProcess::flexoProcessName;
    p.defaultPrintProcess = process;

    readFolders(stringProp(node, "folders", ""), p);
}

// Users are appended to the list, and those already in p stay. An entry without a username is
// still added, with an empty one.
void readUsers(xmlNodePtr node, qorViewerParams& p)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (!proofXml::isElement(child, "user"))
            continue;
        auto user = std::make_shared<qorUser>();
        user->username = proofXml::stringProp(child, "username", "");
        user->iconURL = proofXml::stringProp(child, "iconURL", qorViewerParams::defaultUserIcon);
        p.users.push_back(std::move(user));
    }
}

// The numbers are the ICC rendering intents. The text must match exactly; an empty or unknown one
// gives 1, relative colorimetric.
int32_t renderingIntentFor(const std::string& text)
{
    if (text == "Perceptual")
        return 0;
    if (text == "Absolute Colorimetric")
        return 3;
    return 1;
}

// Settles the process an image is shown with: the first one decoded from its own text, else an
// administrator's process from the server preferences. It reads image.printProcesses, so that
// field must be filled first.
void choosePrintProcess(qorProofImage& image, const qorViewerParams& p)
{
    std::vector<qorPrintProcess> decoded;
    if (!image.printProcesses.empty() && image.printProcesses != "null")
        decoded = p.serverPrefs.parsePrintProcesses(image.printProcesses, p.defaultPrintProcess);
    if (decoded.empty()) {
        // The proof's default is tried first, then the server's. If neither name is known, the
        // image keeps the process it was created with.
        const qorPrintProcess* admin = p.serverPrefs.getAdminProcess(p.defaultPrintProcess);
        if (!admin)
            admin = p.serverPrefs.getAdminProcess(p.serverPrefs.defaultPrintProcess);
        // Assignment gives the image its own process, so later changes to it do not reach the one
        // in the server preferences.
        if (admin)
            image.printProcess = *admin;
        return;
    }
    image.printProcess = decoded.front();
    // For this process the curve and opacity under All are replaced by fixed ones whatever the
    // text held, and the process becomes read-only.
    if (image.printProcess.mName == qorPrintProcess::gravureProcessName) {
        image.printProcess.mCurves["All"] =
            qorPrintProcess::makeProcessDataString(qorServerPrefs::makeProcessGravureArray());
        image.printProcess.mOpacities["All"] = 1.0f;
        image.printProcess.mReadOnly = true;
    }
}

// `Element` is the image element itself or the attributes taken from it while it was parsed.
template <class Element>
std::shared_ptr<qorProofImage> readImage(const Element& node, xmlNodePtr imageNode, const qorViewerParams& p)
{
    using namespace proofXml;
    // Attributes are read from node, child elements from imageNode. The two are the same element,
    // but the tree does not carry the attributes when the parser hook has taken them.
    auto image = std::make_shared<qorProofImage>(p.instance);
    image->proofID = p.proofID;
    image->imageID = intProp(node, "imageID", 0);
    image->proofImageID = intProp(node, "proofImageID", 0);
    image->parentFileID = intProp(node, "parentFileID", 0);
    image->parentFileVersion = intProp(node, "parentFileVersion", 0);
    image->name = ApplicationServices::filterNameString(stringProp(node, "name", ""));
    image->description = stringProp(node, "description", "");
    image->imageLocation = stringProp(node, "imageLocation", "");
    image->width = intPropScaled(node, "width", 0);
    image->height = intPropScaled(node, "height", 0);
    image->dpi = intProp(node, "dpi", 0);
    image->samplesPerPixel = intProp(node, "samplesPerPixel", 0);
    image->numChannels = intProp(node, "numChannels", 0);
    image->bitsPerChannel = intProp(node, "bitsPerChannel", 0);
    image->pageNumber = intProp(node, "pageNumber", 0);
    image->totalPages = intProp(node, "totalPages", 0);
    image->locked = boolProp(node, "locked", false);
    image->srcProfID = intProp(node, "srcProfID", 0);
    image->customProfID = intProp(node, "customProfID", 0);
    image->simProfID = intProp(node, "simProfID", 0);
    image->folderID = intProp(node, "folderID", 0);
    image->isClone = boolProp(node, "isClone", false);
    image->renderingIntent = renderingIntentFor(stringProp(node, "renderingIntent", ""));
    // Stored before choosePrintProcess runs, because that function reads the text back from the
    // image.
    image->printProcesses = stringProp(node, "printProcesses", "");
    choosePrintProcess(*image, p);
    image->paperColorName = stringProp(node, "paperColorName", "");
    image->paperColorData = stringProp(node, "paperColorData", "");
    image->hiddenChannels = stringProp(node, "hiddenChannels", "");
    image->opaqueChannels = stringProp(node, "opaqueChannels", "");
    image->fxChannels = stringProp(node, "fxChannels", "");
    image->requiresSignoff = boolProp(node, "requiresSignoff", false);
    image->xmlSignoffStatus = stringProp(node, "xmlSignoffStatus", "");
    image->viewedBy = stringProp(node, "viewedBy", "");
    image->outputIntent = stringProp(node, "outputIntent", "n/a");
    // Needs the tree node, since an attribute set has no child elements.
    parseImageNotesAndSignoffs(imageNode, *image);
    return image;
}

// In libxml2 the document is itself the parent of the root element and is told apart by its node
// type.
bool isRootElement(xmlNodePtr node) { return node && node->parent && node->parent->type == XML_DOCUMENT_NODE; }

// The image elements of a description are many and carry most of its attributes: theirs are
// read straight from the parser instead of being built into the tree and searched there.
class ImageAttributesHook : public myXmlStartHook {
public:
    // The test must stay in step with the way readDescription and readImages find images.
    // Attributes taken here are not in the tree, so an element accepted here but read elsewhere
    // would seem to have none.
    bool takesAttributes(xmlNodePtr parent, const xmlChar* localname, const xmlChar* prefix,
                         const xmlChar* uri) override
    {
        // Only the elements the reading takes as images: `image` in `images` in the root
        // (with an unbound prefix the tree names an element "prefix:image").
        return (!prefix || uri) && xmlStrEqual(localname, BAD_CAST "image") && proofXml::isElement(parent, "images") &&
               isRootElement(parent->parent);
    }
    // The element's address is the key, so the sets are of use as long as the document they came
    // from exists.
    void attributes(xmlNodePtr element, int count, const xmlChar** attributes) override
    {
        mTaken.emplace(element, proofXml::AttributeSet(element, count, attributes));
    }
    // Null means the attributes were not taken and are to be read from the tree. The pointer
    // refers into the map and lasts as long as this hook.
    const proofXml::AttributeSet* takenFrom(xmlNodePtr element) const
    {
        const auto found = mTaken.find(element);
        return found == mTaken.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<xmlNodePtr, proofXml::AttributeSet> mTaken;
};

void readImages(xmlNodePtr node, qorViewerParams& p, const ImageAttributesHook& taken)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (!proofXml::isElement(child, "image"))
            continue;
        // The limit counts images already in p.images, including those of an earlier images
        // element. The ones beyond it are left out and the description still loads.
        if (p.images.size() >= kMaxProofImages) {
            myPrintf("too many images, the rest skipped\n");
            return;
        }
        // When gProofImagesReadFromParser is off the hook is not given to the parser, so this is
        // null for every image and the tree is read.
        const proofXml::AttributeSet* attrs = taken.takenFrom(child);
        p.images.push_back(attrs ? readImage(*attrs, child, p) : readImage(child, child, p));
    }
}

// Padding makes text order agree with number order for 0 to 99999: 00007 sorts before 00012, while
// plain 7 would sort after 12.
std::string fiveDigits(int32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", value);
    return buf;
}

// Page 2, version 1 of "Cover (Clone).pdf" gives Cover_00002_00001C.pdf, and its original
// Cover_00002_00001N.pdf. They sort side by side with the clone first, as C comes before N.
std::string imageSortKey(const qorProofImage& image)
{
    // The part from the last dot on, dot included, is set aside so that the clone mark can be cut
    // from the end of the base; it is put back last. A name without a dot has an empty extension.
    const size_t dot = image.name.rfind('.');
    std::string base = dot == std::string::npos ? image.name : image.name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : image.name.substr(dot);
    std::string letter = "N";
    const size_t clone = base.find(" (Clone)");
    if (clone != std::string::npos) {
        base.erase(clone);
        letter = "C";
    }
    return base + "_" + fiveDigits(image.pageNumber) + "_" + fiveDigits(image.parentFileVersion) + letter + extension;
}

// The exchange order the server's clients have always used: equal keys keep the places
// this pass leaves them in.
void orderImages(std::vector<std::shared_ptr<qorProofImage>>& images)
{
    if (images.size() < 2)
        return;
    // Keys are built once per image rather than in each comparison. keys[i] belongs to images[i],
    // so the pass below has to swap both together.
    std::vector<std::string> keys;
    keys.reserve(images.size());
    for (const auto& image : images)
        keys.push_back(imageSortKey(*image));
    // With every key different the pass's result is the one sorted order, reached here
    // without its quadratic count of comparisons; equal keys take the pass itself.
    std::vector<size_t> order(images.size());
    // Positions are sorted instead of images, which leaves images and keys untouched in case the
    // exchange pass is needed after all.
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    // After sorting, equal keys are neighbours, so comparing adjacent ones finds any duplicate.
    bool distinct = true;
    for (size_t i = 0; i + 1 < order.size() && distinct; ++i)
        distinct = keys[order[i]] != keys[order[i + 1]];
    if (distinct && gProofImagesReadFromParser) {
        std::vector<std::shared_ptr<qorProofImage>> sorted;
        sorted.reserve(images.size());
        // Moving empties the pointers in images, so the vector is replaced as a whole right after
        // and not read in between.
        for (const size_t index : order)
            sorted.push_back(std::move(images[index]));
        images = std::move(sorted);
        return;
    }
    // The pass is not stable, so a library sort cannot stand in for it when keys repeat. With keys
    // B, B, A the first B trades places with A, and the two B images end up in reverse order.
    for (size_t i = 0; i + 1 < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) {
            if (keys[i] > keys[j]) {
                std::swap(keys[i], keys[j]);
                std::swap(images[i], images[j]);
            }
        }
    }
}

// Runs before applyLocalPrefs, so the local document wins where both set a value. A viewer element
// without one of these attributes empties that field.
void applyStoredPrefs(xmlNodePtr rootNode, qorViewerParams& p)
{
    for (xmlNodePtr node = rootNode->children; node; node = node->next) {
        if (!proofXml::isElement(node, "viewer"))
            continue;
        p.dateFormat = proofXml::stringProp(node, "dateFormat", "");
        p.language = proofXml::stringProp(node, "language", "");
        p.magnification = proofXml::stringProp(node, "magnification", "");
        p.magnification = "Best Fit";
        p.imagePosition = proofXml::stringProp(node, "imagePosition", "");
    }
}

// A missing element leaves its fields as they were, whereas an element that is present but lacks
// an attribute sets that field to its default.
void applyLocalPrefs(xmlNodePtr rootNode, qorViewerParams& p)
{
    using namespace proofXml;
    for (xmlNodePtr node = rootNode->children; node; node = node->next) {
        if (isElement(node, "versions")) {
            // Replaces the server version that came with the credentials.
            p.serverVersion = stringProp(node, "server", "");
            p.viewerVersion = stringProp(node, "viewer", "");
            p.calibratorVersion = stringProp(node, "calibrator", "");
        } else if (isElement(node, "local")) {
            // The fallback english makes sure loadTranslations below is called with a language
            // name even when the attribute is missing.
            p.language = stringProp(node, "language", "english");
            p.dateFormat = stringProp(node, "dateFormat", "");
            myPrintf("LANGUAGE=%s\n", p.language.c_str());
            proofSessionHooks().loadTranslations(p.language);
        } else if (isElement(node, "viewBooth")) {
            p.viewBoothConnection = stringProp(node, "connection", "");
            p.viewBoothOffset = intProp(node, "offset", 0);
        } else if (isElement(node, "image")) {
            p.magnification = stringProp(node, "magnification", "");
            p.imagePosition = stringProp(node, "imagePosition", "");
        }
    }
}

} // namespace

// Switches the messages of myPrintf and of the profile log together.
bool gProofModelDiagnostics = true;
// When on, image attributes come through the parser hook and orderImages may use its sorted
// shortcut. When off, both take the longer way: the tree and the exchange pass.
bool gProofImagesReadFromParser = true;

// The format is handed to vfprintf as it is, so pass variable text as an argument to %s and not as
// the format. Arguments are evaluated even when the messages are off.
void myPrintf(const char* format, ...)
{
    if (!gProofModelDiagnostics)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// Appends to profiles and answers true in every case; a null node counts as a description without
// profiles. Names are compared among the entries of one call.
bool parseProfilesNodeXML(xmlNodePtr profilesNode, std::vector<std::shared_ptr<qorProfile>>& profiles)
{
    if (!profilesNode)
        return true;
    std::map<std::string, std::shared_ptr<qorProfile>> byName;
    for (xmlNodePtr node = profilesNode->children; node; node = node->next) {
        if (!proofXml::isElement(node, "profile"))
            continue;
        // The limit includes profiles already in the vector; the rest are left out without a
        // message.
        if (profiles.size() >= kMaxProofProfiles)
            break;
        auto profile = std::make_shared<qorProfile>();
        profile->profileID = proofXml::intProp(node, "ProfileID", 0);
        profile->name = proofXml::stringProp(node, "Name", "");
        profile->fingerprint = proofXml::stringProp(node, "Fingerprint", "");
        profile->favorite = proofXml::boolProp(node, "Favorite", false);
        const std::string companies = proofXml::stringProp(node, "companies", "");
        if (!companies.empty())
            for (const std::string& piece : uiUtils::split(companies, ','))
                profile->companies.push_back(uiUtils::string2Int(piece));

        // The received name is kept apart so that each number is added to it and not to the
        // previous candidate: Coated#3, not Coated#2#3.
        const std::string received = profile->name;
        std::string candidate = received;
        bool keep = true;
        // Three entries named Coated with one fingerprint become Coated, Coated#2 and Coated#3. An
        // entry whose fingerprint differs from that of the profile holding the candidate name is
        // dropped. The loop ends because each turn tries a new name and byName is finite.
        for (int counter = 2;; ++counter) {
            const auto found = byName.find(candidate);
            if (found == byName.end())
                break;
            if (found->second->fingerprint != profile->fingerprint) {
                if (gProofModelDiagnostics)
                    gProfilesLog.printf("Duplicate profile: %s\n", received.c_str());
                keep = false;
                break;
            }
            candidate = received + "#" + std::to_string(counter);
            if (gProofModelDiagnostics)
                gProfilesLog.printf("potential duplicate profile '%s' remnamed to: %s\n", received.c_str(),
                                    candidate.c_str());
        }
        if (!keep)
            continue;
        profile->name = candidate;
        // Stored before the push below, which moves the pointer out of profile; the other way
        // round the map would hold null.
        byName[candidate] = profile;
        profiles.push_back(std::move(profile));
    }
    return true;
}

namespace {

// The elements a description is read from, as children of its root.
enum class DescriptionPart { None, Credentials, Proof, Users, Profiles, Images };

// Used by both readDescription and holdsProofDescription, so the two agree on which elements make
// a text a description.
DescriptionPart partOf(xmlNodePtr node)
{
    using proofXml::isElement;
    if (isElement(node, "credentials"))
        return DescriptionPart::Credentials;
    if (isElement(node, "proof"))
        return DescriptionPart::Proof;
    if (isElement(node, "users"))
        return DescriptionPart::Users;
    if (isElement(node, "profiles"))
        return DescriptionPart::Profiles;
    if (isElement(node, "images"))
        return DescriptionPart::Images;
    return DescriptionPart::None;
}

// Answers false when the description cannot be loaded or lacks required parts, both before params
// is touched. Trouble with the preferences or rights read later does not turn the answer to false.
bool readDescription(qorViewerParams& params, const std::string& description, const std::string* permissions,
                     const std::string* localPrefs, std::string* problem, bool requireParts)
{
    myXmlDoc doc;
    // The hook's keys are nodes of doc, so both live side by side until the images have been read.
    ImageAttributesHook taken;
    std::string trimmed;
    std::vector<std::string> markupsLeftOut;
    const std::string& text = withoutOversizedMarkups(description, trimmed, markupsLeftOut);
    if (!(gProofImagesReadFromParser ? proofXml::load(doc, text, taken, problem) : proofXml::load(doc, text, problem)))
        return false;
    // The note on markups left out is added although loading succeeded, so a non-empty problem
    // together with a true answer is a notice and not a failure.
    if (problem && !markupsLeftOut.empty())
        *problem += (problem->empty() ? "" : "; ") + oversizedMarkupsProblem(markupsLeftOut);
    // One walk over the root's children finds the parts; a text holding none of them is
    // refused here when a description is required, before anything is written.
    std::vector<std::pair<DescriptionPart, xmlNodePtr>> parts;
    for (xmlNodePtr node = proofXml::root(doc)->children; node; node = node->next)
        if (const DescriptionPart part = partOf(node); part != DescriptionPart::None)
            parts.emplace_back(part, node);
    if (requireParts && parts.empty())
        return false;
    myPrintf("***parseViewerParms\n");
    bool rightsRead = false;
    // Parts are handled in document order, repeated ones included. Images rely on the proof id,
    // default process and server preferences set by parts before them.
    for (const auto& [part, node] : parts) {
        switch (part) {
        case DescriptionPart::Credentials:
            myPrintf("Parsing creds\n");
            readCredentials(node, params);
            rightsRead = true;
            break;
        case DescriptionPart::Proof:
            myPrintf("Parsing proof\n");
            readProof(node, params);
            break;
        case DescriptionPart::Users:
            myPrintf("Parsing users\n");
            readUsers(node, params);
            break;
        case DescriptionPart::Profiles:
            myPrintf("Parsing profiles\n");
            parseProfilesNodeXML(node, params.profiles);
            break;
        case DescriptionPart::Images:
            myPrintf("Parsing images\n");
            readImages(node, params, taken);
            break;
        case DescriptionPart::None: break;
        }
    }
    myPrintf("freeing\n");
    // Sorted once after the walk, since images can come from several elements and params may have
    // held some before.
    orderImages(params.images);
    params.sortProfiles();

    // The stored preferences, the permissions document and the local preferences are read
    // independently: a damaged one does not keep the others from being applied.
    if (!params.xmlPrefs.empty()) {
        myXmlDoc prefs;
        if (proofXml::load(prefs, params.xmlPrefs))
            applyStoredPrefs(proofXml::root(prefs), params);
        else
            myPrintf("stored preferences unreadable\n");
    }
    // A separate permissions document replaces the rights from the credentials. If it is
    // unreadable, parse has already withheld every right, so rightsRead is still true.
    if (permissions) {
        params.permissions.parse(*permissions);
        applyPermissionsFlag(params);
        rightsRead = true;
    }
    // A newly made qorPermissions grants every right, so without this step a description lacking
    // credentials would leave them all granted.
    if (!rightsRead) {
        // A description without credentials names no rights: grant none.
        params.permissions.revokeAll();
        applyPermissionsFlag(params);
    }
    if (localPrefs) {
        myXmlDoc local;
        // The description has been applied by now, so unreadable local preferences are passed over
        // and the answer stays true.
        if (!proofXml::load(local, *localPrefs))
            return true;
        applyLocalPrefs(proofXml::root(local), params);
    }
    myPrintf("done with parseViewerParms\n");
    return true;
}

} // namespace

// Tests a text without touching any session data: one known element directly under the root is
// enough. Nothing of the parse is kept, so reading the description afterwards parses the text
// again.
bool holdsProofDescription(const std::string& description)
{
    myXmlDoc doc;
    if (!proofXml::load(doc, description))
        return false;
    for (xmlNodePtr node = proofXml::root(doc)->children; node; node = node->next)
        if (partOf(node) != DescriptionPart::None)
            return true;
    return false;
}

// Parts are not required here: a readable document with none of them answers true, and without a
// permissions document it leaves every right withheld.
bool parseViewerParms(qorViewerParams& params, const std::string& description, const std::string* permissions,
                      const std::string* localPrefs, std::string* problem)
{
    return readDescription(params, description, permissions, localPrefs, problem, false);
}

// At least one part is required, so an unrelated document is refused with params unchanged. No
// permissions are passed, so an update without credentials ends with all rights withheld.
bool parseProofUpdate(qorViewerParams& params, const std::string& description, std::string* problem)
{
    return readDescription(params, description, nullptr, nullptr, problem, true);
}
