// Two strips of small things: the colour strip, a row of colour swatches with a cursor
// picture framing the one to measure next, and the image strip, a row of clickable
// pictures of which a caller can show a subset, centred in the strip.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorUIColorSwatch;
class qorUIImage;

class qorUIObjectColorStrip : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectColorStrip() override;

    void term() override;
    void onPaintOpenGLContext() override;
    bool parseHeaderBox(xmlNodePtr node) override;
    // Swatch collections, then the first and second cursor pictures; the rest as a box.
    bool parseChildren(xmlNodePtr node) override;
    // A strip read again shows only the swatches and cursors the new description lists.
    void parsePropertiesTree(xmlNodePtr root) override;

    virtual bool checkAddCursor(xmlNodePtr node);
    virtual bool checkAddCursor2(xmlNodePtr node);
    bool checkAddColorSwatchCollection(xmlNodePtr node);
    bool checkAddColorSwatch(xmlNodePtr node);
    // Draws the swatches in order, the cursor right after the swatch it frames.
    void renderColors();

    // Set by the owning panel: the swatch that carries the cursor, and which cursor.
    uint32_t mCursorIndex = 0;
    bool mUseSecondCursor = false;
    std::vector<std::shared_ptr<qorUIColorSwatch>> mSwatches;
    std::shared_ptr<qorUIImage> mCursorImage, mSecondCursorImage;
    // How far the cursor reaches beyond its swatch on every side (scaled pixels).
    int mCursorMargin = 2;

private:
    std::shared_ptr<qorUIImage> takeCursor(std::shared_ptr<qorUIImage>& slot, xmlNodePtr node);
    int mSwatchCounter = 0;
    int mCursorCounter = 0;
};

class qorUIObjectImageStrip : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectImageStrip() override;

    // The first visible picture that takes the click runs its own action; otherwise the
    // strip's own click.
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool mouseMoved(const qorTransformVector& point) override;
    void renderImages() override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;
    // The pictures keep their own click actions.
    bool transferImageActionToMe() override { return false; }

    virtual bool checkAddImageCollection(xmlNodePtr node);
    // Shows the pictures whose ids (any letter case) are listed and hides the others of the
    // collection, then centres the shown ones as if every listed id had a picture. A list
    // equal to the strip's own ids changes nothing.
    void enableImages(const std::vector<std::string>& ids);

    std::vector<std::string> mImageIds;
    int mImageSpacing = 2;
};
