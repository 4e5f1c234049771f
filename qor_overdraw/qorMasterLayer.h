// Where a shown object finds the layer its master keeps the UI objects in.
#pragma once

#include "qor_overdraw/qorLayerMaster.h"

#include <memory>

class qorUIObjectsLayer;

// The UI objects' layer of the master that shows `shown` (a UI object or group); none when
// the master is gone.
template <class Shown>
std::shared_ptr<qorUIObjectsLayer> masterUILayer(const Shown& shown)
{
    auto master = shown.layerMaster();
    return master ? master->findUIObjects() : nullptr;
}
