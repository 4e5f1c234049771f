// The markups layer as the layer master drives it: mouse input in image coordinates and
// interactive drawing of markup shapes. The markup editor derives from these and fills
// them in; the bases take nothing and draw nothing.
#pragma once

#include "qor_overdraw/qorLayer.h"

#include <libxml/tree.h>

#include <functional>
#include <map>
#include <string>

class qorImg;
class QORImageViewGL;

// A shape of a markup ("rect", "oval", "measure", "pen", "bitmap", "densitometer").
class qorAnnotationShape : public qorLayerItem {
public:
    using qorLayerItem::qorLayerItem;
    // A measure shape rebuilds its read-out in the current measurement unit.
    virtual void setMeasureStringToTooltip() {}
};

// One markup: its shapes in order and its selected shape.
class qorAnnotationNode {
public:
    virtual ~qorAnnotationNode() = default;
    virtual void destroyAnnotation(const std::shared_ptr<qorAnnotationShape>& shape);
    // A new "markup" element carrying the id; the markup editor adds its shapes. The
    // caller owns it.
    virtual xmlNodePtr makeXmlNode();

    std::string mID;
    bool mEditable = false;
    std::vector<std::shared_ptr<qorAnnotationShape>> mShapes;
    std::weak_ptr<qorAnnotationShape> mSelected;
};

class qorAnnotationsLayer : public qorLayer {
public:
    explicit qorAnnotationsLayer(std::weak_ptr<qorLayerMaster> master);

    // Points in image coordinates; true when the layer took the event.
    virtual bool mouseMoved(const qorTransformVector& point);
    virtual bool mousePressed(bool pressed, const qorTransformVector& point);
    // The same in window pixels.
    virtual bool mousePressed(bool pressed, int x, int y);
    virtual std::shared_ptr<qorAnnotationShape> selectedAnnotation() { return mSelected.lock(); }
    virtual void selectAnnotation(const std::shared_ptr<qorAnnotationShape>& shape) { mSelected = shape; }
    // The markups by id; the markup editor fills the layer in.
    virtual std::shared_ptr<qorAnnotationNode> getMarkupByID(const std::string& id);
    void addMarkup(const std::shared_ptr<qorAnnotationNode>& markup);
    virtual void setEnableMarkupEditing(const std::string& id, bool enable);
    virtual void deleteMarkupWithID(const std::string& id);
    // True while the highlighted markup is one of the layer's.
    virtual bool hasHighlights() { return !mHighlightedID.empty() && getMarkupByID(mHighlightedID) != nullptr; }
    virtual void unselectAllMarkups();
    // Who hears of markup changes: the image held weakly, the function and its text. An
    // empty image, no function and an empty text detach it.
    using AnnotationChangeFunction = std::function<void(std::shared_ptr<qorImg>, const std::string&)>;
    void setHandlerForAnnotationChangeEvents(std::shared_ptr<qorImg> img, AnnotationChangeFunction function,
                                             const std::string& text);
    // Creates a shape of the type in the markup being drawn and selects it.
    virtual void createAnnotation(const std::string&, const qorRect&) {}
    virtual void endPencilDrawing() {}
    virtual void showPencil(bool) {}

    std::string mDrawingMarkupID;
    std::string mToolType; // empty when no tool is drawing
    std::weak_ptr<qorAnnotationNode> mCurrentMarkup;
    qorVector3 mDrawColor;
    float mLineWidth = 1;
    std::function<void()> mAnnotationChangeHandler;
    std::string mHighlightedID;
    std::weak_ptr<qorImg> mChangeImg;
    AnnotationChangeFunction mChangeFunction;
    std::string mChangeText;

    // Image-item hooks: the read-out of the pixel under a view point and the clipboard
    // (owner: the image's GL view), and the markup events (owner: the image item). Each
    // owner is held weakly and handed back to its hook, empty once it is gone.
    using PixelDataFunction = std::function<std::string(std::shared_ptr<QORImageViewGL>, int, int, bool)>;
    using ClipboardFunction = std::function<void(std::shared_ptr<QORImageViewGL>, const std::string&)>;
    using MarkupEventFunction = std::function<void(std::shared_ptr<qorImg>, const std::string&, const std::string&)>;
    PixelDataFunction mPixelDataHook;
    std::weak_ptr<QORImageViewGL> mPixelDataHookOwner;
    ClipboardFunction mClipboardHook;
    std::weak_ptr<QORImageViewGL> mClipboardHookOwner;
    MarkupEventFunction mMarkupEventHook;
    std::weak_ptr<qorImg> mMarkupEventHookOwner;
    // What markups call: an empty text, and nothing done, without a hook.
    std::string pixelDataString(int x, int y, bool forTooltip)
    {
        return mPixelDataHook ? mPixelDataHook(mPixelDataHookOwner.lock(), x, y, forTooltip) : std::string();
    }
    void writeToClipboard(const std::string& text)
    {
        if (mClipboardHook)
            mClipboardHook(mClipboardHookOwner.lock(), text);
    }
    void notifyMarkupEvent(const std::string& markupID, const std::string& event)
    {
        if (mMarkupEventHook)
            mMarkupEventHook(mMarkupEventHookOwner.lock(), markupID, event);
    }
    // (end of image-item hooks)

protected:
    std::weak_ptr<qorAnnotationShape> mSelected;
    std::map<std::string, std::shared_ptr<qorAnnotationNode>> mMarkups;
};
