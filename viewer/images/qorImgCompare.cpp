// Compare display modes of an image item: the second source whose rendered tiles the
// item's renderer draws against, the mode texts mapped onto the renderer's compare modes,
// and the highlight colours the modes paint with.
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"

#include "qor_tile/TileRenderer.h"

#include <array>
#include <cstdio>

namespace {

// A display-mode text, the renderer's compare mode for it, the text the second source is
// set to, and whether the item shows the second source in its own cell. The flash starts
// from the item's own picture, plain: its ticks then alternate the two, so that a mask shown
// before goes as soon as the flash is switched on.
struct DisplayMode {
    const char* text;
    int32_t compareMode;
    const char* secondSourceText;
    bool showSecondImage;
};

constexpr std::array<DisplayMode, 9> kDisplayModes{{
    {"showImage", 0, "showImage", false},
    {"flash", 0, "showImage", false},
    {"showSecondImage", 0, "showImage", true},
    {"showImageAndCache", 1, "showImageAndCache", false},
    {"showDifferencesToSecondSource", 2, "showImageAndCache", false},
    {"showSimilaritiesWithSecondSource", 3, "showImageAndCache", false},
    {"showEffect1", 4, "showImageAndCache", false},
    {"showEffect2", 5, "showImageAndCache", false},
    {"showEffect3", 6, "showImageAndCache", false},
}};

// The kinds of the renderer's special-colour table, in table order.
constexpr std::array<const char*, 5> kSpecialColorKinds{
    {"differences", "similarities", "effect", "gamutCheck", "TICCheck"}};

const DisplayMode* findDisplayMode(const std::string& text)
{
    for (const DisplayMode& mode : kDisplayModes)
        if (text == mode.text)
            return &mode;
    return nullptr;
}

int32_t specialColorKind(const std::string& text)
{
    for (size_t i = 0; i < kSpecialColorKinds.size(); ++i)
        if (text == kSpecialColorKinds[i])
            return int32_t(i);
    return -1;
}

// "transparent", "rgb(r%,g%,b%)" (opaque) or "rgba(r%,g%,b%,alpha)": red, green and blue in
// percent, alpha as a fraction. Any other text gives (0, 0, 0, 0); an empty text leaves
// black with alpha 1.
std::array<float, 4> parseSpecialColor(const std::string& text)
{
    std::array<float, 4> colour{0, 0, 0, 1};
    if (text.empty())
        return colour;
    float r = 0, g = 0, b = 0, a = 0;
    if (text == "transparent")
        colour = {0, 0, 0, 0};
    else if (std::sscanf(text.c_str(), "rgb(%f%%,%f%%,%f%%)", &r, &g, &b) == 3)
        colour = {r, g, b, 1};
    else if (std::sscanf(text.c_str(), "rgba(%f%%,%f%%,%f%%,%f)", &r, &g, &b, &a) == 4)
        colour = {r, g, b, a};
    else
        colour = {0, 0, 0, 0};
    return colour;
}

} // namespace

uint32_t texIDGetter4Compare(const char* tileID, const std::shared_ptr<void>& image)
{
    const auto* item = static_cast<const qorImg*>(image.get());
    return item ? item->textureIDForTile(tileID) : 0;
}

void qorImg::setSecondSource(std::shared_ptr<qorImg> second)
{
    mSecondSource = second;
    // The renderer asks this item, which answers from whatever its second source is then.
    TileRenderer* renderer = getRenderer();
    // Handed on as the item itself, so that the lookup can turn it back into one.
    std::shared_ptr<void> me = std::static_pointer_cast<qorImg>(weak_from_this().lock());
    if (renderer && me)
        renderer->setSecondTileSource(&texIDGetter4Compare, me);
}

uint32_t qorImg::textureIDForTile(const char* tileID) const
{
    if (!tileID || !*tileID)
        return 0;
    auto second = mSecondSource.lock();
    TileRenderer* renderer = second ? second->getRenderer() : nullptr;
    return renderer ? renderer->getTextureIDForOutputCacheWithTileID(tileID) : 0;
}

bool qorImg::setDisplayTo(const std::string& text)
{
    auto layout = getParentLayout();
    if (!layout || !mView || text.empty())
        return false;
    // Images linked in a ring hand the mode back to this item: its own call sets it.
    if (mForwardingDisplayMode)
        return false;
    mShowSecondImage = false;
    const DisplayMode* mode = findDisplayMode(text);
    if (!mode)
        return false;
    mShowSecondImage = mode->showSecondImage;
    if (auto second = mSecondSource.lock()) {
        mForwardingDisplayMode = true;
        second->setDisplayTo(mode->secondSourceText);
        mForwardingDisplayMode = false;
    }
    if (TileRenderer* renderer = getRenderer())
        renderer->mDisplayMode = mode->compareMode;
    layout->setNeedsDisplay();
    return true;
}

bool qorImg::setSpecialColor(const std::string& what, const std::string& colourText)
{
    auto layout = getParentLayout();
    if (!layout || !mView || what.empty())
        return false;
    const int32_t kind = specialColorKind(what);
    if (kind < 0)
        return false;
    const std::array<float, 4> colour = parseSpecialColor(colourText);
    if (TileRenderer* renderer = getRenderer()) {
        float* entry = renderer->specialColor(kind);
        entry[0] = colour[0] / 100;
        entry[1] = colour[1] / 100;
        entry[2] = colour[2] / 100;
        entry[3] = colour[3];
    }
    layout->setNeedsDisplay();
    return true;
}
