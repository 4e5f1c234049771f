/*
 * Builds the cache paths of library manifests and checks the names that go into them.
 * libraryCompanyFolder() judges the company id for the other company functions, which take its ""
 * to mean that there is no company part.
 */
#include "server/libraryPaths.h"

#include "foundation/urlSegments.h"

std::string libraryCompanyFolder(bool supportsCompanies, const std::string& companyId)
{
    if (!supportsCompanies || !isPlainPathSegment(companyId) || companyId.find('\\') != std::string::npos)
        return "";
    return companyId + "/";
}

bool hasCompanyLibrary(bool supportsCompanies, const std::string& companyId)
{
    // "0" is excluded here alone: libraryCompanyFolder() would answer "0/" for it.
    return supportsCompanies && companyId != "0" && !libraryCompanyFolder(true, companyId).empty();
}

std::string companyManifestLocalPath(const std::string& serverFolder, const std::string& kind, bool supportsCompanies,
                                     const std::string& companyId, const std::string& fileName)
{
    if (serverFolder.empty())
        return "";
    // "cache/", "Spots", company "7" and "a.xml" give "cache/Spots/7/a.xml", or
    // "cache/Spots/a.xml" without companies.
    return serverFolder + kind + "/" + libraryCompanyFolder(supportsCompanies, companyId) + fileName;
}

bool isPlainLibraryValue(const std::string& value)
{
    return !value.empty() && value.back() != '/' && value.find('\\') == std::string::npos && isPlainRelativePath(value);
}
