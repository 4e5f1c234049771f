// Pixmap fonts by size, weight and Unicode need, and the text element: alignment, word
// wrap, masking, an optional background and a cache of laid-out lines.
#pragma once

#include "foundation/qorMutex.h"
#include "qor_overdraw/qorTextImage.h"
#include "qor_overdraw/qor_uirender.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FTPixmapFont;
class qorOSWindow;
class qorUIInputField;
class qorUIObjectRect;

class qorFont {
public:
    ~qorFont();

    static FTPixmapFont* selectFont(int size, bool bold, bool unicode);
    static qorFont* findFont(int size, bool bold, bool unicode);
    static qorFont* addFont(int size, bool bold, bool unicode);
    // The font already set up from the face file at `path` at the size, or none.
    static qorFont* findFace(const std::string& path, int size);
    bool setup(int size, bool bold, bool unicode);
    static int currentFontLineHeight();

    bool mBold = false;
    bool mUnicode = false;
    int mSize = 0;
    std::string mPath;
    FTPixmapFont* mFont = nullptr;

    static std::vector<qorFont*> mFonts;
    static qorFont* mCurrentFont;
    // Set when the runtime creates its viewer and calibrator: Arial faces are used;
    // otherwise every face is the Unicode one.
    static bool sKXClient;
    // Folders searched after the resources folders, and the file each face name maps to
    // there (the metric-compatible free faces of the system).
    static std::vector<std::string> sSystemFontFolders;
};

// The full path of an existing font file for the face name, or "".
std::string findPath4Font(const std::string& name);

std::string replaceTabswithSpaces(const std::string& text);

struct textRenderCell {
    std::string text;
    float rasterX = 0, rasterY = 0;
    float zoom = 1;
    qorRect viewport;
    float lineHeight = 0;
    FTPixmapFont* font = nullptr;
    // The pen position the cell was laid out at (top of the line), in view pixels.
    float penX = 0, penY = 0;
    // The line's glyphs as a texture, made on its first paint; owned by the element.
    qorTextImage image;
    // Drawn glyph by glyph: no texture could be made for it.
    bool direct = false;
};

struct textRenderCache {
    float x = 0, y = 0, width = 0, height = 0, spacing = 0;
    qorRect viewport;
    std::vector<textRenderCell> cells;
};

class qorUITextField : public qorUIRender {
public:
    // The render-to-texture switch of the layer master's pass: text elements are drawn
    // directly unless it is on.
    static inline bool& sDefault2Texture = qorRender2TextureTarget::sDefault2Texture;
    static bool sBoldAsNormal4Unicode;

    qorUITextField(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUITextField() override;

    void term() override;
    // Laid out again; an open input window moves with the element's drawing rectangle.
    bool updateBox(qorRect& parentRect, bool force) override;
    void updateProperties(xmlNodePtr node) override;
    void renderBase() override;
    qorRect getRect() override;
    void setOpacity(int opacity) override;
    bool mousePressed(bool down, qorViewPoint point) override;
    bool contains(qorViewPoint point) override;
    void setDirty(bool dirty) override;
    void setEnable(bool on) override;

    virtual void checkAddBackground();
    virtual void renderTextField();
    virtual void renderCursor() {}
    virtual void renderLeftAligned(std::string text, float& x, float& y, float width, float height, float spacing,
                                   FTPixmapFont* font);
    virtual void renderRightAligned(std::string text, float& x, float& y, float width, float height, float spacing,
                                    FTPixmapFont* font);
    virtual void renderCenterAligned(std::string text, float& x, float& y, float width, float height, float spacing,
                                     FTPixmapFont* font);
    virtual void resetFontSize();
    virtual void setText(const std::string& text);

    std::string text() const { return mTextPending ? mPendingText : mText; }
    void setTextColor(const qorVector4& colour);

    // Editing through a native input window laid over the element.
    void startEditing(float offsetY);
    // The text as the open input window holds it (typed and not yet handed to the element),
    // else the element's own text; and the input's cursor, else the element's.
    std::string editedText() const;
    int editedCursor() const;
    void endEditing(bool discard);
    void closeInput();
    qorOSWindow* appOSWindow();
    int getCursorPosition(qorViewPoint point);
    // Held by the input manager while it unlinks the edit field.
    void lockEditField() { mMutex.lock(false, "editField"); }
    void unlockEditField() { mMutex.unlock("editField"); }
    int getLinesCount(const std::string& text);
    static bool check4Unicode(const std::string& text);
    static std::string specialDecorationSubstitutionCheck(const std::string& text);
    void setFieldHeightChangedCallback(std::function<void(std::shared_ptr<void>)> callback, std::shared_ptr<void> item)
    {
        mFieldHeightCallback = std::move(callback);
        mFieldHeightItem = std::move(item);
    }
    const textRenderCache& renderCache() const { return mCache; }

    std::string mText;
    std::string mPendingText;
    bool mTextPending = false;
    textRenderCache mCache;
    int mCursorPosition = 0;
    std::function<void(std::shared_ptr<void>)> mFieldHeightCallback;
    std::shared_ptr<void> mFieldHeightItem;
    bool mEditing = false;
    // Owned by the input manager; only referenced here.
    qorUIInputField* mEditField = nullptr;
    bool mMasked = false;
    float mOffsetY = 0;
    // How far below the element's top the open input window stands (startEditing's offset).
    float mEditOffsetY = 0;
    float mLineHeight = 0;
    // The baseline of the first line as last painted, top-down in the element's coordinates;
    // negative before the first paint. Read by the input window as it opens.
    std::atomic<float> mFirstBaseline{-1};
    // Where the first line's baseline is shown against where it is laid out: the line is shown
    // on whole pixels, a baseline half way between two rows on the one the window's parity
    // gives. Measured as the line is painted, kept while an input window shows it.
    float mBaselineShift = 0;
    int mSpacing = 2;
    qorVector4 mColor;
    qorVector4 mDisabledColor;
    qorVector4 mBorderColor;
    int mBorderSize = 4;
    int mFontSize = 12;
    std::string mWeight = "bold";
    bool mUnicode = false;
    bool mEditable = false;
    bool mMultiline = false;
    bool mTopmost = false;
    bool mNative = false;
    bool mSecret = false;
    // Set on a secret field: its edit field hands the text here (as it changes, and with
    // committed set when the edit ends) in place of queueing the text in its actions.
    std::function<void(const std::string& text, bool committed)> mSecretReceiver;
    std::string mEmptyValue;
    std::string mEditCallback;
    std::string mChangedCallback;
    int mMaximumCount = 5000;
    bool mNumber = false;
    int mNumberMax = 200000;
    int mNumberMin = -200000;
    std::string mAlign;
    bool mCenterVertically = false;
    bool mEndl = false;
    int mCornerSize = 0;
    qorVector4 mBackgroundColor;
    int mBackgroundMargin = 0;
    int mShadowSize = 0;
    bool mHasBackground = false;
    // The box drawn behind the text when "background" is set.
    std::shared_ptr<qorUIObjectRect> mBackgroundBox;

private:
    // Where the input window stands over the element: its left, top, width and height in
    // view pixels, the drawing rectangle across and the box with the edit's offset down.
    std::array<int32_t, 4> inputPlace();
    // True when the cache still holds the layout for these arguments (and draws it).
    bool checkCache(float x, float y, float width, float height, float spacing);
    void addCell(const std::string& text, float px, float py, FTPixmapFont* font);
    void drawCells();
    // Empties the cache; the lines' textures are kept aside until the next paint, which
    // takes those it can use again (the same line moved by whole pixels) and deletes the rest.
    void clearCells();
    void releaseTextImages();
    std::vector<qorTextImage> mSpareImages;
    qorMutex mMutex{""};
};
