// The thumbnail bar: the horizontal strip of tiles along the viewer window (the UI group of
// type "thumbBar", found by the viewer as "thumbnails"). It keeps its tiles, the proof
// folder it shows, the selected and in-layout marks, centres the selected tile, opens and
// closes multi-page files, sets the sign-off badges and refines the docking and scroll
// bar of its base group.
#pragma once

#include "qor_overdraw/qorUIGroup.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class qorLayerMaster;
class qorUIObjectRect;
class qorUIObjectThumb;

class qorThumbnailBar : public qorUIGroup {
public:
    explicit qorThumbnailBar(const std::shared_ptr<qorLayerMaster>& master);
    ~qorThumbnailBar() override;

    void term() override;
    void onAlignObjects() override;
    void onPaintOpenGLContext() override;
    void setClipRect() override;
    bool checkEnableScrollbar() override;
    // "openFile" with a decimal file id opens that file; other keys go to the group.
    void setPropertyValue(const std::string& name, const std::string& value) override;
    std::string getPropertyValue(const std::string& name) override;
    bool checkDocking(const qorTransformVector& point) override;
    bool isVisible() override;

    // Shows the tiles of one folder (0: the root with its folder tiles).
    void selectFolder(int32_t folderId);
    // Clears the selected and in-layout marks of every tile.
    void unselectAll();
    std::shared_ptr<qorUIObjectThumb> getSelectedThumb();
    // Marks the tile at that position selected and in layout, centring it on request.
    void selectThumb(int32_t position, bool centre);
    void centerScrollToThumb(const std::shared_ptr<qorUIObjectThumb>& thumb);
    // The in-layout marks: a view index above 8 changes nothing; a negative view index
    // also marks the tile selected.
    void setThumbIndexInView(int32_t position, int32_t viewIndex);
    void setAllThumbIndexInView(const std::vector<int32_t>& positions, const std::vector<int32_t>& viewIndices);
    // Runs the click action of the first tile of that file and page as if it was clicked.
    void runClickActionForThumb(int32_t fileId, int32_t pageNumber);
    void updateAllThumbsStatus();
    void updateThumbStatus(int32_t position);
    void enumerateAllThumbs();
    void enumerateVisibleThumbs();
    // Shows (open) or hides the pages after the first of a multi-page file.
    void setFileOpen(int32_t fileId, bool open);
    // Whether the later pages of that file are to show: it was opened and not closed since.
    bool isFileOpen(int32_t fileId) const;
    // The files opened and not closed since.
    const std::set<int32_t>& openFiles() const { return mOpenFiles; }
    // Whether the tile's file leaves it to show: a later page of a closed file stays hidden.
    bool fileShowsThumb(const qorUIObjectThumb& thumb) const;

    // The horizontal position of the last right click on a tile.
    static int32_t mClickedThumbLeft;

    std::shared_ptr<qorUIObjectRect> mSeparator;
    int32_t mCurrentFolder = 0;
    std::vector<std::shared_ptr<qorUIObjectThumb>> mThumbs;
    std::vector<std::shared_ptr<qorUIObjectThumb>> mVisibleThumbs;

private:
    std::set<int32_t> mOpenFiles;
};

// The badge icon of an image's overall sign-off status under a sign-off model ("6.2" or
// another); statuses outside the known set use their own text.
std::string thumbStatusIconName(const std::string& status, const std::string& signoffModel);

// The scroll bar value that centres a tile of [tileLeft, tileRight) in a window of width
// 2 * halfWidth over visible tiles spanning [firstLeft, lastRight), for a bar of the given
// range. When the tiles span exactly the window there is nothing to scroll and the
// current value is kept.
float thumbCentredScrollValue(double tileLeft, double tileRight, double firstLeft, double lastRight, double halfWidth,
                              float range, float currentValue);
