// The floating bar: a thin group along the top of a proof window with the images dropdown;
// on a floating window without a native caption it also holds the window's own buttons and
// is the handle by which the window is moved.
#pragma once

#include "qor_overdraw/qorUIGroup.h"

#include <memory>
#include <string>

class qorLayerMaster;
class qorProofImage;

class qorFloatingBar : public qorUIGroup {
public:
    explicit qorFloatingBar(const std::shared_ptr<qorLayerMaster>& master);
    ~qorFloatingBar() override;

    void onPaintOpenGLContext() override;
    // The clip rectangle is the bar's own.
    void setClipRect() override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    // Right clicks pass on to what lies below.
    bool mouseRightPressed(bool, const qorTransformVector&) override { return false; }
    bool mouseMoved(const qorTransformVector& point) override;
    bool isToolbar() override { return true; }

    // With a caption (or full screen) the bar is all but invisible until the pointer is
    // over it or its open list; the window buttons show only without a caption.
    void setVisibility(bool captionMode);

    // Whether the pointer is over the bar or over its open dropdown.
    bool mHover = false;
};

// The factory of the custom group type "floatingBar".
std::shared_ptr<qorUIGroup> createFloatingBarGroup(std::shared_ptr<qorLayerMaster> master);

// An entry's label: the name, " (Page n)" from page 2 on, " - File Version: v" above 0.
std::string imagesListLabel(const qorProofImage& image);
