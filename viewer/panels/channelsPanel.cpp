// The viewer's side of the channels panel: building the panel and its rows from the
// current image, the row commands that change a channel's visibility, full opacity and
// metallic effect (each told to the server, whose failure the user sees), the channel
// order, the rows' names and colours, the simulated-spot warning, and the stored states
// applied again when an image becomes ready.
#include "viewer/core/qorViewer.h"
#include "viewer/core/customElements.h"
#include "viewer/panels/qorPanelsState.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "Profiling/SpotServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_tile/TileRenderer.h"
#include "server/DODizIdivaviv.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/qorEditColorArea.h"
#include "viewer/panels/spotLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

std::string n(int32_t value) { return std::to_string(value); }

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isProcessName(const std::string& lowerName)
{
    return lowerName == "cyan" || lowerName == "magenta" || lowerName == "yellow" || lowerName == "black";
}

constexpr int32_t kPanelWidth = 450;
constexpr int32_t kRowHeight = 30;

// A channel whose entry in one of the proof image's channel lists a row's toggle flipped, and
// whether the list held it before.
struct FlippedChannel {
    std::string name;
    bool was = false;
};

// Flips the entry of the image's channel `index` in the proof image's list that `held` reads
// and `set` writes; nothing when there is no image or proof image, or the index names none
// of the image's channels.
std::optional<FlippedChannel> flipProofChannel(const qorImg* img, qorProofImage* proof, int32_t index,
                                               bool (qorProofImage::*held)(const std::string&) const,
                                               void (qorProofImage::*set)(const std::string&, bool))
{
    if (!img || !proof || index < 0 || size_t(index) >= img->mChannelNames.size())
        return std::nullopt;
    FlippedChannel flipped{img->mChannelNames[size_t(index)]};
    flipped.was = (proof->*held)(flipped.name);
    (proof->*set)(flipped.name, !flipped.was);
    return flipped;
}

} // namespace

// The spot libraries' manifest chain starts with every build of the panel that offers
// them; a pane that was open under a row opens again.
qorViewer::ChannelsPanelSteps qorViewer::sChannelsPanelSteps{
    [](qorViewer& viewer) { viewer.downloadObsoleteSpotsManifest(); },
    [](qorViewer& viewer, int32_t channel) { viewer.showChannelMeasure(channel); },
    [](qorViewer& viewer, int32_t channel) { viewer.showEditColor(channel); }};

std::shared_ptr<qorChannelsPanel> qorViewer::getChannelsPanel() const
{
    return panelNamed<qorChannelsPanel>("channels");
}

std::shared_ptr<qorUIGroup> qorViewer::getFXPanel() const { return mLayerMaster ? findGroup("fx") : nullptr; }

void qorViewer::showChannelFxToggle(int32_t index, bool on)
{
    std::shared_ptr<qorPanel> panel = getChannelsPanel();
    if (!panel)
        panel = std::dynamic_pointer_cast<qorPanel>(getFXPanel());
    auto row = panel ? panel->getChannelItemByIndex(index) : nullptr;
    if (auto toggle = row ? row->findImage("fx") : nullptr) {
        if (on)
            toggle->setDownState();
        else
            toggle->setUpState();
    }
}

// ---- the rows ----

std::string qorViewer::buildChannelItemsString(bool /*unused*/, int32_t startY)
{
    auto img = selectedImg();
    auto layer = ui();
    if (!img || !mCurrentProofImage || !mLayerMaster || !layer)
        return {};
    layer->addCreateCustomObjectElement("channelItem", &createChannelItemObject);
    layer->addCreateCustomObjectElement("floatingPantoneListItem", &createFloatingPantoneListItemObject);

    const qorServerPrefs* prefs = serverPrefs();
    const bool warnings = prefs && prefs->spotChannelWarnings;
    const auto& names = img->mChannelNames;
    const int32_t profileCount = static_cast<int32_t>(img->mProfileChannelNames.size());
    int32_t y = startY;
    std::vector<std::string> kept;
    for (size_t k = 0; k < names.size(); ++k) {
        const int32_t i = static_cast<int32_t>(k);
        if (img->isDummyChannel(i))
            continue;
        const std::string& name = names[k];
        const std::string low = lower(name);
        const bool spot = isChannelSpot(i, name, profileCount, img->mProfileChannelIndices);
        const bool simulated = warnings && spot &&
                               std::find(img->mSimulatedSpotNames.begin(), img->mSimulatedSpotNames.end(), name) !=
                                   img->mSimulatedSpotNames.end();
        const bool hideProcess = !img->mHasCMYKData && i <= 3 && isProcessName(low);
        if (k >= img->mChannelColors.size())
            continue;
        qorChannelRowSpec row;
        row.visible = !mCurrentProofImage->isChannelHidden(name);
        img->setChannelVisible(i, row.visible);
        row.opaque = mCurrentProofImage->isChannelOpaque(name);
        if (k < img->mChannelOpacity.size())
            img->mChannelOpacity[k] = row.opaque ? 1.0f : -1.0f;
        const auto& colour = img->mChannelColors[k];
        const auto component = [&](const char* key) {
            const auto found = colour.find(key);
            const double v = found == colour.end() ? 0.0 : std::atof(found->second.c_str());
            return n(static_cast<int32_t>(v * 255));
        };
        row.color = "rgb(" + component("R") + "," + component("G") + "," + component("B") + ")";
        row.fxPresent = mFxMode && !isProcessName(low) && low != "red" && low != "green" && low != "blue";
        // On for the channel chosen for metallic editing, which the proof image keeps (its next
        // press frees it).
        row.fxDown = low == "metallic" || mCurrentProofImage->isChannelFx(name);
        row.noUp = i > 0 && names[k - 1] == "Black";
        row.noDown = k + 1 == names.size();
        row.opacityPresent = !img->isRGB();
        row.opacityEnabled = img->mGPUMode;
        row.name = formatStringLength(16, name, nullptr, "...", kPanelWidth);
        row.index = i;
        row.x = "100%-" + n(kPanelWidth);
        row.y = y;
        row.swatchWidth = 50;
        row.width = kPanelWidth;
        row.height = kRowHeight;
        row.spot = spot && !mCurrentProofImage->locked;
        row.simulated = simulated;
        std::string description = makeChannelItemObjectXML(row);
        if (hideProcess) {
            injectProperty(description, "visible", "false");
            y -= kRowHeight;
        }
        y += kRowHeight;
        kept.push_back(std::move(description));
    }
    std::string out;
    for (size_t k = 0; k < kept.size(); ++k)
        out += "<object64 id='channel" + n(static_cast<int32_t>(k + 1)) + "' content='" + Base64::encode(kept[k]) +
               "' type='channelItem'/>";
    return out;
}

// ---- building the panel ----

void qorViewer::forgetOpenChannelPanes()
{
    mPanels->mMeasurePaneChannel = -1;
    mPanels->mEditColorPaneChannel = -1;
}

namespace {

// The ink pane's grid and the effects box's name row: the pane objects whose text fields a
// user types in.
std::shared_ptr<qorUIObjectRect> curveGrid(qorChannelsPanel& panel)
{
    return panel.findUIObjectRect("channelInfoFlexoCurve");
}

std::shared_ptr<qorUIObjectRect> effectsNameBox(qorChannelsPanel& panel)
{
    return panel.findUIObjectRect("channelFxEditName");
}

std::string cellId(size_t k) { return "cellValue" + std::to_string(k); }

} // namespace

void qorViewer::holdChannelEditing()
{
    // Held once: a panel already taken away (or one built since with no input window up)
    // leaves the field held.
    auto panel = getChannelsPanel();
    // The image the panel was built for, which the user typed over.
    if (!panel || !panel->mProofImage)
        return;
    qorChannelsHeldEdit held;
    std::shared_ptr<qorUITextField> open;
    if (auto box = panel->mFxChannel != -1 ? effectsNameBox(*panel) : nullptr; box && box->isVisible()) {
        for (const auto& field : box->textFields())
            if (field && field->mEditing)
                open = field;
        held.pane = qorChannelsHeldEdit::Pane::effects;
        held.channel = panel->mFxChannel;
    } else if (auto grid = panel->mOpenPaneRow != -1 ? curveGrid(*panel) : nullptr; grid && grid->isVisible()) {
        for (size_t k = 0;; ++k) {
            auto cell = grid->findTextField(cellId(k));
            if (!cell)
                break;
            if (cell->mEditing)
                open = cell;
            held.cells.push_back(cell->editedText());
        }
        held.pane = qorChannelsHeldEdit::Pane::ink;
        held.channel = panel->mOpenPaneRow;
    }
    auto row = open ? panel->getChannelItemByIndex(held.channel) : nullptr;
    if (!row)
        return;
    held.open = true;
    held.proofImageID = panel->mProofImage->proofImageID;
    held.channelName = row->mName;
    held.field = open->mId;
    // The input window holds what is typed: a cell hands its text over as its typing ends,
    // the name field keeps it in the window until then.
    held.text = open->editedText();
    held.cursor = open->editedCursor();
    mPanels->mHeldEdit = std::move(held);
}

void qorViewer::dropHeldChannelEditing() { mPanels->mHeldEdit = {}; }

// The held input window opened again in the panel built anew: only over the same image (the
// panel of its item set up), in the pane of the same channel's row, where the pane's field is there and editable (the
// effects box only while the image shows its 3-D view). The pane opens as the row's switch
// opens it, with the choice that shows the field and, for the grid, the cells as typed; the
// window then opens over the field with the held text and cursor and takes the keyboard.
void qorViewer::resumeHeldChannelEditing(const std::shared_ptr<qorChannelsPanel>& panel)
{
    qorChannelsHeldEdit held = std::move(mPanels->mHeldEdit);
    mPanels->mHeldEdit = {};
    if (!held.open || !panel || !mCurrentProofImage || held.proofImageID != mCurrentProofImage->proofImageID)
        return;
    // The image item a proof update builds anew has its channels, and the panel its rows,
    // only once it is set up (and the effects box once it shows its 3-D view again): the field
    // waits for the panel its set-up builds.
    if (auto img = selectedImg(); img && (img->mChannelNames.empty() || img->mShowFxOnceSetUp)) {
        mPanels->mHeldEdit = std::move(held);
        return;
    }
    auto row = panel->getChannelItemByIndex(held.channel);
    if (!row || row->mName != held.channelName)
        return;
    const bool effects = held.pane == qorChannelsHeldEdit::Pane::effects;
    // The effects box is built with the panel only while the image shows its 3-D view.
    if (effects != static_cast<bool>(panel->findUIObject("channelFxInfoHeader")))
        return;
    auto box = effects ? effectsNameBox(*panel) : curveGrid(*panel);
    auto field = box ? box->findTextField(held.field) : nullptr;
    if (!field || !field->mEditable)
        return;
    const auto choice = [&](const char* id) {
        return std::dynamic_pointer_cast<qorUIObjectRadioControl>(panel->findUIObject(id));
    };
    if (effects) {
        // The name field is the custom effect's, in the editor the "Custom" choice shows.
        if (auto radio = choice("channelFxInfoBox"))
            radio->setSelectedByData("Custom");
        panel->showChannelFXInfo(held.channel, true);
    } else {
        panel->showChannelInfo(held.channel, true);
        if (panel->mOpenPaneRow != held.channel)
            return;
        // The grid shows for the "Custom" choice, made and not yet saved or stored before.
        if (auto radio = choice("channelInfoProcess"))
            radio->setSelected(1);
        panel->showFlexoCurveEdit(0, true);
        for (size_t k = 0; k < held.cells.size(); ++k)
            if (auto cell = box->findTextField(cellId(k)))
                cell->setText(held.cells[k]);
    }
    if (!box->isVisible())
        return;
    // The pane object takes its place now, the field its place in it as the object's paint
    // would place it: the input window opens over the field.
    panel->movePaneObject(box, std::atoi(box->mBox.mY.c_str()));
    qorRect place = box->getRect(false);
    field->updateBox(place, false);
    field->setText(held.text);
    if (held.cursor >= 0)
        field->mCursorPosition = held.cursor;
    field->startEditing(0);
}

void qorViewer::createChannelsPanel()
{
    removeGroup("channels", true);
    auto img = selectedImg();
    if (!img)
        return;
    img->mPanelNeedsColors = img->mChannelColors.empty();
    if (mLayerMaster) {
        auto layer = ui();
        if (!layer)
            return;
        addCustomElements(layer, {{"channelsHeader", &createChannelsHeaderGroup},
                                  {"channelsPanel", &createChannelsPanelGroup},
                                  {"editColorArea", &createEditColorAreaGroup}});
    }
    const int32_t bar = (isFloating() || mConfig.captionEnabled()) ? floatingBarHeight() : 0;
    if (!mCurrentProofImage || !mLayerMaster)
        return;
    const std::string w = n(kPanelWidth);
    const std::string definition =
        "<root><VBox x='100%-" + w + "' y='0' width='" + w +
        "' height='100%-0' cornerSize='10' clip='true' visible='true' shadow='on' shadowSize='8' color='" +
        ui::getColor(ui::kPanelBox) +
        "' fadeEffect='true'/>"
        "<scrollBar visible='true' x='0' y='0' width='16' height='300' sticky='false' orientation='vertical' "
        "range='10000' align='center' color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' "
        "body='box' barThickness='16' minusButton='toolbar/arrow_up_small.png' "
        "minusButtonDown='toolbar/arrow_up_small_lit.png' plusButton='toolbar/arrow_down_small.png' "
        "plusButtonDown='toolbar/arrow_down_small_lit.png'/></root>";
    const std::string processName = mCurrentProofImage->printProcess.getProcessName(true);
    const std::string readOut =
        "<root><VBox visible='true' x='100%-" + w + "' y='" + n(bar + 81) + "' width='" + w +
        "' height='40' clip='false' color='rgba(20%,20%,20%,100%)' fadeEffect='false'/>"
        "<textField id='tic' x='10' y='0' width='100' height='22' align='left' color='white' fontSize='13' text='" +
        xmlEscape(ApplicationServices::translate("Total Ink:") + " ") +
        "'/>"
        "<textField id='lab' x='10' y='18' width='400' height='22' align='left' color='white' fontSize='13' "
        "text='" +
        xmlEscape(ApplicationServices::translate("Lab:") + " ") +
        "'/>"
        "<textField id='printProcess' x='150' y='4' width='100%-150' height='22' align='right' color='white' "
        "fontSize='11' text='" +
        xmlEscape(ApplicationServices::translate("Print Process:") + " " + processName) + "'/></root>";
    const std::string loader = "<root><groupBox id='channels' content='" + Base64::encode(definition) +
                               "' type='channelsPanel'/><object64 id='ticInfo' content='" + Base64::encode(readOut) +
                               "' type='rect'/>" + buildChannelItemsString(false, bar + 121) + "</root>";
    auto panel = std::dynamic_pointer_cast<qorChannelsPanel>(createGroup(loader, true));
    if (!panel)
        return;
    // The effects box under a row, while the image shows its 3-D preview.
    if (mFxMode && img->mShowFx)
        panel->createFXChannelInfoObjects();
    // The panes under a row are built hidden with the panel. An image with spot channels
    // and colours starts the library manifest downloads for a user who may edit source
    // profiles.
    panel->createChannelInfoObjects();
    panel->createChannelMeasureObjects();
    const qorPermissions* rights = permissions();
    if (img->mChannelNames.size() >= 5 && rights && rights->get(qorPermissions::kEditSourceProfile) &&
        !img->mChannelColors.empty() && sChannelsPanelSteps.downloadObsoleteSpotsManifest)
        sChannelsPanelSteps.downloadObsoleteSpotsManifest(*this);
    auto header =
        createGroup("<root>" +
                        makePanelHeaderBase("channelsHeader", kPanelWidth, 78,
                                            mCurrentProofImage ? mCurrentProofImage->name : std::string(), "channels") +
                        "</root>",
                    false);
    panel->takeHeader(*this, "channels", std::dynamic_pointer_cast<qorChannelsHeader>(header));
    panel->initBackground();
    adjustOverlappingGroups();
    // A pane that was open under a row before the rebuild opens again; the measure pane
    // wins over the edit-colour pane.
    if (mPanels->mMeasurePaneChannel != -1 || mPanels->mEditColorPaneChannel != -1) {
        if (mPanels->mMeasurePaneChannel != -1) {
            if (sChannelsPanelSteps.showChannelMeasure)
                sChannelsPanelSteps.showChannelMeasure(*this, mPanels->mMeasurePaneChannel);
        } else if (sChannelsPanelSteps.showEditColor) {
            sChannelsPanelSteps.showEditColor(*this, mPanels->mEditColorPaneChannel);
        }
        mPanels->mPantoneSplit = mPanels->mLibraryDividerSaved;
    }
    // An input window that was up in a pane under a row before the rebuild opens again.
    resumeHeldChannelEditing(panel);
}

// ---- server updates ----

namespace {

// A channel's state as one web-service call; a failure is reported back to the viewer.
void sendChannelState(const qorProofImage& image, const std::string& operation, const std::string& channelName,
                      const std::string& stateName, const std::string& stateValue, bool quotedState)
{
    webServiceCall call(DODizIdivaviv::vi, operation, "", webServiceCall::viewerFailureReport(operation, channelName),
                        true);
    call.addIntArgument("proofID", image.proofID, true);
    call.addIntArgument("proofImageID", image.proofImageID, true);
    call.addArgument("channelName", channelName, true);
    call.addArgument(stateName, stateValue, quotedState);
    call.addTicketArgument();
    call.executeWebService();
}

} // namespace

void qorViewer::updateChannelVisibilityServer(const std::string& channelName)
{
    if (!mCurrentProofImage)
        return;
    sendChannelState(*mCurrentProofImage, "S_setChannelVisibility", channelName, "visibility",
                     mCurrentProofImage->isChannelHidden(channelName) ? "false" : "true", false);
}

void qorViewer::updateChannelOpacity100Server(const std::string& channelName)
{
    if (!mCurrentProofImage)
        return;
    sendChannelState(*mCurrentProofImage, "S_setChannelOpacity", channelName, "opacity",
                     mCurrentProofImage->isChannelOpaque(channelName) ? "1" : "0", true);
}

void qorViewer::updateChannelFxServer(const std::string& channelName)
{
    if (!mCurrentProofImage)
        return;
    sendChannelState(*mCurrentProofImage, "S_setChannelFx", channelName, "fx",
                     mCurrentProofImage->isChannelFx(channelName) ? "1" : "0", true);
}

void qorViewer::webServiceFailed(const std::string& base64Operation, const std::string& base64Subject)
{
    const std::string operation = Base64::decode(base64Operation);
    const std::string subject = Base64::decode(base64Subject);
    // The info panel's Lab request: its papers combo waits for it (panels/infoPanelPapers.cpp).
    if (operation == "S_APIGetColorLAB") {
        paperLabRequestFailed("S_APIGetColorLAB failed");
        return;
    }
    if (operation == "S_cloneProofImage")
        cloneRequestFailed();
    std::string text = operation + " " + ApplicationServices::translate("has failed");
    if (!subject.empty())
        text += ": " + subject;
    showErrorToast(text);
}

void qorViewer::showErrorToast(const std::string& text)
{
    // The box is as wide as the font draws the text (a narrower one wraps it, and the box
    // shows its first line only), centred over the images' area so that a docked panel
    // hides none of it; a text wider than that area takes more lines.
    constexpr int kFontSize = 16;
    constexpr float kPadding = 20, kHeight = 26;
    const qorRect& c = viewport().mContainer;
    const qorRect area = mImagesRect.right > mImagesRect.left ? mImagesRect : c;
    const bool unicode = qorUITextField::check4Unicode(text);
    FTPixmapFont* font = qorFont::selectFont(kFontSize, false, unicode);
    const float measured = font ? getStringLengthW(font, text, unicode) + static_cast<float>(text.size())
                                : static_cast<float>(text.size()) * 9;
    const float room = std::max(static_cast<float>(area.right - area.left) - 2 * kPadding, kPadding);
    const float lines = measured > room ? std::ceil(measured / room) : 1;
    const float lineHeight = font ? static_cast<float>(qorFont::currentFontLineHeight()) : kHeight;
    const float width = std::min(measured, room) + kPadding;
    const float x = static_cast<float>((area.left + area.right) / 2) - width / 2;
    const float y = static_cast<float>(c.top) + 60;
    addQuickNotification({y, x, y + kHeight + (lines - 1) * lineHeight, x + width}, text, kFontSize, {1, 1, 1, 1},
                         {0.6f, 0.1f, 0.1f, 1}, {1, 0.4f, 0.4f, 1}, 242, 5, 4);
    setNeedsDisplay();
}

// ---- the row commands ----

void qorViewer::toggleChannel(int32_t index)
{
    std::shared_ptr<qorPanel> panel = getChannelsPanel();
    if (!panel)
        panel = std::dynamic_pointer_cast<qorPanel>(getFXPanel());
    if (!panel)
        return;
    auto row = panel->getChannelItemByIndex(index);
    auto img = selectedImg();
    if (row && img) {
        const bool v = img->isChannelVisible(index);
        img->setChannelVisible(index, !v);
        if (mCurrentProofImage) {
            mCurrentProofImage->setChannelHide(row->mName, v);
            updateChannelVisibilityServer(row->mName);
        }
        img->mNeedsColors = true;
        img->mRefreshNamesAndColors = true;
    }
    updateFXChannelsVisibility();
}

void qorViewer::toggleEditChannelOpacity100(int32_t index)
{
    auto img = selectedImg();
    const auto flipped = flipProofChannel(img.get(), mCurrentProofImage.get(), index, &qorProofImage::isChannelOpaque,
                                          &qorProofImage::setChannelOpaque);
    if (!flipped)
        return;
    const bool o = flipped->was;
    updateChannelOpacity100Server(flipped->name);
    if (auto panel = getChannelsPanel())
        if (auto row = panel->getChannelItemByIndex(index))
            if (auto toggle = row->findImage("opacity")) {
                if (o)
                    toggle->setUpState();
                else
                    toggle->setDownState();
            }
    if (img->mView) {
        if (size_t(index) < img->mChannelOpacity.size())
            img->mChannelOpacity[size_t(index)] = o ? -1.0f : 1.0f;
        img->applyChannelsOpacity();
        clearImageCacheOnlyRendered(mCurrentProofImage->imageLocation);
        img->mNeedsSpotReset = true;
        img->mNeedsColors = true;
        img->mRefreshNamesAndColors = true;
        setNeedsDisplay();
    }
}

void qorViewer::toggleSelectChannelMetallic(int32_t index)
{
    auto img = selectedImg();
    const auto flipped = flipProofChannel(img.get(), mCurrentProofImage.get(), index, &qorProofImage::isChannelFx,
                                          &qorProofImage::setChannelFx);
    if (!flipped)
        return;
    const size_t i = size_t(index);
    const std::string& name = flipped->name;
    const bool f = flipped->was;
    updateChannelFxServer(name);
    if (!f) {
        // One metallic channel at a time: the others leave the proof image's list too (and
        // the server is told), so that the next load does not show two.
        for (size_t j = 0; j < img->mChannelNames.size(); ++j) {
            const std::string& other = img->mChannelNames[j];
            if (j != i && other != name && mCurrentProofImage->isChannelFx(other)) {
                mCurrentProofImage->setChannelFx(other, false);
                updateChannelFxServer(other);
            }
        }
    }
    bool c = false;
    if (img->mView) {
        if (!f) {
            for (size_t j = 0; j < img->mChannelNames.size(); ++j) {
                if (j == i) {
                    c = !(j < img->mChannelFx.size() && img->mChannelFx[j]);
                    img->setChannelFx(index, c);
                } else {
                    img->setChannelFx(static_cast<int32_t>(j), false);
                }
            }
        }
        img->setChannelFx(index, !f);
        setNeedsDisplay();
    }
    fxMetallicChannelChanged(index, !f);
    if (getFXPanel() && c && img->isChannelVisible(index)) {
        toggleChannel(index);
        // The channel was hidden by this switch, not by a click on its row's show toggle,
        // which would have changed its own state: the toggle is made to say so.
        if (auto panel = std::dynamic_pointer_cast<qorPanel>(getFXPanel()))
            if (auto row = panel->getChannelItemByIndex(index))
                if (auto show = row->findImage("show"); show && !img->isChannelVisible(index))
                    show->setUpState();
    }
}

void qorViewer::toggleOpacityChannel(int32_t index)
{
    std::shared_ptr<qorPanel> panel = getChannelsPanel();
    if (!panel)
        panel = std::dynamic_pointer_cast<qorPanel>(getFXPanel());
    auto img = selectedImg();
    auto row = panel ? panel->getChannelItemByIndex(index) : nullptr;
    if (!img || !row)
        return;
    const std::string folder = img->localFolder();
    const std::string file = folder + "/SpotDefinitions.CIE";
    if (SpotServices::refactorOneSpotDefinition(row->mName.c_str(), row->mName.c_str(), file.c_str(), file.c_str()) ==
        0) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file(error) && entry.path().extension() == ".tif")
                std::filesystem::remove(entry.path(), error);
        if (TileRenderer* renderer = img->getRenderer())
            renderer->deleteAllCaches();
    }
    setNeedsDisplay();
}

void qorViewer::moveChannelUp(int32_t index)
{
    if (auto img = selectedImg()) {
        const int32_t count = static_cast<int32_t>(img->mChannelNames.size());
        if (index - 1 >= 0 && index < count)
            img->swapChannels(index - 1, index);
        togglePanel("channels", true);
    }
}

void qorViewer::moveChannelDown(int32_t index)
{
    if (auto img = selectedImg()) {
        const int32_t count = static_cast<int32_t>(img->mChannelNames.size());
        if (index >= 0 && index + 1 < count)
            img->swapChannels(index + 1, index);
        togglePanel("channels", true);
    }
}

// ---- the stored states, when an image becomes ready ----

void qorViewer::updateChannelsVisibility()
{
    auto img = selectedImg();
    if (!mCurrentProofImage || !mLayerMaster || !img || img->mChannelNames.empty())
        return;
    for (size_t i = 0; i < img->mChannelNames.size(); ++i)
        if (!img->isDummyChannel(static_cast<int32_t>(i)))
            img->setChannelVisible(static_cast<int32_t>(i),
                                   !mCurrentProofImage->isChannelHidden(img->mChannelNames[i]));
    setNeedsDisplay();
}

void qorViewer::updateChannelsOpacity100()
{
    auto img = selectedImg();
    if (!mCurrentProofImage || !mLayerMaster || !img || img->mChannelNames.empty())
        return;
    bool anyOpaque = false;
    for (size_t i = 0; i < img->mChannelNames.size() && i < img->mChannelOpacity.size(); ++i) {
        if (img->isDummyChannel(static_cast<int32_t>(i)))
            continue;
        const bool opaque = mCurrentProofImage->isChannelOpaque(img->mChannelNames[i]);
        img->mChannelOpacity[i] = opaque ? 1.0f : -1.0f;
        anyOpaque = anyOpaque || opaque;
    }
    setNeedsDisplay();
    img->applyChannelsOpacity();
    if (anyOpaque) {
        clearImageCacheOnlyRendered(mCurrentProofImage->imageLocation);
        img->mNeedsSpotReset = true;
        img->mNeedsColors = true;
        img->mRefreshNamesAndColors = true;
    }
}

void qorViewer::updateChannelsFx()
{
    auto img = selectedImg();
    if (!mCurrentProofImage || !mLayerMaster || !img || img->mChannelNames.empty())
        return;
    for (size_t i = 0; i < img->mChannelNames.size(); ++i)
        if (!img->isDummyChannel(static_cast<int32_t>(i)))
            img->setChannelFx(static_cast<int32_t>(i), mCurrentProofImage->isChannelFx(img->mChannelNames[i]));
}

// ---- names, colours and the simulated-spot warning ----

void qorViewer::refreshChannelNamesAndColors()
{
    if (auto panel = getChannelsPanel()) {
        panel->refreshChannelNamesAndColors();
        refreshSimulationWarning();
    }
}

void qorViewer::refreshSimulationWarning()
{
    auto img = selectedImg();
    if (!img || !img->mView)
        return;
    const qorServerPrefs* prefs = serverPrefs();
    const bool w = prefs && prefs->spotChannelWarnings;
    bool anySimulated = false;
    auto panel = getChannelsPanel();
    const int32_t profileCount = static_cast<int32_t>(img->mProfileChannelNames.size());
    for (size_t i = 0; i < img->mChannelNames.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        const std::string& name = img->mChannelNames[i];
        if (!isChannelSpot(index, name, profileCount, img->mProfileChannelIndices))
            continue;
        const bool simulated = std::find(img->mSimulatedSpotNames.begin(), img->mSimulatedSpotNames.end(), name) !=
                               img->mSimulatedSpotNames.end();
        anySimulated = anySimulated || simulated;
        if (auto row = panel ? panel->getChannelItemByIndex(index) : nullptr)
            if (auto image = row->findImage("simulated"))
                image->setVisible(w && simulated);
    }
    if (auto header = getCurrentPanelHeader())
        if (auto box = header->findUIObjectRect("channelsWarning")) {
            box->setVisible(w && anySimulated);
            if (auto image = box->findImage("simulatedChannel"))
                image->setVisible(w && anySimulated);
            box->setEnable(false);
        }
}

void qorViewer::enableChannelsPanelDone(bool enabled)
{
    if (auto panel = getChannelsPanel())
        if (auto box = panel->findUIObjectRect("pantoneApply"))
            box->setEnable(enabled);
}

void qorViewer::afterDeletedImageCache()
{
    auto img = selectedImg();
    if (!img)
        return;
    img->stopSpinner();
    // The 3-D effects view takes its own set-up step once it is here; until then every
    // image goes through the navigation window and a new set-up.
    img->enableNavigationObject(mConfig.navigationObjectEnabled);
    if (!img->needsSetup())
        img->setNeedsSetup();
}
