// The markup layer's picture cache. The overlay repaints whenever the view does (tiles
// arriving, the pointer moving) while the markups mostly stay as they are, and drawing
// thousands of smoothed stroke segments each frame costs far more than copying a picture.
// So the items whose paint is plain coloured lines are drawn once into an off-screen
// texture, with premultiplied alpha, and that texture is blended over the frame each
// paint. Each cached run of items carries a key of everything its pixels depend on (the
// items' geometry, strokes, colours, widths, states, the view transform and the viewport);
// a run whose key changed is drawn directly, and its picture made again at the next paint
// that finds the key unchanged. An item that changed or was added since the last paint (the
// one being edited) is drawn directly and ends the run before it: the runs around it keep
// their pictures while it changes at every paint, instead of the whole layer being drawn
// again.
// Items that draw pictures, text, depth masks or follow the pointer are painted directly,
// in their place in the paint order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class qorAnnotationBase;
class qorAnnotationsLayer;

class qorMarkupPaintCache {
public:
    qorMarkupPaintCache() = default;
    ~qorMarkupPaintCache();
    qorMarkupPaintCache(const qorMarkupPaintCache&) = delete;
    qorMarkupPaintCache& operator=(const qorMarkupPaintCache&) = delete;

    // Paints the items in order: cached runs composited, the others drawn directly.
    void paint(qorAnnotationsLayer& layer, const std::vector<std::shared_ptr<qorAnnotationBase>>& items);
    // Frees the textures; the GL context that made them must be current.
    void release();

    // Whether the item's paint is coloured lines only, so that its picture can be kept.
    static bool cacheable(qorAnnotationsLayer& layer, qorAnnotationBase& item);
    // The key of everything the item's pixels depend on (the view's transform apart).
    static uint64_t itemKey(qorAnnotationBase& item);

    // How many times a run was drawn into its texture (for checks and measurements).
    int redraws() const { return mRedraws; }

    // Off: every item is painted directly each frame.
    static bool sEnabled;
    // Runs of fewer line segments than this are drawn directly: below it drawing them costs
    // less than blending a frame-sized picture.
    static size_t sMinimumSegments;

private:
    struct Run {
        unsigned framebuffer = 0, texture = 0;
        int width = 0, height = 0;
        // The key of the run the picture shows, and whether it shows it.
        uint64_t key = 0;
        bool valid = false;
        // The strips of tiles something was drawn on, in pixels: x0, y0, x1, y1 each.
        std::vector<int> strips;
    };
    // Finds the tiles of the run's picture that hold any drawing.
    static void findStrips(Run& run);
    bool prepare(Run& run, int width, int height);
    void draw(Run& run, const std::vector<std::shared_ptr<qorAnnotationBase>>& items, size_t begin, size_t end,
              int width, int height);
    void composite(const Run& run);

    std::vector<Run> mRuns;
    // The keys of the line items at the last paint, to tell which changed since, and of the
    // runs that paint had or would have had without its changed items.
    std::unordered_map<const qorAnnotationBase*, uint64_t> mItemKeys;
    std::vector<uint64_t> mSeenKeys;
    int mRedraws = 0;
};
