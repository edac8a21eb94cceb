// One frame of a shipped animation drawn by rlottie into an image, at the
// size of the onboarding welcome logo (156 points) and pixel ratio 2.

#include <benchmark/benchmark.h>

#include <rlottie.h>

#include "ui/kit/Motion.h"

namespace {

std::shared_ptr<rlottie::Animation> logo() {
    std::optional<QString> path = MotionView::url("logo-reveal");
    return path ? MotionCache::load(*path) : nullptr;
}

void BM_LogoFrame156At2x(benchmark::State& state) {
    std::shared_ptr<rlottie::Animation> animation = logo();
    if (!animation) {
        state.SkipWithError("logo-reveal did not load");
        return;
    }
    // Alternate frames so no frame is served from the renderer's last result.
    int frames[2] = {int(animation->frameAtPos(0.5)), int(animation->frameAtPos(1.0))};
    int turn = 0;
    for (auto _ : state) {
        QImage image = renderMotionFrame(*animation, frames[turn ^= 1], QSize(156, 156), 2.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LogoFrame156At2x)->Unit(benchmark::kMicrosecond);

}  // namespace
