// The channels panel's read-outs under the cursor: each row's value at the pixel, the total
// ink and the Lab of the displayed colour, with the ΔE to a single inked spot colour whose
// name carries its Lab.
#include "viewer/panels/channelReadouts.h"

#include "Profiling/DisplayServices.h"
#include "foundation/ApplicationServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_tile/liveLABs.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgCallbacks.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <cstdlib>

namespace {

// The layout's live Lab store that serves the panel's pointer read-out.
constexpr size_t kChannelsReadOut = 0;

} // namespace

// Splits lines of the form name=value into two lists that stay equal in length, since both are
// pushed together. "Cyan=40\nBlack=35" gives the names Cyan and Black with 40 and 35.
pixelDescription parsePixelDescription(const std::string& text)
{
    pixelDescription out;
    std::string rest = text;
    while (rest.size() >= 2) {
        const size_t eq = rest.find('=');
        if (eq == std::string::npos)
            break;
        const std::string name = rest.substr(0, eq);
        rest = rest.substr(eq + 1);
        const size_t nl = rest.find('\n');
        // An empty value before a line break ends the parse; pairs read so far are kept and the
        // rest is ignored.
        if (nl == 0)
            break;
        if (nl == std::string::npos) {
            out.names.push_back(name);
            out.values.push_back(rest);
            rest.clear();
        } else {
            out.names.push_back(name);
            out.values.push_back(rest.substr(0, nl));
            rest = rest.substr(nl + 1);
        }
    }
    return out;
}

// Returns the index of the one value that differs from "0", or -1 for none or several: "0", "35",
// "0" gives 1, while "40", "35" gives -1. The test is on text, so an empty string counts as ink.
int32_t singleInkedChannel(const std::vector<std::string>& values)
{
    int32_t count = 0, last = -1;
    for (size_t j = 0; j < values.size(); ++j)
        if (values[j] != "0") {
            ++count;
            last = static_cast<int32_t>(j);
        }
    return count == 1 ? last : -1;
}

void qorChannelsPanel::setChannelDensities(const std::vector<std::string>& names,
                                           const std::vector<std::string>& values)
{
    // Reset first, so that a row the description does not mention does not keep the previous
    // pixel's value.
    for (size_t i = 0; i < mObjects.size(); ++i)
        if (auto row = getChannelItemByIndex(static_cast<int32_t>(i)))
            row->setDensity("0");
    int64_t total = 0;
    for (size_t j = 0; j < names.size() && j < values.size(); ++j)
        if (auto row = getChannelItemForName(names[j])) {
            row->setDensity(values[j]);
            // Only channels with a row count towards the total: 40 and 35 make 75. atoi reads
            // leading digits and gives 0 for text without them.
            total += std::atoi(values[j].c_str());
        }
    if (auto tic = findTextField("tic"))
        tic->setText(ApplicationServices::translate("Total Ink:") + " " + std::to_string(total));
}

void qorChannelsPanel::setLiveLAB(const std::string& text)
{
    if (auto lab = findTextField("lab"))
        lab->setText(ApplicationServices::translate("Lab:") + " " + text);
}

void imgMouseMoved4Channel_Callback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y)
{
    if (!img || !img->mView || !group)
        return;
    // The cast is unchecked, so the group registered with this callback has to be a channels
    // panel, as setEnablePixelDataCallback makes sure by passing itself.
    auto panel = std::static_pointer_cast<qorChannelsPanel>(group);
    auto layout = img->getParentLayout();
    if (!layout)
        return;
    const int32_t display = DisplayServices::getDeviceIndexFromMonitorIndex(
        DisplayServices::getDisplayIndexFromID(img->mView->displayID()));
    auto& readOut = layout->mLiveLABs[kChannelsReadOut];
    if (!readOut)
        return;
    layout->restartReadOut(*readOut, x, y, display, "channelsReadOut");
    const std::string description = getPixelDataString_Callback(img->mView, x, y, false);
    // With no description the rows and the reference colour stay as they were; only the Lab line
    // below is written.
    if (!description.empty()) {
        const pixelDescription parsed = parsePixelDescription(description);
        panel->setChannelDensities(parsed.names, parsed.values);
        // Cleared on each described pixel, so a difference shown for one spot colour does not
        // linger over a pixel with several inks or a name without Lab values.
        readOut->mShowDelta = false;
        const int32_t inked = singleInkedChannel(parsed.values);
        float lab[3] = {0, 0, 0};
        if (inked >= 0 && uiUtils::channelNameContainsLAB(parsed.names[size_t(inked)], lab)) {
            readOut->mReference[0] = lab[0];
            readOut->mReference[1] = lab[1];
            readOut->mReference[2] = lab[2];
            readOut->mShowDelta = true;
        }
    }
    // The reading of this move's point comes with the next frame (imgReading4Channel_Callback);
    // until then the line keeps the last one.
    panel->setLiveLAB(readOut->labInfo(0));
}

void imgReading4Channel_Callback(std::shared_ptr<qorUIGroup> group, qorImagesLayout& layout, size_t store)
{
    auto& readOut = layout.mLiveLABs[kChannelsReadOut];
    // The layout reports every store it has read, so readings for others are dropped here.
    if (store != kChannelsReadOut || !group || !readOut)
        return;
    std::static_pointer_cast<qorChannelsPanel>(group)->setLiveLAB(readOut->labInfo(0));
}

void qorChannelsPanel::setEnablePixelDataCallback(bool on)
{
    auto v = viewer();
    if (!layerMaster() || !v)
        return;
    if (on) {
        // shared_from_this needs the panel to be owned by a shared pointer already, so this cannot
        // run from its constructor.
        v->setImgMouseMovedCallback(std::static_pointer_cast<qorUIGroup>(shared_from_this()),
                                    &imgMouseMoved4Channel_Callback, &imgReading4Channel_Callback);
    } else if (v->mImgMouseMovedCallback == &imgMouseMoved4Channel_Callback) {
        // Reached only while the panel's own callback is registered; one that another owner has
        // set since stays in place.
        v->setImgMouseMovedCallback(nullptr, nullptr);
    }
    mPixelCallbackOn = on;
}
