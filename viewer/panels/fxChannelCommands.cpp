// The commands of the channels' effects boxes, and what passes a channel's effect, colour and
// visibility on to the 3-D view of the current image item. A command whose panel, row or
// view is missing stops there. The effect list's item data is the effect's name in Base64.
#include "viewer/core/qorViewer.h"

#include "foundation/Base64.h"
#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofImage.h"
#include "viewer/core/fxPanelLists.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string decimal(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

template <class T>
std::shared_ptr<T> objectIn(const std::shared_ptr<qorChannelsPanel>& panel, const char* id)
{
    return panel ? std::dynamic_pointer_cast<T>(panel->findUIObject(id)) : nullptr;
}

std::string choiceOf(const std::shared_ptr<qorChannelsPanel>& panel)
{
    auto radio = objectIn<qorUIObjectRadioControl>(panel, "channelFxInfoBox");
    return radio ? radio->getOnClickParameter() : std::string();
}

// The open box's row, with the panel; none when no box is open.
std::shared_ptr<qorChannelItem> effectsRow(const qorViewer& viewer, std::shared_ptr<qorChannelsPanel>& panel)
{
    panel = viewer.getChannelsPanel();
    if (!panel || panel->mFxChannel == -1)
        return nullptr;
    return panel->getChannelItemByIndex(panel->mFxChannel);
}

void storeEditorValue(qorViewer& viewer, const char* slider, float qorFx::*field)
{
    std::shared_ptr<qorChannelsPanel> panel;
    auto row = effectsRow(viewer, panel);
    auto object = row ? panel->findUIObject(slider) : nullptr;
    if (!object)
        return;
    row->mFx.*field = static_cast<float>(std::atof(object->getPropertyValue("value").c_str()));
    viewer.updateFxObjectParameters(panel->mFxChannel);
}

} // namespace

void qorViewer::updateFxCombo()
{
    auto panel = getChannelsPanel();
    auto combo = objectIn<qorUIObjectComboBox>(panel, "channelFxCombo");
    if (!combo)
        return;
    std::vector<fxListEntry> entries = {{"None", "None"}};
    if (currentObjectView())
        for (const qorFx& fx : qorObjectView::getFXs())
            entries.push_back({fx.name, fx.name});
    combo->setData(fxListDescription(entries));
    combo->buildFilteredList();
    combo->selectItem(0, false);
}

void qorViewer::sourceFxCombochangedTo(const std::string& base64Name)
{
    auto panel = getChannelsPanel();
    if (!objectIn<qorUIObjectRadioControl>(panel, "channelFxInfoBox"))
        return;
    if (auto list = panel->findUIObject("channelFxCombo"))
        list->setEnable(choiceOf(panel) == "Rendering Effect");
    auto view = currentObjectView();
    auto row = panel->mFxChannel == -1 ? nullptr : panel->getChannelItemByIndex(panel->mFxChannel);
    if (!view || !row)
        return;
    if (const qorFx* fx = qorObjectView::findFx(Base64::decode(base64Name))) {
        row->mFx = *fx;
        currentChannelInfoFXUpdated();
        updateFxObjectParameters(panel->mFxChannel);
    }
}

void qorViewer::channelInfoFXSelected(const std::string& label)
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    if (auto list = panel->findUIObject("channelFxCombo"))
        list->setEnable(label == "Rendering Effect");
    panel->showFXEdit(label == "Custom");
    currentChannelInfoFXUpdated();
}

void qorViewer::currentChannelInfoFXUpdated()
{
    std::shared_ptr<qorChannelsPanel> panel;
    auto row = effectsRow(*this, panel);
    auto type = row ? objectIn<qorUIObjectRadioControl>(panel, "channelFxEditType") : nullptr;
    if (!type)
        return;
    const qorFx& fx = row->mFx;
    type->setSelectedByData(fx.substrate ? "Substrate" : "Ink");
    for (const auto& [id, value] : {std::pair<const char*, float>{"channelFxEditOpacity", fx.opacity},
                                    {"channelFxEditGloss", fx.gloss},
                                    {"channelFxEditEmboss", fx.emboss}})
        if (auto slider = panel->findUIObject(id))
            slider->setPropertyValue("value", decimal(value));
    if (auto patterns = objectIn<qorUIObjectComboBox>(panel, "channelFxEditEffectsCombo")) {
        if (patterns->getItemIndexByData(fx.effect) >= 0) {
            patterns->selectItemByData(fx.effect, false);
            patterns->setLabel(fx.effect);
        } else {
            patterns->selectItemByData("None", false);
            patterns->setLabel("None");
        }
    }
    if (auto box = panel->findUIObjectRect("channelFxEditName"))
        if (auto field = box->findTextField("fxName"))
            field->setText(fx.name);
    setNeedsDisplay();
}

void qorViewer::fxEditOpacitySlider() { storeEditorValue(*this, "channelFxEditOpacity", &qorFx::opacity); }
void qorViewer::fxEditGlossSlider() { storeEditorValue(*this, "channelFxEditGloss", &qorFx::gloss); }
void qorViewer::fxEditEmbossSlider() { storeEditorValue(*this, "channelFxEditEmboss", &qorFx::emboss); }

void qorViewer::channelInfoFXEditTypeSelected(const std::string& label)
{
    std::shared_ptr<qorChannelsPanel> panel;
    auto row = effectsRow(*this, panel);
    if (!row)
        return;
    const int32_t current = panel->mFxChannel;
    if (label == "Substrate") {
        // One substrate at a time; the process channels 0 to 3 are never one.
        for (int32_t i = 4; i < 100; ++i) {
            auto other = panel->getChannelItemByIndex(i);
            if (!other)
                break;
            if (i != current && other->mFx.substrate) {
                other->mFx.setDefault();
                updateFxObjectParameters(i);
            }
        }
        row->mFx.substrate = true;
    } else if (label == "Ink") {
        row->mFx.substrate = false;
    } else {
        return;
    }
    updateFxObjectParameters(current);
}

void qorViewer::saveChannelFXInfo()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    panel->showChannelFXInfo(panel->mFxChannel, false);
    panel->uneditChannels();
}

void qorViewer::updateFxObjectParameters(int32_t index)
{
    auto panel = getChannelsPanel();
    auto row = panel ? panel->getChannelItemByIndex(index) : nullptr;
    auto view = currentObjectView();
    if (row && view)
        view->updateChannelCurrentFx(index, row->mFx);
    setNeedsDisplay();
}

void qorViewer::updateFxObjectColor(int32_t index)
{
    auto img = selectedImg();
    qorVector3 color{};
    if (!img || size_t(std::max(index, 0)) >= img->mChannelNames.size() || !img->channelDisplayColor(index, color))
        return;
    if (auto view = currentObjectView())
        view->updateChannelCurrentColor(index, color);
}

void qorViewer::updateFXChannelsVisibility()
{
    auto img = selectedImg();
    auto view = currentObjectView();
    if (!img || !mCurrentProofImage || !view)
        return;
    std::vector<int> shown;
    for (size_t i = 0; i < img->mChannelNames.size(); ++i)
        if (!mCurrentProofImage->isChannelHidden(img->mChannelNames[i]))
            shown.push_back(static_cast<int>(i));
    // No channel hidden: the empty list, which shows them all.
    if (shown.size() == img->mChannelNames.size())
        shown.clear();
    view->setDecalViewChannels(shown);
}

void qorViewer::fxPanelSwitched()
{
    if (auto view = currentObjectView())
        view->setDefaults();
}

qorViewerCommands qorViewer::channelFxCommands()
{
    using C = qorViewerCommand;
    return {
        C::call("updateFxCombo", &qorViewer::updateFxCombo),
        C::withText("sourceFxCombo.changedTo", &qorViewer::sourceFxCombochangedTo),
        C::withText("channelInfoFXSelected", &qorViewer::channelInfoFXSelected),
        C::withText("channelInfoFXEditTypeSelected", &qorViewer::channelInfoFXEditTypeSelected),
        C::call("fxEditOpacitySlider", &qorViewer::fxEditOpacitySlider),
        C::call("fxEditGlossSlider", &qorViewer::fxEditGlossSlider),
        C::call("fxEditEmbossSlider", &qorViewer::fxEditEmbossSlider),
        C::call("saveChannelFXInfo", &qorViewer::saveChannelFXInfo),
    };
}
