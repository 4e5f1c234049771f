// The blank start of a GL test's frame: the viewport over the whole target, both matrices the
// identity and the target cleared to opaque black, so what a drawing leaves is all its own.
#pragma once

#include <GL/gl.h>

namespace lumivane_test {

inline void clearToBlackFrame(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace lumivane_test
