// The colour edit area's wheel redrawn at a new lightness, as each step of a drag of its
// lightness slider does (`qorEditColorArea::changeL`: the 360 x 360 hue and saturation
// field built again and the colour under the marker picked). Beside it, the reference: the
// bare HSL-to-RGB arithmetic of the same 129,600 pixels into a plain buffer. Prints the
// median and the minimum of several runs in milliseconds per step, the goal and the ratio.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectHSLPicker.h"
#include "viewer/panels/qorEditColorArea.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr int kStepsPerRun = 35; // a tenth of the slider's 350 steps

struct Figures {
    double median = 0, minimum = 0;
};

Figures measure(const std::function<void(int)>& step)
{
    step(0); // warm
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kStepsPerRun; ++i)
            step(run * kStepsPerRun + i);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        runs.push_back(elapsed.count() / kStepsPerRun);
    }
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front()};
}

// The area with only its wheel, as the slider's handler finds it.
class BenchArea : public qorEditColorArea {
public:
    using qorEditColorArea::qorEditColorArea;
    void add(const std::shared_ptr<qorUIObject>& object) { mObjects.push_back(object); }
};

float lightnessAt(int step) { return static_cast<float>(step % 350) / 350.0f; }

} // namespace

int main()
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    auto area = std::make_shared<BenchArea>(master);
    auto picker = std::make_shared<qorUIObjectHSLPicker>(master, nullptr);
    picker->mId = "spotPicker";
    picker->mColorChangedAction = "selectedColorInAreaGroup(?*)";
    area->add(picker);

    const Figures wheel = measure([&](int step) { area->changeL(lightnessAt(step)); });
    if (!picker->fieldBitmap()) {
        std::fprintf(stderr, "the wheel was not built\n");
        return 1;
    }

    std::vector<uint8_t> plain(size_t(360) * 360 * 3);
    const Figures arithmetic = measure([&](int step) {
        const float l = lightnessAt(step);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 360; ++x) {
                const float h = y / 360.0f, s = x / 360.0f;
                const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
                const float p = 2 * l - q;
                uint8_t* out = &plain[(size_t(y) * 360 + size_t(x)) * 3];
                out[0] = static_cast<uint8_t>(HueToRGB(p, q, h + 0.33333334f) * 255);
                out[1] = static_cast<uint8_t>(HueToRGB(p, q, h) * 255);
                out[2] = static_cast<uint8_t>(HueToRGB(p, q, h - 0.33333334f) * 255);
            }
        asm volatile("" : : "r"(plain.data()) : "memory");
    });

    std::printf("colour edit area, wheel 360 x 360 at a new lightness, %d runs of %d steps\n", kRuns, kStepsPerRun);
    std::printf("%-34s median %8.3f ms  min %8.3f ms  (goal < 8 ms a step: %s)\n", "changeL (slider step)",
                wheel.median, wheel.minimum, wheel.median < 8.0 ? "met" : "MISSED");
    std::printf("  %-32s median %8.3f ms  min %8.3f ms  ratio %.2f\n", "bare HSL arithmetic, same pixels",
                arithmetic.median, arithmetic.minimum, arithmetic.median > 0 ? wheel.median / arithmetic.median : 0.0);
    area->term();
    return 0;
}
