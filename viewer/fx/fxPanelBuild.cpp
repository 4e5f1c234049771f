// The viewer's side of the effects panel: building it from the current proof image (source
// profile, environment, curvature, view control and the metallic-effect rows above the
// image's channel rows), keeping its sliders in step with the 3-D view, and the environment
// list with the existence check the notes use.
#include "viewer/core/qorViewer.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_3D/fxDatabase.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/customElements.h"
#include "viewer/core/fxPanelLists.h"
#include "viewer/fx/qorFXPanel.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorChannelItem.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int32_t kPanelWidth = 450;
constexpr int32_t kHeaderHeight = 78;

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

std::string decimal(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::shared_ptr<qorUIObjectComboBox> comboIn(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
{
    return group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(id)) : nullptr;
}

// A label of the panel's box: right-aligned, 4 above its row.
std::string label(const std::string& id, int32_t row, const std::string& text)
{
    std::string out;
    qorViewer::makeLabelString(id, "fx", row - 2, tr(text), out);
    return out;
}

std::string object64(const std::string& id, const std::string& type, const std::string& content)
{
    return "<object64 id='" + id + "' content='" + Base64::encode(content) + "' type='" + type + "'/>";
}

} // namespace

// ---- shared descriptions of the effects controls ----

std::string fxSliderDescription(const std::string& id, const std::string& x, int32_t y, int32_t width,
                                const std::string& action, const std::string& tooltip, bool visible)
{
    uiBuilder builder;
    builder.addScroller(true, id, "toolbar/but_zoomthumb.png", "toolbar/but_zoomthumb_down.png",
                        "toolbar/but_zoomout.png", "toolbar/but_zoomin.png", action, "", x, std::to_string(y), width,
                        16, false, 0.01f);
    std::string description = builder.mContent;
    injectProperty(description, "tooltip", tr(tooltip));
    if (!visible)
        injectProperty(description, "visible", "false");
    return description;
}

namespace {

std::string resetButton(const std::string& id, int32_t y, const std::string& action, const std::string& tooltip)
{
    uiBuilder builder;
    builder.addButton(true, id, "toolbar/reset.png", "toolbar/reset_selected.png", "toolbar/reset_disabled.png", action,
                      "held()", tr(tooltip), false, "100%-55", std::to_string(y), 17, 17, true, false, "", "", 0, 0, 11,
                      "white", false, false, 0.5f);
    return builder.mContent;
}

std::string radioButton(const std::string& text, int32_t x, int32_t y, int32_t width, int32_t height, bool selected)
{
    return "<radioButton x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + std::to_string(width) +
           "' height='" + std::to_string(height) + "' color='white' text='" + xmlEscape(tr(text)) + "' data='" +
           xmlEscape(text) +
           "' centerVertically='true' onIcon='toolbar/radio_on.png' offIcon='toolbar/radio_off.png' selected='" +
           (selected ? "true" : "false") + "'></radioButton>";
}

} // namespace

// A radio control of the effects UI (x, y, width, height and colour of its box, the
// onChanged action, whether it shows, then its buttons' elements).
std::string fxRadioDescription(const std::string& id, const std::string& x, int32_t y, int32_t width, int32_t height,
                               const std::string& onChanged, bool visible, const std::string& buttons)
{
    return "<root type='radio'><VBox id='" + id + "' visible='" + (visible ? "true" : "false") + "' x='" + x + "' y='" +
           std::to_string(y) + "' width='" + std::to_string(width) + "' height='" + std::to_string(height) +
           "' color='rgba(25%,25%,25%,100%)' onChanged='" + onChanged + "'/>" + buttons + "</root>";
}

std::string fxRadioButton(const std::string& text, int32_t x, int32_t y, int32_t width, int32_t height, bool selected)
{
    return radioButton(text, x, y, width, height, selected);
}

// ---- the viewer ----

std::shared_ptr<qorObjectView> qorViewer::currentObjectView() const
{
    auto img = selectedImg();
    return img ? img->mObjectView : nullptr;
}

std::string qorViewer::getY(int32_t value) { return std::to_string(value); }

void qorViewer::buildChannelFxControlsString(const std::string& group, int32_t top, int32_t& y, std::string& objects,
                                             std::string& labels)
{
    const std::vector<std::string> targets = {"Substrate Only", "Ink Only", "Substrate And Ink"};
    std::vector<std::string> shown;
    for (const auto& target : targets)
        shown.push_back(tr(target));
    std::string combo, comboLabel;
    makeComboString("effectsCombo", group, top, y, tr("Metallic Effect:"), "effectsLabel", "effectsCombo.changedTo",
                    false, false, false, combo, comboLabel, true, &shown, &targets);
    labels += comboLabel;
    y += 26;
    objects += object64("fxSpotGlossSlider", "scroller",
                        fxSliderDescription("fxSpotGlossSlider", "100%-280", top + y, 270, "fxSpotGlossSlider()",
                                            "Drag To Change the Spots Gloss", true));
    labels += label("spotGlossLabel", y, "Spot Gloss:");
    y += 26;
    objects += object64("fxSpotOpacitySlider", "scroller",
                        fxSliderDescription("fxSpotOpacitySlider", "100%-280", top + y, 270, "fxSpotOpacitySlider()",
                                            "Drag To Change the Spots Opacity", true));
    labels += label("spotOpacityLabel", y, "Spot Opacity:");
    y += 26;
    // The list after the sliders: its open rows, over them, are drawn last and take the presses
    // first (a group draws its objects in order and offers a press from the last one back).
    objects += object64("effectsCombo", "comboBox", combo);
}

void qorViewer::createFXPanel()
{
    if (!mCurrentProofImage)
        return;
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    removeGroup("fx");
    addCustomElements(ui(), {{"FXHeader", &createFXHeaderGroup}, {"FXPanel", &createFXPanelGroup}});
    int32_t T = kHeaderHeight;
    if (isFloating() || mConfig.captionEnabled())
        T += floatingBarHeight();

    // Rows 1 and 2: the source profile and the environment.
    std::string sourceCombo, sourceLabel, environmentCombo, environmentLabel;
    makeComboString("sourceProfilesCombo", "fx", T, 10, tr("Source Profile:"), "", "sourceProfilesCombo.changedTo",
                    true, true, true, sourceCombo, sourceLabel, true);
    const std::vector<std::string> importItem = {kImportEnvironment};
    const std::vector<std::string> importData = {Base64::encode(kImportEnvironment)};
    makeComboString("viewEnvironmentCombo", "fx", T, 36, tr("Environment:"), "", "viewEnvironmentCombo.changedTo",
                    false, false, false, environmentCombo, environmentLabel, true, &importItem, &importData);
    // Row 3: the curvature.
    const std::string curve = fxSliderDescription("fxCurveSlider", "100%-280", T + 62, 270, "fxCurveSlider()",
                                                  "Drag To Bend the Shape", true);
    const std::string curveReset = resetButton("resetFxCurve", T + 61, "resetFxCurve()", "Reset Curvature");
    // Row 4: what a drag turns.
    const std::string control = fxRadioDescription(
        "fxViewControl", "100%-280", T + 88, 250, 60, "fxViewControlSelected(?*)", true,
        radioButton("Control Object", 10, 0, 140, 28, true) + radioButton("Control Camera", 10, 28, 140, 28, false));
    const std::string controlReset = resetButton("resetFxControl", T + 108, "resetFxControl()", "Reset Orientation");
    // Rows 5 to 7: the metallic effect.
    int32_t y = 156;
    std::string metallic, metallicLabels;
    buildChannelFxControlsString("fx", T, y, metallic, metallicLabels);

    const std::string box = "<root type='rect'><VBox id='fxBox' visible='true' x='100%-" + getY(kPanelWidth) + "' y='" +
                            getY(T) + "' width='" + getY(kPanelWidth) +
                            "' height='278' shadow='off' color='dark grey'/>" + sourceLabel + environmentLabel +
                            label("", 62, "Curvature:") + label("", 88, "Control:") + metallicLabels + "</root>";
    const std::string low = "<root type='rect'><HBox id='lowButtonsBoxFX' visible='true' x='100%-" + getY(kPanelWidth) +
                            "' y='" + getY(T + 234) + "' width='" + getY(kPanelWidth) +
                            "' height='34' shadow='off' color='rgba(20%,20%,20%,100%)'/></root>";
    const std::string background =
        "<root><VBox x='100%-" + getY(kPanelWidth) + "' y='0' width='" + getY(kPanelWidth) +
        "' height='100%' cornerSize='10' clip='true' visible='true' shadow='on' shadowSize='8' "
        "color='rgba(50%,50%,50%,60%)' fadeEffect='true'/><scrollBar x='0' y='0' width='16' height='100%' "
        "sticky='true' orientation='vertical' range='10000' align='center' color='rgba(20%,20%,20%,80%)' "
        "cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16' minusButton='toolbar/arrow_up_small.png' "
        "minusButtonDown='toolbar/arrow_up_small_lit.png' plusButton='toolbar/arrow_down_small.png' "
        "plusButtonDown='toolbar/arrow_down_small_lit.png'/></root>";

    const std::string document =
        "<root><groupBox id='fx' content='" + Base64::encode(background) + "' type='FXPanel'/>" +
        buildChannelItemsString(false, T + 272) + object64("fxBox", "rect", box) +
        object64("lowButtonsBoxFX", "rect", low) + object64("fxCurveSlider", "scroller", curve) +
        object64("resetFxCurve", "button", curveReset) + object64("fxViewControl", "radio", control) +
        object64("resetFxControl", "button", controlReset) + metallic +
        object64("viewEnvironmentCombo", "comboBox", environmentCombo) +
        object64("sourceProfilesCombo", "comboBox", sourceCombo) + "</root>";
    auto panel = std::dynamic_pointer_cast<qorFXPanel>(createGroup(document, true));
    if (!panel)
        return;
    for (auto& row : panel->channelItems())
        if (auto density = row->findTextField("density"))
            density->setVisible(false);

    // The header belongs to the panel, which draws it.
    auto header = createGroup(
        "<root>" + makePanelHeaderBase("FXHeader", kPanelWidth, kHeaderHeight, image->name, "fx") + "</root>", false);
    panel->takeHeader(*this, "fx", header);

    // The source profile: chosen only by a user who may edit it.
    const bool edit = canEditSourceProfile();
    const auto source = proofImages::getProfileByID(mViewerParams.get(), image->srcProfID);
    if (auto combo = comboIn(panel, "sourceProfilesCombo")) {
        if (source) {
            combo->setLabel(source->name);
            if (combo->getItemIndexByData(std::to_string(image->srcProfID)) >= 0)
                combo->selectItemByData(std::to_string(image->srcProfID), false);
        }
        combo->setEnable(edit);
        if (!edit && source)
            combo->setSelectionTextOnDisabled(source->name);
    }
    // The metallic target and channel stay what the view shows (without a view, what the item
    // keeps for its next one): the panel is built again after another side panel, or when FX
    // mode comes back, over the same view.
    auto img = selectedImg();
    auto view = currentObjectView();
    std::string target = view ? view->mEffectTarget : img ? img->mFxData.mEffectTarget : std::string();
    if (target.empty())
        target = "Substrate Only";
    const int32_t metallicChannel = view ? view->mSelectedChannel : img ? img->mFxData.mSelectedChannel : -1;
    if (auto combo = comboIn(panel, "effectsCombo")) {
        // The box shows its chosen row's text once drawn: the row is chosen, not only the label.
        if (const int row = combo->getItemIndexByData(target); row >= 0)
            combo->selectItem(row, false);
        combo->setLabel(tr(target));
        combo->setEnable(true);
    }
    if (img)
        img->setFxEffectTarget(target);
    if (auto combo = comboIn(panel, "viewEnvironmentCombo")) {
        combo->setLabel("Office");
        combo->setEnable(true);
    }

    panel->initBackground();
    updateFxCurveSlider();
    updateFxSpotGlossSlider();
    updateFxSpotOpacitySlider();
    parseEnvironments();
    enableFXPanelDone(false);
    adjustOverlappingGroups();
    updateProfileCombos();
    // The metallic controls are usable while a channel is chosen for metallic editing.
    panel->channelSelected(metallicChannel);
    if (img)
        downloadDefaultSubstratesManifest();
}

// ---- the sliders ----

namespace {

void writeSlider(qorViewer& viewer, const char* id, float value)
{
    if (auto panel = viewer.getFXPanel())
        if (auto slider = panel->findUIObject(id))
            slider->setPropertyValue("value", decimal(value));
}

} // namespace

void qorViewer::updateFxCurveSlider()
{
    auto view = currentObjectView();
    writeSlider(*this, "fxCurveSlider", ((view ? view->mRequestedCurvature : 0.0f) + 1.0f) * 0.5f);
}

// Without a view, what the item keeps for the next one.
void qorViewer::updateFxSpotGlossSlider()
{
    auto img = selectedImg();
    auto view = currentObjectView();
    writeSlider(*this, "fxSpotGlossSlider", view ? view->mSpotGloss : img ? img->mFxData.mSpotGloss : 0.0f);
}

void qorViewer::updateFxSpotOpacitySlider()
{
    auto img = selectedImg();
    auto view = currentObjectView();
    writeSlider(*this, "fxSpotOpacitySlider", view ? view->mSpotAlpha : img ? img->mFxData.mSpotAlpha : 0.0f);
}

void qorViewer::enableFXPanelDone(bool enabled)
{
    if (auto panel = getFXPanel())
        if (auto box = panel->findUIObject("doneButtonBoxFX"))
            box->setEnable(enabled);
}

// ---- environments ----

void qorViewer::parseEnvironments()
{
    auto view = currentObjectView();
    if (!view)
        return;
    const auto entries = listEnvironments(view->getDatabaseFolder() + "/" + fxdb::kEnvironments,
                                          qorViewerInstance::getCacheFolder() + fxdb::kCachedEnvironments);
    auto combo = comboIn(getFXPanel(), "viewEnvironmentCombo");
    if (!combo)
        return;
    combo->setData(fxListDescription(entries));
    combo->buildFilteredList();
    // The box names what the view draws: the view's own environment when it is listed (a
    // fixed position would name whichever folder the listing happened to put there).
    int selected = entries.size() < 2 ? 0 : 1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == view->mEnvironmentToShow && entries[i].name != kImportEnvironment) {
            selected = static_cast<int>(i);
            break;
        }
    combo->selectItem(selected, false);
}

bool qorViewer::checkEnvironmentExists(const std::string& name) const
{
    // A name is one folder: nothing that climbs out of the environments folders.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    auto view = currentObjectView();
    const std::string database =
        (view ? view->getDatabaseFolder() : fxdb::databaseFolder(qorViewerInstance::sResourcesFolder)) + "/" +
        fxdb::kEnvironments + name;
    if (::access(database.c_str(), R_OK) == 0)
        return true;
    const std::string cached = qorViewerInstance::getCacheFolder() + fxdb::kCachedEnvironments + name;
    return ::access(cached.c_str(), R_OK) == 0;
}
