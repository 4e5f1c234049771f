// The info panel's papers and substrates without the viewer: the lists read from the
// manifests and library files in a server's cache folder, the two combos' descriptions,
// the paper lookups and the Lab answer made into paper colour data.
#include "viewer/panels/papersSubstrates.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "server/libraryPaths.h"
#include "widgets/colorsListWidget.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

std::string attr(const std::string& text) { return xmlEscape(text); }

bool present(const std::string& path) { return !path.empty() && fileExists(path); }

// Appends to whatever defs already holds, so callers choose the order of the rows by the order of
// their calls; a missing manifest adds nothing.
void readSubstrateManifest(const std::string& path, const std::string& prefix, std::vector<substrateDef>& defs)
{
    if (!present(path))
        return;
    std::vector<std::string> names, folders;
    ApplicationServices::parseSubstrateManifestFile(path, prefix, names, folders);
    // The parser fills two parallel lists; stopping at the shorter one keeps a name from being
    // paired with a folder that is not there.
    for (size_t i = 0; i < names.size() && i < folders.size(); ++i)
        defs.push_back({names[i], folders[i]});
}

void readLibraryManifest(const std::string& path, std::vector<std::string>& names,
                         const std::vector<std::string>* excluded)
{
    if (!present(path))
        return;
    std::vector<std::string> ignored;
    ApplicationServices::parseSpotManifestFile(path, "", names, ignored, excluded);
}

// The last index whose name is `current`; 0 when none.
template <typename Defs>
int32_t lastNamed(const Defs& defs, const std::string& current)
{
    // The 0 for no match is also a real index, so callers cannot tell it from a match on the first
    // row. For substrates that row is "Default".
    int32_t selected = 0;
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name == current)
            selected = static_cast<int32_t>(i);
    return selected;
}

std::string trimmedBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A whole piece as one finite number.
std::optional<float> numberOf(const std::string& piece)
{
    const std::string text = trimmedBlanks(piece);
    if (text.empty())
        return std::nullopt;
    // strtof sets errno on a range error but never clears it, so an old ERANGE would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The end check refuses trailing text such as "12abc"; the finite check refuses "inf" and
    // "nan", which strtof accepts as numbers.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// ---- substrates ----

std::vector<substrateDef> readSubstrateDefs(const std::string& serverFolder, bool supportsCompanies,
                                            const std::string& companyId)
{
    // The built-in row comes first and stays even without a server folder, so the list is never
    // empty and index 0 can serve as the fallback selection.
    std::vector<substrateDef> defs = {{"Default", "Default"}};
    if (serverFolder.empty())
        return defs;
    // The folder is joined without a separator, so serverFolder must already end with a slash.
    readSubstrateManifest(serverFolder + "Substrates/0/manifest.xml", "0/", defs);
    if (hasCompanyLibrary(supportsCompanies, companyId))
        readSubstrateManifest(
            companyManifestLocalPath(serverFolder, "Substrates", supportsCompanies, companyId, "manifest.xml"),
            libraryCompanyFolder(supportsCompanies, companyId), defs);
    return defs;
}

// Rows follow the order of defs one for one, which is what lets an index into defs serve as the
// selected row. Each row's data is the Base64 of "name|folder", so the first row of
// readSubstrateDefs carries "Default|Default" encoded.
listComboFill substratesComboFill(const std::vector<substrateDef>& defs, const std::string& current)
{
    listComboFill fill;
    fill.description = "<root>";
    for (const auto& def : defs)
        fill.description += "<listItem color='dark grey' height='22' text='" + attr("    " + def.name) +
                            "' textColor='white' data='" + attr(Base64::encode(def.name + "|" + def.folder)) + "'/>";
    fill.description += "</root>";
    fill.selected = lastNamed(defs, current);
    return fill;
}

// ---- papers ----

paperLibraryList readPaperLibraryList(const std::string& serverFolder, bool supportsCompanies,
                                      const std::string& companyId)
{
    paperLibraryList list;
    if (serverFolder.empty())
        return list;
    std::vector<std::string> leftOut, defaults, company;
    readLibraryManifest(serverFolder + "Spots/obsoletePapersManifest.xml", leftOut, nullptr);
    readLibraryManifest(serverFolder + "Spots/defaultPapersManifest.xml", defaults, nullptr);
    // This must come before the company manifest is read: its parse is given the obsolete and the
    // default names together as exclusions. The default manifest itself is read without any.
    leftOut.insert(leftOut.end(), defaults.begin(), defaults.end());
    const std::string folder =
        hasCompanyLibrary(supportsCompanies, companyId) ? libraryCompanyFolder(supportsCompanies, companyId) : "";
    readLibraryManifest(
        companyManifestLocalPath(serverFolder, "Spots", supportsCompanies, companyId, "papersManifest.xml"), company,
        &leftOut);
    // A name becomes "Spots/<name>.xml" here and on the server: only plain names do.
    const auto add = [&](const std::string& name, const std::string& prefix) {
        if (!isPlainLibraryValue(name) || name.find('/') != std::string::npos)
            return;
        // Both lists grow together, so folders[i] belongs to libraries[i]; a refused name must
        // skip both.
        list.libraries.push_back(name);
        list.folders.push_back(prefix);
    };
    for (const auto& name : defaults)
        add(name, "");
    for (const auto& name : company)
        add(name, folder);
    return list;
}

// Returns the number of papers added, the heading not counted. On 0 defs is as it was, whether the
// file was missing, a stored 404 answer, malformed or without papers.
size_t appendPaperLibrary(std::vector<paperDef>& defs, const std::string& path, const std::string& library)
{
    if (!present(path) || ApplicationServices::is404ErrorFile(path.c_str()))
        return 0;
    // The library's heading goes first; it and the papers stay only once the whole file has
    // been read well formed and held a paper.
    const size_t start = defs.size();
    defs.push_back({library, "[]", "", true});
    std::string root;
    // Papers are appended while the file is being read, so a file that turns out malformed near
    // its end has already left rows in defs; the resize below takes them out again.
    const bool read = streamOutsideXmlFile(path.c_str(), kXmlParseStrictOptions, root,
                                           [&](xmlTextReaderPtr reader, const xmlChar* name) {
                                               if (xmlStrcmp(name, BAD_CAST "p") != 0)
                                                   return;
                                               std::string paper = readerAttribute(reader, "n");
                                               defs.push_back({paper, paper, readerAttribute(reader, "c"), false});
                                           });
    // The heading is not a paper: with 5 entries before and 3 papers read, defs holds 9 and 9 - 5
    // - 1 gives 3.
    const size_t added = defs.size() - start - 1;
    if (!read || added == 0) {
        defs.resize(start);
        return 0;
    }
    return added;
}

// Every entry, heading or paper, makes exactly one row, so indexes into defs are row numbers too.
listComboFill papersComboFill(const std::vector<paperDef>& defs, const std::string& current,
                              const std::string& currentColorOrg)
{
    listComboFill fill;
    fill.rowShape.pitch = 22;
    size_t chars = 0;
    // Base64 turns each started group of 3 bytes into 4 characters: 10 bytes give (10 + 2) / 3 * 4
    // = 16.
    for (const auto& def : defs)
        chars += def.name.size() + 6 + (def.data.size() + 2) / 3 * 4;
    fill.rows.reserve(defs.size(), chars);
    // Row of the heading last passed, given to the papers after it as their parent; papers ahead
    // of any heading keep -1.
    int32_t branch = -1;
    for (const auto& def : defs) {
        if (def.isLibrary) {
            // Taken before the heading is added, when the row count is still the index the heading
            // will get.
            branch = static_cast<int32_t>(fill.rows.size());
            fill.rows.add(paperLibraryHeading(def.name), Base64::encode(def.data), {}, "cyan").branch = true;
            continue;
        }
        fill.rows.add("    " + def.name, Base64::encode(def.data)).parent = branch;
    }
    fill.selected = lastNamed(defs, current);
    // One paper name can occur in several libraries, so the colour data decides between them. With
    // "Matte" at rows 1 and 5, the name alone selects 5; colour data found only at row 1 selects
    // 1. When no paper matches both, the choice by name stands.
    if (!currentColorOrg.empty())
        for (size_t i = 0; i < defs.size(); ++i)
            if (!defs[i].isLibrary && defs[i].name == current && defs[i].colorOrg == currentColorOrg)
                fill.selected = static_cast<int32_t>(i);
    return fill;
}

// paperNamed compares this text with the heading it is given, so a change of format here also
// changes which headings the lookups recognise.
std::string paperLibraryHeading(const std::string& library)
{
    return "[" + colorsListWidget::libraryName4UI(library) + "]";
}

namespace {

// The entry of the paper of that name under the heading, else the first of that name;
// its library beside it. Null when no paper has that name.
std::pair<const paperDef*, std::string> paperNamed(const std::vector<paperDef>& defs, const std::string& name,
                                                   const std::string& heading)
{
    // Kept as the fallback while the scan goes on looking for the wanted heading. The pointer
    // refers into defs and holds only while that vector is unchanged.
    std::pair<const paperDef*, std::string> first{nullptr, {}};
    std::string library;
    for (const auto& def : defs) {
        if (def.isLibrary) {
            library = def.name;
            continue;
        }
        if (def.name != name)
            continue;
        // Papers listed before any heading have no library and can be found only through the
        // fallback.
        if (!heading.empty() && !library.empty() && paperLibraryHeading(library) == heading)
            return {&def, library};
        if (!first.first)
            first = {&def, library};
    }
    return first;
}

} // namespace

// An empty result means either that no paper has the name or that the paper found carries no
// colour data.
std::string paperColorOrgFromName(const std::vector<paperDef>& defs, const std::string& name,
                                  const std::string& heading)
{
    const auto found = paperNamed(defs, name, heading);
    return found.first ? found.first->colorOrg : std::string();
}

// Empty when no paper has the name, or when the one found stands before any heading.
std::string paperLibraryFromName(const std::vector<paperDef>& defs, const std::string& name, const std::string& heading)
{
    return paperNamed(defs, name, heading).second;
}

// ---- the Lab answer ----

std::string unquotedArgument(const std::string& text)
{
    std::string out = trimmedBlanks(text);
    // The length check keeps a lone quote from counting as both ends. Only one pair is removed,
    // and blanks inside it stay.
    if (out.size() >= 2 && out.front() == '\'' && out.back() == '\'')
        out = out.substr(1, out.size() - 2);
    return out;
}

// Decodes Base64 text such as "95.5|-0.3|2" into 95.5, -0.3 and 2. One missing or unreadable
// number refuses the whole answer, so a partly filled result is never returned.
std::optional<std::array<float, 3>> readLabAnswer(const std::string& argument)
{
    const std::string answer = Base64::decode(unquotedArgument(argument));
    std::array<float, 3> lab{};
    size_t start = 0;
    for (size_t i = 0; i < 3; ++i) {
        const size_t bar = answer.find('|', start);
        // The first two numbers must end at a bar; the third may run to the end of the text. If a
        // bar follows the third, whatever comes after it is ignored.
        if (bar == std::string::npos && i < 2)
            return std::nullopt;
        const auto value = numberOf(answer.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!value)
            return std::nullopt;
        lab[i] = *value;
        start = bar == std::string::npos ? answer.size() : bar + 1;
    }
    return lab;
}

// With colour data "abc" and the values 95.5, -0.3 and 2 the result is "abc_95.5|-0.3|2". The
// stream's default format keeps six significant digits, so 0.1234567 is written as 0.123457.
std::string paperColorData(const std::string& colorOrg, const std::array<float, 3>& lab)
{
    std::ostringstream out;
    out << colorOrg << "_" << lab[0] << "|" << lab[1] << "|" << lab[2];
    return out.str();
}
