// The mouse side of the glh kit: the process-wide interactor list, the trackball's turn and
// its parent frame, and the reshaper's projection checked against GLU's on an offscreen context.
#include "qor_3D/glhInteract.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Recorder : glh::glut_interactor {
    explicit Recorder(std::vector<int>& log, int id, bool stop = false) : log(log), id(id), stop(stop) {}
    void mouse(int, int, int, int) override
    {
        log.push_back(id);
        stopPropagation = stop;
        if (removeOther)
            glh::glut_remove_interactor(removeOther);
    }
    std::vector<int>& log;
    int id;
    bool stop;
    glh::glut_interactor* removeOther = nullptr;
};

size_t listed(const glh::glut_interactor* i)
{
    return size_t(std::count(glh::interactors.begin(), glh::interactors.end(), i));
}

} // namespace

TEST(GlhInteractors, OneListInOrderStoppingAndRemovingOnTheWay)
{
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2), c(log, 3);
    glh::glut_add_interactor(&a);
    glh::glut_add_interactor(&b);
    glh::glut_add_interactor(&a); // moves to the end, still once
    EXPECT_EQ(listed(&a), 1u);
    glh::glut_add_interactor(&c);
    glh::glut_mouse_function(0, 0, 1, 1);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));

    log.clear();
    a.stop = true;
    glh::glut_mouse_function(0, 0, 1, 1);
    EXPECT_EQ(log, (std::vector<int>{2, 1})) << "a stopped the event";

    log.clear();
    a.stop = false;
    b.removeOther = &c; // an interactor taken out while the event travels does not get it
    glh::glut_mouse_function(0, 0, 1, 1);
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    for (auto* i : {static_cast<glh::glut_interactor*>(&a), static_cast<glh::glut_interactor*>(&b)})
        glh::glut_remove_interactor(i);
    EXPECT_EQ(listed(&a) + listed(&b) + listed(&c), 0u);
}

TEST(GlhInteractors, TrackballTurnsWithTheDragInItsParentsFrame)
{
    glh::glut_simple_mouse_interactor object;
    object.reshape(200, 200);
    object.trackball.binding.button = 0;
    object.pan.binding.button = 1;
    // A drag to the right turns about +y: the front of the object moves right.
    object.mouse(0, 0, 100, 100);
    object.motion(140, 100);
    object.mouse(0, 1, 140, 100);
    const Imath::V3f front = object.trackball.get_transform().mult_matrix_dir(Imath::V3f(0, 0, 1));
    EXPECT_GT(front.x, 0.1f);
    EXPECT_NEAR(front.y, 0.0f, 1e-5f);
    EXPECT_NEAR(object.trackball.r.v.x, 0.0f, 1e-6f);
    EXPECT_GT(object.trackball.r.v.y, 0.0f);
    EXPECT_EQ(object.pan.pan, Imath::V3f(0, 0, 0)) << "the pan is on another button";

    // Below a camera turned half a turn about y, the drag's turn is taken in the camera's frame:
    // a turn about y stays as it is, one about x changes direction.
    const Imath::Quatf camera = glh::quaternionFromAxisAngle(Imath::V3f(0, 1, 0), float(M_PI));
    glh::glut_simple_mouse_interactor turned;
    turned.reshape(200, 200);
    turned.trackball.parent_rot = &camera;
    turned.mouse(0, 0, 100, 100);
    turned.motion(140, 100);
    EXPECT_NEAR(turned.trackball.r.v.y, object.trackball.r.v.y, 1e-5f);
    glh::glut_simple_mouse_interactor up, upTurned;
    for (auto* i : {&up, &upTurned}) {
        i->reshape(200, 200);
        i->mouse(0, 0, 100, 100);
    }
    upTurned.trackball.parent_rot = &camera;
    up.motion(100, 60);
    upTurned.motion(100, 60);
    EXPECT_GT(std::abs(up.trackball.r.v.x), 0.05f);
    EXPECT_NEAR(upTurned.trackball.r.v.x, -up.trackball.r.v.x, 1e-5f);
}

TEST(GlhInteractors, ReshaperProjectionIsGLUs)
{
    auto context = std::make_unique<lumivane_test::EglOffscreenContext>(32, 32);
    if (!context->ok())
        LUMIVANE_SKIP_UNLESS_CI() << context->error();
    glh::glut_perspective_reshaper reshaper(60.0f, 0.1f, 10.0f);
    reshaper.reshape(30, 20);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_EQ(viewport[3], 20);
    float ours[16], glu[16];
    glMatrixMode(GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, ours);
    glLoadIdentity();
    gluPerspective(60.0, 1.5, 0.1, 10.0);
    glGetFloatv(GL_PROJECTION_MATRIX, glu);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ours[i], glu[i], 1e-5f) << i;
}
