// The marquee over the navigator's thumbnail: which part of the proof image the main view
// displays, as a green outline with everything outside it veiled in translucent grey.
// Clicks and drags on the thumbnail move the displayed part. The element reaches the image
// view only through the layer master's get- and set-view-rectangle hooks.
#pragma once

#include "qor_overdraw/qor_uirender.h"

#include <memory>

class qorLayerMaster;
class qorUIObject;

class qorUINavigation : public qorUIRender {
public:
    qorUINavigation(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUINavigation() override;

    // Drawn directly every frame, never through a cached texture.
    void render() override;
    void setOpacity(int opacity) override { mOpacity = opacity; }

    // Centres the displayed part on a point in view pixels and sends it to the image view.
    void centerOn(int32_t x, int32_t y);
    void setDragging(bool dragging) { mDragging = dragging; }
    bool isDragging() const { return mDragging; }
    // The displayed part as the image view reports it, in thumbnail pixels; a report of
    // fewer than four numbers changes nothing.
    void getViewRectFromImage();
    // Sends the view rectangle to the image view as fractions of the thumbnail.
    void setViewRectToImage();

    // Where the thumbnail is drawn (view pixels); set by the navigator every frame.
    qorRect mThumbnailRect;
    // The displayed part, in thumbnail pixels from the thumbnail's top-left corner.
    qorRect mViewRect;
    float mMarqueeX = 0, mMarqueeY = 0;
    bool mDragging = false;
    // Image rotation in degrees; set by the navigator every frame.
    int32_t mRotation = 0;
};

// Fills the rectangle (view pixels) with the translucent veil (0.9, 0.9, 0.9, 0.5). The GL
// viewport is left at the rectangle.
void drawShadedRectangleOver(qorViewport& viewport, const qorRect& rect);
// Outlines the rectangle (x, y, width, height in view pixels) inside the frame rectangle with
// four line segments; a line width of 0 draws 2 pixels wide, never less than 1.
void drawMarquee(qorViewport& viewport, float x, float y, float width, float height, const qorRect& frame,
                 qorVector4 colour, float lineWidth);
