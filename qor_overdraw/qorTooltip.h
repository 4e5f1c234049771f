// A small overlay item that shows a few lines of text, described in XML, in a box with a
// border and a drop shadow. Layer items keep them as tooltips and as their number box;
// markups let one follow them beside the markup, switching sides when the markup crosses
// the middle of the view.
#pragma once

#include "qor_overdraw/qorLayer.h"

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class FTPixmapFont;

class qorTooltip : public qorLayerItem {
public:
    // One text run drawn by the last paint: its pen position relative to the viewport's
    // top-left (the top of the line) in view pixels.
    struct Run {
        std::string text;
        float x = 0, y = 0;
    };

    explicit qorTooltip(std::weak_ptr<qorLayerMaster> master);
    ~qorTooltip() override;

    void term() override;
    void onPaintOpenGLContext() override;

    using qorLayerItem::init;
    virtual bool init(qorRect textBox);
    virtual bool init(const std::shared_ptr<qorLayerItem>& target, qorRect textBox, bool followsTarget);
    // Keeps the box beside the target; only while following it.
    virtual void managePosition();
    // Text that is not XML shows "ERROR PARSING TEXT".
    virtual void setText(const std::string& text);
    virtual void setTemporaryShowSate(bool on) { mTemporaryShow = on; }
    virtual void paintText();
    virtual void renderTextField(xmlNodePtr) {}
    virtual void renderRightAligned(std::string text, float& x, float& y, float width, float margin,
                                    FTPixmapFont* font);
    virtual void renderLeftAligned(std::string text, float& x, float& y, float width, float margin, FTPixmapFont* font);
    virtual void renderCenterAligned(std::string text, float& x, float& y, float width, float margin,
                                     FTPixmapFont* font);
    virtual void renderText(const char* text, float x, float y, FTPixmapFont* font);
    virtual void renderTextW(const wchar_t*, float, float, FTPixmapFont*) {}
    virtual void renderBox();
    virtual void renderBoxShadow();
    // Takes the box size from the text's root element when it gives both dimensions.
    virtual void initTextBox();
    // Tooltips always draw with the regular face; makes sure its size 10 exists.
    virtual bool setupFont(const std::string& name, int size);

    qorRect scaledTextBox() const;
    // The box in view pixels with its top-left at the tooltip's position; nothing once the
    // master is gone.
    std::optional<qorRect> viewBox() const;
    int scaledTextMargin() const;
    int scaledFontSize() const;

    const std::string& text() const { return mText; }
    bool temporaryShowState() const { return mTemporaryShow; }
    const std::vector<Run>& lastRuns() const { return mRuns; }

    // The toolkit's side of the layer items' tooltip hooks.
    static qorTooltipHooks hooks();

    std::weak_ptr<qorLayerItem> mTarget;
    bool mFollowsTarget = false;
    qorRect mTextBox;
    int mTextMargin = 4;
    std::string mText;
    qorVector3 mTextColor{0, 0, 0};
    qorVector3 mBorderColor{0, 0, 0};
    bool mFlipLeft = false;
    bool mFlipUp = false;
    bool mTemporaryShow = false;
    xmlDocPtr mTextDoc = nullptr;
    bool mWrap = true;

private:
    qorViewport& port();
    void freeDoc();
    std::vector<Run> mRuns;
};
