// The profiles widget's three answer readers take any text from the page without harm:
// the profile list (also as the Base64 text it arrives in), the preferences part of the
// preferences answer and the SOAP company list.
#include "foundation/Base64.h"
#include "widgets/profilesListWidget.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& profile : profilesListAnswers::profilesFrom(text))
        (void)profile->companies.size();
    for (const auto& profile : profilesListAnswers::profilesFrom(Base64::encode(text)))
        (void)profile->name.size();
    const std::string prefs = profilesListAnswers::prefsTextFrom(text);
    if (!prefs.empty() && prefs.rfind("<xmlPrefs>", 0) != 0)
        __builtin_trap();
    for (const auto& company : profilesListAnswers::companiesFrom(text))
        (void)company->name.size();
    return 0;
}
