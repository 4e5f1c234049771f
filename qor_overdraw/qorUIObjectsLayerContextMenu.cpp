// The layer's one context menu: a group written with the description builder, a strip box
// behind the rows and one 26-pixel row per item.
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiBuilder.h"

bool qorUIObjectsLayer::createContextMenu(const uiContextMenuGroupParams& params)
{
    uiGroupParams group = params;
    const auto count = static_cast<int32_t>(params.items.size());
    group.groupBox.height = uiBuilder::int2String(26 * count + 3);
    group.groupBox.visible = true;
    group.groupBox.mouseEventsOnInvisible = true;
    group.returnTrueIfContainsMouseOnMoveEvent = true;
    group.noStrip = false;

    group.stripBox.width = "100%";
    group.stripBox.height = "100%";
    group.stripBox.shadow = true;
    group.stripBox.shadowSize = 12;
    group.stripBox.cornerSize = 0;
    group.stripBox.color = ui::getColor(ui::kContextMenu);
    group.stripBox.borderColor = "black";

    uiBuilder builder;
    builder.startGroup(group);
    // The rows start one pixel down, inside the strip's border.
    int32_t y = 1;
    for (int32_t i = 0; i < count; ++i)
        builder.addContextMenuItem(params.items[static_cast<size_t>(i)], y, i + 1 < count);
    builder.finishGroup();

    destroyContextMenu();
    mContextMenuGroup = createGroup(builder.mDocument, true, nullptr, nullptr);
    return true;
}
