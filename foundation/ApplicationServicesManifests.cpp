// Readers of the proof server's substrate and spot-library manifests.
#include "foundation/ApplicationServices.h"

#include "foundation/myXmlDoc.h"

#include <cstring>

namespace {

constexpr size_t kMaxLibraryNameLength = 255;

// The attribute's value, or the default when the element has none.
std::string stringPropHere(xmlNodePtr element, const char* attribute, const std::string& defaultText)
{
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(attribute));
    if (!value)
        return defaultText;
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

bool isElementNamed(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Parses the manifest and hands each direct child of the root to `visit`. False only
// for a server error page.
template <typename Visit>
bool readManifest(const std::string& path, Visit visit)
{
    if (ApplicationServices::is404ErrorFile(path.c_str()))
        return false;
    xmlResetLastError();
    xmlDocPtr doc = readOutsideXmlFile(path.c_str(), kXmlParseStrictOptions);
    if (!doc) {
        // Read as an empty manifest, as before; the log keeps where and why.
        const xmlError* error = xmlGetLastError();
        gAppServicesLogs.printf("%s:%d: the manifest cannot be read: %s", path.c_str(), error ? error->line : 0,
                                error && error->message ? error->message : "refused or unreadable\n");
        return true;
    }
    if (xmlNodePtr root = xmlDocGetRootElement(doc))
        for (xmlNodePtr child = root->children; child; child = child->next)
            visit(child);
    xmlFreeDoc(doc);
    return true;
}

} // namespace

bool ApplicationServices::isSafeLibraryName(const std::string& name)
{
    // Names from the server become one folder below the cache folder: no separators,
    // no "..", nothing but letters, digits, multi-byte characters, blanks and a few marks.
    if (name.size() > kMaxLibraryNameLength || name == "." || name.find("..") != std::string::npos)
        return false;
    static const char kMarks[] = " -_.,()+&'#@!%=~^[]{}";
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80 ||
                        std::strchr(kMarks, c) != nullptr;
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// True for a library folder name that is safe; any other is logged as `refusal`, with the
// manifest's file and line.
bool safeOrRefused(const std::string& name, const char* refusal, const std::string& manifestPath, xmlNodePtr child)
{
    if (ApplicationServices::isSafeLibraryName(name))
        return true;
    gAppServicesLogs.printf("%s:%ld: %s:%s\n", manifestPath.c_str(), xmlGetLineNo(child), refusal, name.c_str());
    return false;
}

} // namespace

bool ApplicationServices::parseSubstrateManifestFile(const std::string& manifestPath, const std::string& baseFolder,
                                                     std::vector<std::string>& names, std::vector<std::string>& folders)
{
    return readManifest(manifestPath, [&](xmlNodePtr child) {
        if (!isElementNamed(child, "substrate"))
            return;
        const std::string name = stringPropHere(child, "name", "");
        const std::string folder = stringPropHere(child, "folder", "");
        if (!safeOrRefused(folder, "parseSubstrateManifestFile refused folder", manifestPath, child))
            return;
        names.push_back(name);
        folders.push_back(baseFolder + folder);
    });
}

bool ApplicationServices::parseSpotManifestFile(const std::string& manifestPath, const std::string& baseFolder,
                                                std::vector<std::string>& names, std::vector<std::string>& folders,
                                                const std::vector<std::string>* excludedNames)
{
    return readManifest(manifestPath, [&](xmlNodePtr child) {
        if (!isElementNamed(child, "spotlib"))
            return;
        const std::string name = stringPropHere(child, "name", "");
        if (excludedNames && !excludedNames->empty())
            for (const std::string& excluded : *excludedNames)
                if (excluded == name)
                    return;
        if (!safeOrRefused(name, "parseSpotManifestFile refused name", manifestPath, child))
            return;
        names.push_back(name);
        folders.push_back(baseFolder + name);
    });
}
