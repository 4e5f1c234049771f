// The 3-D material preview view of an image item, as far as the viewer's zoom commands
// reach it: its zoom and the next view of its chain (the back of a two-sided label).
// The preview itself is not built yet.
#pragma once

#include <memory>

class qorObjectView {
public:
    virtual ~qorObjectView() = default;

    float mZoom = 1.0f;
    // The next view of the same image item's chain; empty at its end.
    std::shared_ptr<qorObjectView> mBackView;
};
