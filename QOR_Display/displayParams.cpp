// Reading "DisplayParams.xml" into its tree, converting products into records, the list of
// all viewing booths, and merging definitions into a database file.
#include "QOR_Display/displayParams.h"

#include "Profiling/DisplayServices.h"
#include "QOR_Display/displayParamsLookup.h"
#include "foundation/ApplicationServices.h"
#include "foundation/atomicFile.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the XML display database into a tree of plain elements, derives a booth list and records
// from it, and separately edits database files on disk. A load runs from parseDDCParamFile through
// displayParamsParseFile to parseDisplayParamsXml, which copies the wanted libxml2 nodes into the
// shared tree. convert2ddcParams turns one model and product of that tree into a record.
// updateDisplayParamsXml works on documents of its own and leaves the loaded tree alone, so a
// changed file takes effect only after unloadDDCParams and a new load. The tree, booth list and
// loaded flag are shared state that has to change together.
logz gDDCLog("DDC", "", false, "cyan", 0);

namespace {

// Owns every element; pointers taken from the tree dangle once it is cleared or given a new top.
xmlReader gDisplayParamsXml;
// Set only after displayParamsParseFile has succeeded; while it is set, further loads return at
// once, whatever path they name.
bool gDisplayParamsXmlParsed = false;
std::vector<viewBoothEnum> gDisplayParamsBoothEnums;

// The attribute's text; empty and false when the node has none.
bool nodeAttribute(xmlNodePtr node, const char* name, std::string& value)
{
    value.clear();
    // libxml2 hands back a copy that the caller must release with xmlFree, so the text goes into
    // the std::string first. An attribute that is present but empty still returns true.
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return false;
    value = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return true;
}

std::string nodeText(xmlNodePtr node)
{
    xmlChar* v = xmlNodeGetContent(node);
    std::string text = v ? reinterpret_cast<const char*>(v) : "";
    if (v)
        xmlFree(v);
    return text;
}

bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The leading decimal integer of a text (blanks and a sign may precede it), 0 without one.
int32_t leadingInt(const std::string& text)
{
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // long has 64 bits on some platforms, so the value is clamped before the cast: there
    // "99999999999" gives 2147483647 and not a wrapped number. " -12px" gives -12.
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Reads up to the first character that does not fit, so "92.5 dpi" gives 92.5, and text without a
// number gives 0.
float leadingNumber(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

bool flagText(const std::string& text)
{
    return text == "1" || text == "true" || text == "True" || text == "TRUE" || text == "yes" || text == "Yes" ||
           text == "YES";
}

// Finds the first direct child of that name whose attribute equals *value. A null value asks for
// the opposite, a child that lacks the attribute, which is how models without a filter are found
// again.
xmlReader::element* findByAttribute(xmlReader::element* parent, const std::string& childName,
                                    const std::string& attributeName, const std::string* value)
{
    for (auto& c : parent->children) {
        if (c->name != childName)
            continue;
        const xmlReader::attribute* a = c->getAttributeByName(attributeName);
        if ((!value && !a) || (value && a && a->value == *value))
            return c.get();
    }
    return nullptr;
}

void copyAttribute(xmlNodePtr node, const char* name, xmlReader::element* e)
{
    std::string v;
    if (nodeAttribute(node, name, v))
        e->attributes.push_back({name, v});
}

// Folds the lamps of one booth node into the booth element. Since readProduct may call this
// several times for the same booth, lamps of equal type share one element, and their coordinates
// are added behind those already there.
void readLamps(xmlNodePtr boothNode, xmlReader::element* booth)
{
    for (xmlNodePtr l = boothNode->children; l; l = l->next) {
        if (!isElement(l, "lamp"))
            continue;
        std::string type;
        const bool hasType = nodeAttribute(l, "type", type);
        // A lamp without a type cannot be told from another, so it gets an element of its own, and
        // its coordinates are not read.
        xmlReader::element* lamp = hasType ? findByAttribute(booth, "lamp", "type", &type) : nullptr;
        if (!lamp) {
            lamp = booth->addChild("lamp");
            copyAttribute(l, "type", lamp);
            copyAttribute(l, "code", lamp);
        }
        if (!hasType)
            continue;
        // Repeated coordinates are all kept in order; parseViewboothCorrections takes the first of
        // each, so the earliest value in the file wins.
        for (xmlNodePtr v = l->children; v; v = v->next)
            if (isElement(v, "xyY_x") || isElement(v, "xyY_y"))
                lamp->addChild(reinterpret_cast<const char*>(v->name))->body = nodeText(v);
    }
}

void readProduct(xmlNodePtr productNode, xmlReader::element* model)
{
    xmlReader::element* product = model->addChild("product");
    copyAttribute(productNode, "type", product);
    copyAttribute(productNode, "uiname", product);
    for (xmlNodePtr c = productNode->children; c; c = c->next) {
        if (isElement(c, "parameter")) {
            xmlReader::element* p = product->addChild("parameter");
            copyAttribute(c, "name", p);
            p->body = nodeText(c);
        } else if (isElement(c, "viewbooth")) {
            std::string name;
            if (!nodeAttribute(c, "name", name))
                continue;
            xmlReader::element* booth = findByAttribute(product, "viewbooth", "name", &name);
            if (!booth) {
                booth = product->addChild("viewbooth");
                copyAttribute(c, "name", booth);
                copyAttribute(c, "shortname", booth);
                copyAttribute(c, "code", booth);
            }
            readLamps(c, booth);
        }
    }
}

} // namespace

// ---- the tree

const xmlReader::attribute* xmlReader::element::getAttributeByName(const std::string& attributeName) const
{
    for (const attribute& a : attributes)
        if (a.name == attributeName)
            return &a;
    return nullptr;
}

std::string xmlReader::element::attributeOr(const std::string& attributeName, const std::string& fallback) const
{
    const attribute* a = getAttributeByName(attributeName);
    return a ? a->value : fallback;
}

bool xmlReader::element::bodyBoolValue() const { return flagText(body); }

void xmlReader::element::getElementsByName(const std::string& elementName, std::vector<element*>& out, size_t limit)
{
    // The limit counts what out already holds on entry, because its total size is tested. Matches
    // are searched as well, so an element nested in one of the same name is also found.
    for (auto& c : children) {
        if (out.size() >= limit)
            return;
        if (c->name == elementName)
            out.push_back(c.get());
        c->getElementsByName(elementName, out, limit);
    }
}

xmlReader::element* xmlReader::element::addChild(const std::string& childName)
{
    // Children are held by unique_ptr, so the returned pointer survives later growth of the
    // vector; the loaders rely on this while they add siblings.
    children.push_back(std::make_unique<element>());
    children.back()->name = childName;
    return children.back().get();
}

void xmlReader::getElementsByName(const std::string& elementName, std::vector<element*>& out, size_t limit)
{
    if (mTop)
        mTop->getElementsByName(elementName, out, limit);
}

xmlReader& displayParamsTree() { return gDisplayParamsXml; }
bool displayParamsLoaded() { return gDisplayParamsXmlParsed; }

// ---- loading

bool parseDisplayParamsXml(const std::string& path)
{
    // The old tree goes first, so a failed read leaves it empty and the next lookup can try again.
    gDisplayParamsXml.clear();
    // This is the path the lookup builds when the resources path is an empty string.
    if (path == "/Support/DisplayParams.xml")
        return false; // no resources folder
    std::fprintf(stderr, "DISPLAYPARAMS path=%s\n", path.c_str());
    // A database that is not installed is not parsed: the parser would only complain of it.
    xmlDocPtr doc = fileExists(path) ? readOutsideXmlFile(path.c_str(), kXmlParseRecoverOptions) : nullptr;
    if (!doc) {
        gDDCLog.printf("parseDisplayParamsXml error: %s\n", "invalid input xmlDefinition");
        ApplicationServices::appendLog("calibrator.log", "parseDisplayParamsXml error: %s\n",
                                       "invalid input xmlDefinition string");
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        ApplicationServices::appendLog("calibrator.log", "parseDisplayParamsXml error: %s\n",
                                       "corrupted whitePointUpdates.xml file");
        xmlFreeDoc(doc);
        return false;
    }
    auto top = std::make_unique<xmlReader::element>();
    top->name = "displays";
    for (xmlNodePtr b = root->children; b; b = b->next) {
        if (!isElement(b, "brand"))
            continue;
        std::string brandName;
        if (!nodeAttribute(b, "name", brandName))
            continue;
        xmlReader::element* brand = findByAttribute(top.get(), "brand", "name", &brandName);
        // Only the first element of a brand name brings in new models. A later one can still add
        // products to models already known, and its other models are skipped.
        const bool firstOfName = brand == nullptr;
        if (firstOfName) {
            brand = top->addChild("brand");
            brand->attributes.push_back({"name", brandName});
        }
        for (xmlNodePtr m = b->children; m; m = m->next) {
            if (!isElement(m, "model"))
                continue;
            std::string filter;
            const bool hasFilter = nodeAttribute(m, "filter", filter);
            xmlReader::element* model = findByAttribute(brand, "model", "filter", hasFilter ? &filter : nullptr);
            if (!model) {
                if (!firstOfName) {
                    ApplicationServices::appendLog(
                        "calibrator.log", "updateDisplayParamsXml update: added new model %s\n", filter.c_str());
                    continue;
                }
                model = brand->addChild("model");
                if (hasFilter)
                    model->attributes.push_back({"filter", filter});
                // The tree has no parent links, so the model carries the brand name that
                // convert2ddcParams needs.
                model->brand = brandName;
            }
            for (xmlNodePtr p = m->children; p; p = p->next)
                if (isElement(p, "product"))
                    readProduct(p, model);
        }
    }
    xmlFreeDoc(doc);
    gDisplayParamsXml.setTop(std::move(top));
    return true;
}

bool displayParamsParseFile(const std::string& given)
{
    if (gDisplayParamsXmlParsed)
        return true;
    // The old file name has 13 characters, so "/r/Support/DDCParams.txt" becomes
    // "/r/Support/DisplayParams.xml"; the cut assumes that the name ends the path.
    std::string path = given;
    // The older text database is never read: its name stands for the XML file beside it.
    if (path.find("DDCParams.txt") != std::string::npos && path.size() >= 13)
        path = path.substr(0, path.size() - 13) + "DisplayParams.xml";
    if (!parseDisplayParamsXml(path))
        return false;
    gDisplayParamsXmlParsed = true;
    gDisplayParamsBoothEnums.clear();
    std::vector<xmlReader::element*> booths;
    gDisplayParamsXml.getElementsByName("viewbooth", booths, kDisplayParamsSearchLimit);
    for (xmlReader::element* b : booths) {
        const xmlReader::attribute* name = b->getAttributeByName("name");
        if (!name) {
            gDDCLog.printf("DisplayParams.xml ERROR: missing name attribute for viewbooth %s\n", b->name.c_str());
            continue;
        }
        // Points into the vector, so it is used only within this turn of the loop, before another
        // emplace_back can move the entries.
        viewBoothEnum* entry = nullptr;
        for (viewBoothEnum& e : gDisplayParamsBoothEnums)
            if (e.name == name->value) {
                entry = &e;
                break;
            }
        if (!entry) {
            gDisplayParamsBoothEnums.emplace_back();
            entry = &gDisplayParamsBoothEnums.back();
            entry->name = name->value;
            // The first booth of a name fixes its short name and code; later ones only contribute
            // lamps not seen yet.
            entry->shortName = b->attributeOr("shortname", name->value);
            entry->code = leadingInt(b->attributeOr("code", "0"));
        }
        std::vector<xmlReader::element*> lamps;
        b->getElementsByName("lamp", lamps, kDisplayParamsSearchLimit);
        for (xmlReader::element* l : lamps) {
            const xmlReader::attribute* type = l->getAttributeByName("type");
            if (!type) {
                gDDCLog.printf("DisplayParams.xml ERROR: missing name attribute for lamp %s in viewbooth %s\n",
                               l->name.c_str(), b->name.c_str());
                continue;
            }
            bool known = false;
            for (const auto& have : entry->lamps)
                known = known || have.name == type->value;
            // Coordinates stay 0 in this list. They belong to a product and are read by
            // parseViewboothCorrections.
            if (!known)
                entry->lamps.push_back({type->value, leadingInt(l->attributeOr("code", "0")), 0, 0});
        }
    }
    return true;
}

bool parseDDCParamFile(const std::string& path)
{
    std::fprintf(stderr, "READ DISPLAYPARAMS at : %s\n", path.c_str());
    const bool wasLoaded = gDisplayParamsXmlParsed;
    const bool ok = displayParamsParseFile(path);
    if (ok) {
        // The naming hook has to be in place before the displays are queried, so that names asked
        // for during the query can come from the database.
        displayParamsInstallServices();
        // Displays named before the database came keep their own names until asked again.
        if (!wasLoaded)
            DisplayServices::queryDisplays(true);
    }
    return ok;
}

void unloadDDCParams()
{
    gDisplayParamsXml.clear();
    gDisplayParamsBoothEnums.clear();
    // Quick matches go as well, because they hold records copied from the old tree. The selected
    // booth and lamp stay, and the next search finds an empty tree and loads again.
    displayParamsClearQuickMatches();
    gDisplayParamsXmlParsed = false;
}

std::vector<std::string> displayParamsViewBooths()
{
    std::vector<std::string> names;
    for (const auto& b : gDisplayParamsBoothEnums)
        names.push_back(b.name);
    return names;
}

std::vector<std::string> displayParamsLamps(const std::string& boothName)
{
    std::vector<std::string> names;
    for (const auto& b : gDisplayParamsBoothEnums)
        if (b.name == boothName) {
            for (const auto& l : b.lamps)
                names.push_back(l.name);
            break;
        }
    return names;
}

const std::vector<viewBoothEnum>& displayParamsBoothEnums() { return gDisplayParamsBoothEnums; }

// ---- conversion

void parseViewboothCorrections(const xmlReader::element* product, ddcParams& params)
{
    params.viewBooths.clear();
    for (const auto& b : product->children) {
        if (b->name != "viewbooth")
            continue;
        const xmlReader::attribute* name = b->getAttributeByName("name");
        if (!name)
            continue;
        viewBoothEnum booth;
        booth.name = name->value;
        booth.shortName = b->attributeOr("shortname", name->value);
        booth.code = leadingInt(b->attributeOr("code", "0"));
        for (const auto& l : b->children) {
            if (l->name != "lamp" || !l->getAttributeByName("type"))
                continue;
            viewBoothEnum::lamp lamp;
            lamp.name = l->getAttributeByName("type")->value;
            lamp.code = leadingInt(l->attributeOr("code", "0"));
            // Flags and not a test for 0 decide whether a coordinate was given, so a first value
            // of 0 is kept.
            bool haveX = false, haveY = false;
            for (const auto& v : l->children) {
                if (v->name == "xyY_x" && !haveX) {
                    lamp.x = leadingNumber(v->body);
                    haveX = true;
                } else if (v->name == "xyY_y" && !haveY) {
                    lamp.y = leadingNumber(v->body);
                    haveY = true;
                }
            }
            booth.lamps.push_back(lamp);
        }
        params.viewBooths.push_back(std::move(booth));
    }
}

void convert2ddcParams(const xmlReader::element* model, const xmlReader::element* product, ddcParams& params)
{
    params.rawFilter = model->attributeOr("filter", "");
    params.filter = params.rawFilter;
    // Only one trailing star is cut: "ABC*" gives the prefix "ABC" with isWildcard set, while a
    // star elsewhere stays an ordinary character.
    params.isWildcard = !params.filter.empty() && params.filter.back() == '*';
    if (params.isWildcard)
        params.filter.pop_back();
    params.brand = model->brand;
    params.uiName = product->attributeOr("uiname", "*");
    params.rawUIName = params.uiName;
    params.uiNameFilter.clear();
    // With the filter "ABC", a UI name of "* Pro" becomes "ABC Pro", and a product without a UI
    // name, taken as "*", becomes "ABC".
    for (char c : params.uiName) {
        if (c == '*')
            params.uiNameFilter += params.filter;
        else
            params.uiNameFilter += c;
    }

    // The defaults are set anew for each product, because one record serves a whole search. They
    // differ from the struct's own: both delays start at -1, and brightnessMax, gainStart and
    // gainEnd at 100. displayUIName is left to the caller.
    params.ddc = 0;
    params.gainsInMonitor = params.luminanceLUTInMonitor = params.rgbLUTsInMonitor = 0;
    params.ddcDelay = params.ddcDelayBetweenBlocks = -1;
    params.brightnessMax = params.gainStart = params.gainEnd = 100;
    params.resolutionWidth = params.resolutionHeight = 0;
    params.ppi = 0;
    params.sensorPositionLandscape.clear();
    params.sensorPositionPortrait.clear();
    params.calibrationMode = -1;
    // Later parameters of the same name overwrite earlier ones, and unknown names are ignored.
    for (const auto& p : product->children) {
        if (p->name != "parameter")
            continue;
        const std::string name = p->attributeOr("name", "");
        const std::string& v = p->body;
        if (name == "ddc")
            params.ddc = static_cast<int16_t>(leadingInt(v));
        else if (name == "gains")
            params.gainsInMonitor = flagText(v) ? 1 : 0;
        else if (name == "lum_lut")
            params.luminanceLUTInMonitor = flagText(v) ? 1 : 0;
        else if (name == "rgb_lut")
            params.rgbLUTsInMonitor = flagText(v) ? 1 : 0;
        else if (name == "delay" || name == "ddc_delay")
            params.ddcDelay = leadingInt(v);
        else if (name == "delay_between_blocks" || name == "ddc_delay_between_blocks")
            params.ddcDelayBetweenBlocks = leadingInt(v);
        else if (name == "brightness_max")
            params.brightnessMax = leadingInt(v);
        else if (name == "gain_start")
            params.gainStart = leadingInt(v);
        else if (name == "gain_end")
            params.gainEnd = leadingInt(v);
        else if (name == "resolution_width")
            params.resolutionWidth = leadingInt(v);
        else if (name == "resolution_height")
            params.resolutionHeight = leadingInt(v);
        else if (name == "ppi" || name == "dpi")
            params.ppi = leadingNumber(v);
        else if (name == "sensor_position_landscape")
            params.sensorPositionLandscape = v;
        else if (name == "sensor_position_portrait")
            params.sensorPositionPortrait = v;
        else if (name == "calibration_mode")
            params.calibrationMode = uiUtils::string2Int(v);
    }
    parseViewboothCorrections(product, params);
}

// ---- the merge

std::vector<xmlNodePtr> getChildrenNodes(xmlNodePtr node, const char* name)
{
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (isElement(c, name))
            out.push_back(c);
    return out;
}

// Returns the first match. A child without the attribute is never a match, not even for an empty
// value, and a null node gives null, so calls can be chained.
xmlNodePtr findChild(xmlNodePtr node, const char* elementName, const char* attributeName, const std::string& value)
{
    for (xmlNodePtr c : getChildrenNodes(node, elementName)) {
        std::string v;
        if (nodeAttribute(c, attributeName, v) && v == value)
            return c;
    }
    return nullptr;
}

xmlNodePtr findBrand(xmlNodePtr node, const std::string& name) { return findChild(node, "brand", "name", name); }
xmlNodePtr findModel(xmlNodePtr brand, const std::string& filter)
{
    return findChild(brand, "model", "filter", filter);
}
xmlNodePtr findParameter(xmlNodePtr product, const std::string& name)
{
    return findChild(product, "parameter", "name", name);
}
xmlNodePtr findViewbooth(xmlNodePtr product, const std::string& name)
{
    return findChild(product, "viewbooth", "name", name);
}
xmlNodePtr findLamp(xmlNodePtr booth, const std::string& type) { return findChild(booth, "lamp", "type", type); }

namespace {

int productSize(xmlNodePtr product, const char* parameter)
{
    xmlNodePtr p = findParameter(product, parameter);
    return p ? leadingInt(nodeText(p)) : 0;
}

// Copies into `target` what it lacks of `source`: parameters by name, booths by name,
// and lamps by type of the booths both have.
void completeProduct(xmlNodePtr target, xmlNodePtr source)
{
    // What the target already has wins and is not compared. Deep copies are added, so the source
    // keeps its nodes.
    for (xmlNodePtr p : getChildrenNodes(source, "parameter")) {
        std::string name;
        if (nodeAttribute(p, "name", name) && !findParameter(target, name))
            xmlAddChild(target, xmlCopyNode(p, 1));
    }
    for (xmlNodePtr b : getChildrenNodes(source, "viewbooth")) {
        std::string name;
        if (!nodeAttribute(b, "name", name))
            continue;
        xmlNodePtr mine = findViewbooth(target, name);
        if (!mine) {
            xmlAddChild(target, xmlCopyNode(b, 1));
            continue;
        }
        // A lamp is copied whole when its type is new; one that both have keeps the target's
        // coordinates, even if the target gives none.
        for (xmlNodePtr l : getChildrenNodes(b, "lamp")) {
            std::string type;
            if (nodeAttribute(l, "type", type) && !findLamp(mine, type))
                xmlAddChild(mine, xmlCopyNode(l, 1));
        }
    }
}

void mergeError(const char* what)
{
    ApplicationServices::appendLog("calibrator.log", "updateDisplayParamsXml error: %s\n", what);
}

} // namespace

xmlNodePtr findProduct(xmlNodePtr model, const std::string& uiName, int& width, int& height)
{
    std::vector<xmlNodePtr> products;
    for (xmlNodePtr p : getChildrenNodes(model, "product")) {
        std::string name;
        if (nodeAttribute(p, "uiname", name) && name == uiName)
            products.push_back(p);
    }
    if (products.empty())
        return nullptr;
    // With no size asked for and products of 1920x1080 and 2560x1440 under this UI name, width and
    // height become 1920 and 1080, and the first product is returned. A request with just one of
    // the two at 0 is compared as it is.
    if (width == 0 && height == 0) {
        width = productSize(products.front(), "resolution_width");
        height = productSize(products.front(), "resolution_height");
    }
    for (xmlNodePtr p : products)
        if (productSize(p, "resolution_width") == width && productSize(p, "resolution_height") == height)
            return p;
    return nullptr;
}

// Runs in three stages: the definition is walked against the file's tree, products to be removed
// are collected and then freed, and the result is written. Both documents belong to this method
// and are freed on every way out.
bool updateDisplayParamsXml(const std::string& path, const std::string& definition, bool remove, bool write)
{
    xmlDocPtr def =
        readOutsideXml(definition.data(), definition.size(), "UTF-8", kXmlParseStrictOptions, "xmlDefinition");
    if (!def) {
        mergeError("invalid input xmlDefinition string");
        return false;
    }
    xmlNodePtr defRoot = xmlDocGetRootElement(def);
    if (!defRoot) {
        mergeError("corrupted input xmlDefinition string");
        xmlFreeDoc(def);
        return false;
    }
    xmlDocPtr doc = readOutsideXmlFile(path.c_str(), kXmlParseStrictOptions);
    if (!doc) {
        if (!write) {
            ApplicationServices::appendLog("calibrator.log", "updateDisplayParamsXml error: missing file: %s\n",
                                           path.c_str());
            xmlFreeDoc(def);
            return false;
        }
        doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        xmlDocSetRootElement(doc, xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("adjustments")));
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        mergeError("corrupted whitePointUpdates.xml file");
        xmlFreeDoc(doc);
        xmlFreeDoc(def);
        return false;
    }

    std::vector<xmlNodePtr> removedProducts, prunedModels, prunedBrands;
    for (xmlNodePtr defBrand : getChildrenNodes(defRoot, "brand")) {
        std::string brandName;
        // A missing name reads as "", which findChild matches only against an attribute that is
        // present and empty; otherwise the brand is added.
        nodeAttribute(defBrand, "name", brandName);
        xmlNodePtr brand = findBrand(root, brandName);
        if (!brand) {
            // The copy is made for doc, because the definition and all its nodes are freed at the
            // end. The whole brand comes with it, so its models need no further visit.
            xmlAddChild(root, xmlDocCopyNode(defBrand, doc, 1));
            ApplicationServices::appendLog("calibrator.log", "updateDisplayParamsXml update: added new brand %s\n",
                                           brandName.c_str());
            continue;
        }
        for (xmlNodePtr defModel : getChildrenNodes(defBrand, "model")) {
            std::string filter;
            nodeAttribute(defModel, "filter", filter);
            xmlNodePtr model = findModel(brand, filter);
            if (!model) {
                xmlAddChild(brand, xmlDocCopyNode(defModel, doc, 1));
                ApplicationServices::appendLog("calibrator.log", "updateDisplayParamsXml update: added new model %s\n",
                                               filter.c_str());
                continue;
            }
            for (xmlNodePtr defProduct : getChildrenNodes(defModel, "product")) {
                std::string uiName;
                nodeAttribute(defProduct, "uiname", uiName);
                int width = productSize(defProduct, "resolution_width");
                int height = productSize(defProduct, "resolution_height");
                // The call may change width and height, so the log lines below show the size that
                // was matched.
                xmlNodePtr product = findProduct(model, uiName, width, height);
                if (!product) {
                    xmlAddChild(model, xmlDocCopyNode(defProduct, doc, 1));
                    ApplicationServices::appendLog("calibrator.log",
                                                   "updateDisplayParamsXml update: added new product %s %dx%d\n",
                                                   uiName.c_str(), width, height);
                } else if (remove) {
                    // Removal is put off until the walk is done, so nodes still being searched
                    // stay valid. The list holds each product once, since two definitions can
                    // match the same one and it must not be freed twice.
                    bool marked = false;
                    for (xmlNodePtr p : removedProducts)
                        marked = marked || p == product;
                    if (!marked)
                        removedProducts.push_back(product);
                    prunedModels.push_back(model);
                    prunedBrands.push_back(brand);
                    ApplicationServices::appendLog("calibrator.log",
                                                   "updateDisplayParamsXml update: removed existing product %s %dx%d\n",
                                                   uiName.c_str(), width, height);
                } else {
                    // The definition's product is completed from the file's one, so its values win
                    // and the rest survives: if it has ppi alone and the file has ppi and ddc, the
                    // new product takes ppi from the definition and ddc from the file.
                    completeProduct(defProduct, product);
                    xmlNodePtr replacement = xmlDocCopyNode(defProduct, doc, 1);
                    // xmlReplaceNode only unlinks the old node, so it has to be freed by hand.
                    xmlReplaceNode(product, replacement);
                    xmlFreeNode(product);
                    ApplicationServices::appendLog(
                        "calibrator.log", "updateDisplayParamsXml update: replaced existing product %s %dx%d\n",
                        uiName.c_str(), width, height);
                }
            }
        }
    }
    for (xmlNodePtr p : removedProducts) {
        xmlUnlinkNode(p);
        xmlFreeNode(p);
    }
    // Frees the collected nodes that have no such child left. For a repeat only the pointer value
    // is compared, as the node may already be gone; the seen test must therefore come before the
    // look at its children.
    auto prune = [](std::vector<xmlNodePtr>& nodes, const char* child) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            bool seen = false;
            for (size_t j = 0; j < i; ++j)
                seen = seen || nodes[j] == nodes[i];
            if (!seen && getChildrenNodes(nodes[i], child).empty()) {
                xmlUnlinkNode(nodes[i]);
                xmlFreeNode(nodes[i]);
            }
        }
    };
    // Models come first, since a brand can become empty only after its empty models are gone.
    // Empty nodes that lost no product here stay.
    prune(prunedModels, "product");
    prune(prunedBrands, "model");

    bool saved = true;
    // Without write the merge takes place in memory and is dropped, which still tells whether both
    // texts can be read and leaves the file alone.
    if (write) {
        xmlChar* bytes = nullptr;
        int size = 0;
        // Allocates the text, which is released with xmlFree; on failure bytes stays null and the
        // method returns false.
        xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "UTF-8", 1);
        saved = bytes && writeFileAtomically(path, bytes, static_cast<size_t>(size));
        if (bytes)
            xmlFree(bytes);
        if (!saved)
            ApplicationServices::appendLog("calibrator.log", "updateDisplayParamsXml error: cannot save %s\n",
                                           path.c_str());
    }
    xmlFreeDoc(doc);
    xmlFreeDoc(def);
    return saved;
}
