// The tool bar along the bottom of the proof window: what it holds follows the signed-in
// user's rights, the viewer's mode (normal or compare), whether the user may calibrate now
// and whether effects are available. The small setters keep it in step afterwards.
#include "viewer/core/qorViewer.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/core/descriptionFields.h"
#include "server/qorPermissions.h"
#include "server/qorViewerParams.h"
#include "viewer/toolbar/qorToolbarState.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The rights the bar reads, by number.
enum Right : int {
    // These numbers are passed as they stand to rights->get() through the lambda in createToolBar,
    // so they identify rights and are not free to be renumbered or closed up.
    kDownloadFiles = 6,
    kSendEmail = 7,
    kCompareFile = 15,
    kViewGamutWarning = 17,
    kViewTICWarning = 18,
    kConnectViewbooth = 21,
    kPrintReports = 44,
};

// The order matters: the position of a unit here is the index handed to the radio group as its
// selected entry. The spelling matters too, since the stored measurementsUnit property is compared
// with these strings exactly, case included. The same list goes to the radio group twice.
const std::vector<std::string> kMeasureUnits = {"Pixels", "Inches", "Millimeters", "Centimeters"};

// One plain button of the bar: pictures "toolbar/<stem>.png" and its two companions.
struct Button {
    // The buttons below are filled in by position, and seven text pointers in a row stand first,
    // so two swapped strings would still compile. The struct only points at its text and copies
    // none; the string literals used here live as long as the program.
    const char* id;
    const char* normal;
    const char* selected;
    const char* disabled;
    const char* onClick;
    // Sent when the button is held down. Buttons with no hold action of their own give "held()";
    // the measure tool and the two compare masks name a handler that opens their chooser instead.
    const char* onHold;
    const char* tooltip;
    bool toggle;
    const char* x;
    const char* y;
    // Passed on twice, as width and as height, so buttons made through add() are square.
    int32_t size;
    bool visible;
};

// Fills in the arguments the plain buttons share: no caption, 12, black, 0.4. Only the mask flag
// varies beyond the Button itself. The calibrate button needs a caption and other flags, so it
// calls addButton directly.
void add(uiBuilder& b, const Button& button, bool mask = false)
{
    b.addButton(true, button.id, button.normal, button.selected, button.disabled, button.onClick, button.onHold,
                button.tooltip, button.toggle, button.x, button.y, button.size, button.size, button.visible, false, "",
                "", 0, 0, 12, "black", false, mask, 0.4f);
}

// Its 100% width and true flag set it apart from the fixed spacers around the page field, which
// pass a plain number and false.
void flexible(uiBuilder& b) { b.addSpacer("100%", "0", true); }

} // namespace

// Works in three steps: read the rights and modes, describe the bar to a builder from left to
// right, then swap the new group for the old and put the viewer's state back on it. It runs again
// for an existing bar, so whatever must survive a rebuild has to be read before the swap or kept
// outside the group. mToolbar is used unchecked and must exist by then.
void qorViewer::createToolBar()
{
    const qorPermissions* rights = permissions();
    // With no permissions object each right reads as refused, so the bar is still built, only
    // without the buttons that depend on one.
    auto right = [&](int slot) { return rights && rights->get(slot); };

    // Asked once and kept, so the calibrate pictures and the two small profile buttons built
    // further down agree with each other even if the answer changes meanwhile.
    const bool mayCalibrate = userCanCalibrateAtThisMoment();
    const bool booth = right(kConnectViewbooth);
    fprintf(stderr, "showBooth=%d\n", booth ? 1 : 0);
    fprintf(stderr, "enableBooth=%d\n", booth ? 1 : 0);
    // The text behind c_str() need only last until fprintf returns, which it does even if the
    // getter hands back a temporary string. Without viewer parameters, 0 and an empty text are
    // printed.
    fprintf(stderr, "mRequireCalibration=%d, mUserCanConnectViewbooth=%d, getViewboothPrefConnection=%s\n",
            mViewerParams && mViewerParams->requireCalibration ? 1 : 0, booth ? 1 : 0,
            mViewerParams ? mViewerParams->getViewboothPrefConnection().c_str() : "");

    // Compare mode keeps only e-mail and the booth among the rights; no calibrate button.
    const bool compare = mViewMode == "compare";
    // Any mode text other than "compare", an empty one included, gives the normal bar.
    const bool normal = !compare;
    // The test for normal comes first, so in compare mode FXenabled4User() is not called at all.
    const bool effects = normal && FXenabled4User();
    const bool canCompare = normal && right(kCompareFile);
    const bool print = normal && right(kPrintReports);
    const bool download = normal && right(kDownloadFiles);
    const bool tic = normal && right(kViewTICWarning);
    const bool gamut = normal && right(kViewGamutWarning);
    const bool email = right(kSendEmail);

    // The id "toolbar" given here is the one findGroup() is asked for throughout this code, so the
    // two must change together.
    uiGroupParams group = barGroup("toolbar", "strip", "100%-40");
    group.stripType = "rect";
    group.stripBox.x = "0";
    group.stripBox.y = "0";
    group.stripBox.width = "100%";
    group.stripBox.height = "100%";
    group.stripBox.borderColor = "rgba(0,0,0,0)";
    group.slightlyTransparentBackground = true;

    // The builder only collects a description in b.mDocument, in the order of the calls. Nothing
    // on screen changes until createGroup() is given that document, after finishGroup() has closed
    // the group.
    uiBuilder b;
    b.startGroup(group);

    add(b, {"dockLock", "toolbar/but_dock_unlocked.png", "toolbar/but_dock_locked.png", "toolbar/but_dock_locked.png",
            "toggleLock()", "held()", "Lock/Unlock Toolbars", true, "0", "2", 32, true});
    add(b, {"refresh", "toolbar/but_refresh.png", "toolbar/but_refresh_down.png", "toolbar/but_refresh_down.png",
            "refreshProof()", "held()", "Refresh Project Session", false, "0", "2", 32, true});
    flexible(b);
    add(b, {"GPU", "toolbar/GPU.png", "toolbar/GPU.png", "toolbar/GPU.png", "nothing()", "held()", "GPU Mode Enabled",
            false, "0", "2", 32, true});
    // Built visible like its GPU neighbour, then hidden by the start state pass below;
    // showGPUMode() decides about it from there on.
    add(b, {"CPU", "toolbar/CPU.png", "toolbar/CPU.png", "toolbar/CPU.png", "nothing()", "held()", "CPU Mode Only",
            false, "-16", "2", 32, true});
    flexible(b);
    add(b, {"linkImages", "toolbar/link.png", "toolbar/link_lit.png", "toolbar/link_lit_disabled.png",
            "toggleLinkImages()", "held()", "Link/Unlink Images", true, "0", "2", 34, true});
    add(b, {"firstPage", "toolbar/but_first_page.png", "toolbar/but_first_page_selected.png",
            "toolbar/but_first_page_disabled.png", "firstPage()", "held()", "Open First File/Page", false, "0", "2", 34,
            true});
    add(b, {"previousFile", "toolbar/but_nav_farleft.png", "toolbar/but_nav_farleft_disabled.png",
            "toolbar/but_nav_farleft_disabled.png", "previousFile()", "held()", "Open Previous File", false, "0", "2",
            34, true});
    add(b, {"previousPage", "toolbar/but_nav_left.png", "toolbar/but_nav_left_disabled.png",
            "toolbar/but_nav_left_disabled.png", "previousPage()", "held()", "Open Previous Page", false, "0", "2", 34,
            true});
    b.addSpacer("1", "0", false);
    // The page field "goto" in its box "gotoBox": the typed page arrives in Base64.
    b.addTextEditField(true, "goto", true, 3, "3", "7", 35, 22, false, "1", "1", "goToPage(?*)", "goToPage(?*)", 4, 13,
                       "white", "rgba(20%,20%,20%,0%)", "center");
    // This 35 repeats the 35 passed to the page field just above; when one changes, check the
    // other.
    b.addSpacer("35", "0", false);
    add(b, {"nextPage", "toolbar/but_nav_right.png", "toolbar/but_nav_right_disabled.png",
            "toolbar/but_nav_right_disabled.png", "nextPage()", "held()", "Open Next Page", false, "0", "2", 34, true});
    add(b,
        {"nextFile", "toolbar/but_nav_farright.png", "toolbar/but_nav_farright_disabled.png",
         "toolbar/but_nav_farright_disabled.png", "nextFile()", "held()", "Open Next File", false, "0", "2", 34, true});
    add(b, {"lastPage", "toolbar/but_last_page.png", "toolbar/but_last_page_selected.png",
            "toolbar/but_last_page_disabled.png", "lastPage()", "held()", "Open Last File/Page", false, "0", "2", 34,
            true});
    flexible(b);
    add(b, {"rotate", "toolbar/but_rotate.png", "toolbar/but_rotate_lit.png", "toolbar/but_rotate_disabled.png",
            "rotate()", "held()", "Rotate 90", false, "0", "2", 34, true});
    add(b, {"fit", "toolbar/but_fit.png", "toolbar/but_fit_lit.png", "toolbar/but_fit_disabled.png", "fit()", "held()",
            "Scale To Best Fit", false, "0", "2", 34, true});
    // Starts hidden while "fit" starts shown. Both are always built, so offerLifeSize() can change
    // which one is offered without building the bar again.
    add(b, {"lifeSize", "toolbar/but_actualsize.png", "toolbar/but_actualsize_lit.png",
            "toolbar/but_actualsize_disabled.png", "lifeSize()", "held()", "Scale To Life Size", false, "0", "2", 34,
            false});
    // The slider's magnification field sends "magnificationFieldEdited(zoomSlider,<Base64>)".
    b.addScroller(true, "zoomSlider", "toolbar/but_zoomthumb.png", "toolbar/but_zoomthumb_down.png",
                  "toolbar/but_zoomout.png", "toolbar/but_zoomin.png", "zoomSlider()", "Drag To Scale", "0", "11", 250,
                  16, true, 0);
    flexible(b);

    if (normal) {
        // The red pictures mean the user may calibrate now, the info pictures that he may not. The
        // click sends calibrate() in both cases, so that handler has to tell the cases apart
        // itself.
        const char* calibrate = mayCalibrate ? "toolbar/but_calib_red.png" : "toolbar/but_calib_info.png";
        const char* calibrateLit = mayCalibrate ? "toolbar/but_calib_red_lit.png" : "toolbar/but_calib_info_lit.png";
        b.addButton(true, "calibrate", calibrate, calibrateLit, "toolbar/but_calib_disabled.png", "calibrate()",
                    "held()", "Calibrate", false, "0", "2", 34, 34, true, true, "countDown", "", 19, 4, 12, "black",
                    true, false, 0.4f);
        // These two exist only when calibration is allowed at build time, so code that looks them
        // up must expect to find nothing. They are the only buttons to pass true for add()'s mask
        // flag.
        if (mayCalibrate) {
            add(b,
                {"loadingProfileButton", "warning.tif", "toolbar/forbid.png", "toolbar/forbid.png", "loadingProfile()",
                 "held()", "Profile Loading, please wait...", false, "0", "2", 16, true},
                true);
            add(b,
                {"OMIenabled", "toolbar/OMI.png", "toolbar/OMI.png", "toolbar/OMI.png", "dummy()", "held()",
                 "OMI enabled", false, "0", "0", 16, false},
                true);
        }
    }
    if (effects)
        add(b, {"fxtoggle", "toolbar/but_fx.png", "toolbar/but_fx_lit.png", "toolbar/but_fx_disabled.png", "toggleFX()",
                "held()", "FX/3D mode", true, "0", "1", 34, true});
    if (tic)
        add(b, {"tic", "toolbar/but_tic.png", "toolbar/but_tic_lit.png", "toolbar/but_tic_disabled.png", "tic()",
                "held()", "Show Total Ink Warning Mask", true, "0", "2", 34, true});
    if (gamut)
        add(b, {"gamut", "toolbar/but_gamut.png", "toolbar/but_gamut_lit.png", "toolbar/but_gamut_disabled.png",
                "gamut()", "held()", "Show Gamut Warning Mask", true, "0", "2", 34, true});
    if (normal) {
        add(b, {"measureButton", "toolbar/but_measure_lg.png", "toolbar/but_measure_lg_selected.png",
                "toolbar/but_measure_lg_disabled.png", "toggleMeasureNote()", "showMeasureUnits()",
                "Measure Tool. Hold To Change Units", true, "0", "2", 34, true});
        // Pixels is the answer both without a layer master and as the default passed to the
        // property lookup.
        const std::string unit =
            mLayerMaster ? mLayerMaster->getGlobablProperty("measurementsUnit", "Pixels") : std::string("Pixels");
        const auto found = std::find(kMeasureUnits.begin(), kMeasureUnits.end(), unit);
        // The iterator distance becomes the index: "Millimeters" is found at 2 and selects the
        // third entry. A text that is not in the list, such as "Feet", gives end() and falls back
        // to 0, Pixels, so the index always fits the list.
        const int32_t selected = found == kMeasureUnits.end() ? 0 : static_cast<int32_t>(found - kMeasureUnits.begin());
        b.addRadioGroup("measureUnits", true, false, "0", "4", "310", 28, 4, "rgba(30%,30%,30%,80%)",
                        "rgba(100%,100%,100%,100%)", "measureUnitsChanged(?*)", selected, kMeasureUnits, kMeasureUnits);
    }
    // When the compare button is left out, for want of the right or because compare mode is
    // already on, a flexible spacer takes its place in the row. The button itself is built hidden.
    if (canCompare)
        add(b, {"compareBut", "toolbar/but_compare_mode.png", "toolbar/but_compare_lit.png",
                "toolbar/but_compare_disabled.png", "startCompareMode()", "held()", "Compare Images", true, "0", "2",
                34, false});
    else
        flexible(b);
    if (print)
        add(b, {"print", "toolbar/but_print.png", "toolbar/but_print_selected.png", "toolbar/but_print_disabled.png",
                "openPrintDialog()", "held()", "Print", false, "0", "2", 34, true});
    if (download)
        add(b, {"download4Print", "toolbar/but_download_arrow.png", "toolbar/but_download_arrow_selected.png",
                "toolbar/but_download_arrow_disabled.png", "download4Print()", "held()", "Download For Print", false,
                "0", "2", 34, true});
    if (email)
        add(b, {"email", "toolbar/but_mail.png", "toolbar/but_mail_down.png", "toolbar/but_mail_disabled.png",
                "openEmailDialog()", "held()", "Email", false, "0", "2", 34, true});
    if (compare) {
        // Static, so the list is made once, the first time a compare bar is built. Both colour
        // pickers use it and so offer the same ten swatches.
        static const std::vector<std::string> kSwatches = {"red",    "green",  "blue",  "cyan",  "magenta",
                                                           "yellow", "orange", "white", "black", "grey"};
        add(b, {"compareFlash", "toolbar/but_flash_comparison.png", "toolbar/but_flash_comparison_down.png",
                "toolbar/but_flash_comparison_disabled.png", "compareFlash()", "held()", "Start Flash Comparison", true,
                "0", "2", 34, true});
        add(b, {"compareDifferent", "toolbar/but_mask_differences.png", "toolbar/but_mask_differences_down.png",
                "toolbar/but_mask_differences_disabled.png", "compareDiff()", "showCompareDiffColorPicker()",
                "Show Pages Difference Mask. Hold To Change Mask Color", true, "0", "2", 34, true});
        b.addColorPicker64("colorDiffPicker", true, "0", "6", 208, 28, 6, "rgba(20%,20%,20%,80%)", "black",
                           "colorDiffPicked(?*)", 16, 16, kSwatches, false, true);
        add(b, {"compareSimilar", "toolbar/but_mask_similar.png", "toolbar/but_mask_similar_down.png",
                "toolbar/but_mask_similar_disabled.png", "compareSimilar()", "showCompareSimilarColorPicker()",
                "Show Pages Similarity Mask. Hold To Change Mask Color", true, "0", "2", 34, true});
        b.addColorPicker64("colorSimilarPicker", true, "0", "6", 208, 28, 6, "rgba(20%,20%,20%,80%)", "black",
                           "colorSimilarPicked(?*)", 16, 16, kSwatches, false, true);
    }
    if (booth) {
        flexible(b);
        // Each of the three booth buttons sends the handler named after another one: boothBright
        // sends boothDim(), boothDim sends boothProof(), and boothProof sends boothBright(). The
        // handlers thus form a ring, and giving a button the handler of its own name would break
        // it.
        add(b, {"boothBright", "toolbar/but_booth_bright.png", "toolbar/but_booth_bright.png",
                "toolbar/but_booth_bright_disabled.png", "boothDim()", "held()", "Hard Copy Proofing Mode", true, "0",
                "2", 34, true});
        add(b,
            {"boothDim", "toolbar/but_booth_dim.png", "toolbar/but_booth_dim.png", "toolbar/but_booth_dim_disabled.png",
             "boothProof()", "held()", "Dim Light Mode", true, "0", "2", 34, false});
        add(b,
            {"boothProof", "toolbar/proofLight.png", "toolbar/proofLight.png", "toolbar/but_booth_bright_disabled.png",
             "boothBright()", "held()", "Monitor Proofing", true, "0", "2", 34, false});
        // Takes its starting position from the configuration at build time, unlike the toggles
        // that are set through setObjectProperty() after the group is made.
        b.addToggleButtonV(true, mConfig.uvOn, "boothUV", "toggleUV()", "UV Mode", "0", "8", 25, 25, true, true, true,
                           "uv", "uv", 0, -10, 9, "white", false);
    }
    if (compare) {
        flexible(b);
        add(b, {"goBack", "toolbar/but_nav_center.png", "toolbar/but_nav_center_selected.png",
                "toolbar/but_nav_center_disabled.png", "goBack()", "held()", "Exit Compare Mode. Return To Page View",
                false, "0", "2", 34, true});
    }
    b.finishGroup();

    // A floating bar the pointer has brought in (a click on it may be what rebuilds it) stays
    // shown; one faded out stays out. A group made anew stands shown whatever its fade.
    const auto previous = findGroup("toolbar");
    // Must be read before removeGroup() takes the old bar away. An old bar with the fade effect
    // and opacity 255 gives true; one at 0, one without the effect, or no old bar at all, as on
    // the first build, gives false.
    const bool shownFloating = previous && previous->mFadeEffect && previous->mOpacity != 0;
    // The old group goes first because the new one has the same id, and the findGroup() calls
    // below must reach the new one.
    removeGroup("toolbar", true);
    createGroup(b.mDocument, true);

    // The start state: objects the build made visible that stand hidden until asked for.
    if (auto bar = findGroup("toolbar")) {
        // The bar is looked up afresh, since the earlier pointer belongs to the removed group. The
        // check on each object is needed: loadingProfileButton is missing when the user may not
        // calibrate, and boothBright when the booth right is missing.
        for (const char* id : {"CPU", "loadingProfileButton", "boothBright"})
            if (auto object = bar->findUIObject(id))
                object->setVisible(false);
    }
    showGPUMode(true);
    // Only an unlocked bar has its opacity set here. It gets 255 if its predecessor was showing
    // and the dock is not hidden, otherwise 0, so a first unlocked bar starts invisible. A locked
    // bar keeps the opacity it was created with.
    if (auto bar = findGroup("toolbar"); bar && !mConfig.toolbarLocked)
        bar->setOpacity(shownFloating && !mDockHidden ? 255 : 0);
    enableDock(mConfig.toolbarLocked);
    setObjectProperty("linkImages", "selected", mConfig.imagesSynchEnabled ? "true" : "false");
    // A bar built again (a proof update, entering or leaving compare mode) shows the switches
    // as the view has them: FX mode, the warnings on the picture, the scale button that would
    // change the view, and the magnification, which the zoom buttons step from.
    setObjectProperty("fxtoggle", "selected", mFxMode ? "true" : "false");
    // The warning toggles are set whether or not their buttons were built; the flags live in the
    // viewer, so they outlast a bar that has no such button, as in compare mode.
    setObjectProperty("tic", "selected", mToolbar->mTICWarning ? "true" : "false");
    setObjectProperty("gamut", "selected", mGamutWarning ? "true" : "false");
    offerLifeSize(mToolbar->mLifeSizeOffered);
    limitMagnificationField();
    updateZoomSlider();
    if (booth)
        setButtonBoothBright(2);
    enableProfileLoadingMask(false);
    // The resizer is wanted only when the window floats and has no caption.
    enableResizer(mConfig.floating() && !mConfig.captionEnabled());
    calibrateIconNeedsUpdate();
}

// Switches the CPU picture alone; the GPU button's visibility is left as it is. Without a bar the
// call does nothing and is not remembered, and createToolBar() itself starts each new bar with
// true.
void qorViewer::showGPUMode(bool gpu)
{
    if (auto bar = findGroup("toolbar"))
        if (auto cpu = bar->findUIObject("CPU"))
            cpu->setVisible(!gpu);
}

void qorViewer::enableResizer(bool show)
{
    if (auto bar = findGroup("toolbar"))
        if (auto resizer = bar->findUIObject("resizer"))
            resizer->setVisible(show);
}

namespace {

// The field sits one level down, so the box is looked up in the bar first and the field in the
// box. A missing bar, box or field gives null, which lets the two setters below be called at any
// time, even before the bar exists.
std::shared_ptr<qorUITextField> pageField(const qorViewer& viewer)
{
    auto bar = viewer.findGroup("toolbar");
    auto box = bar ? bar->findUIObjectRect("gotoBox") : nullptr;
    return box ? box->findTextField("goto") : nullptr;
}

} // namespace

// A rebuild makes a new field and createToolBar() does not call this setter, so the page number
// has to be given again afterwards.
void qorViewer::setGoToPageValue(int32_t page)
{
    if (auto field = pageField(*this))
        field->setText(std::to_string(page));
}

void qorViewer::setEnableGoToPage(bool enable)
{
    if (auto field = pageField(*this)) {
        // The field keeps its own editable flag beside the general enabled state, and both are set
        // so that they agree. The flag is assigned directly, so the field is then marked dirty
        // explicitly.
        field->mEditable = enable;
        field->setEnable(enable);
        field->setDirty(true);
    }
}
