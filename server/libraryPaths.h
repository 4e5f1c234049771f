// Where the proof server's library manifests and library files are kept below a server's
// cache folder. The company manifests are kept apart per company, so that a user of one
// company never sees another company's libraries after the two used one server in turn.
#pragma once

#include <string>

// The company part of a library address: "" when the server has no companies, else the
// company id followed by "/". A company id that could leave its folder ("..", "/", "\\",
// NUL) gives "" too: such a user is offered no company library.
std::string libraryCompanyFolder(bool supportsCompanies, const std::string& companyId);

// Whether the user has a company library to fetch: the server has companies and the id is
// neither empty nor "0" (and is a plain folder name).
bool hasCompanyLibrary(bool supportsCompanies, const std::string& companyId);

// The local copy of one kind's manifest ("Spots", "Substrates") below the server's cache
// folder (which ends with "/"): serverFolder + kind + "/" + company key + fileName. The
// company key is the company id and "/" when the server has companies and the id is a
// plain folder name, else nothing. "" without a server folder.
std::string companyManifestLocalPath(const std::string& serverFolder, const std::string& kind, bool supportsCompanies,
                                     const std::string& companyId, const std::string& fileName);

// Whether a library value from a manifest may name a file: "Spots/" + value + ".xml" below
// the cache folder and below the server's address. Every "/"-separated part must be a
// plain name, as for the user's temporary folder: no empty part, no "." or "..", no "\\".
bool isPlainLibraryValue(const std::string& value);
