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
#include "viewer/core/thumbDescriptions.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <vector>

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

namespace {

// One tile of the bar: what it stands for, and how its description is written.
struct BarTile {
    qorThumbRecord record;
    std::function<std::string()> describe;
};

// The bar's tiles, in the bar's order: one per proof image, then one per folder, then the
// way back to the root (only with folders).
std::vector<BarTile> barTiles(const qorViewerParams* params, const std::string& base, int32_t height)
{
    const int32_t count = proofImages::getProofImagesCount(params);
    std::vector<BarTile> tiles;
    tiles.reserve(static_cast<size_t>(std::max(count, 0)) + (params ? params->folders.size() + 1 : 0));
    for (int32_t i = 0; i < count; ++i) {
        auto image = proofImages::getProofImageByIndex(params, i);
        if (!image) {
            fprintf(stderr, "\timage is null\n");
            continue;
        }
        const bool multiPage = image->totalPages >= 2;
        const bool firstPage = multiPage && image->pageNumber == 1;
        // The key is server text: the actions carry it Base64-encoded.
        const std::string key = base + image->imageLocation + image->name;
        BarTile tile;
        qorThumbRecord& r = tile.record;
        r.url = base + image->imageLocation;
        r.imageName = image->name;
        r.width = kThumbWidth;
        r.height = height;
        r.visible = !multiPage || image->pageNumber == 1;
        r.fileId = image->parentFileID;
        r.pageNumber = image->pageNumber;
        r.proofImageId = image->proofImageID;
        r.folderId = image->folderID;
        r.fileOpenIcon = firstPage ? "toolbar/but_file_expand_up.png" : "";
        r.fileCloseIcon = firstPage ? "toolbar/but_file_expand_selected.png" : "";
        r.onClick = thumbClickAction(key);
        const int32_t version = image->parentFileVersion;
        const bool clone = image->isClone;
        tile.describe = [r, key, version, clone] {
            const std::string revision =
                version > 0 ? ApplicationServices::translate("File Version:") + " " + n(version) : std::string();
            uiBuilder builder;
            return buildThumbObjectW(builder, r.url, r.imageName, revision, 0, 0, r.width, r.height, r.fileId,
                                     r.pageNumber, r.proofImageId, r.folderId, r.visible, r.fileOpenIcon,
                                     r.fileCloseIcon, r.onClick, thumbSecondAction(key), clone);
        };
        tiles.push_back(std::move(tile));
    }

    if (!params || params->folders.empty())
        return tiles;
    std::map<int32_t, int32_t> inFolder;
    for (int32_t i = 0; i < count; ++i)
        if (auto image = proofImages::getProofImageByIndex(params, i))
            ++inFolder[image->folderID];
    auto folderTile = [height](const std::string& url, const std::string& name, int32_t folderId, int32_t items,
                               bool visible, bool home, const std::string& onClick) {
        BarTile tile;
        qorThumbRecord& r = tile.record;
        r.url = url;
        r.folderName = name;
        r.width = kThumbWidth;
        r.height = height;
        r.visible = visible;
        r.folderId = folderId;
        r.home = home;
        r.onClick = onClick;
        tile.describe = [r, items] {
            uiBuilder builder;
            return buildFolderThumbObjectW(builder, r.url, r.folderName, 0, 0, r.width, r.height, r.folderId,
                                           r.folderName, items, r.visible, r.home, r.onClick);
        };
        return tile;
    };
    for (const auto& folder : params->folders)
        tiles.push_back(folderTile(n(folder.id), folder.name, folder.id, inFolder[folder.id], true, false,
                                   "selectFolder(" + n(folder.id) + ")"));
    const std::string back = ApplicationServices::translate("Back to Root");
    tiles.push_back(folderTile("0", back, 0, 0, false, true, "selectFolder(0)"));
    return tiles;
}

// The bar's own group: the strip of tiles and its scroll bar, as a window-level document.
std::string barGroupDescription(const std::string& name, int32_t top, int32_t height)
{
    const std::string content =
        "<root><HBox x='0' y='" + n(top) + "' width='100%' height='" + n(height) +
        "' clip='true' visible='true' color='rgba(40%,40%,40%,100%)' align='left' spacing='4' fadeEffect='true'/>"
        "<scrollBar id='thumbBarScroller' x='0' y='" +
        n(height) +
        "' width='100%' height='22' range='1000' sticky='true' orientation='horizontal' align='center' "
        "color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16' "
        "minusButton='toolbar/arrow_left_small.png' minusButtonDown='toolbar/arrow_left_small_lit.png' "
        "plusButton='toolbar/arrow_right_small.png' plusButtonDown='toolbar/arrow_right_small_lit.png'/></root>";
    return "<root><groupBox id='" + xmlEscape(name) + "' content='" + Base64::encode(content) + "' type='thumbBar'/>";
}

} // namespace

std::string qorViewer::thumbnailsBarDescription(const std::string& name, int32_t offset, int32_t height, bool readOnly)
{
    const qorViewerParams* params = (readOnly ? mReadOnlyViewerParams : mViewerParams).get();
    const std::vector<BarTile> tiles = barTiles(params, getBaseURL(), height);
    const std::string id = xmlEscape(name);
    std::string description = barGroupDescription(name, floatingBarHeight() + offset, height);
    for (size_t i = 0; i < tiles.size(); ++i)
        description += "<object64 id='" + id + "_thumb" + std::to_string(i + 1) + "' content='" +
                       Base64::encode(tiles[i].describe()) + "' type='thumb'/>";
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
    // A bar built again (the proof's data came updated) keeps the files the user opened.
    std::set<int32_t> openFiles;
    if (auto old = std::dynamic_pointer_cast<qorThumbnailBar>(findGroup(name)))
        openFiles = old->openFiles();
    removeGroup(name, true);
    // The group alone is read from a description; its tiles are made straight from the
    // proof's records, and each makes its picture and labels once the bar shows it.
    auto bar = std::dynamic_pointer_cast<qorThumbnailBar>(
        createGroup(barGroupDescription(name, floatingBarHeight() + offset, height) + "</root>", true));
    if (!bar || !layer)
        return nullptr;
    const qorViewerParams* params = (readOnly ? mReadOnlyViewerParams : mViewerParams).get();
    std::vector<BarTile> tiles = barTiles(params, getBaseURL(), height);
    // The tiles join the group as they join one fresh from its description: at the opacity
    // it starts with (none for a fading group), laid out, and then shown together.
    bar->setOpacity(bar->mFadeEffect ? 0 : 255);
    for (size_t i = 0; i < tiles.size(); ++i) {
        auto thumb = std::dynamic_pointer_cast<qorUIObjectThumb>(layer->createEmptyUIObjectFromType("thumb"));
        if (!thumb)
            continue;
        thumb->mId = name + "_thumb" + std::to_string(i + 1);
        if (!thumb->init())
            continue;
        thumb->initFromRecord(tiles[i].record, std::move(tiles[i].describe));
        bar->addObjectRef(thumb, layer, -1);
    }
    bar->onAlignObjects();
    bar->setOpacity(255);
    auto separator = std::dynamic_pointer_cast<qorUIObjectRect>(
        layer->createUIObjectFromXml("rect", "thumb_separation", kSeparatorDescription, nullptr, true));
    if (separator) {
        bar->mSeparator = separator;
        bar->addObjectRef(separator, layer, -1);
    }
    // The bar starts faded out; the docking shows it.
    setGroupProperty(name, "opacity", "0");
    bar->enumerateAllThumbs();
    for (const int32_t fileId : openFiles)
        if (std::any_of(bar->mThumbs.begin(), bar->mThumbs.end(),
                        [fileId](const auto& thumb) { return thumb->mFileID == fileId; }))
            bar->setFileOpen(fileId, true);
    bar->updateAllThumbsStatus();
    return bar;
}

void qorViewer::rebuildThumbnailsBarInPlace()
{
    // A bar built anew starts faded out at the root folder with no tile marked: without the
    // docking applied it would stay invisible over the room the images leave it.
    auto bar = createThumbnailsBar();
    if (!bar)
        return;
    if (mCurrentProofImage && bar->mCurrentFolder != mCurrentProofImage->folderID)
        bar->selectFolder(mCurrentProofImage->folderID);
    refreshThumbsIndicators();
    hideDock(mDockHidden);
}

bool qorViewer::thumbPassesFilters(const qorUIObjectThumb& thumb, int32_t currentFolder) const
{
    const std::string search = lowerCase(mConfig.imageSearchText);
    bool match = true;
    if (!search.empty()) {
        std::string text;
        if (thumb.mHome)
            // Inside a folder the way back always shows; at the root it never does.
            text = currentFolder <= 0 ? std::string() : search;
        else if (thumb.mIsFolder)
            text = thumb.mFolderName;
        else
            text = thumb.mImageName;
        match = lowerCase(text).find(search) != std::string::npos;
    }
    const std::string& status = mConfig.signoffStatusFilter;
    if (!status.empty())
        match = match && thumb.mSignoffStatus == status;
    return match;
}

bool qorViewer::imageHiddenByFilters(int32_t index) const
{
    if (mConfig.imageSearchText.empty() && mConfig.signoffStatusFilter.empty())
        return false;
    auto bar = thumbnailsBar();
    // The image tiles come first in the bar, in the proof's image order.
    if (!bar || index < 0 || static_cast<size_t>(index) >= bar->mThumbs.size())
        return false;
    const auto& thumb = bar->mThumbs[static_cast<size_t>(index)];
    return thumb && !thumb->mIsFolder && !thumbPassesFilters(*thumb, bar->mCurrentFolder);
}

void qorViewer::applyFiltersToThumbs()
{
    auto bar = thumbnailsBar();
    if (!bar)
        return;
    std::map<std::string, bool> shownBySource;
    for (const auto& thumb : bar->mThumbs) {
        const bool match = thumbPassesFilters(*thumb, bar->mCurrentFolder);
        shownBySource[thumb->mUrl] = match;
        // The tile's own flag, not what it shows now: a faded-out bar or another folder
        // hides every tile, and a tile left flagged would show once the bar fades in.
        // The later pages of a closed file stay hidden whatever the filters let through.
        const bool visible = match && bar->fileShowsThumb(*thumb);
        if (thumb->mVisible != visible)
            thumb->setVisible(visible);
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
