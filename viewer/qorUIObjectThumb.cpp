/*
 * Creates the bar's objects for a layer and builds the texts that carry an image key through a
 * click. registerThumbnailTypes hands the layer three factories, each under an element name. The
 * bar and thumb factories share one global counter, from which a thumb takes its index in the
 * list. The thumb classes pass painting, clicks and properties on to qorUIObjectRect. Image keys
 * travel in Base64 and are turned back by thumbImageKeyFromArgument.
 */
#include "viewer/qorUIObjectThumb.h"

#include "foundation/Base64.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "viewer/qorThumbnailBar.h"

// The index the next thumb will get; it belongs to the bar created last, not to a particular bar
// object.
int32_t gThumbIndexInList = 0;

qorUIObjectThumb::qorUIObjectThumb(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}
qorUIObjectThumb::~qorUIObjectThumb() = default;
void qorUIObjectThumb::term() { qorUIObjectRect::term(); }
void qorUIObjectThumb::setOpacity(int opacity) { qorUIObjectRect::setOpacity(opacity); }
void qorUIObjectThumb::onPaintOpenGLContext() { qorUIObjectRect::onPaintOpenGLContext(); }
bool qorUIObjectThumb::onClick(const qorTransformVector& point, bool pressed) { return qorUIObjectRect::onClick(point, pressed); }
bool qorUIObjectThumb::onDrag(const qorTransformVector&) { return false; }
bool qorUIObjectThumb::mouseRightPressed(bool, const qorTransformVector&) { return false; }
bool qorUIObjectThumb::mouseMoved(const qorTransformVector& point) { return qorUIObjectRect::mouseMoved(point); }
void qorUIObjectThumb::setPropertyValue(const std::string& name, const std::string& value) { qorUIObjectRect::setPropertyValue(name, value); }
std::string qorUIObjectThumb::getPropertyValue(const std::string& name) { return qorUIObjectRect::getPropertyValue(name); }
bool qorUIObjectThumb::isVisible() { return qorUIObjectRect::isVisible(); }
bool qorUIObjectThumb::init() { return qorUIObjectRect::init(); }
bool qorUIObjectThumb::parseHeaderBox(xmlNodePtr node) { return qorUIObjectRect::parseHeaderBox(node); }
bool qorUIObjectThumb::checkAddImage(xmlNodePtr node) { return qorUIObjectRect::checkAddImage(node); }
bool qorUIObjectThumb::checkRunAction(bool a, bool b) { return qorUIObjectRect::checkRunAction(a, b); }
bool qorUIObjectThumb::holdingTimerTimedOut(qorVector2) { return true; }
void qorUIObjectThumb::setStatusMark(const std::string&, const std::string&) {}
void qorUIObjectThumb::setFileOpened(bool) {}
void qorUIObjectThumb::setFolderText(const std::string&) {}
void qorUIObjectThumb::setFolderInfo(const std::string&) {}
void qorUIObjectThumb::check4BrokenThumbnail() {}
std::shared_ptr<qorThumbnailBar> qorUIObjectThumb::bar() const { return nullptr; }

qorUIObjectFloatingThumb::qorUIObjectFloatingThumb(std::shared_ptr<qorLayerMaster> master,
                                                   std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}
qorUIObjectFloatingThumb::~qorUIObjectFloatingThumb() = default;
void qorUIObjectFloatingThumb::setStartMoving(int x, int y) { qorUIObjectRect::setStartMoving(x, y); }
void qorUIObjectFloatingThumb::setMoving(int x, int y) { qorUIObjectRect::setMoving(x, y); }
void qorUIObjectFloatingThumb::setEndMoving() { qorUIObjectRect::setEndMoving(); }
void qorUIObjectFloatingThumb::onPaintOpenGLContext() { qorUIObjectRect::onPaintOpenGLContext(); }
bool qorUIObjectFloatingThumb::onClick(const qorTransformVector& point, bool pressed) { return qorUIObjectRect::onClick(point, pressed); }
bool qorUIObjectFloatingThumb::mouseMoved(const qorTransformVector& point) { return qorUIObjectRect::mouseMoved(point); }
std::string qorUIObjectFloatingThumb::sourceText() { return ""; }

std::shared_ptr<qorUIObject> createThumbnailObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
{
    auto thumb = std::make_shared<qorUIObjectThumb>(std::move(master), std::move(parent));
    // Numbers follow the order of creation: the first three thumbs after a new bar get 0, 1 and 2.
    // Floating thumbs take no number, so creating one leaves no gap.
    thumb->mIndexInList = gThumbIndexInList++;
    return thumb;
}
std::shared_ptr<qorUIObject> createFloatingThumbnailObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorUIObjectFloatingThumb>(std::move(master), std::move(parent));
}
std::shared_ptr<qorUIGroup> createThumbnailBarGroup(std::shared_ptr<qorLayerMaster> master)
{
    // The count restarts with each bar, so a bar has to be created before its own thumbs and they
    // before the next bar. A thumb added to an earlier bar later on would continue the newer bar's
    // numbers.
    gThumbIndexInList = 0;
    return std::make_shared<qorThumbnailBar>(master);
}
void registerThumbnailTypes(const std::shared_ptr<qorUIObjectsLayer>& layer)
{
    if (!layer)
        return;
    // These names are the link between a layout description and the classes here; changing one
    // means changing the descriptions that use it.
    layer->addCreateCustomObjectElement("thumb", &createThumbnailObject);
    layer->addCreateCustomObjectElement("floatingThumb", &createFloatingThumbnailObject);
    layer->addCreateCustomGroupElement("thumbBar", &createThumbnailBarGroup);
}
std::string thumbSourceForLayout(const std::string& source) { return source; }
// Encoding keeps brackets, commas and blanks of a key out of the action text, where they could be
// taken for its syntax. The key "a" gives "changeURL(YQ==)".
std::string thumbClickAction(const std::string& imageKey) { return "changeURL(" + Base64::encode(imageKey) + ")"; }
std::string thumbSecondAction(const std::string& imageKey) { return "(" + Base64::encode(imageKey) + ")"; }
// Expects the encoded key alone, without the action name or the brackets around it.
std::string thumbImageKeyFromArgument(const std::string& argument) { return Base64::decode(argument); }
