// The floating bar of a proof window: its build with the images dropdown, its hover
// fading, the move and resize of a floating window through it, and the window helpers the
// bar and the tool bar share (a resize begun at the pointer, the floating rectangle kept in
// the configuration).
#include "viewer/core/qorFloatingBar.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorListRowRecipe.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kBarId = "floatingBar";
constexpr const char* kDropdownId = "imagesDropdown";

std::shared_ptr<qorViewer> barViewer(qorFloatingBar& bar)
{
    auto master = bar.layerMaster();
    return master ? bar.mViewer.lock() : nullptr;
}

// Floating without a native caption: the bar carries the window buttons and moves the window.
bool captionless(qorViewer& viewer) { return viewer.mConfig.floating() && !viewer.mConfig.captionEnabled(); }

// One object entry of the bar's description: the id copied from the object text (a
// numbered one when it has none), the kind read from it.
std::string barEntry(const std::string& objectText, size_t position)
{
    std::string id;
    const size_t at = objectText.find(" id='");
    if (at != std::string::npos) {
        const size_t end = objectText.find('\'', at + 5);
        id = objectText.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    } else {
        id = "id='button_floatbar" + std::to_string(position) + "'";
    }
    const char* kind = objectText.find("type='button'") != std::string::npos   ? "button"
                       : objectText.find("type='spacer'") != std::string::npos ? "spacer"
                                                                               : "rect";
    return "<object64 " + id + " needsAutomaticHorizontalAlignment='true'" + " content='" + Base64::encode(objectText) +
           "' type='" + kind + "'/>";
}

std::shared_ptr<qorUIObjectComboBox> barDropdown(const std::shared_ptr<qorUIGroup>& bar)
{
    return bar ? std::dynamic_pointer_cast<qorUIObjectComboBox>(bar->findUIObject(kDropdownId)) : nullptr;
}

} // namespace

// ---- the group ----

qorFloatingBar::qorFloatingBar(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroup(master) {}

qorFloatingBar::~qorFloatingBar() = default;

std::shared_ptr<qorUIGroup> createFloatingBarGroup(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorFloatingBar>(master);
}

void qorFloatingBar::setClipRect() { mClipRect = getRect(); }

void qorFloatingBar::setVisibility(bool captionMode)
{
    if (!layerMaster())
        return;
    const bool resting = captionMode && !mHover;
    setOpacity(resting ? 1 : 255);
    if (auto dropdown = findUIObject(kDropdownId))
        dropdown->setVisible(!resting);
    for (const char* id : {"quitButton", "minimizeButton", "fullscreenButton", "iconButton"})
        if (auto button = findUIObject(id))
            button->setVisible(!captionMode);
}

void qorFloatingBar::onPaintOpenGLContext()
{
    gLimitedPaintMode = false;
    auto viewer = barViewer(*this);
    if (!viewer)
        return;
    const bool captionMode = viewer->mConfig.floating() ? viewer->mConfig.captionEnabled() : true;
    setVisibility(captionMode);
    if (mOpacity != 0)
        qorUIGroup::onPaintOpenGLContext();
}

bool qorFloatingBar::mouseMoved(const qorTransformVector& point)
{
    gLimitedPaintMode = false;
    auto viewer = barViewer(*this);
    if (!viewer)
        return false;
    if (!captionless(*viewer)) {
        const bool wasHover = mHover;
        const qorViewPoint p = viewPointOf(point);
        if (insideRect(getRect(), p)) {
            mHover = true;
        } else if (auto dropdown = barDropdown(shared_from_this()); dropdown && dropdown->isOpen()) {
            mHover = insideRect(dropdown->getRect(false), p);
            if (!mHover)
                dropdown->setClose();
        } else {
            mHover = false;
        }
        if (!wasHover && mHover)
            viewer->updateImagesListDropdownSelection();
        // The bar fades in or out with the next frame.
        if (wasHover != mHover)
            viewer->setNeedsDisplay();
    }
    auto window = viewer->mDesktopWindow;
    const int x = static_cast<int>(viewer->mMousePosition.x);
    const int y = static_cast<int>(viewer->mMousePosition.y);
    if (window && window->isMoving()) {
        window->setMoving(x, y);
        viewer->storeFloatingWindowRect();
        return true;
    }
    if (window && window->isResizing()) {
        window->setResizing(x, y);
        gLimitedPaintMode = true;
        viewer->storeFloatingWindowRect();
        return true;
    }
    return qorUIGroup::mouseMoved(point);
}

bool qorFloatingBar::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (qorUIGroup::mousePressed(pressed, point))
        return true;
    auto viewer = barViewer(*this);
    if (!viewer || !captionless(*viewer) || !pressed || !viewer->mDesktopWindow)
        return false;
    if (!insideRect(getRect(), viewPointOf(point)))
        return false;
    viewer->mDesktopWindow->setStartMoving(static_cast<int>(viewer->mMousePosition.x),
                                           static_cast<int>(viewer->mMousePosition.y));
    return true;
}

// ---- entries ----

std::string imagesListLabel(const qorProofImage& image)
{
    std::string label = image.name;
    if (image.pageNumber >= 2)
        label += " (Page " + std::to_string(image.pageNumber) + ")";
    if (image.parentFileVersion > 0)
        label +=
            " - " + ApplicationServices::translate("File Version:") + " " + std::to_string(image.parentFileVersion);
    return label;
}

// ---- the viewer's side ----

void qorViewer::createFloatingBar() { createFloatingBar(nullptr); }

void qorViewer::createFloatingBar(const std::map<std::string, bool>& shownBySource)
{
    createFloatingBar(&shownBySource);
}

void qorViewer::createFloatingBar(const std::map<std::string, bool>* filter)
{
    deleteFloatingBar();
    if (mLayerMaster)
        if (auto layer = ui())
            layer->addCreateCustomGroupElement(kBarId, &createFloatingBarGroup);
    const auto button = [](const char* id, const char* normal, const char* down, const char* action) {
        return qorUIObjectsLayer::makeSimpleButtonObjectXML(true, id, normal, down, "toolbar/disabled.png", action,
                                                            "held()", "", false, "0", "3", 16, 16, true);
    };
    const std::vector<std::string> objects = {
        button("quitButton", "toolbar/close_over.png", "toolbar/close_down.png", "exitViewer()"),
        button("minimizeButton", "toolbar/minimize_over.png", "toolbar/minimize_down.png", "minimizeViewer()"),
        button("fullscreenButton", "toolbar/fullscreen.png", "toolbar/fullscreen_down.png", "fullscreenViewer()"),
        qorUIObjectsLayer::makeSpacerObjectXML("100%", "0", true),
    };
    // The list's rows go to it as entries once the bar is made: written into the bar's
    // description, each of a thousand rows would be escaped, encoded, decoded and parsed.
    std::vector<qorListItemEntry> rows;
    const std::string dropdown = imagesListDropdownText(filter, &rows);
    const std::string content = std::string("<root>") + "<HBox x='0' y='0' width='100%-" + "454" +
                                "' height='16' clip='true' backgroundVisible='true' "
                                "color='rgba(70%,70%,70%,100%)' align='left' spacing='0' fadeEffect='false'/>" +
                                "</root>";
    std::string description = std::string("<root>") + "<groupBox id='" + kBarId + "' content='" +
                              Base64::encode(content) + "' type='" + kBarId + "'/>";
    if (!mConfig.captionEnabled())
        for (size_t i = 0; i < objects.size(); ++i)
            description += barEntry(objects[i], i + 1);
    description += dropdown + "</root>";
    removeGroup(kBarId);
    auto bar = createGroup(description, true);
    if (!bar)
        return;
    bar->mDetectionRect = {0, 0, 100000, 100000};
    if (auto list = barDropdown(bar))
        list->appendItemEntries(rows);
    updateImagesListDropdownSelection();
    setGroupProperty(kBarId, "opacity", "255");
    setGroupProperty(kBarId, "priority", "3");
}

std::string qorViewer::createImagesListDropdown(const std::map<std::string, bool>* filter)
{
    return imagesListDropdownText(filter, nullptr);
}

std::string qorViewer::imagesListDropdownText(const std::map<std::string, bool>* filter,
                                              std::vector<qorListItemEntry>* entries)
{
    std::vector<std::string> labels, data;
    size_t longest = 0;
    const int32_t count = proofImages::getProofImagesCount(mViewerParams.get());
    for (int32_t i = 0; i < count; ++i) {
        auto image = proofImages::getProofImageByIndex(mViewerParams.get(), i);
        if (!image) {
            fprintf(stderr, "\timage is null\n");
            continue;
        }
        if (filter) {
            const auto found = filter->find(getBaseURL() + image->imageLocation);
            if (found != filter->end() && !found->second)
                continue;
        }
        const std::string label = imagesListLabel(*image);
        longest = std::max(longest, label.size());
        labels.push_back(label);
        // The image key, as the thumbnails send it: the page and version are part of it,
        // and server text never reaches the action unencoded.
        data.push_back(Base64::encode(proofImageKey(*image)));
    }
    // As wide as the longest label, within the images area less a margin. The bar is
    // often built before the first frame is drawn (the thumbnails' filters build it again
    // as they arrive), so the area is the one the window and the docking give, not the
    // last frame's: an area not yet drawn has no width, and a list capped by it would be
    // turned inside out, its label cut short and away from the bar's middle.
    constexpr int32_t kMargin = 192;
    int32_t width = std::max<int32_t>(250, static_cast<int32_t>(9 * longest));
    const qorRect area = imagesArea();
    if (const auto room = static_cast<int32_t>(area.right - area.left); room > kMargin)
        width = std::min(width, room - kMargin);
    constexpr int kItemHeight = 12, kItemFontSize = 11;
    const char* const kItemTextColor = "white";
    std::string text = qorUIObjectsLayer::makeDropdown(
        "50%-" + std::to_string(width / 2), "2", width, 700, "toolbar/arrow_down_small.png",
        "toolbar/arrow_down_small_lit.png", "toolbar/arrow_down_small_lit.png", "Select the current image", 14,
        kItemHeight, "grey", "grey", "black", "black", labels, data, "grey", "grey", 11, kItemFontSize, kItemTextColor,
        entries == nullptr);
    if (entries) {
        entries->clear();
        entries->reserve(labels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            qorListItemEntry& entry = entries->emplace_back();
            entry.text = std::move(labels[i]);
            entry.data = std::move(data[i]);
            entry.textColor = kItemTextColor;
            entry.fontSize = kItemFontSize;
            entry.pitch = kItemHeight;
        }
    }
    // The choice's action joins the list's box, the first tag's last attribute: written into
    // the text here instead of the whole 1,000-entry list being parsed and written out again
    // for it (no value holds "/>": their ">" are escaped).
    const size_t boxEnd = text.find("/>");
    if (boxEnd != std::string::npos)
        text.insert(boxEnd, " changedSelectionAction='changeURL'");
    return "<object64 needsAlignment='false' id='imagesDropdown' content='" + Base64::encode(text) + "' type='" +
           "dropDown" + "'/>";
}

void qorViewer::updateImagesListDropdownSelection()
{
    if (!mLayerMaster || !mCurrentProofImage)
        return;
    auto dropdown = barDropdown(findGroup(kBarId));
    if (!dropdown)
        return;
    // A list the search or the status filter keeps the current image out of shows no row
    // chosen: a row chosen for it would open that image, which a search must not do (the list
    // takes an unknown row for its first and sends the choice).
    const int row = dropdown->getItemIndexByData(Base64::encode(proofImageKey(*mCurrentProofImage)));
    if (row >= 0)
        dropdown->selectItem(row, false);
    else
        dropdown->unselectAll();
    qorRect area = imagesArea();
    dropdown->updateBox(area, false);
}

void qorViewer::updateImagesListDropdown() { applyFiltersToThumbs(); }

void qorViewer::startDragResize()
{
    if (mDesktopWindow)
        mDesktopWindow->setStartResizing(static_cast<int>(mMousePosition.x), static_cast<int>(mMousePosition.y));
}

void qorViewer::storeFloatingWindowRect()
{
    if (!mConfig.floating() || !mDesktopWindow)
        return;
    qorOSWindow* window = mDesktopWindow->getWindow();
    if (!window)
        return;
    const qorRect r = window->getRect(false);
    mConfig.lastFloatingTop = r.top;
    mConfig.lastFloatingLeft = r.left;
    mConfig.lastFloatingBottom = r.bottom;
    mConfig.lastFloatingRight = r.right;
}
