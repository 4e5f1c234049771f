// The display parameter database, "DisplayParams.xml" in the "Support" folder of the
// calibrator resources: per brand, model name pattern and product (a resolution variant
// with a UI name), how the monitor is driven, its pixel density, the sensor position, the
// calibration mode, and the viewing booths that go with it with the chromaticities of
// their lamps. This file holds the format, the tree read from it, the record one product
// becomes, the list of all booths, loading, and the merge of definitions into a file.
// Matching a display to an entry is in displayParamsLookup.h.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct viewBoothEnum {
    struct lamp {
        std::string name; // the lamp's "type"
        int32_t code = 0;
        float x = 0, y = 0; // chromaticity, 0 when not given
    };
    std::string name;
    std::string shortName;
    int32_t code = 0;
    std::vector<lamp> lamps;
};

// One product of one model, as a display that matches it is driven.
struct ddcParams {
    std::string filter;        // the model's pattern without a trailing "*"
    std::string brand;         // the brand's name
    std::string uiName;        // the product's "uiname", or "*"
    std::string uiNameFilter;  // uiName with every "*" replaced by filter
    std::string displayUIName; // the UI name computed for the display that matched
    bool isWildcard = false;   // the pattern ended with "*": a prefix pattern
    int16_t ddc = 0;
    int32_t gainsInMonitor = 0; // 0 or 1
    int32_t luminanceLUTInMonitor = 0;
    int32_t rgbLUTsInMonitor = 0;
    int32_t ddcDelay = 0;
    int32_t ddcDelayBetweenBlocks = 0;
    int32_t brightnessMax = 0;
    int32_t gainStart = 0;
    int32_t gainEnd = 0;
    int32_t boothWhiteX = 0, boothWhiteY = 0; // the selected lamp's x, y times 10000
    int32_t resolutionWidth = 0, resolutionHeight = 0;
    float ppi = 0;
    std::string sensorPositionLandscape, sensorPositionPortrait;
    int32_t calibrationMode = -1;
    std::string rawFilter; // the "filter" attribute as written
    std::string rawUIName;
    std::vector<viewBoothEnum> viewBooths;

    // Whether the entry matches a display name; a match by pattern also appends the
    // display's UI name to displayUIName (displayParamsLookup.cpp).
    bool isCompatibleDisplay(const std::string& name, bool stripNumber, bool perfect);
    // The name's last two characters when they are a blank and a digit, else empty.
    static std::string displayNameIndexString(const std::string& name);
    // The name, a blank and the digit n (0, logged in "error.log", outside 0 to 9).
    static std::string displayNameAddIndexString(const std::string& name, int n);
};

// The tree the database is read into.
class xmlReader {
public:
    struct attribute {
        std::string name, value;
    };
    struct element {
        std::string name;
        std::vector<attribute> attributes;
        std::string body;
        std::vector<std::unique_ptr<element>> children;
        std::string brand; // for models: the brand's name

        const attribute* getAttributeByName(const std::string& attributeName) const;
        // The attribute's value, or `fallback` when the element has none.
        std::string attributeOr(const std::string& attributeName, const std::string& fallback) const;
        bool bodyBoolValue() const;
        // Elements of that name below this one, depth first, a parent before its
        // children, up to `limit` in all.
        void getElementsByName(const std::string& elementName, std::vector<element*>& out, size_t limit);
        element* addChild(const std::string& childName);
    };

    bool empty() const { return !mTop; }
    void clear() { mTop.reset(); }
    element* top() { return mTop.get(); }
    void setTop(std::unique_ptr<element> top) { mTop = std::move(top); }
    void getElementsByName(const std::string& elementName, std::vector<element*>& out, size_t limit);

private:
    std::unique_ptr<element> mTop;
};

// Limit of every element search.
constexpr size_t kDisplayParamsSearchLimit = 10000;

// Writes the path to standard error, loads the database, empties the older list.
bool parseDDCParamFile(const std::string& path);
// The load; true at once when a load has already succeeded.
bool displayParamsParseFile(const std::string& path);
// Reads the file into the tree.
bool parseDisplayParamsXml(const std::string& path);
// Fills the record from one model and one of its products.
void convert2ddcParams(const xmlReader::element* model, const xmlReader::element* product, ddcParams& params);
void parseViewboothCorrections(const xmlReader::element* product, ddcParams& params);
// The names of all booths of the database, and the lamp names of one.
std::vector<std::string> displayParamsViewBooths();
std::vector<std::string> displayParamsLamps(const std::string& boothName);
// Empties the tree, the booth list and the quick-match cache.
void unloadDDCParams();
// The tree of the loaded database (empty when none is loaded).
xmlReader& displayParamsTree();
bool displayParamsLoaded();

// Merges the brands, models and products of the definition text into the database file
// at `path` (or, with `remove`, removes the products it names). A missing file is made
// (root "adjustments") only with `write`. The file is replaced in one step; false, with a
// line in "calibrator.log", when the definition or the file cannot be read or the file
// cannot be saved.
bool updateDisplayParamsXml(const std::string& path, const std::string& definition, bool remove, bool write);

// Direct element children of a node with that name, in document order.
std::vector<xmlNodePtr> getChildrenNodes(xmlNodePtr node, const char* name);
xmlNodePtr findChild(xmlNodePtr node, const char* elementName, const char* attributeName, const std::string& value);
xmlNodePtr findBrand(xmlNodePtr node, const std::string& name);
xmlNodePtr findModel(xmlNodePtr brand, const std::string& filter);
xmlNodePtr findParameter(xmlNodePtr product, const std::string& name);
xmlNodePtr findViewbooth(xmlNodePtr product, const std::string& name);
xmlNodePtr findLamp(xmlNodePtr booth, const std::string& type);
// The first "product" child with that "uiname" and size; with both 0 on entry the size
// is taken from the first product of that UI name.
xmlNodePtr findProduct(xmlNodePtr model, const std::string& uiName, int& width, int& height);
