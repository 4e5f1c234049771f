// The small helper kit of the 3-D preview beside the program objects of glh.h: a 4 x 4 matrix
// with column-vector meaning (GL's), texture objects that make their GL name on first bind, and
// a two-dimensional array. Built on Imath. Texture calls run on the thread whose GL context is
// current; a texture object that was never bound makes no GL call at all.
#pragma once

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cstdint>
#include <vector>

namespace glh {

// A 4 x 4 matrix of 32-bit floats acting on column vectors: element (row, column), points
// transformed as M (x, y, z, 1) and divided by the resulting w.
class matrix4 {
public:
    matrix4() { make_identity(); }
    // From 16 values in GL's order (column after column).
    explicit matrix4(const float* columnMajor) { set_value(columnMajor); }

    void make_identity() { m.makeIdentity(); }
    void set_value(const float* columnMajor);
    // The 16 values in GL's order, as glLoadMatrixf takes them.
    void get_value(float* columnMajor) const;

    float& operator()(int row, int column) { return m[row][column]; }
    float operator()(int row, int column) const { return m[row][column]; }

    matrix4 operator*(const matrix4& other) const;
    matrix4 transpose() const;
    // The inverse; the identity when the matrix is singular.
    matrix4 inverse() const;

    // The point transformed with the projective division. False, with dst untouched, when the
    // transformed w is 0 or anything on the way is not finite.
    bool mult_matrix_vec(const Imath::V3f& src, Imath::V3f& dst) const;
    // A direction (w = 0): the upper 3 x 3 part only.
    Imath::V3f mult_matrix_dir(const Imath::V3f& src) const;

    // The same matrix in Imath's row-vector form (v * M).
    Imath::M44f toImath() const { return m.transposed(); }
    static matrix4 fromImath(const Imath::M44f& rowVector);

private:
    Imath::M44f m; // m[row][column] of the column-vector matrix
};

// A GL texture object of one target. No GL name exists until the first bind; destroying the
// object deletes the name it made.
class tex_object {
public:
    explicit tex_object(uint32_t target) : target(target) {}
    tex_object(const tex_object&) = delete;
    tex_object& operator=(const tex_object&) = delete;
    virtual ~tex_object() { del(); }

    void gen();
    void del();
    // Makes the name on first use and binds it to the target.
    void bind();
    void unbind();
    void enable();
    void disable();
    void parameter(uint32_t name, int32_t value);
    void parameter(uint32_t name, float value);
    bool is_valid() const { return valid; }

    uint32_t target;
    uint32_t texture = 0;
    bool valid = false;
};

class tex_object_1D : public tex_object {
public:
    tex_object_1D();
};

class tex_object_2D : public tex_object {
public:
    tex_object_2D();
};

class tex_object_cube_map : public tex_object {
public:
    tex_object_cube_map();
};

// A GL display list. No GL name exists until the first use; new_list compiles it again under
// the same name, and destroying the object deletes the name it made.
class display_list {
public:
    display_list() = default;
    display_list(const display_list&) = delete;
    display_list& operator=(const display_list&) = delete;
    ~display_list() { del(); }

    void gen();
    void del();
    // Starts compiling (mode GL_COMPILE or GL_COMPILE_AND_EXECUTE), naming the list first.
    void new_list(uint32_t mode);
    void end_list();
    // Calls the list when it has a name; nothing otherwise.
    void call_list() const;
    bool is_valid() const { return valid; }

    uint32_t dlist = 0;
    bool valid = false;
};

// A width x height array, stored row after row (x fastest).
template <class T>
class array2 {
public:
    array2() = default;
    array2(int width, int height) { set_size(width, height); }

    void set_size(int width, int height)
    {
        w = width > 0 && height > 0 ? width : 0;
        h = w > 0 ? height : 0;
        cells.assign(size_t(w) * size_t(h), T());
    }
    int get_width() const { return w; }
    int get_height() const { return h; }
    T& operator()(int x, int y) { return cells[size_t(y) * size_t(w) + size_t(x)]; }
    const T& operator()(int x, int y) const { return cells[size_t(y) * size_t(w) + size_t(x)]; }
    T* get_pointer() { return cells.data(); }
    const T* get_pointer() const { return cells.data(); }

private:
    int w = 0, h = 0;
    std::vector<T> cells;
};

} // namespace glh
