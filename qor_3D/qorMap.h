// Named, shared textures of the 3-D preview, loaded by logical name: spherical-harmonic
// reflection maps (evaluated for a view direction into an ordinary texture) and the plain
// modulation, texture, 1-D texture and bump maps. Each kind has a list that turns a name into a
// file, creates the map on first request, shares it by reference count and destroys it with the
// last reference. Every map is a texture object of the helper kit: its GL name is made on the
// first bind and deleted with the map. Loading and updating need the caller's GL context; making
// and destroying a map that was never bound do not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"
#include "qor_3D/glhKit.h"
#include "qor_3D/shrmFolders.h"

class SHRMManagerBase;

// The number reader of SHRM headers: one plain decimal (an optional "-", digits, an optional
// fraction, no exponent) from `start`, which must end in a blank, a control character or the end
// of the text. The index just past that character, or -1 (nothing stored) when no such number
// starts there.
int _readfloat(const std::string& line, int start, double& value);

// One grid of SHRM samples and its 8-bit RGBA image.
class SHRMSubMap {
public:
    // The longest header line read; the rest of a longer line counts as the next line.
    static constexpr size_t kHeaderLineLimit = 10000;

    // Reads the SHRM file (or makes the 32 x 32 order-0 placeholder for "None"); false with
    // "Error loading shrm file %s\n" for a file that is missing, ends in its header, has unequal
    // or empty header lines, a count that is not a square, or no samples.
    bool Load(const std::string& path, uint32_t target);
    // The parsing half of Load, over the file's bytes.
    bool parse(const std::string& bytes);
    // Adds up the coefficients of orders 0..bands (only `band` unless it is -1) with the view
    // coefficients, applies the exponent and uploads the image to the target with mipmaps.
    bool Update(const double* viewCoeffs, int bands, double gamma, int band);
    void release();

    float maximum(int channel, int k) const { return m_pMaxima[size_t(channel) * K() + size_t(k)]; }
    float coeff(int row, int column, int channel, int k) const
    {
        return m_pCoeffs[((size_t(row) * m_nSize + size_t(column)) * 3 + size_t(channel)) * K() + size_t(k)];
    }
    int K() const { return (m_nOrder + 1) * (m_nOrder + 1); }

    int m_nOrder = 0;
    int m_nSize = 0;
    std::vector<float> m_pMaxima; // [channel][k]
    std::vector<float> m_pCoeffs; // [row][column][channel][k]
    std::unique_ptr<Bitmap> m_pBitmap;
    uint32_t m_nTarget = 0;
};

// The map interface.
class qorMap {
public:
    qorMap() = default;
    qorMap(const qorMap&) = delete;
    qorMap& operator=(const qorMap&) = delete;
    virtual ~qorMap() = default;

    // The base reads the texture transform from the file of that name beside path (1, 1, 0, 0
    // when it cannot be opened) and answers true.
    virtual bool Load(const std::string& path, const std::string& name);
    virtual void Free() { m_strName.clear(); }
    virtual bool Update(const glh::matrix4& view, bool force) { return (void)view, (void)force, true; }

    // The view coefficients Y(p, q) x exposure of the direction (theta from +z, phi), for the
    // orders that are evaluated; false without a coefficient buffer.
    bool CalcViewSHCoeffs(double theta, double phi);

    std::string m_strName;
    float m_fTexScaleU = 1.0f, m_fTexScaleV = 1.0f, m_fTexOffsetU = 0.0f, m_fTexOffsetV = 0.0f;
    int m_nRefCount = 0;
    qorMap* m_pNext = nullptr;
    SHRMManagerBase* m_pManager = nullptr;
    int m_nOrder = 0;
    int m_nBands = 0;
    double m_dExposure = 1.0;
    double m_dGamma = 0.45454543828964233;
    std::vector<double> m_pViewCoeffs;
};

// A reflection map over the six faces of a cube.
class SHRMCubeMap : public glh::tex_object_cube_map, public qorMap {
public:
    explicit SHRMCubeMap(SHRMManagerBase* manager) { m_pManager = manager; }
    bool Load(const std::string& path, const std::string& name) override;
    bool Update(const glh::matrix4& view, bool force) override;
    void Free() override;
    // The six face images as a vertical cross, 3a x 4b for faces of a x b; the cells without a
    // face are transparent black. Owned by the caller; null before a load.
    Bitmap* GetCubeCrossForSHRM() const;

    SHRMSubMap m_faces[6]; // +x, -x, +y, -y, +z, -z
};

// A reflection map over one long-lat grid. Nothing samples its texture; it is a 2-D texture
// holding the image, which callers read with GetLongLatForSHRM.
class SHRMLongLatMap : public glh::tex_object_2D, public qorMap {
public:
    explicit SHRMLongLatMap(SHRMManagerBase* manager) { m_pManager = manager; }
    bool Load(const std::string& path, const std::string& name) override;
    bool Update(const glh::matrix4& view, bool force) override;
    void Free() override;
    // A copy of the map's image, owned by the caller; null before a load.
    Bitmap* GetLongLatForSHRM() const;

    SHRMSubMap m_map;
};

class ModMap : public glh::tex_object_2D, public qorMap {
public:
    bool Load(const std::string& path, const std::string& name) override;
};

class TexMap : public glh::tex_object_2D, public qorMap {
public:
    bool Load(const std::string& path, const std::string& name) override;
};

// Loaded through the 2-D loaders into a 2-D texture, like the other plain kinds.
class Tex1DMap : public glh::tex_object_2D, public qorMap {
public:
    bool Load(const std::string& path, const std::string& name) override;
};

class BumpMap : public glh::tex_object_2D, public qorMap {
public:
    bool Load(const std::string& path, const std::string& name) override;
    float m_fBumpScale = 0.0f;
};

class qorMapList {
public:
    qorMapList() = default;
    qorMapList(const qorMapList&) = delete;
    qorMapList& operator=(const qorMapList&) = delete;
    virtual ~qorMapList() { Free(); }

    virtual qorMap* CreateMap() = 0;
    // The file (or SHRM base) of a name; false when there is none to try.
    virtual bool FindFullPath(const std::string& name, std::string& path) = 0;
    virtual bool UpdateMaps(const glh::matrix4& view, bool force);

    // Finds or loads the map and takes one reference; null when it has no file or fails to load.
    qorMap* AddMap(const std::string& name);
    // Drops one reference; the last one destroys the map. An unknown name does nothing.
    void RemoveMap(const std::string& name);
    qorMap* FindMap(const std::string& name) const;
    // Destroys every map whatever its references.
    void Free();

    qorMap* m_pHead = nullptr;
};

// The plain lists resolve their folders through the roots they are given (the manager's).
class PlainMapList : public qorMapList {
public:
    explicit PlainMapList(const SHRMFolders& folders) : m_folders(folders) {}

protected:
    // The first candidate that is a readable file; false when none is.
    bool firstReadable(const std::vector<std::string>& names, std::string& path) const;
    // The file of a relative name, or where it would lie in the database when it is nowhere.
    std::string resolved(const std::string& name) const;
    const SHRMFolders& m_folders;
};

class ShrmList : public qorMapList {
public:
    explicit ShrmList(SHRMManagerBase* manager) : m_pManager(manager) {}
    qorMap* CreateMap() override;
    // "SHRMs/<name>/map", where it is built (the database's, else the cache root's); always true.
    bool FindFullPath(const std::string& name, std::string& path) override;
    virtual qorMap* CreateCubeMap();
    virtual qorMap* CreateLongLatMap();
    bool longLat() const;

    SHRMManagerBase* m_pManager;
};

class TexMapList : public PlainMapList {
public:
    using PlainMapList::PlainMapList;
    qorMap* CreateMap() override { return new TexMap; }
    bool FindFullPath(const std::string& name, std::string& path) override;
};

class Tex1DMapList : public PlainMapList {
public:
    using PlainMapList::PlainMapList;
    qorMap* CreateMap() override { return new Tex1DMap; }
    bool FindFullPath(const std::string& name, std::string& path) override;
};

class ModMapList : public PlainMapList {
public:
    using PlainMapList::PlainMapList;
    qorMap* CreateMap() override { return new ModMap; }
    bool FindFullPath(const std::string& name, std::string& path) override;
    // The folder holding one sub-folder per paper, ending with "/".
    std::string m_strPapersFolder = "Papers/";
};

class BumpMapList : public PlainMapList {
public:
    using PlainMapList::PlainMapList;
    qorMap* CreateMap() override { return new BumpMap; }
    bool FindFullPath(const std::string& name, std::string& path) override;
};
