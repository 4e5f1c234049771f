// The callbacks through which an image item serves the overlay layers that lie on it: the
// markup layer (pixel read-out, clipboard, markup events), the view's layer master
// (preview file, visible rectangle) and the GL view's notification hook. Each is stored
// with a weak reference to its owner, which comes back to it as a shared one (empty when
// the owner is gone: the callback then does nothing and answers its empty result).
#pragma once

#include <memory>
#include <string>
#include <vector>

class qorImg;
class qorLayerMaster;
class QORImageViewGL;

// The read-out of the pixel under the view point (x, y) of the view.
std::string getPixelDataString_Callback(std::shared_ptr<QORImageViewGL> view, int x, int y, bool forTooltip);
// Puts the text on the desktop's clipboard; nothing without a view or a clipboard.
void writeToClipboard_Callback(std::shared_ptr<QORImageViewGL> view, const std::string& text);
// A markup was created, selected, moved or deleted: the viewer action it asks for is
// queued on the item's layout.
void annotationEventsCallback(std::shared_ptr<qorImg> img, const std::string& markupID, const std::string& event);
// The path of the item's preview file of that name (".tif" added to a name without an
// extension) when the file exists; empty otherwise.
std::string renderPreview_Callback(std::shared_ptr<qorImg> img, const std::string& name, int width, int height,
                                   bool flagA, bool flagB);
// The visible part of the image, in shares of the displayed (rotated) image with y
// downwards: left, top, width, height, then the zoom relative to actual size and the
// rotation. Empty without a view, an image with a size or a zoom.
std::vector<double> getViewrect_Callback(std::shared_ptr<qorImg> img);
// Scrolls the view to show the part of the image given as getViewrect_Callback answers
// it (the zoom is kept) and carries the position to the layout's other images.
void setViewrect_Callback(std::shared_ptr<qorImg> img, double left, double top, double width, double height);
// The GL view's notification hook: notifications need nothing of the item.
void handleNotifyJavascript(void* owner, int what);

// Registers the callbacks above on the item's overlay: the markup layer's hooks (when the
// master has a markup layer) and the master's preview and visible-rectangle hooks.
void installImageItemCallbacks(const std::shared_ptr<qorImg>& img, const std::shared_ptr<qorLayerMaster>& master);
// Removes what installImageItemCallbacks registered.
void removeImageItemCallbacks(const std::shared_ptr<qorLayerMaster>& master);
