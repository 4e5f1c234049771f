// The thumbnail bar of the open proof: its UI description built from the proof's images
// and folders, the search and sign-off filters over its tiles, the marks of the images the
// layout shows, and the key that maps a tile's click action back to a proof image.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/images/thumbDescriptions.h"
#include "viewer/images/qorThumbnailBar.h"
#include "viewer/images/qorUIObjectThumb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr int32_t kThumbWidth = 120;

std::string n(int32_t value) { return std::to_string(value); }

const char* const kSeparatorDescription =
    "<root><VBox needsAlignment='false' x='0' y='0' width='100%' height='2' visible='true' cornerSize='0' "
    "shadow='off' color='rgba(0,0,0,0)'/><listItemSeparation id='sep1' x='0' y='0' width='100%' height='2' "
    "color='rgba(50%,50%,50%,100%)'/></root>";

} // namespace

std::string qorViewer::proofImageKey(const qorProofImage& image)
{
    return getBaseURL() + image.imageLocation + image.name;
}

int32_t qorViewer::getProofImageIndex(const std::string& key)
{
    const int32_t count = proofImages::getProofImagesCount(mViewerParams.get());
    for (int32_t i = 0; i < count; ++i) {
        auto image = proofImages::getProofImageByIndex(mViewerParams.get(), i);
        if (image && proofImageKey(*image) == key)
            return i;
    }
    return -1;
}

std::string qorViewer::thumbnailsBarDescription(const std::string& name, int32_t offset, int32_t height, bool readOnly)
{
    const qorViewerParams* params = (readOnly ? mReadOnlyViewerParams : mViewerParams).get();
    const int32_t count = proofImages::getProofImagesCount(params);
    const std::string base = getBaseURL();
    uiBuilder builder;
    std::vector<std::string> tiles;

    for (int32_t i = 0; i < count; ++i) {
        auto image = proofImages::getProofImageByIndex(params, i);
        if (!image) {
            fprintf(stderr, "\timage is null\n");
            continue;
        }
        const std::string revision = image->parentFileVersion > 0 ? ApplicationServices::translate("File Version:") +
                                                                        " " + n(image->parentFileVersion)
                                                                  : std::string();
        const bool multiPage = image->totalPages >= 2;
        const bool firstPage = multiPage && image->pageNumber == 1;
        // The key is server text: the actions carry it Base64-encoded.
        const std::string key = proofImageKey(*image);
        tiles.push_back(buildThumbObjectW(
            builder, base + image->imageLocation, image->name, revision, 0, 0, kThumbWidth, height, image->parentFileID,
            image->pageNumber, image->proofImageID, image->folderID, !multiPage || image->pageNumber == 1,
            firstPage ? "toolbar/but_file_expand_up.png" : "", firstPage ? "toolbar/but_file_expand_selected.png" : "",
            thumbClickAction(key), thumbSecondAction(key), image->isClone));
    }

    if (params && !params->folders.empty()) {
        for (const auto& folder : params->folders) {
            int32_t inFolder = 0;
            for (int32_t i = 0; i < count; ++i) {
                auto image = proofImages::getProofImageByIndex(params, i);
                if (image && image->folderID == folder.id)
                    ++inFolder;
            }
            tiles.push_back(buildFolderThumbObjectW(builder, n(folder.id), folder.name, 0, 0, kThumbWidth, height,
                                                    folder.id, folder.name, inFolder, true, false,
                                                    "selectFolder(" + n(folder.id) + ")"));
        }
        const std::string back = ApplicationServices::translate("Back to Root");
        tiles.push_back(buildFolderThumbObjectW(builder, "0", back, 0, 0, kThumbWidth, height, 0, back, 0, false, true,
                                                "selectFolder(0)"));
    }

    const std::string content =
        "<root><HBox x='0' y='" + n(floatingBarHeight() + offset) + "' width='100%' height='" + n(height) +
        "' clip='true' visible='true' color='rgba(40%,40%,40%,100%)' align='left' spacing='4' fadeEffect='true'/>"
        "<scrollBar id='thumbBarScroller' x='0' y='" +
        n(height) +
        "' width='100%' height='22' range='1000' sticky='true' orientation='horizontal' align='center' "
        "color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16' "
        "minusButton='toolbar/arrow_left_small.png' minusButtonDown='toolbar/arrow_left_small_lit.png' "
        "plusButton='toolbar/arrow_right_small.png' plusButtonDown='toolbar/arrow_right_small_lit.png'/></root>";
    const std::string id = xmlEscape(name);
    std::string description =
        "<root><groupBox id='" + id + "' content='" + Base64::encode(content) + "' type='thumbBar'/>";
    for (size_t i = 0; i < tiles.size(); ++i)
        description += "<object64 id='" + id + "_thumb" + std::to_string(i + 1) + "' content='" +
                       Base64::encode(tiles[i]) + "' type='thumb'/>";
    return description + "</root>";
}

std::shared_ptr<qorThumbnailBar> qorViewer::thumbnailsBar() const
{
    return std::dynamic_pointer_cast<qorThumbnailBar>(findGroup("thumbnails"));
}

std::shared_ptr<qorThumbnailBar> qorViewer::createThumbnailsBar(const std::string& name, int32_t offset, int32_t height,
                                                                bool readOnly)
{
    auto layer = ui();
    if (mLayerMaster)
        registerThumbnailTypes(layer);
    const std::string description = thumbnailsBarDescription(name, offset, height, readOnly);
    removeGroup(name, true);
    auto bar = std::dynamic_pointer_cast<qorThumbnailBar>(createGroup(description, true));
    if (!bar)
        return nullptr;
    if (layer) {
        auto separator = std::dynamic_pointer_cast<qorUIObjectRect>(
            layer->createUIObjectFromXml("rect", "thumb_separation", kSeparatorDescription, nullptr, true));
        if (separator) {
            bar->mSeparator = separator;
            bar->addObjectRef(separator, layer, -1);
        }
    }
    // The bar starts faded out; the docking shows it.
    setGroupProperty(name, "opacity", "0");
    bar->enumerateAllThumbs();
    bar->updateAllThumbsStatus();
    return bar;
}

void qorViewer::applyFiltersToThumbs()
{
    auto bar = thumbnailsBar();
    if (!bar)
        return;
    const std::string search = lowerCase(mConfig.imageSearchText);
    const std::string& status = mConfig.signoffStatusFilter;
    std::map<std::string, bool> shownBySource;
    for (const auto& thumb : bar->mThumbs) {
        bool match = true;
        if (!search.empty()) {
            std::string text;
            if (thumb->mHome)
                // Inside a folder the way back always shows; at the root it never does.
                text = bar->mCurrentFolder <= 0 ? std::string() : search;
            else if (thumb->mIsFolder)
                text = thumb->mFolderName;
            else
                text = thumb->mImageName;
            match = lowerCase(text).find(search) != std::string::npos;
        }
        if (!status.empty())
            match = match && thumb->mSignoffStatus == status;
        shownBySource[thumb->mUrl] = match;
        // The tile's own flag, not what it shows now: a faded-out bar or another folder
        // hides every tile, and a tile left flagged would show once the bar fades in.
        if (thumb->mVisible != match)
            thumb->setVisible(match);
    }
    setNeedsDisplay();
    createFloatingBar(shownBySource);
    setNeedsDisplay();
}

void qorViewer::refreshThumbsIndicators()
{
    std::vector<int32_t> listIndices, layoutIndices;
    for (const auto& img : mImages) {
        if (!img || img->mIsEmpty)
            continue;
        listIndices.push_back(img->mPosition.mListIndex);
        layoutIndices.push_back(img->mPosition.mLayoutIndex);
    }
    if (!mLayerMaster)
        return;
    auto bar = thumbnailsBar();
    if (!bar)
        return;
    bar->setAllThumbIndexInView(listIndices, layoutIndices);
    if (auto selected = mSelectedImg.lock())
        bar->setThumbIndexInView(selected->mPosition.mListIndex, -1);
}

std::shared_ptr<qorImg> qorViewer::setImageURL(int32_t layoutIndex, int32_t listIndex, const std::string& source)
{
    auto img = setSrc(layoutIndex, listIndex, source);
    if (img && !mSelectedImg.lock())
        selectImg(img);
    return img;
}
