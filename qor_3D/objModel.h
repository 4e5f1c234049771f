// The 3-D object of the material preview: a triangle mesh read from a Wavefront OBJ file with its
// MTL material library, or the curved label grid. Split into groups of one material each; facet
// and vertex normals with tangents follow the texture coordinates; each group is compiled into
// one display list. Arrays are 1-based (element 0 is allocated and never read); triangle
// records are numbered from 0. Reading and the geometry need no GL; display lists and drawing run
// with the view's GL context current.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/OSXServices.h" // myPrintf (stream, format, ...)
#include "qor_3D/glhKit.h"

class TexMap;
class BumpMap;
namespace glh {
class fragment_program;
}

struct objTriangle {
    uint32_t vindices[3] = {0, 0, 0};
    uint32_t nindices[3] = {0, 0, 0};
    uint32_t tindices[3] = {0, 0, 0};
    uint32_t findex = 0;
};

class objGroup {
public:
    objGroup() { init(); }
    objGroup(const objGroup&) = delete;
    objGroup& operator=(const objGroup&) = delete;

    void init();
    void clear();

    std::string name;
    glh::display_list displaylist;
    uint32_t numtriangles = 0;
    std::vector<uint32_t> triangles;
    uint32_t material = 0;
    objGroup* next = nullptr;
};

class objMaterial {
public:
    objMaterial() { init(); }
    void init();
    void clear();
    void copy(const objMaterial& other) { *this = other; }
    void setDiffuseMapRef(const std::string& name) { diffuseMapRef = name; }
    void setBumpMapRef(const std::string& name) { bumpMapRef = name; }

    std::string name;
    std::string diffuseMapRef, bumpMapRef, ambientMapRef, specularMapRef;
    TexMap* diffuseMap = nullptr; // not owned
    BumpMap* bumpMap = nullptr;   // not owned
    float diffuse[4], ambient[4], specular[4], emissive[4];
    float shininess = 65.0f;
    int32_t useCount = 0;
};

class objModel {
public:
    // Render-mode flags of buildDisplayLists.
    enum : uint32_t { kFlat = 1, kSmooth = 2, kTexture = 4, kColor = 8, kMaterial = 16 };

    objModel() { init(); }
    explicit objModel(const std::string& path);
    objModel(const objModel&) = delete;
    objModel& operator=(const objModel&) = delete;
    ~objModel() { free(); }

    // Reads the OBJ file in two passes (counts, then data). False, with the model left unloaded,
    // when the file cannot be opened, holds an unknown "v…" token, or a face names a vertex,
    // texture coordinate or normal that is 0, negative or beyond what the file holds (the
    // message names the line). Faces before any group line go to the group "default"; faces of
    // fewer than three corners are skipped.
    bool readOBJ(const std::string& path);
    // Replaces the materials by those of the MTL file; nothing changes when it cannot be opened.
    void readMTL(const std::string& path);
    void free();
    void init();

    objGroup* findGroup(const std::string& name) const;
    objGroup* addGroup(const std::string& name);
    uint32_t findMaterial(const std::string& name) const;
    uint32_t addMaterial(const std::string& name);

    // One normal and tangent per triangle from its positions and texture coordinates; without
    // usable texture coordinates the geometric normal and the first edge.
    void facetNormals();
    void vertexNormals(float angle);
    void makeOneMaterialPerGroup();
    void createGridObject(int n, bool back, float aspect, float curvature);

    // Compiles each group's display list; a model that is not loaded builds nothing.
    void buildDisplayLists(uint32_t mode);
    // Binds each group's maps on the configured units and calls its list, inside the fragment
    // program's target when one is given. With `only` (a flag per triangle record), just the
    // flagged triangles of each group are sent, with what its list holds for them.
    void drawGroups(glh::fragment_program* program, const glh::matrix4& view,
                    const std::vector<uint8_t>* only = nullptr);
    void drawGroups();

    float uvscale[2] = {1.0f, 1.0f};
    float uvoffset[2] = {0.0f, 0.0f};
    bool bloaded = false;
    bool bdiffusemap = false;
    bool bbumpmap = false;
    bool bambientspecularmap = false;
    uint32_t texcoordunit = 0;
    uint32_t bumpunit = 0;
    uint32_t diffuseunit = 0;
    std::string pathname;

    uint32_t numvertices = 0;
    std::vector<float> vertices;
    uint32_t numnormals = 0;
    std::vector<float> normals, tangents;
    uint32_t numtexcoords = 0;
    std::vector<float> texcoords;
    uint32_t numfacetnormals = 0;
    std::vector<float> facetnormals, facettangents;
    uint32_t numtriangles = 0;
    std::vector<objTriangle> triangles;
    uint32_t nummaterials = 0;
    std::vector<objMaterial> materials;
    uint32_t numgroups = 0;
    objGroup* groups = nullptr;
    float curvature = 0.5f;

private:
    void reset();
    void deleteGroups();
    // The group's triangles (the flagged ones only, with `only`) in the form of the last
    // buildDisplayLists.
    void emitTriangles(const objGroup& g, const std::vector<uint8_t>* only) const;
    uint32_t listMode = 0;
};

void glmCross(const float* u, const float* v, float* out);
float glmDot(const float* u, const float* v);
void getTangentBasisFor2(const float* p0, const float* p1, const float* p2, const float* t0, const float* t1,
                         const float* t2, float* normal, float* tangent, float* bitangent);
