// The matrix and texture objects of the 3-D preview's helper kit.
#include "qor_3D/glhKit.h"

#include <GL/gl.h>

#include <cmath>

namespace glh {

// Carries out the matrix arithmetic and the GL object handling of the kit. Matrices are kept as
// [row][column] of the column-vector form, so the copies from and to GL's order and Imath's form
// transpose at the border and the arithmetic in between never has to. Texture objects and display
// lists share one pattern: a GL name is generated on first need, valid tells whether it exists,
// and deletion gives it back and clears the flag, so a repeated gen or del does nothing.
void matrix4::set_value(const float* columnMajor)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            m[row][column] = columnMajor[column * 4 + row];
}

void matrix4::get_value(float* columnMajor) const
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            columnMajor[column * 4 + row] = m[row][column];
}

// The product applies other first and this matrix second: (A * B) v equals A (B v).
matrix4 matrix4::operator*(const matrix4& other) const
{
    matrix4 product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[row][k] * other.m[k][column];
            product.m[row][column] = sum;
        }
    return product;
}

matrix4 matrix4::transpose() const
{
    matrix4 t;
    t.m = m.transposed();
    return t;
}

matrix4 matrix4::inverse() const
{
    matrix4 result;
    // Imath's Gauss-Jordan inverse answers the identity for a singular matrix when told not
    // to throw.
    result.m = m.gjInverse(false);
    return result;
}

// Row sums of (2, 4, 6, 2) give the point (1, 2, 3). dst is written only at the end, so it may be
// the same object as src.
bool matrix4::mult_matrix_vec(const Imath::V3f& src, Imath::V3f& dst) const
{
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m[row][0] * src.x + m[row][1] * src.y + m[row][2] * src.z + m[row][3];
    if (out[3] == 0.0f || !std::isfinite(out[3]))
        return false;
    Imath::V3f p(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return false;
    dst = p;
    return true;
}

Imath::V3f matrix4::mult_matrix_dir(const Imath::V3f& src) const
{
    return Imath::V3f(m[0][0] * src.x + m[0][1] * src.y + m[0][2] * src.z,
                      m[1][0] * src.x + m[1][1] * src.y + m[1][2] * src.z,
                      m[2][0] * src.x + m[2][1] * src.y + m[2][2] * src.z);
}

matrix4 matrix4::fromImath(const Imath::M44f& rowVector)
{
    matrix4 result;
    result.m = rowVector.transposed();
    return result;
}

void tex_object::gen()
{
    if (valid)
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    texture = name;
    // name starts at 0, so when GL hands out nothing the object stays invalid and the next bind
    // tries again.
    valid = name != 0;
}

void tex_object::del()
{
    if (!valid)
        return;
    GLuint name = texture;
    glDeleteTextures(1, &name);
    texture = 0;
    valid = false;
}

void tex_object::bind()
{
    gen();
    glBindTexture(GLenum(target), texture);
}

void tex_object::unbind() { glBindTexture(GLenum(target), 0); }
void tex_object::enable() { glEnable(GLenum(target)); }
void tex_object::disable() { glDisable(GLenum(target)); }
// Sets the parameter on whatever texture is bound to the target, so this one has to be bound
// first.
void tex_object::parameter(uint32_t name, int32_t value) { glTexParameteri(GLenum(target), GLenum(name), value); }
void tex_object::parameter(uint32_t name, float value) { glTexParameterf(GLenum(target), GLenum(name), value); }

tex_object_1D::tex_object_1D() : tex_object(GL_TEXTURE_1D) {}
tex_object_2D::tex_object_2D() : tex_object(GL_TEXTURE_2D) {}
tex_object_cube_map::tex_object_cube_map() : tex_object(GL_TEXTURE_CUBE_MAP) {}

void display_list::gen()
{
    if (valid)
        return;
    dlist = glGenLists(1);
    valid = dlist != 0;
}

void display_list::del()
{
    if (!valid)
        return;
    glDeleteLists(dlist, 1);
    dlist = 0;
    valid = false;
}

// Without a name no list is started, and end_list tests the same flag, so glEndList is called only
// when there is a name.
void display_list::new_list(uint32_t mode)
{
    gen();
    if (valid)
        glNewList(dlist, GLenum(mode));
}

void display_list::end_list()
{
    if (valid)
        glEndList();
}

void display_list::call_list() const
{
    if (valid)
        glCallList(dlist);
}

} // namespace glh
