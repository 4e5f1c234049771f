// The progress bar element: a framed box, a darker track, a value bar filling the track in
// proportion to the value, an optional percentage and an optional label above.
#pragma once

#include "qor_overdraw/qor_uirender.h"

#include <string>

class qorUIProgressBar : public qorUIRender {
public:
    qorUIProgressBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUIProgressBar() override;

    void updateProperties(xmlNodePtr node) override;
    void renderBase() override { renderProgressBar(); }
    void setOpacity(int opacity) override { mOpacity = opacity; }
    virtual void renderProgressBar();

    // Where a paint puts each part, in view pixels; also what the tests read.
    struct Layout {
        qorRect track;
        qorRect bar;
        qorRect percentField;
        qorRect labelField;
        std::string percentText;
        int percentFontSize = 0;
    };
    Layout layout();
    // A text element description with the given height, font size, alignment and colour.
    static std::string textDescription(int size, const std::string& align, const qorVector4& colour);

    qorRect mBarRect;
    qorVector4 mBackground{0.5f, 0.5f, 0.5f, 1};
    qorVector4 mBorderColor{0.05f, 0.05f, 0.05f, 1};
    qorVector4 mTextColor{1, 1, 1, 1};
    qorVector4 mBarColor{1, 1, 1, 1};
    int mRange = 100;
    int mValue = 0;
    bool mShowPercentage = false;
    float mBarThickness = 0;
    int mInset = 0;
    int mFontSize = 10;
    bool mPercentOutside = true;
    int mPercentFieldWidth = 58;
    std::string mLabel;
    int mLabelFontSize = 12;
    int mLabelHeight = 0;
    std::string mLabelAlign;
};
