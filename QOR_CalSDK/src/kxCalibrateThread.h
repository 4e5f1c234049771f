// The calibrator's calibration thread: a worker task whose pause the measurement window
// shows. Its run does no work of its own yet.
#pragma once

#include "foundation/kxThreadedTask.h"

class kxCalibrateThread : public kxThreadedTask {
public:
    ~kxCalibrateThread() override { finish(); }
    void* run() override { return nullptr; }
};
