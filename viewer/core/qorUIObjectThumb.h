// The tiles of the thumbnail bar: one box object per proof image (a file, or one page of a
// multi-page file) and one per proof folder, plus the floating copy of a tile that follows
// the pointer while the tile is dragged onto the layout. Tiles never call the viewer for
// navigation: they queue action texts on their layer master, which the viewer runs through
// its navigation dispatcher.
#pragma once

#include "foundation/qorMutex.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "viewer/core/qorFloatingCopy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorLayerMaster;
class qorLayerWidget;
class qorThumbnailBar;
class qorUIGroup;
class qorUIImage;
class qorUIObjectsLayer;

// What a tile of the bar stands for, taken from its proof-image or folder record: the
// values its description would give the tile itself (its picture, labels and file button
// come from the description).
struct qorThumbRecord {
    std::string url;
    std::string imageName;  // empty for a folder tile
    std::string folderName; // a folder tile's name
    int32_t width = 0;
    int32_t height = 0;
    bool visible = true;
    int32_t fileId = 0;
    int32_t pageNumber = 1;
    int32_t proofImageId = 0;
    int32_t folderId = 0;
    bool home = false;
    std::string fileOpenIcon;
    std::string fileCloseIcon;
    std::string onClick;
};

class qorUIObjectThumb : public qorUIObjectRect {
public:
    qorUIObjectThumb(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectThumb() override;

    void term() override;
    void setOpacity(int opacity) override;
    void onPaintOpenGLContext() override;
    void onPaintTooltips() override {}
    void doneLoadingImage(std::shared_ptr<qorUIImage>) override {}
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool onDrag(const qorTransformVector& point) override;
    bool mouseRightPressed(bool flag, const qorTransformVector& point) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    void setPropertyValue(const std::string& name, const std::string& value) override;
    std::string getPropertyValue(const std::string& name) override;
    bool isVisible() override;
    // Binds the hold trigger to the tile (0.3 s) once the box is initialised.
    using qorUIObjectRect::init;
    bool init() override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool checkAddImage(xmlNodePtr node) override;
    bool checkRunAction(bool rightClick, bool click) override;
    bool holdingTimerTimedOut(qorVector2 position) override;
    bool clickedTimerTimedOut(qorVector2) override { return true; }

    // Replaces the sign-off badge by the toolbar icon of that name; an empty name keeps
    // the old badge. The badge is made when the tile first needs it (painted, pointed at,
    // asked for): a bar of a thousand tiles makes those it shows.
    void setStatusMark(const std::string& iconName, const std::string& tooltip);
    // The sign-off badge (none without a mark); never call it holding mPaintMutex.
    std::shared_ptr<qorUIImage> statusBadge();
    // Opens or closes the file of the first page of a multi-page file (its other pages
    // are shown or hidden by the bar).
    void setFileOpened(bool open);
    void setFolderText(const std::string& text);
    void setFolderInfo(const std::string& text);
    // Makes the tile straight from its record, without reading a description: the bar can
    // lay it out, filter, mark and click it at once. Its picture, labels and file button
    // are made from `describe` (the tile's description) the first time the tile is shown
    // in the bar or handled, so that a bar of many tiles only makes those it shows.
    void initFromRecord(const qorThumbRecord& record, std::function<std::string()> describe);
    // Makes the picture, labels and file button of a tile made from its record, keeping
    // what the bar has set on it since (visibility, opacity, placement); nothing for a tile
    // that has them.
    void buildContent();
    bool hasContent() const { return !mDescribe; }

    // Overwrites a cached picture that is a short text answer (an error page instead of a
    // picture) with the missing-picture image; runs at every paint until it has decided.
    void check4BrokenThumbnail();

    // The bar the tile belongs to, when it is alive.
    std::shared_ptr<qorThumbnailBar> bar() const;
    // Where the file button sits: against the box's right edge, centred vertically.
    qorRect fileButtonRect();

    std::shared_ptr<qorLayerWidget> mFileButton;
    std::shared_ptr<qorUIImage> mStatusBadge;
    std::string mSignoffStatus;
    int32_t mFileID = 0;
    int32_t mPageNumber = 0;
    int32_t mProofImageID = 0;
    bool mSelected = false;
    bool mInLayout = false;
    bool mReleased = false;
    int32_t mIndexInList = 0;
    std::string mUrl;
    std::string mImageName;
    std::string mFolderName;
    std::string mFileOpenIcon;
    std::string mFileCloseIcon;
    qorMutex mPaintMutex{""};
    bool mChecked = false;
    bool mReplaced = false;
    bool mIsFolder = false;
    bool mHome = false;
    int32_t mFolderID = 0;

private:
    // Makes the badge of the last mark set; the caller holds mPaintMutex.
    void makeStatusBadge();
    std::function<std::string()> mDescribe;
    // The mark set and not yet made into the badge.
    std::string mBadgeIcon, mBadgeTooltip;
    bool mBadgePending = false;
    bool mRenamed = false;
};

// The copy of a tile that follows the pointer during a drag onto the layout.
class qorUIObjectFloatingThumb : public qorFloatingCopy<qorUIObjectRect> {
public:
    qorUIObjectFloatingThumb(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectFloatingThumb() override;

    void setStartMoving(int x, int y) override;
    // The layout is told where the copy's middle is, to show where it would go.
    void setMoving(int x, int y) override;
    // Let go near where it started, the copy is discarded; further away, the layout takes it.
    void setEndMoving() override;
    void onPaintOpenGLContext() override;

    // The picture's source address as the layout takes it (cut after ".tiles").
    std::string sourceText();

    int32_t mSourceIndex = 0;

protected:
    // Out of its group, or out of the layer when it had none.
    void dropped() override;
};

// The next index in list handed to a new tile; reset by each new bar.
extern int32_t gThumbIndexInList;

// The factories of the custom types "thumb", "floatingThumb" and "thumbBar".
std::shared_ptr<qorUIObject> createThumbnailObject(std::shared_ptr<qorLayerMaster> master,
                                                   std::shared_ptr<qorUIObject> parent);
std::shared_ptr<qorUIObject> createFloatingThumbnailObject(std::shared_ptr<qorLayerMaster> master,
                                                           std::shared_ptr<qorUIObject> parent);
std::shared_ptr<qorUIGroup> createThumbnailBarGroup(std::shared_ptr<qorLayerMaster> master);
// Registers the three factories with a UI-objects layer; nothing without a layer.
void registerThumbnailTypes(const std::shared_ptr<qorUIObjectsLayer>& layer);

// A tile's source as sent with a drag: the text up to and including the first ".tiles",
// the whole text when it holds none.
std::string thumbSourceForLayout(const std::string& source);

// The tile click action for an image key. The key is server text (address and image
// name) and may hold ")", "," or "~", which would cut the action or chain others, so it
// travels Base64-encoded: "changeURL(" + Base64(key) + ")".
std::string thumbClickAction(const std::string& imageKey);
// The second action of an image tile: the same encoded key with an empty command name.
std::string thumbSecondAction(const std::string& imageKey);
// The image key back from the argument of "changeURL"; empty when it is not Base64.
std::string thumbImageKeyFromArgument(const std::string& argument);
