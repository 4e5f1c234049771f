// What the benchmarks that draw share: the offscreen context they draw in, and frames timed
// from the moment GL has finished what came before them to the moment it has drawn them all.
#pragma once

#include "benchSupport.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>

#include <cstdio>

namespace bench {

// False, with the reason on the error output, when the offscreen context could not be made.
inline bool contextReady(const lumivane_test::EglOffscreenContext& context)
{
    if (context.ok())
        return true;
    std::fprintf(stderr, "no offscreen GL context: %s\n", context.error().c_str());
    return false;
}

// Milliseconds per frame over `frames` frames, each cleared and then painted by `paint`.
template <class Paint>
double millisecondsPerFrame(int frames, Paint&& paint)
{
    glFinish();
    const double elapsed = millisecondsOf([&] {
        for (int frame = 0; frame < frames; ++frame) {
            glClear(GL_COLOR_BUFFER_BIT);
            paint();
        }
        glFinish();
    });
    return elapsed / frames;
}

} // namespace bench
