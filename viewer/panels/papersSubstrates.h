// The info panel's papers and substrates: the entries of its two lists, read from the
// substrate manifests and from the paper manifests and library files below a server's
// cache folder; the list descriptions of the papers and substrates combos; the lookups of
// a paper's colour and library; and the server's Lab answer made into the paper colour
// data the image's paper white reads. None of it needs a viewer.
//
// Texts that travel in action text (paper names, "name|folder" of a substrate, library
// names) are Base64 in the combos' data and in the queued actions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qor_overdraw/qorListRowRecipe.h"

// One entry of the paper list: a paper, or the heading of the library whose papers follow.
struct paperDef {
    std::string name;     // the paper's name; the library's for a heading
    std::string data;     // what a choice of the entry reports: the name; "[]" for a heading
    std::string colorOrg; // the library's colour: decimal 0xRRGGBB; "0" for "None"; "" for a heading
    bool isLibrary = false;
};

// One entry of the substrate list.
struct substrateDef {
    std::string name;   // as shown
    std::string folder; // below the server's substrate root: "0/…" or "<company>/…"; "Default" first
};

// What a combo is given: its list description, or its rows as records of plain entries of
// one shape, and the index to select.
struct listComboFill {
    std::string description;
    qorListRecords rows;
    qorListItemEntry rowShape;
    int32_t selected = 0;
};

// "Default", then company 0's substrates ("0/" + folder) and, when the server has
// companies and the user's company is neither "0" nor empty, the company's ("<id>/" +
// folder), each in manifest order. A missing manifest or an error page adds nothing.
std::vector<substrateDef> readSubstrateDefs(const std::string& serverFolder, bool supportsCompanies,
                                            const std::string& companyId);

// One listItem per entry; the last entry named `current` is selected, 0 when none is.
listComboFill substratesComboFill(const std::vector<substrateDef>& defs, const std::string& current);

// The paper libraries to read and, for each, the folder of its address on the server:
// the default libraries first (folder ""), then the company's (folder "<id>/") without
// the withdrawn ones and without those already read as default. A name that could not
// name a file below the cache folder is left out.
struct paperLibraryList {
    std::vector<std::string> libraries, folders;
};
paperLibraryList readPaperLibraryList(const std::string& serverFolder, bool supportsCompanies,
                                      const std::string& companyId);

// Appends one library file's papers (every "p" child of the root: "n" name, "c" colour),
// after a heading for the library; a file without papers, unreadable or an error page
// adds nothing. Returns the number of papers added.
size_t appendPaperLibrary(std::vector<paperDef>& defs, const std::string& path, const std::string& library);

// The papers combo as row records (a library holds up to a hundred thousand papers: a
// description or an entry of each would be written and read again, and kept meanwhile):
// headings as branches, papers under the heading last written ("None" under none); the
// last entry named `current` is selected, 0 when none is. With `currentColorOrg` (the
// colour the image's paper data begins with) the last entry of that name and colour is
// preferred: of two papers of one name in two libraries, the one chosen.
listComboFill papersComboFill(const std::vector<paperDef>& defs, const std::string& current,
                              const std::string& currentColorOrg = {});

// The heading a library has in the papers combo: "[" + its name as shown + "]".
std::string paperLibraryHeading(const std::string& library);

// The colour of the paper of that name under the library whose combo heading is `heading`
// (the row the user chose: two libraries can each hold a paper of one name), else of the
// first paper of that name; "" when none.
std::string paperColorOrgFromName(const std::vector<paperDef>& defs, const std::string& name,
                                  const std::string& heading = {});
// The library of that paper, chosen the same way; "" when none or when it has no heading.
std::string paperLibraryFromName(const std::vector<paperDef>& defs, const std::string& name,
                                 const std::string& heading = {});

// The server's Lab answer as the action carries it (Base64, possibly in single quotes)
// read into L*, a* and b*: three "|"-separated numbers first. Nothing for fewer pieces,
// a piece that is no number (an HTML page, text) or a number that is not finite.
std::optional<std::array<float, 3>> readLabAnswer(const std::string& argument);

// colorOrg "_" L "|" a "|" b, the numbers in the shortest form with up to six
// significant digits.
std::string paperColorData(const std::string& colorOrg, const std::array<float, 3>& lab);

// The argument of an action, without its blanks and the single quotes around it.
std::string unquotedArgument(const std::string& text);
