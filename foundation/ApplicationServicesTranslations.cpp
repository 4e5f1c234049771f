// The translation dictionary of the native user interface and the process-wide
// defaults of ApplicationServices.
#include "foundation/ApplicationServices.h"

#include "foundation/HandyServices.h"
#include "foundation/qorPathFormat.h"

#include <cstdarg>
#include <cstdio>

// These statics are shared by the whole process. setTranslationSet replaces the language and the
// dictionary together, so they describe the same set.
std::string ApplicationServices::localLanguage = "en-US";
std::map<std::string, std::string> ApplicationServices::localLangDictionary;
int32_t ApplicationServices::grayScalePatchesCount[7] = {33, 0, 32, 33, 34, 34, 0};
bool ApplicationServices::includeLPatchesToValidationList = false;
std::string ApplicationServices::sCreateWindowWithColorSpace;
int (*ApplicationServices::sViewerThreadEventsCallback)() = nullptr;

logz gAppServicesLogs("ApplicationServices", "", false, "", 0);

namespace {
constexpr size_t kMaxLanguageCodeLength = 32;
}


bool ApplicationServices::isValidLanguageCode(const std::string& languageCode)
{
    // The code comes with the proof description from the server and becomes part of a
    // path: letters, digits, "-" and "_" only.
    if (languageCode.empty() || languageCode.size() > kMaxLanguageCodeLength)
        return false;
    // The ranges are spelled out, so the result does not depend on the locale and bytes of
    // multi-byte characters are refused.
    for (const char c : languageCode) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// The resources path must be set before this call. A refused code or a missing file returns early,
// and the previous language and dictionary stay in use.
void ApplicationServices::parseTranslations(const std::string& languageCode)
{
    if (!isValidLanguageCode(languageCode)) {
        gAppServicesLogs.printf("Language code refused:%s\n", languageCode.c_str());
        return;
    }
    const std::string path = commonFolders::customCalibratorResourcesPath + "/lang/" + languageCode + ".txt";
    if (!qorFileInfo(path).existsAsFile()) {
        gAppServicesLogs.printf("Language file not found:%s\n", path.c_str());
        return;
    }
    std::vector<std::string> lines;
    readTextFile(path.c_str(), lines);
    setTranslationSet(std::move(lines), languageCode);
}

// Replaces the former set completely; entries of the old language do not remain as fallbacks.
void ApplicationServices::setTranslationSet(std::vector<std::string> lines, const std::string& languageCode)
{
    logz translationLog("TranslationSet", "", true, "", 0);
    translationLog.printf("code=%s\n", languageCode.c_str());
    localLanguage = languageCode;
    localLangDictionary.clear();
    for (const std::string& line : lines) {
        // Cuts at the first "=", so the translation may contain more of them: "a=b=c" maps "a" to
        // "b=c". A line without one is logged and skipped, and the rest still loads.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            gAppServicesLogs.printf("setTranslationSet invalid entry:%s\n", line.c_str());
            continue;
        }
        // Of two lines with the same key the later one wins.
        localLangDictionary[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

// A key without an entry is returned itself, so the interface shows the key instead of a blank.
// find is used because operator[] would add an empty entry for each unknown key. The result is a
// copy and outlives a change of dictionary.
std::string ApplicationServices::translate(const std::string& key)
{
    const auto it = localLangDictionary.find(key);
    return it == localLangDictionary.end() ? key : it->second;
}
