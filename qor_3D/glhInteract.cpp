/*
 * Passes window events to a shared list of interactors and turns mouse drags into view transforms.
 * A button press that matches a binding activates a drag and stores its start point; each motion
 * event then applies the step since the last point and moves that point on. The trackball gathers
 * rotation, the pan and dolly gather shifts, and the simple interactor multiplies the three into
 * one matrix. The reshaper sets viewport and projection from the window size.
 */
#include "qor_3D/glhInteract.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace glh {

// Plain pointers, not owned, in the order in which events are delivered.
std::list<glut_interactor*> interactors;

Imath::Quatf quaternionIdentity() { return Imath::Quatf(1.0f, 0.0f, 0.0f, 0.0f); }

Imath::Quatf quaternionFromAxisAngle(const Imath::V3f& axis, float angle)
{
    // The axis may have any length, since dividing by it normalises; a zero axis has no direction
    // and gives no turn. The angle is in radians: axis (0, 0, 2) with pi/2 gives w = z = 0.7071.
    const float length = axis.length();
    if (length == 0.0f || !std::isfinite(angle))
        return quaternionIdentity();
    const float s = std::sin(angle * 0.5f) / length;
    return Imath::Quatf(std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}

matrix4 rotationMatrix(const Imath::Quatf& q)
{
    // Expects a unit quaternion. A quarter turn about z (w = z = 0.7071) gives m(0,1) = -1 and
    // m(1,0) = 1, which takes x to y.
    const float x = q.v.x, y = q.v.y, z = q.v.z, w = q.r;
    matrix4 m;
    m(0, 0) = 1 - 2 * (y * y + z * z);
    m(0, 1) = 2 * (x * y - z * w);
    m(0, 2) = 2 * (x * z + y * w);
    m(1, 0) = 2 * (x * y + z * w);
    m(1, 1) = 1 - 2 * (x * x + z * z);
    m(1, 2) = 2 * (y * z - x * w);
    m(2, 0) = 2 * (x * z - y * w);
    m(2, 1) = 2 * (y * z + x * w);
    m(2, 2) = 1 - 2 * (x * x + y * y);
    return m;
}

matrix4 translationMatrix(const Imath::V3f& t)
{
    matrix4 m;
    m(0, 3) = t.x;
    m(1, 3) = t.y;
    m(2, 3) = t.z;
    return m;
}

void glut_add_interactor(glut_interactor* interactor)
{
    // Removing first keeps an interactor from being listed twice and getting each event twice;
    // adding it again moves it to the end.
    glut_remove_interactor(interactor);
    interactors.push_back(interactor);
}

void glut_remove_interactor(glut_interactor* interactor) { interactors.remove(interactor); }

namespace {
// Handlers may change the list while an event travels; the event goes to those listed when it
// arrived that are still listed.
template <class F>
void handOn(F&& f)
{
    const std::vector<glut_interactor*> snapshot(interactors.begin(), interactors.end());
    for (glut_interactor* i : snapshot) {
        // Only the pointer is compared, so an interactor that an earlier handler removed is never
        // dereferenced.
        if (std::find(interactors.begin(), interactors.end(), i) == interactors.end())
            continue;
        // Cleared before each call, or a stop left from an earlier event would end this one too.
        i->stopPropagation = false;
        f(i);
        if (i->stopPropagation)
            break;
    }
}

bool pressed(glut_button_binding& b, int button, int state, int modifiers)
{
    if (button != b.button)
        return false;
    // State 1 is a release, and it ends the drag whatever modifiers are held by then.
    if (state == 1) {
        b.active = false;
        return false;
    }
    b.active = modifiers == b.modifiers;
    return b.active;
}

// A window point on the virtual sphere of a w x h window.
Imath::V3f onSphere(int x, int y, int w, int h)
{
    // Maps the window to -1..1 with y pointing up; in an 800 pixel wide window x = 400 gives 0.
    // The max avoids dividing by zero for an empty window.
    const float px = 2.0f * float(x) / float(std::max(w, 1)) - 1.0f;
    const float py = 1.0f - 2.0f * float(y) / float(std::max(h, 1));
    // Both branches give 0.7071 at d2 = 0.5, so z has no jump there, and it stays above 0, so the
    // vector never has zero length.
    const float d2 = px * px + py * py;
    // The sphere inside, the hyperbolic sheet outside, joined at radius 1/sqrt(2).
    const float z = d2 < 0.5f ? std::sqrt(1.0f - d2) : 0.5f / std::sqrt(d2);
    return Imath::V3f(px, py, z);
}
} // namespace

void glut_mouse_function(int button, int state, int x, int y)
{
    handOn([&](glut_interactor* i) { i->mouse(button, state, x, y); });
}

void glut_motion_function(int x, int y)
{
    handOn([&](glut_interactor* i) { i->motion(x, y); });
}

void glut_reshape_function(int width, int height)
{
    handOn([&](glut_interactor* i) { i->reshape(width, height); });
}

void glut_drag::mouse(int button, int state, int x, int y, int modifiers)
{
    if (pressed(binding, button, state, modifiers))
        mouse_x = x, mouse_y = y;
}

void glut_trackball::motion(int x, int y)
{
    if (!binding.active || (x == mouse_x && y == mouse_y))
        return;
    const Imath::V3f p0 = onSphere(mouse_x, mouse_y, w, h);
    const Imath::V3f p1 = onSphere(x, y, w, h);
    mouse_x = x, mouse_y = y;
    const Imath::V3f axis = p0.cross(p1);
    // Rounding can push the quotient just past 1, where acos would give NaN.
    const float cosine = std::clamp(p0.dot(p1) / (p0.length() * p1.length()), -1.0f, 1.0f);
    Imath::Quatf incr = quaternionFromAxisAngle(axis, std::acos(cosine) * scale);
    // Turned in the parent's frame: what the user sees moves the way the mouse does.
    if (parent_rot)
        incr = parent_rot->inverse() * incr * *parent_rot;
    // The new step multiplies from the left, so it acts after the rotation so far. Normalising
    // stops rounding errors from building up over many events.
    r = (incr * r).normalized();
}

matrix4 glut_trackball::get_transform() const
{
    // Read from right to left: the centroid moves to the origin, the rotation acts, and the
    // centroid moves back, so it stays fixed.
    return translationMatrix(centroid) * rotationMatrix(r) * translationMatrix(-centroid);
}

matrix4 glut_trackball::get_flopped_transform() const
{
    Imath::Quatf flopped = r;
    // Negating y and z of the axis part gives the same rotation as seen mirrored in x.
    flopped.v.y = -flopped.v.y;
    flopped.v.z = -flopped.v.z;
    return translationMatrix(centroid) * rotationMatrix(flopped) * translationMatrix(-centroid);
}

matrix4 glut_trackball::get_flopped_inverse_transform() const { return get_flopped_transform().inverse(); }

void glut_pan::motion(int x, int y)
{
    if (!binding.active)
        return;
    dx = float(x - mouse_x);
    // Window y grows downwards, so the difference is reversed: a drag from 100 to 90 gives dy =
    // 10, an upward pan.
    dy = float(mouse_y - y);
    mouse_x = x, mouse_y = y;
    pan += Imath::V3f(dx, dy, 0) * scale;
}

void glut_dolly::motion(int x, int y)
{
    if (!binding.active)
        return;
    dolly.z += float(mouse_y - y) * scale;
    mouse_x = x, mouse_y = y;
}

void glut_simple_mouse_interactor::mouse(int button, int state, int x, int y)
{
    trackball.mouse(button, state, x, y, modifiers);
    pan.mouse(button, state, x, y, modifiers);
    dolly.mouse(button, state, x, y, modifiers);
}

void glut_simple_mouse_interactor::motion(int x, int y)
{
    trackball.motion(x, y);
    pan.motion(x, y);
    dolly.motion(x, y);
}

matrix4 glut_simple_mouse_interactor::get_transform() const
{
    // The rotation acts first, so pan and dolly shift along the view's axes however the object is
    // turned.
    return pan.get_transform() * dolly.get_transform() * trackball.get_transform();
}

void glut_simple_mouse_interactor::apply_transform() const
{
    float values[16];
    get_transform().get_value(values);
    glMultMatrixf(values);
}

void glut_perspective_reshaper::reshape(int w, int h)
{
    // A window of zero height would otherwise divide by zero in the aspect.
    width = std::max(w, 1);
    height = std::max(h, 1);
    aspect = float(width) / float(height);
    apply();
}

matrix4 glut_perspective_reshaper::projection() const
{
    // `fovy` is in degrees, and dividing by 360 takes half of it in radians: 60 gives tan(30°) and
    // f = 1.732.
    const float f = 1.0f / std::tan(fovy * 3.14159265f / 360.0f);
    matrix4 m;
    m(0, 0) = f / aspect;
    m(1, 1) = f;
    // Maps the near plane to -1 and the far plane to 1. With zNear 1 and zFar 3 the entries are -2
    // and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    m(2, 2) = (zFar + zNear) / (zNear - zFar);
    m(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
    m(3, 2) = -1.0f;
    m(3, 3) = 0.0f;
    return m;
}

void glut_perspective_reshaper::apply() const
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    float values[16];
    projection().get_value(values);
    glLoadMatrixf(values);
    // Leaves the modelview matrix current, so that a later apply_transform does not multiply into
    // the projection.
    glMatrixMode(GL_MODELVIEW);
}

} // namespace glh
