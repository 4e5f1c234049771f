// Drawing straight in the viewport's clip space, from -1 to 1 both ways.
#pragma once

#include <GL/gl.h>

// Both the projection and the model-view matrix the identity.
inline void identityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The whole viewport covered in the current colour and polygon mode, counter-clockwise from
// its bottom left corner.
inline void coverViewport()
{
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}
