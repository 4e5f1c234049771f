// Matching display names to database entries, the quick-match cache and the booth
// selection.
#include "QOR_Display/displayParamsLookup.h"

#include "Profiling/DisplayServices.h"
#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"

#include <algorithm>
#include <cstdio>

// Finds the database record for a display name and size, and gives displays their UI names.
// findDDCParams asks the quick-match cache first, then searches the tree twice, first for exact
// names and then more loosely, caches the hit, and applies the selected booth lamp to the record
// it returns. That record is either a cache entry or one shared search record, so a later search
// or cache change can invalidate it, and callers should copy what they keep. Selecting a booth
// rebuilds the cache. An installed hook lets the display code call back into this lookup for
// names.
extern logz gDDCLog;

namespace {

std::vector<quickDDCParamsMatch> gDisplayMatches;
std::string gSelectedViewBooth, gSelectedLamp;
bool gViewBoothIsTarget = false;

// Every tree search writes to this one record and returns its address, so its contents last only
// until the next search.
ddcParams& searchRecord()
{
    static ddcParams* record = new ddcParams; // lives as long as the process
    return *record;
}

// A byte that counts as blank when names are trimmed: blanks, control characters and
// every byte of 128 and above.
bool isBlank(char c) { return static_cast<signed char>(c) <= 32; }

size_t trimmedLength(const std::string& s, size_t end)
{
    while (end > 0 && isBlank(s[end - 1]))
        --end;
    return end;
}

} // namespace

std::string ddcParams::displayNameIndexString(const std::string& name)
{
    const size_t n = name.size();
    if (n >= 2 && name[n - 2] == ' ' && name[n - 1] >= '0' && name[n - 1] <= '9')
        return name.substr(n - 2);
    return "";
}

std::string ddcParams::displayNameAddIndexString(const std::string& name, int n)
{
    if (n < 0 || n > 9) {
        ApplicationServices::appendLog(
            "error.log", "Index added to displayName clipped to 0 because not between 0 and 9: display=%s, index=%d\n",
            name.c_str(), n);
        n = 0;
    }
    return name + " " + std::to_string(n);
}

bool ddcParams::isCompatibleDisplay(const std::string& name, bool stripNumber, bool perfect)
{
    const size_t trimmed = trimmedLength(name, name.size());
    size_t L = trimmed;
    const std::string suffix = displayNameIndexString(name.substr(0, trimmed));
    // "ABC 27 2" is compared as "ABC 27". The number is still kept in suffix for the UI name.
    if (stripNumber && !suffix.empty())
        L = trimmedLength(name, L - suffix.size());
    const size_t F = filter.size();
    // A pattern "ABC*" accepts "ABC" itself in both passes, and "ABC 27" only when perfect is
    // false.
    const bool trySample = L == F || (L > F && isWildcard && !perfect);
    if (trySample && name.compare(0, F, filter) == 0) {
        gDDCLog.printf("Found matching display by sample %s\n", filter.c_str());
        const std::string shown = name.substr(0, trimmed);
        for (char c : uiName) {
            if (c == '*')
                displayUIName += shown;
            else
                displayUIName += c;
        }
        // A fixed UI name such as "ABC Pro" becomes "ABC Pro 2", so two equal monitors stay apart;
        // one made from "*" has its number already.
        if (!suffix.empty() && displayNameIndexString(displayUIName).empty())
            displayUIName += suffix;
        return true;
    }
    if (perfect || uiNameFilter.empty())
        return false;
    if (name == uiNameFilter) {
        gDDCLog.printf("Found matching display by uiNameFilter %s\n", uiNameFilter.c_str());
        return true;
    }
    return false;
}

bool quickDDCParamsMatch::isMatch(const std::string& displayName, int width, int height) const
{
    if (displayName != name && displayName != uiName)
        return false;
    if (width == 0 && height == 0)
        return true;
    return (width == params.resolutionWidth && height == params.resolutionHeight) ||
           (height == params.resolutionWidth && width == params.resolutionHeight);
}

ddcParams* findQuickDDCParamsMatch(const std::string& name, int width, int height)
{
    // The result points into the cache and is lost when an entry is added or the cache is cleared.
    for (auto& m : gDisplayMatches)
        if (m.isMatch(name, width, height))
            return &m.params;
    // The second try ignores the size, and its zeros stop the recursion. A size with one 0 gets no
    // second try.
    if (width != 0 && height != 0)
        return findQuickDDCParamsMatch(name, 0, 0);
    return nullptr;
}

void displayParamsClearQuickMatches() { gDisplayMatches.clear(); }

// Replaces byte for byte, "A/B*1" giving "A-B-1", so patterns in the database match such names
// only if they are written with the dash.
std::string filterDisplayName(const std::string& name)
{
    static const std::string kReplaced = "/\\\"?';:[]{}|+=*&^%$!`~><,";
    std::string out = name;
    for (char& c : out)
        if (kReplaced.find(c) != std::string::npos)
            c = '-';
    return out;
}

ddcParams* displayParamsFindDDCParams(const std::string& name, int width, int height, bool perfect)
{
    xmlReader& tree = displayParamsTree();
    if (tree.empty()) {
        if (DisplayServices::resourcesPath.empty())
            std::fprintf(stderr, "EMPTY RESOURCES PATH\n");
        const std::string path = DisplayServices::resourcesPath + "/Support/DisplayParams.xml";
        gDDCLog.printf("parsing %s\n", path.c_str());
        parseDDCParamFile(path);
    }
    const std::string filtered = filterDisplayName(name);
    std::vector<xmlReader::element*> models;
    tree.getElementsByName("model", models, kDisplayParamsSearchLimit);
    // The longest pattern is tried first, so "ABC 27*" beats "ABC*" for "ABC 27 Pro"; the stable
    // sort keeps file order among equal lengths.
    std::stable_sort(models.begin(), models.end(), [](const xmlReader::element* a, const xmlReader::element* b) {
        return a->attributeOr("filter", "").size() > b->attributeOr("filter", "").size();
    });
    ddcParams& record = searchRecord();
    const xmlReader::element* fallbackModel = nullptr;
    const xmlReader::element* fallbackProduct = nullptr;
    std::string fallbackUIName;
    for (xmlReader::element* model : models) {
        std::vector<xmlReader::element*> products;
        model->getElementsByName("product", products, kDisplayParamsSearchLimit);
        for (xmlReader::element* product : products) {
            convert2ddcParams(model, product, record);
            // isCompatibleDisplay appends to this text, and convert2ddcParams does not reset it.
            record.displayUIName.clear();
            if (!record.isCompatibleDisplay(filtered, true, perfect))
                continue;
            if (width == 0 && height == 0)
                return &record;
            if ((record.resolutionWidth == width && record.resolutionHeight == height) ||
                (record.resolutionWidth == height && record.resolutionHeight == width))
                return &record;
            // The name fits but not the size. The latest such product is remembered, because the
            // record is overwritten by the next one, and is used if no product fits both.
            fallbackModel = model;
            fallbackProduct = product;
            fallbackUIName = record.displayUIName;
        }
    }
    if (!fallbackModel)
        return nullptr;
    convert2ddcParams(fallbackModel, fallbackProduct, record);
    record.displayUIName = fallbackUIName;
    return &record;
}

ddcParams* findDDCParams(const std::string& name, int width, int height)
{
    gDDCLog.printf("Looking for display %s\n", name.c_str());
    ddcParams* found = findQuickDDCParamsMatch(name, width, height);
    if (found) {
        gDDCLog.printf("Found Display in findQuickDDCParamsMatch: \"%s\" is recognized as: \"%s%s\"\n", name.c_str(),
                       found->filter.c_str(), found->isWildcard ? "*" : "");
    } else {
        std::fprintf(stderr, "try perfect match\n");
        // A name that matches exactly at another size is already a hit here, so prefix patterns
        // are tried only when no exact name is found.
        found = displayParamsFindDDCParams(name, width, height, true);
        if (!found) {
            std::fprintf(stderr, "try filter otherwise\n");
            found = displayParamsFindDDCParams(name, width, height, false);
        }
        if (!found) {
            std::fprintf(stderr, "old ways\n");
            return nullptr;
        }
        quickDDCParamsMatch m;
        m.name = name;
        m.uiName = found->displayUIName.empty() ? name : found->displayUIName;
        // The cache gets its own copy while the caller receives the shared record.
        // updateViewboothCorrections runs on every hit, so the copy is brought up to date when it
        // is next found.
        m.params = *found;
        gDDCLog.printf("Added for quick display Params search: %s , %s\n", name.c_str(), m.uiName.c_str());
        gDisplayMatches.push_back(std::move(m));
    }
    updateViewboothCorrections(*found);
    return found;
}

ddcParams* findDDCParamsForDisplay(const std::string& osName, int index, int width, int height, std::string* uiName,
                                   bool withNumber)
{
    std::string name = osName;
    // Numbers start at 1: index 0 gives " 1", index 8 gives " 9", and from index 9 on the 10
    // passed is clipped to 0 and logged.
    if (withNumber)
        name = ddcParams::displayNameAddIndexString(name, index + 1 <= 9 ? index + 1 : 10);
    // Written before the lookup, so that the caller has a name even when nothing matches.
    if (uiName && !name.empty())
        *uiName = name;
    ddcParams* found = findDDCParams(name, width, height);
    if (uiName && found && !found->displayUIName.empty())
        *uiName = found->displayUIName;
    return found;
}

ddcParams* findDDCParamsByIndex(int index, std::string* uiName, bool withNumber)
{
    std::string osName;
    for (const displayNameStruct& d : DisplayServices::getNamedDisplays())
        if (d.index == index)
            osName = d.osName;
    const qorRect r = DisplayServices::getDisplayRectFromIndex(index);
    return findDDCParamsForDisplay(osName, index, static_cast<int>(r.right - r.left),
                                   static_cast<int>(r.bottom - r.top), uiName, withNumber);
}

void updateViewboothCorrections(ddcParams& params)
{
    for (const viewBoothEnum& booth : params.viewBooths) {
        if (booth.name != gSelectedViewBooth)
            continue;
        for (const viewBoothEnum::lamp& lamp : booth.lamps) {
            // With no lamp selected, the first lamp of the booth is taken.
            if (gSelectedLamp.empty() || lamp.name == gSelectedLamp) {
                // The cast drops the fraction, so 0.31275 becomes 3127.
                params.boothWhiteX = static_cast<int32_t>(lamp.x * 10000);
                params.boothWhiteY = static_cast<int32_t>(lamp.y * 10000);
                return;
            }
        }
    }
}

void displayParamsSelectViewBooth(const std::string& booth, const std::string& lamp)
{
    gSelectedViewBooth = booth;
    gSelectedLamp = lamp;
    // The loop runs on a copy, since findDDCParams adds to the cache while the old entries are
    // walked.
    const std::vector<quickDDCParamsMatch> previous = gDisplayMatches;
    gDisplayMatches.clear();
    for (const auto& m : previous)
        findDDCParams(m.name, m.params.resolutionWidth, m.params.resolutionHeight);
    displayParamsInstallServices();
}

std::string displayParamsSelectedViewBoothName() { return gSelectedViewBooth; }
std::string displayParamsSelectedLampName() { return gSelectedLamp; }

std::string displayParamsSelectedViewBoothShortName()
{
    for (const auto& b : displayParamsBoothEnums())
        if (b.name == gSelectedViewBooth)
            return b.shortName;
    return "";
}

bool displayParamsViewBoothIsIlluminant() { return gViewBoothIsTarget; }
void displayParamsSetViewBoothAsIlluminant(bool isTarget) { gViewBoothIsTarget = isTarget; }

std::string displayParamsGetViewboothCode(const std::string& booth)
{
    static const std::pair<const char*, const char*> kCodes[] = {
        {"GTI SOFV-1ex", "GTI"},
        {"JUST Color Communicator2", "JCC"},
        {"Florescent Lighting", "JCC"},
        {"JUST Virtual ProofStation", "JVP"},
        {"JUST LED Lighting", "JLD"},
        {"LED Lighting", "JLD"},
        {"JUST LED Lighting D50", "D50_JLD"},
        {"JUST LED Lighting D65", "D65_JLD"},
        {"Viewmark D50", "D50_VM"},
        {"Viewmark D65", "D65_VM"},
        {"Viewmark", "D50_VM"},
        {"QOR Color Viewmark", "D50_VM"},
    };
    // Names are compared whole, so the order of the table does not matter, and an unlisted booth
    // is its own code.
    for (const auto& [name, code] : kCodes)
        if (booth == name)
            return code;
    return booth;
}

namespace {
std::string selectedBoothAndLampFilteredName()
{
    const std::string shortName = displayParamsSelectedViewBoothShortName();
    // Short name "A/B" with lamp "D50" gives "A-B.D50"; only the short name is filtered.
    return shortName.empty() ? std::string() : filterDisplayName(shortName) + "." + gSelectedLamp;
}
} // namespace

void displayParamsInstallServices()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before the hooks are handed over, so a call back into this method during that time
    // returns at once.
    installed = true;
    displayParamsSetSelectedViewBoothAndLampSource(selectedBoothAndLampFilteredName);
    DisplayServices::setNamer([](int32_t index, const std::string& osName, int width, int height, bool withNumber) {
        std::string name;
        findDDCParamsForDisplay(osName, index, width, height, &name, withNumber);
        return name;
    });
}
