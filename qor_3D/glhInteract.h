// The mouse side of the glh kit: quaternion helpers on Imath::Quatf, a trackball, a pan and a
// dolly, the simple mouse interactor that combines the three, the perspective reshaper, and the
// one process-wide list of interactors that every mouse event is handed to. Rotations keep
// glh's column-vector meaning (matrix4 of glhKit.h). Main thread only; only `apply` and
// `apply_transform` touch GL.
#pragma once

#include "qor_3D/glhKit.h"

#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include <cstdint>
#include <list>

namespace glh {

// Quaternions are Imath's: r is w, v is (x, y, z).
Imath::Quatf quaternionIdentity();
// The rotation by angle (radians) about axis.
Imath::Quatf quaternionFromAxisAngle(const Imath::V3f& axis, float angle);
// The rotation matrix acting on column vectors.
matrix4 rotationMatrix(const Imath::Quatf& q);
matrix4 translationMatrix(const Imath::V3f& t);

// Something that takes mouse events and window sizes from the list below.
class glut_interactor {
public:
    virtual ~glut_interactor() = default;
    virtual void mouse(int /*button*/, int /*state*/, int /*x*/, int /*y*/) {}
    virtual void motion(int /*x*/, int /*y*/) {}
    virtual void reshape(int /*width*/, int /*height*/) {}
    // Set while handling an event to keep the interactors after this one from seeing it.
    bool stopPropagation = false;
};

// The process-wide interactor list, in the order events reach them.
extern std::list<glut_interactor*> interactors;
// Appends the interactor (removed first when present, so that it is in the list once).
void glut_add_interactor(glut_interactor* interactor);
void glut_remove_interactor(glut_interactor* interactor);
// Hands a press (state 0) or release (state 1) to every listed interactor in order, stopping
// when one stops propagation.
void glut_mouse_function(int button, int state, int x, int y);
void glut_motion_function(int x, int y);
void glut_reshape_function(int width, int height);

// Which button and modifier keys a part reacts to.
struct glut_button_binding {
    int button = 0;
    int modifiers = 0;
    bool active = false;
};

// A part driven by a drag: a press of its button with its modifiers makes it active and
// keeps the pointer's place, from which its moves are measured; the release ends it.
struct glut_drag {
    void mouse(int button, int state, int x, int y, int modifiers);

    glut_button_binding binding;
    int mouse_x = 0, mouse_y = 0;
};

class glut_trackball : public glut_drag {
public:
    void motion(int x, int y);
    void reshape(int width, int height) { w = width, h = height; }
    // T(centroid) · R · T(-centroid), column vectors.
    matrix4 get_transform() const;
    // The same rotation seen from the other side (y and z turned around): what the back of a
    // two-sided object shows; and its inverse.
    matrix4 get_flopped_transform() const;
    matrix4 get_flopped_inverse_transform() const;

    Imath::Quatf r = quaternionIdentity();
    uint8_t rFlag = 0; // travels with the rotation when it is copied or restored
    Imath::V3f centroid{0, 0, 0};
    // A rotation this trackball turns relative to (the camera's for an object); not owned.
    const Imath::Quatf* parent_rot = nullptr;
    int w = 1, h = 1; // the window size the drag is measured against
    float scale = 1.0f;
};

class glut_pan : public glut_drag {
public:
    void motion(int x, int y);
    matrix4 get_transform() const { return translationMatrix(pan); }

    Imath::V3f pan{0, 0, 0};
    // The last movement in pixels, dy positive upwards.
    float dx = 0, dy = 0;
    float scale = 0.01f;
};

class glut_dolly : public glut_drag {
public:
    void motion(int x, int y);
    matrix4 get_transform() const { return translationMatrix(dolly); }

    Imath::V3f dolly{0, 0, 0};
    float scale = 0.01f;
};

// Trackball, pan and dolly together. The modifier state of the events is `modifiers`.
class glut_simple_mouse_interactor : public glut_interactor {
public:
    void mouse(int button, int state, int x, int y) override;
    void motion(int x, int y) override;
    void reshape(int width, int height) override { trackball.reshape(width, height); }
    // Pan · dolly · trackball.
    matrix4 get_transform() const;
    void apply_transform() const;

    glut_trackball trackball;
    glut_pan pan;
    glut_dolly dolly;
    int modifiers = 0;
};

class glut_perspective_reshaper : public glut_interactor {
public:
    glut_perspective_reshaper(float fovy = 60.0f, float zNear = 0.1f, float zFar = 10.0f)
        : fovy(fovy), zNear(zNear), zFar(zFar)
    {}
    void reshape(int width, int height) override;
    // The viewport over (0, 0, width, height) and the perspective projection.
    void apply() const;
    // The projection apply loads.
    matrix4 projection() const;

    float fovy, zNear, zFar;
    float aspect = 1.0f;
    int width = 1, height = 1;
};

} // namespace glh
