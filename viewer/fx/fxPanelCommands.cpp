// The effects panel's commands: each acts on the 3-D view of the current image item and
// does nothing without one, but for the effect target, spot gloss and spot opacity, which the
// item keeps for the view it makes next as well. The environment list's item data is a
// folder path in Base64.
#include "viewer/core/qorViewer.h"

#include "foundation/Base64.h"
#include "qor_overdraw/qorUIGroup.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/fx/qorFXPanel.h"

#include <cstdlib>

namespace {

using C = qorViewerCommand;

// The "value" of one of the panel's sliders, a fraction 0 to 1; none without the slider.
bool sliderValue(const qorViewer& viewer, const char* id, float& value)
{
    auto panel = viewer.getFXPanel();
    auto slider = panel ? panel->findUIObject(id) : nullptr;
    if (!slider)
        return false;
    value = static_cast<float>(std::atof(slider->getPropertyValue("value").c_str()));
    return true;
}

// A command with `arguments` arguments that works on what `find` finds for it, if anything,
// and then asks for a frame.
template <class Target, class Find>
C onFound(std::string name, size_t arguments, Find find, void (*work)(qorViewer&, Target&, const C::Args&))
{
    C command;
    command.name = std::move(name);
    command.arguments = arguments;
    command.run = [work, find](qorViewer& viewer, const C::Args& args, void*, int64_t) {
        if (auto target = find(viewer)) {
            work(viewer, *target, args);
            viewer.setNeedsDisplay();
        }
    };
    return command;
}

// A command that needs the 3-D view.
C onView(std::string name, size_t arguments, void (*work)(qorViewer&, qorObjectView&, const C::Args&))
{
    return onFound(
        std::move(name), arguments, [](qorViewer& viewer) { return viewer.currentObjectView(); }, work);
}

// A command that sets what the image item keeps for its 3-D view, with or without the view (a
// set-up may be between two views).
C onItem(std::string name, size_t arguments, void (*work)(qorViewer&, qorImg&, const C::Args&))
{
    return onFound(
        std::move(name), arguments, [](qorViewer& viewer) { return viewer.selectedImg(); }, work);
}

} // namespace

qorViewerCommands qorViewer::fxPanelCommands()
{
    return {
        onView("fxCurveSlider", 0,
               [](qorViewer& viewer, qorObjectView& view, const C::Args&) {
                   float v = 0;
                   if (sliderValue(viewer, "fxCurveSlider", v))
                       view.resetObjectIndirect(2.0f * (v - 0.5f));
               }),
        onItem("fxSpotGlossSlider", 0,
               [](qorViewer& viewer, qorImg& item, const C::Args&) {
                   float v = 0;
                   if (sliderValue(viewer, "fxSpotGlossSlider", v))
                       item.setFxSpotGloss(v);
               }),
        onItem("fxSpotOpacitySlider", 0,
               [](qorViewer& viewer, qorImg& item, const C::Args&) {
                   float v = 0;
                   if (sliderValue(viewer, "fxSpotOpacitySlider", v))
                       item.setFxSpotAlpha(v);
               }),
        onView("resetFxControl", 0, [](qorViewer&, qorObjectView& view, const C::Args&) { view.resetInteractors(); }),
        onView("resetFxCurve", 0,
               [](qorViewer& viewer, qorObjectView& view, const C::Args&) {
                   view.resetObjectIndirect(0.0f);
                   viewer.updateFxCurveSlider();
               }),
        onView("fxViewControlSelected", 1,
               [](qorViewer&, qorObjectView& view, const C::Args& args) {
                   if (args[0] == "Control Object")
                       view.setObjectInteractor();
                   else
                       view.setCameraInteractor();
               }),
        onView("viewEnvironmentCombo.changedTo", 1,
               [](qorViewer& viewer, qorObjectView& view, const C::Args& args) {
                   const std::string path = Base64::decode(args[0]);
                   const size_t slash = path.rfind('/');
                   if (slash == std::string::npos || slash + 1 == path.size()) {
                       // No environment behind the entry ("[Import Environment...]"): the
                       // view keeps its own, and the list names it again.
                       viewer.parseEnvironments();
                       return;
                   }
                   view.mEnvironmentToShow = path.substr(slash + 1);
                   view.mPending[2] = 1; // set-up phase 1 loads it on the next frame
               }),
        onView("substrateCombo.changedTo", 1,
               [](qorViewer&, qorObjectView& view, const C::Args& args) { view.setSubstrate(args[0]); }),
        onView("shapesCombo.changedTo", 1,
               [](qorViewer&, qorObjectView& view, const C::Args& args) { view.loadShape(args[0]); }),
        onItem("effectsCombo.changedTo", 1,
               [](qorViewer&, qorImg& item, const C::Args& args) { item.setFxEffectTarget(args[0]); }),
    };
}

void qorViewer::fxMetallicChannelChanged(int32_t index, bool on)
{
    auto img = selectedImg();
    if (img)
        img->setFxSelectedChannel(on ? index : -1);
    if (auto panel = std::dynamic_pointer_cast<qorFXPanel>(getFXPanel()))
        panel->channelSelected(on ? index : -1);
}
