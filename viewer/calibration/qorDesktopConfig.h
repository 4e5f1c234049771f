// The "Desktop Configuration" dialog: the desktop's displays drawn to scale as swatches,
// each with its number and a managed toggle, with APPLY and CANCEL. The user picks the
// display (or the displays of equal size) the viewer shows proofs on and the displays it
// leaves unmanaged.
#pragma once

#include "QOR_Display/ExtendedDisplayServices.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorUIObjectButton;

// One display of the desktop as a swatch of the dialog; its toggle switches whether the
// viewer manages the display and gets the pointer first.
class qorDesktopDisplay : public qorUIColorSwatch {
public:
    qorDesktopDisplay(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner, int displayIndex);
    ~qorDesktopDisplay() override;

    void term() override;
    bool mousePressed(bool down, qorViewPoint point) override;
    bool mouseMoved(qorViewPoint) override { return false; }
    bool onClick(qorViewPoint point, bool down) override;
    void renderColorSwatch() override { qorUIColorSwatch::renderColorSwatch(); }

    void setToggle(std::shared_ptr<qorUIObjectButton> toggle) { mToggle = std::move(toggle); }
    const std::shared_ptr<qorUIObjectButton>& toggle() const { return mToggle; }
    int displayIndex() const { return mDisplayIndex; }

private:
    int mDisplayIndex = 0;
    std::shared_ptr<qorUIObjectButton> mToggle;
};

// The dialog object: XML type "desktopConfig".
class qorDesktopConfigDialog : public qorUIObjectDialog {
public:
    // The dialog's box, in units, that the swatches are laid out in.
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 300;
    // The strip along the bottom edge that holds the buttons.
    static constexpr int kLowBorder = 34;

    // Where the dialog learns the desktop's displays: the online displays by default;
    // replaceable so that the dialog can be shown another arrangement of displays.
    static desktopConfiguration (*sDesktopConfiguration)();

    qorDesktopConfigDialog(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorDesktopConfigDialog() override;

    void term() override;
    void onPaintOpenGLContext() override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;

    // Whether the viewer manages a display (its swatch's lock toggle starts on); without
    // an answer every display counts as managed.
    void setDisplayManaged(std::function<bool(int32_t displayIndex)> managed) { mDisplayManaged = std::move(managed); }
    // Builds one swatch and toggle per display of the desktop; nothing once built.
    void initMore();
    // Selects, for each index, the first swatch of that display; others are deselected.
    void setSelection(const std::vector<int32_t>& displayIndices);
    // The display indices of the selected swatches, in list order.
    std::vector<int32_t> selectedDisplays() const;
    const std::vector<std::shared_ptr<qorDesktopDisplay>>& displays() const { return mDisplays; }

private:
    std::function<bool(int32_t displayIndex)> mDisplayManaged;
    std::vector<std::shared_ptr<qorDesktopDisplay>> mDisplays;
};

// The layout numbers of the swatches inside the dialog, from the top margin that keeps
// displays clear of the title bar.
struct qorDesktopSwatchLayout {
    int topMargin = 0;
    int heightScale = 0;
    int xOffset = 0;
    int yOffset = 0;
    int widthFactor = 0;
    int heightFactor = 0;
};
// From the displays as fractions of the dialog's box (getNormalizedConfiguration).
qorDesktopSwatchLayout desktopSwatchLayout(const std::vector<qorRect>& normalized);

std::shared_ptr<qorUIObject> createDesktopConfigDialog(std::shared_ptr<qorLayerMaster> master,
                                                       std::shared_ptr<qorUIObject> parent);

// Draws one line of white text of size 30 at once, with a transient text element.
void drawText(const std::string& text, const std::shared_ptr<qorLayerMaster>& master, int x, int y);
