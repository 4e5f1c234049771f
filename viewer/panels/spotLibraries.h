// The spot-colour libraries of the channels panel: the library entries offered in the
// picker's combo (from the obsolete, default and company manifests), the rows a library
// file gives the picker's list, the floating colour the user drags from the list onto a
// spot channel's row, and the channel-name text the page stores on the server.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "viewer/core/qorFloatingCopy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class qorChannelItem;
class qorUIGroup;

// The libraries the picker offers: labels shown, values naming the files. A value names
// "Spots/" + value + ".xml" below the server's cache folder and its address.
struct spotLibraryEntries {
    std::vector<std::string> labels;
    std::vector<std::string> values;
};

// Reads the three spot manifests below the server's cache folder (ending with "/"): the
// obsolete list leaves its names out of the company's, the default list comes first and
// its names are left out of the company's too; a company library's value starts with the
// company id and "/". A value that could not name a file below the cache folder is not
// offered; a missing, unreadable or error-page manifest offers nothing.
spotLibraryEntries assembleSpotLibraryEntries(const std::string& serverFolder, bool supportsCompanies,
                                              const std::string& companyId);

// The colour list's row description of a library file ("<root>" + one row per "p" child
// of the root + "</root>"); nothing when the file does not parse.
std::optional<std::string> spotLibraryRows(const std::string& path);
// A row's swatch from the colour's 0xRRGGBB value: "rgb(R%,G%,B%)", each component / 2.55.
std::string spotLibrarySwatch(int64_t rgb);

// The channel-name text of "updateSpots4Image" (before its Base64): the channels in their
// own order, each one's name in Base64, dummy channels left out. `order` is the display
// order text ("a" the channel first in the image's own order, "b" the next; "." never
// matches); an empty order stands for the names' own order.
std::string spotNamesPayload(const std::vector<std::string>& names, const std::string& order,
                             const std::function<bool(int32_t position)>& isDummy);

// The colour dragged from the picker's list: it floats over the panel until it is
// released; over a spot channel's row it names that channel after the colour.
class qorFloatingPantoneListItem : public qorFloatingCopy<qorUIObjectListItem> {
public:
    qorFloatingPantoneListItem(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorFloatingPantoneListItem() override;

    // Let go over a spot channel's row, it names the channel; a copy that did not come from
    // the list does nothing when it moved less than 20 pixels up or down.
    void setEndMoving() override;
    void onPaintOpenGLContext() override;

    // The spot channel's row under the item's centre; none when it is over no spot row.
    std::shared_ptr<qorChannelItem> getChannelBeneath();
    // The drop action for a row: "validateFloatingColor(" + channel index + "," + Base64
    // of name "*" library + "," + red + "," + green + "," + blue + ")".
    std::string dropAction(int32_t channelIndex);

    int32_t mRowIndex = 0;
    bool mFromList = false;
    std::string mLibraryOrigin;
    std::weak_ptr<qorUIGroup> mPanel;

protected:
    // Out of the top-level group.
    void dropped() override;
};

std::shared_ptr<qorUIObject> createFloatingPantoneListItemObject(std::shared_ptr<qorLayerMaster> master,
                                                                 std::shared_ptr<qorUIObject> parent);

// The list's drag callback: a floating copy of the pressed row starts moving at the point.
void onDragPantoneItemCallback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorUIObjectListItem> row,
                               qorTransformVector point);
