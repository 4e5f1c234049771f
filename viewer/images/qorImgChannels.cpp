// The image item's channels: display colours of an n-colour profile's channels, matching
// of profile and image channel names, placeholder channels, channel exchange, CMYK swatches
// shown in display RGB, and the print-process transfer maps.
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgData.h"
#include "viewer/core/qorViewer.h"
#include "qor_overdraw/qorUIImage.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/lcmsTransforms.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "qor_2D/Bitmap.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorViewerParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

std::vector<std::string> qorImg::spotProblemsMessage(const std::vector<std::string>& problems)
{
    // An alert shows three lines: the spots are named on one line for those drawn from their
    // channel colours and one for those not drawn at all; what went wrong with the file
    // itself goes on the first. The tile log keeps each problem in full.
    std::vector<std::string> drawn, notDrawn, fileProblems;
    bool notWritten = false;
    for (const std::string& problem : problems) {
        const size_t colon = problem.find(": ");
        if (colon == std::string::npos || colon == 0) {
            fileProblems.push_back(problem);
            notWritten = notWritten || problem.rfind("the definitions could not be written", 0) == 0;
            continue;
        }
        const std::string spot = problem.substr(0, colon);
        (problem.find("drawn from its channel colour", colon) != std::string::npos ? drawn : notDrawn).push_back(spot);
    }
    // Without the completed file nothing is drawn from the channel colours either.
    if (notWritten) {
        notDrawn.insert(notDrawn.end(), drawn.begin(), drawn.end());
        drawn.clear();
    }
    const auto joined = [](const std::vector<std::string>& parts, const char* separator) {
        std::string text;
        for (const std::string& part : parts)
            text += (text.empty() ? "" : separator) + part;
        return text;
    };
    std::string first = "Spot colours of this image not shown from their definitions";
    if (!fileProblems.empty())
        first += " (" + joined(fileProblems, "; ") + ")";
    std::vector<std::string> lines{first + ":"};
    if (!drawn.empty())
        lines.push_back(
            std::string(drawn.size() == 1 ? "drawn from its channel colour: " : "drawn from their channel colours: ") +
            joined(drawn, ", "));
    if (!notDrawn.empty())
        lines.push_back("not drawn: " + joined(notDrawn, ", "));
    return lines;
}

void qorImg::showSpotProblems()
{
    QORImage* image = getImage();
    auto layout = getParentLayout();
    if (mSpotProblemsShown || !image || !layout || image->spotProblems().empty())
        return;
    mSpotProblemsShown = true;
    const std::vector<std::string> lines = spotProblemsMessage(image->spotProblems());
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    layout->createOKAlert(text, "Lumivane", 480, 100, -1, -1, "OK", "");
}

std::string qorImg::displayProfilePath()
{
    return DisplayServices::locateCurrentProfileForDisplay(DisplayServices::getMainDisplayID());
}

void qorImg::channelsColorsRGB(const std::string& profilePath, int channels)
{
    if (!getParentLayout() || channels < 1 || channels > 8)
        return;
    const std::string display = displayProfilePath();
    lcms_cw chain;
    chain.begin(2);
    for (const std::string& path : {profilePath, display})
        if (chain.addProfile(path.c_str(), 1) != 0) {
            std::fprintf(stderr, "channelsColorsRGB cannot open:%s\n", path.c_str());
            return;
        }
    if (chain.end() != 0)
        return;
    mProfileChannelColors.clear();
    for (int i = 0; i < channels; ++i) {
        CMColor color{};
        color.b[i] = 255;
        chain.matchColors(&color, 1);
        std::map<std::string, std::string> record;
        const char* keys[3] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c) {
            char text[32];
            std::snprintf(text, sizeof text, "%f", float(color.w[c] / 257) / 255.0f);
            record[keys[c]] = text;
        }
        mProfileChannelColors.push_back(record);
    }
}

void qorImg::determineNProfileInserts()
{
    mProfileToImageChannel.clear();
    mProfileInserts.clear();
    if (mProfileChannelNames.empty())
        return;
    int32_t next = int32_t(mChannelNames.size());
    for (size_t i = 0; i < mProfileChannelNames.size(); ++i) {
        int32_t found = -1;
        for (size_t j = 0; j < mChannelNames.size() && found < 0; ++j)
            if (compareChannelNames(mProfileChannelNames[i], mChannelNames[j]))
                found = int32_t(j);
        if (found < 0) {
            mProfileInserts.push_back(int32_t(i));
            found = next++;
        }
        mProfileToImageChannel.push_back(found);
    }
}

bool qorImg::isDummyChannel(int index) const
{
    if (index < 0 || size_t(index) >= mChannelNames.size())
        return false;
    return mChannelNames[size_t(index)].rfind("unused", 0) == 0;
}

namespace {

// Puts a per-channel list in a new channel order: entry i becomes the old entry from[i]. A list
// that does not hold one entry per channel (not filled yet) stays as it is.
template <class List>
void reorderList(List& list, const std::vector<size_t>& from)
{
    if (list.size() != from.size())
        return;
    List reordered;
    reordered.reserve(list.size());
    for (const size_t i : from)
        reordered.push_back(list[i]);
    list.swap(reordered);
}

std::string naturalOrder(size_t channels)
{
    std::string order;
    for (size_t i = 0; i < channels; ++i)
        order += char('a' + i);
    return order;
}

} // namespace

void qorImg::reorderChannelStates(const std::vector<size_t>& from)
{
    // What the item holds per channel goes with the channel: its name, whether it is shown,
    // its full opacity, its effect bit and its display colour.
    reorderList(mChannelNames, from);
    reorderList(mChannelVisible, from);
    reorderList(mChannelOpacity, from);
    reorderList(mChannelFx, from);
    reorderList(mChannelColors, from);
}

void qorImg::sendChannelOrder()
{
    if (!mView || !mView->getImage())
        return;
    const auto params = proofParams();
    if (const auto image = proofImages::getProofImageByID(params.get(), proofImageId()))
        clearImageCacheOnlyRendered(image->imageLocation);
    viewSetChannelOrder(mChannelOrder, mChannelNames);
    // The read-outs name each value of a tile read in the new order after the view's list.
    viewSetChannelNames(mChannelNames);
    if (mProvider)
        mProvider->setChannelNames(mChannelNames);
    // The renderer takes the shown channels and the opacities by place: they are handed on in
    // the new order, or each would be applied to the channel now where its own was. Lists not
    // filled yet for these channels are the set-up's to hand on.
    if (mChannelVisible.size() == mChannelNames.size())
        sendViewChannels();
    if (mChannelOpacity.size() == mChannelNames.size())
        applyChannelsOpacity();
    mNeedsSpotReset = true;
    mNeedsColors = true;
    mRefreshNamesAndColors = true;
}

void qorImg::swapChannels(int a, int b)
{
    if (mChannelOrder.empty())
        mChannelOrder = naturalOrder(mChannelNames.size());
    const int length = int(mChannelOrder.size());
    if (a < 0 || b < 0 || a >= length || b >= length || size_t(a) >= mChannelNames.size() ||
        size_t(b) >= mChannelNames.size())
        return;
    std::swap(mChannelOrder[size_t(a)], mChannelOrder[size_t(b)]);
    std::vector<size_t> from(mChannelNames.size());
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = i;
    std::swap(from[size_t(a)], from[size_t(b)]);
    reorderChannelStates(from);
    // The order stays the image's for the session: an item made for it again (another image
    // shown in between, a proof update) sets it up in this order.
    const auto params = proofParams();
    if (const auto image = proofImages::getProofImageByID(params.get(), proofImageId()))
        image->userChannelOrder = mChannelOrder;
    sendChannelOrder();
}

bool qorImg::restoreUserChannelOrder()
{
    const auto params = proofParams();
    const auto image = proofImages::getProofImageByID(params.get(), proofImageId());
    if (!image || image->userChannelOrder.empty())
        return false;
    const std::string& wanted = image->userChannelOrder;
    const std::string current = mChannelOrder.empty() ? naturalOrder(mChannelNames.size()) : mChannelOrder;
    // Only an order of the very channels the item now has: another profile or a changed image
    // can give other channels or more of them, which the user never placed.
    const bool distinct = std::set<char>(current.begin(), current.end()).size() == current.size();
    if (wanted == current || current.size() != mChannelNames.size() || !distinct ||
        !std::is_permutation(wanted.begin(), wanted.end(), current.begin(), current.end()))
        return false;
    std::vector<size_t> from;
    for (const char c : wanted)
        from.push_back(current.find(c));
    mChannelOrder = wanted;
    reorderChannelStates(from);
    sendChannelOrder();
    return true;
}

void qorImg::convertColorsCMYK2RGB(const std::vector<qorVector4>& cmyk, std::vector<qorVector3>& rgb)
{
    if (!getParentLayout())
        return;
    const std::string paths[3] = {profileServices::getDefaultCMYKProfilePath(),
                                  profileServices::getDefaultLABProfilePath(), displayProfilePath()};
    const int32_t intents[3] = {3, 1, 1};
    lcms_cw chain;
    chain.begin(3);
    for (int i = 0; i < 3; ++i)
        if (chain.addProfile(paths[i].c_str(), intents[i]) != 0) {
            std::fprintf(stderr, "convertColorsCMYK2RGB cannot open:%s\n", paths[i].c_str());
            return;
        }
    if (chain.end() != 0)
        return;
    // Only as many colours as both lists hold: the RGB list is never written past its end.
    for (size_t i = 0; i < cmyk.size() && i < rgb.size(); ++i) {
        const qorVector4& c = cmyk[i];
        if (c.x == 0 && c.y == 0 && c.z == 0 && c.w == 0)
            continue;
        CMColor color{};
        const float parts[4] = {c.x, c.y, c.z, c.w};
        for (int k = 0; k < 4; ++k)
            color.w[k] = uint16_t(std::clamp(std::trunc(double(parts[k]) / 100.0 * 65535.0), 0.0, 65535.0));
        chain.matchColors(&color, 1);
        rgb[i] = {float(color.w[0]) / 257.0f, float(color.w[1]) / 257.0f, float(color.w[2]) / 257.0f};
    }
}

void qorImg::storePrintProcessMD5(const std::string& digest)
{
    if (!getParentLayout())
        return;
    if (!mPrintProcessMD5.empty() && mPrintProcessMD5 != digest) {
        const auto params = proofParams();
        if (const auto image = proofImages::getProofImageByID(params.get(), proofImageId())) {
            logz log("printProcess");
            log.printf("clearing image optimized cache after print process change\n");
            clearImageOptimizedCache(image->imageLocation);
        }
    }
    mPrintProcessMD5 = digest;
    // The print process decides the rendered tiles: their settings folder names it.
    if (TileRenderer* renderer = getRenderer())
        renderer->mPrintProcessMD5 = digest;
}

void qorImg::setTransferCurves(const std::vector<processLUT>& curves)
{
    if (!mView || !mProvider || curves.empty())
        return;
    const transferMaps maps = buildTransferMaps(curves, mProvider->spp(), rendererConversionKind());
    if (maps.process || maps.spot)
        viewSetTransferMaps(maps.process.get(), maps.spot.get());
}

// ---- the GL view's side -----------------------------------------------------------------------

void qorImg::viewSetChannelNames(const std::vector<std::string>& names)
{
    if (mView)
        mView->mChannelNames = names;
}

void qorImg::viewSetChannelOrder(const std::string& order, const std::vector<std::string>& names)
{
    QORImage* image = mView ? mView->getImage() : nullptr;
    if (!image)
        return;
    if (TileRenderer* renderer = image->renderer())
        renderer->mChannelNames = names;
    image->setChannelOrder(order);
    image->mChannelNames = names;
}

void qorImg::viewSetTransferMaps(const Bitmap* process, const Bitmap* spot)
{
    if (!mView)
        return;
    if (process)
        mView->setTransferCurves(*process, false);
    if (spot)
        mView->setTransferCurves(*spot, true);
}

int32_t qorImg::rendererConversionKind()
{
    QORImage* image = mView ? mView->getImage() : nullptr;
    TileRenderer* renderer = image ? image->renderer() : nullptr;
    return renderer ? renderer->mProfileKind : 0;
}

// The converted tiles go, in memory and in the image's rendered-tile folder; the source
// tiles stay, so the image draws again without downloading anything.
void qorImg::clearImageCacheOnlyRendered(const std::string& imageLocation)
{
    if (TileRenderer* renderer = getRenderer())
        renderer->deleteOutputCaches();
    if (QORImage* image = getImage())
        image->mPendingTileIDs.clear();
    if (auto v = viewer(); v && !imageLocation.empty())
        v->clearImageOptimizedCache(imageLocation);
}

void qorImg::setSolidChannel(int32_t channel)
{
    QORImage* image = getImage();
    if (!image || image->mSelectedSpotChannel == channel)
        return;
    image->mSelectedSpotChannel = channel;
    // The renderer's source tiles hold the other drawing (the image, or the flat field):
    // they are made again from the new one.
    if (TileRenderer* renderer = image->renderer())
        renderer->deleteAllCaches();
    image->mPendingTileIDs.clear();
}

int32_t qorImg::solidChannel() const
{
    const QORImage* image = getImage();
    return image ? image->mSelectedSpotChannel : -1;
}

void qorImg::setChannelFx(int index, bool on)
{
    if (index >= 0 && size_t(index) < mChannelFx.size())
        mChannelFx[size_t(index)] = on;
    if (auto v = viewer())
        v->showChannelFxToggle(index, on);
}

bool qorImg::channelDisplayColor(int index, qorVector3& color) const
{
    if (index < 0 || size_t(index) >= mChannelColors.size())
        return false;
    const auto& record = mChannelColors[size_t(index)];
    const auto value = [&record](const char* key) {
        auto it = record.find(key);
        return it == record.end() ? 0.0f : std::strtof(it->second.c_str(), nullptr);
    };
    color = qorVector3{value("R"), value("G"), value("B")};
    return true;
}
