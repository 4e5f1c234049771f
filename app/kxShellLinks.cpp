// The installed services of the shell and their absent forms.
#include "app/kxShellLinks.h"

namespace {
kxBrowserLink gNoBrowser;
kxViewerHostLink gNoHost;
kxWebServiceLink gNoWebService;
kxDownloadRegistryLink gNoDownloads;
kxBoothLink gNoBooth;
kxLogoLink gNoLogo;

kxShellLinks absentLinks()
{
    return kxShellLinks{&gNoBrowser, &gNoHost, &gNoWebService, &gNoDownloads, &gNoBooth, &gNoLogo, nullptr, {}, {}, {}};
}
} // namespace

kxShellLinks& kxLinks()
{
    static kxShellLinks links = absentLinks();
    return links;
}

void kxResetLinks() { kxLinks() = absentLinks(); }
