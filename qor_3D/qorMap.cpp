// The texture and reflection maps of the 3-D preview and their lists.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/qorMap.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>

#include "foundation/qorPathFormat.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/NormalMapHelperFuncs.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/shrmText.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

namespace {
// The reserved name for a built-in placeholder. The lists pass it through as the path, and the
// loads compare against it before they touch a file.
const char* const kNone = "None";

// The folder of a path: up to its last "/", the whole path when it has none.
std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

bool readableFile(const std::string& path)
{
    // Opening the file also catches one that exists but may not be read. The handle is closed at
    // once, so callers open the file again themselves.
    if (!fileExists(path))
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// The numbers of a small text file; empty when it cannot be read.
std::vector<double> readNumbers(const std::string& path, size_t count)
{
    if (!readableFile(path))
        return {};
    return SHRMTextReader::readNumbersFromFile(path, count);
}

void setAnisotropy(uint32_t target, float value)
{
    // Sets the parameter on whatever texture is bound to the target, so the caller has to bind its
    // own texture first.
    glTexParameterf(GLenum(target), GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
}

// A 64 x 64 RGBA image of one byte value, the placeholder of the plain kinds.
Bitmap placeholder(int value)
{
    Bitmap image;
    image.setData(64, 64, 4, 8, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(4);
    image.fill(value);
    return image;
}

// Loads a plain colour map: the placeholder of that byte for "None", else the TIFF with mipmaps.
bool loadPlain(glh::tex_object& texture, qorMap& map, const std::string& path, const std::string& name, int none)
{
    // Callers pass the same object for texture and map. The bind comes before either load because
    // the image goes to the bound texture. The placeholder returns before the scale file is read,
    // so the map's scale and offset are left as they were.
    if (name == kNone) {
        texture.bind();
        if (!GLHelperFuncs::load_intensitymap(placeholder(none), 0, false))
            return false;
        map.m_strName = name;
        return true;
    }
    texture.bind();
    if (!GLHelperFuncs::load_texmap(path, true, GL_TEXTURE_2D))
        return false;
    setAnisotropy(texture.target, 8.0f);
    map.qorMap::Load(path, fxdb::kTexScaleFile);
    map.m_strName = name;
    return true;
}

// The progress calls of a map load, through the class-wide pointers of the managers.
struct Progress {
    // Each hook is tested before its call, so a load also runs when no progress display has been
    // attached.
    static void text(const char* t)
    {
        if (SHRMManagerBase::m_pProgressTex)
            SHRMManagerBase::m_pProgressTex(t);
    }
    static void set(int p)
    {
        if (SHRMManagerBase::m_pProgressSet)
            SHRMManagerBase::m_pProgressSet(p);
    }
    static void minMax(int a, int b)
    {
        if (SHRMManagerBase::m_pProgressMinMax)
            SHRMManagerBase::m_pProgressMinMax(a, b);
    }
    static void len(int n)
    {
        if (SHRMManagerBase::m_pProgressLen)
            SHRMManagerBase::m_pProgressLen(n);
    }
    static void inc()
    {
        if (SHRMManagerBase::m_pProgressInc)
            SHRMManagerBase::m_pProgressInc();
    }
};

// Builds the SHRM of that name with the manager when its folder is missing. False only when
// the name asks for a Phong lobe without saying its exponent.
bool buildMissing(SHRMManagerBase& manager, const std::string& name, bool cube)
{
    if (!manager.m_folders.find("SHRMs/" + name).empty())
        return true;
    // The environment's light file is made first if it is absent, so that it is there before
    // BuildSHRM runs for the same environment.
    if (manager.m_folders.find(fxdb::kEnvironments + manager.m_strEnvironment + "/" + fxdb::kLightFile).empty()) {
        manager.m_nLightOrder = 100;
        manager.m_dEnvGain1 = manager.m_dEnvGain2 = 1.0;
        manager.Environment2SHCoeffs(manager.m_strEnvironment);
    }
    // The part before the last underscore names the BRDF: "Phong50_hall" gives "Phong50" and later
    // the exponent 50. A name without an underscore is taken whole.
    size_t underscore = name.find_last_of('_');
    std::string brdf = underscore == std::string::npos ? name : name.substr(0, underscore);
    if (brdf.size() >= 5 && brdf.find("Phong") != std::string::npos) {
        int exponent = 0;
        // The scan is anchored at the start of the name, while the test above accepts "Phong"
        // anywhere. Both "Phong_hall" and "MyPhong50_hall" therefore end here with false.
        if (std::sscanf(brdf.c_str(), "Phong%d", &exponent) != 1) {
            std::fprintf(stderr, "No Phong exponent in the map name %s\n", name.c_str());
            return false;
        }
        // The lobe is described by the manager's flags and exponent alone, so the BRDF name handed
        // to BuildSHRM is emptied.
        manager.m_bPhong = manager.m_bRadialLobe = manager.m_bLobeCoefficients = true;
        manager.m_nPhongExponent = exponent;
        brdf.clear();
        manager.m_nCubeSize = 128;
    } else {
        // These settings stay on the manager after the call, so this branch sets its own flags,
        // sizes and orders instead of relying on what an earlier Phong build left behind.
        manager.m_bPhong = manager.m_bRadialLobe = false;
        manager.m_nLightOrder = 20;
        manager.m_nPOrder = 5;
        manager.m_fHeaderScale = 1.0f;
        manager.m_nCubeSize = 64;
        manager.m_nBRDFRows = manager.m_nBRDFCols = 0;
        manager.m_nFileDepth = 8;
        manager.m_nThetaSupersample = 8;
        manager.m_nPixelSupersample = 4;
        manager.m_bUseAnalysedOrders = manager.m_bAnalyseOnly = false;
    }
    // A failed build shows as missing files when the map loads them.
    manager.BuildSHRM(manager.m_strEnvironment, brdf, name, cube);
    return true;
}

// The common end of a reflection map's load.
void finishReflectionLoad(qorMap& map, const std::string& name, int order)
{
    map.m_strName = name;
    map.m_nOrder = order;
    // An order of n has (n + 1) squared coefficients, so order 4 needs 25. CalcViewSHCoeffs
    // overwrites them for each view.
    map.m_pViewCoeffs.assign(size_t(order + 1) * (order + 1), 0.0);
    // The bands in use never exceed the order loaded or the manager's limit. Without a manager
    // they are 0, and an unforced Update then returns at once.
    map.m_nBands = std::min(order, map.m_pManager ? map.m_pManager->m_nMapOrderMax : 0);
    map.m_dExposure = map.m_pManager ? map.m_pManager->m_fMapExposure : 1.0;
    map.m_dGamma = map.m_pManager ? map.m_pManager->m_dGamma : 0.45454543828964233;
    Progress::set(100);
    Progress::text("Done");
}

// Steps shared by both reflection kinds' updates up to the view coefficients; false when the
// view gives no direction.
bool viewCoefficients(qorMap& map, const glh::matrix4& view)
{
    SHRMManagerBase* manager = map.m_pManager;
    // The tables are built on first use, since CalcViewSHCoeffs evaluates its functions through
    // the manager straight afterwards. Without a manager that call returns false, and so does this
    // function.
    if (manager && manager->m_legendre.empty())
        manager->InitTables(false);
    Imath::V3f a, b;
    // A view that sends the points to infinity, or gives no finite direction, has nothing to
    // evaluate.
    if (!view.mult_matrix_vec(Imath::V3f(0, 0, 1), b) || !view.mult_matrix_vec(Imath::V3f(0, 0, 0), a))
        return false;
    // Subtracting the transformed origin from the transformed unit z point cancels the translation
    // of the view, leaving only the direction.
    Imath::V3f d = b - a;
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
        return false;
    // A vector too short to normalise is kept as it is. A zero vector still gives defined angles:
    // theta is pi/2 and phi is 0.
    if (d.length() > 1e-5f)
        d.normalize();
    // Rounding can leave d.z slightly outside -1 to 1 after normalising, and acos would then
    // return NaN.
    float theta = std::acos(std::clamp(d.z, -1.0f, 1.0f));
    float phi = std::atan2(d.y, d.x);
    // atan2 returns -pi to pi, while CalcViewSHCoeffs divides by a full turn and expects 0 to 2
    // pi. For example, -pi/2 becomes 3 pi/2, which is u = 0.75.
    if (phi < 0.0f)
        phi += float(2 * std::numbers::pi);
    return map.CalcViewSHCoeffs(theta, phi);
}
} // namespace

// ---- the header number reader

int _readfloat(const std::string& line, int start, double& value)
{
    // Returns the index where the next read starts, or -1 with value untouched. In "12.5 -3" a
    // read from 0 gives 12.5 and returns 5, a read from 5 gives -3 and returns 7, and a read from
    // 7 finds no digit and returns -1. Only one separator is skipped, so a second blank in a row
    // ends the sequence.
    if (start < 0 || size_t(start) > line.size())
        return -1;
    bool negative = false, fraction = false, digits = false;
    double number = 0.0, divisor = 10.0;
    size_t i = size_t(start);
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            fraction = true;
            divisor = 10.0;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            // Digits after the point are added with a growing divisor: in "0.25" the 2 adds 2/10
            // and the 5 adds 5/100.
            if (fraction) {
                number += (c - '0') / divisor;
                divisor *= 10.0;
            } else {
                number = number * 10.0 + (c - '0');
            }
        } else {
            break;
        }
    }
    const bool atEnd = i >= line.size();
    // A number needs at least one digit and must stop at the end of the text or at a blank or
    // control character. "1e5" is refused at the "e", so exponents are not accepted.
    if (!digits || (!atEnd && (unsigned char)line[i] > 32))
        return -1;
    value = negative ? -number : number;
    // At the end of the text the next read starts at the end and finds nothing.
    return int(atEnd ? i : i + 1);
}

// ---- SHRMSubMap

void SHRMSubMap::release()
{
    // Dropping the bitmap also turns Update into a no-op until the next successful Load. The
    // target is left alone, as Load sets it again.
    m_pMaxima.clear();
    m_pCoeffs.clear();
    m_pBitmap.reset();
    m_nOrder = 0;
    m_nSize = 0;
}

// The data is three text lines, one per channel, holding the maximum of each coefficient, followed
// by two-byte samples ordered by texel, channel and coefficient. The members are written only
// after all checks have passed, so a refused file changes nothing.
bool SHRMSubMap::parse(const std::string& bytes)
{
    size_t position = 0;
    std::vector<double> rows[3];
    for (auto& row : rows) {
        if (position >= bytes.size())
            return false;
        // One line as a reader with a buffer of kHeaderLineLimit characters takes it.
        size_t end = position;
        while (end < bytes.size() && end - position < kHeaderLineLimit - 1 && bytes[end] != '\n')
            ++end;
        // The newline is consumed with its line, so after the third row the position stands on the
        // first sample byte.
        if (end < bytes.size() && bytes[end] == '\n' && end - position < kHeaderLineLimit - 1)
            ++end;
        const std::string line = bytes.substr(position, end - position);
        position = end;
        row.reserve(25);
        int index = 0;
        double value;
        while ((index = _readfloat(line, index, value)) != -1)
            row.push_back(value);
    }
    const size_t count = rows[0].size();
    if (count == 0 || rows[1].size() != count || rows[2].size() != count)
        return false;
    // The count must be a perfect square: 25 gives order 4 and is accepted, while 24 gives order
    // 3, which needs 16, and is refused.
    const int order = int(std::floor(std::sqrt(double(count)))) - 1;
    const size_t K = size_t(order + 1) * size_t(order + 1);
    if (K != count)
        return false;
    // The edge length is not stored but follows from the bytes left, at 6 per coefficient (3
    // channels of 2 bytes). With K = 25, 614400 bytes make 4096 texels, so N is 64. Both steps
    // round down, so surplus bytes are ignored and the loop below cannot read past the end.
    const size_t remaining = bytes.size() - position;
    const size_t N = size_t(std::floor(std::sqrt(double(remaining / (6 * K)))));
    if (N == 0)
        return false;
    m_nOrder = order;
    m_nSize = int(N);
    m_pMaxima.resize(3 * K);
    for (int c = 0; c < 3; ++c)
        for (size_t k = 0; k < K; ++k)
            m_pMaxima[c * K + k] = float(rows[c][k]);
    m_pCoeffs.resize(N * N * 3 * K);
    const unsigned char* sample = reinterpret_cast<const unsigned char*>(bytes.data()) + position;
    for (size_t s = 0; s < N * N; ++s)
        for (size_t c = 0; c < 3; ++c)
            for (size_t k = 0; k < K; ++k, sample += 2) {
                // High byte first. The range 0 to 65535 maps to -1 up to just below 1 and is then
                // scaled by the coefficient's maximum: bytes C0 00 are 49152, which gives 0.5, and
                // with a maximum of 2 the coefficient is 1.0.
                const unsigned u = unsigned(sample[0]) * 256u + sample[1];
                m_pCoeffs[(s * 3 + c) * K + k] = float(double(rows[c][k]) * (double(u) / 65536.0 * 2.0 - 1.0));
            }
    return true;
}

bool SHRMSubMap::Load(const std::string& path, uint32_t target)
{
    release();
    if (path == kNone) {
        // The placeholder holds a single zero coefficient per channel and texel, so Update needs
        // no special case for it.
        m_nSize = 32;
        m_nOrder = 0;
        m_pCoeffs.assign(size_t(32) * 32 * 3, 0.0f);
    } else {
        std::string bytes;
        // Each step runs only if the one before it succeeded. The release on failure leaves no
        // bitmap, which Update takes as nothing to draw.
        if (!readableFile(path) || !SHRMTextReader::readFile(path, bytes) || !parse(bytes)) {
            release();
            std::fprintf(stderr, "Error loading shrm file %s\n", path.c_str());
            return false;
        }
    }
    // The bitmap is allocated once here and Update refills it for each view.
    m_pBitmap = std::make_unique<Bitmap>();
    m_pBitmap->setData(m_nSize, m_nSize, 4, 8, nullptr, true);
    m_pBitmap->setColorType(Bitmap::kColorRGB);
    m_pBitmap->setChannelCount(4);
    m_pBitmap->fill(0);
    m_nTarget = target;
    return true;
}

// Each channel of a texel is the sum of its coefficients times the view's, gamma corrected and
// uploaded to the target. The caller must have bound the texture and must supply (bands + 1)
// squared view coefficients.
bool SHRMSubMap::Update(const double* viewCoeffs, int bands, double gamma, int band)
{
    if (!m_pBitmap)
        return true;
    // A face of a lower order than the map's first adds up the orders it holds.
    bands = std::min(bands, m_nOrder);
    const int K = this->K(), N = m_nSize;
    for (int row = 0; row < N; ++row) {
        // Rows are addressed by the bitmap's own row length, which may be larger than 4 * N.
        uint8_t* out = m_pBitmap->getData() + size_t(row) * size_t(m_pBitmap->getRowBytes());
        for (int column = 0; column < N; ++column, out += 4) {
            const float* texel = &m_pCoeffs[(size_t(row) * N + column) * 3 * K];
            for (int c = 0; c < 3; ++c) {
                double S = 0.0;
                int k = 0;
                // k advances even for bands that are filtered out, so it stays in step with the
                // coefficient order. With band 2 selected only k = 4 to 8 are added; -1 adds all
                // bands up to the limit.
                for (int p = 0; p <= bands; ++p)
                    for (int q = -p; q <= p; ++q, ++k)
                        if (band == -1 || band == p)
                            S += double(texel[c * K + k]) * viewCoeffs[k];
                // S is on a 0 to 255 scale: with gamma 0.5, 63.75 becomes 127.5 and is stored as
                // 127. A negative S under a fractional gamma gives NaN, which must become 0 before
                // the cast because converting it to a byte is undefined.
                double v = 255.0 * std::pow(S / 255.0, gamma);
                out[c] = std::isfinite(v) ? uint8_t(std::clamp(v, 0.0, 255.0)) : 0;
            }
            out[3] = 255;
        }
    }
    GLHelperFuncs::create_texture_from(*m_pBitmap, m_nTarget, true, 16);
    return true;
}

// ---- qorMap

bool qorMap::Load(const std::string& path, const std::string& name)
{
    // Here the name is that of a settings file beside the image, not of the map. Its numbers are
    // scale U, scale V, offset U and offset V, and each missing one takes its own default: "2 3"
    // gives scales 2 and 3 with offsets 0. An absent file is not a failure.
    std::vector<double> numbers = readNumbers(folderOf(path) + "/" + name, 4);
    m_fTexScaleU = numbers.size() > 0 ? float(numbers[0]) : 1.0f;
    m_fTexScaleV = numbers.size() > 1 ? float(numbers[1]) : 1.0f;
    m_fTexOffsetU = numbers.size() > 2 ? float(numbers[2]) : 0.0f;
    m_fTexOffsetV = numbers.size() > 3 ? float(numbers[3]) : 0.0f;
    return true;
}

// Turns the view direction into one weight per coefficient, in the same p, q order that
// SHRMSubMap::Update reads. It returns false when no load has sized the array or there is no
// manager.
bool qorMap::CalcViewSHCoeffs(double theta, double phi)
{
    if (m_pViewCoeffs.empty() || !m_pManager)
        return false;
    double u = phi / (2 * std::numbers::pi), v = theta / std::numbers::pi;
    // A phi of a full turn is the same direction as 0, so u is kept below 1.
    if (u >= 1.0)
        u -= 1.0;
    if (v >= 1.0)
        v -= 1.0;
    // The smallest limit wins: the manager's bounds what Yreal is asked for, and m_nOrder keeps k
    // inside the array.
    const int L = std::min({m_pManager->m_nLegendreOrderMax, m_nBands, m_nOrder});
    // The exposure is multiplied in here, once per coefficient. As the texel sums are linear, this
    // brightens the whole picture before gamma without any work per texel.
    const double s = double(float(m_dExposure));
    size_t k = 0;
    for (int p = 0; p <= L; ++p)
        for (int q = -p; q <= p; ++q, ++k)
            m_pViewCoeffs[k] = m_pManager->Yreal(p, q, v, u) * s;
    return true;
}

// ---- reflection kinds

bool SHRMCubeMap::Load(const std::string& path, const std::string& name)
{
    Free();
    // The row order fixes what each index of m_faces means, and GetCubeCrossForSHRM places the
    // faces by the same indices.
    static const struct {
        const char* suffix;
        uint32_t target;
    } kFaceFiles[6] = {{"_px", GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {"_nx", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
                       {"_py", GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {"_ny", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
                       {"_pz", GL_TEXTURE_CUBE_MAP_POSITIVE_Z}, {"_nz", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}};
    if (name == kNone) {
        for (int i = 0; i < 6; ++i) {
            m_faces[i].Load(kNone, kFaceFiles[i].target);
            Progress::inc();
        }
    } else {
        // A missing map is built before any face is read. Without a manager nothing can be built,
        // and the files have to exist already.
        if (m_pManager && !buildMissing(*m_pManager, name, true))
            return false;
        Progress::text("Loading SHRM...");
        Progress::minMax(0, 100);
        Progress::set(0);
        Progress::len(6);
        for (int i = 0; i < 6; ++i) {
            // The path is a stem: ".../map" becomes ".../map_px.shrm" for the first face. A
            // failure leaves the earlier faces loaded, and AddMap then deletes the whole map.
            if (!m_faces[i].Load(path + kFaceFiles[i].suffix + ".shrm", kFaceFiles[i].target))
                return false;
            Progress::inc();
        }
    }
    // The first face decides the order for the whole map; a face of lower order limits its own sum
    // in SHRMSubMap::Update.
    finishReflectionLoad(*this, name, m_faces[0].m_nOrder);
    return true;
}

bool SHRMCubeMap::Update(const glh::matrix4& view, bool force)
{
    // With 0 bands only the constant term is left and the picture does not depend on the view.
    // Such a map, the placeholder included, is uploaded only when forced.
    if (!force && m_nBands == 0)
        return true;
    if (!viewCoefficients(*this, view))
        return false;
    // The cube texture must be bound before the faces update, because each one uploads to its own
    // side of the bound texture.
    bind();
    const int band = m_pManager ? m_pManager->m_nMapBand : -1;
    for (SHRMSubMap& face : m_faces)
        face.Update(m_pViewCoeffs.data(), m_nBands, m_dGamma, band);
    return true;
}

void SHRMCubeMap::Free()
{
    // With the array empty, CalcViewSHCoeffs refuses to run until a load completes again.
    m_pViewCoeffs.clear();
    qorMap::Free();
}

// Returns a new bitmap that the caller must delete, or null when the first face has no image. It
// shows the faces as the last Update left them.
Bitmap* SHRMCubeMap::GetCubeCrossForSHRM() const
{
    const Bitmap* first = m_faces[0].m_pBitmap.get();
    if (!first)
        return nullptr;
    const int a = first->getWidth(), b = first->getHeight();
    auto* cross = new Bitmap;
    cross->setData(3 * a, 4 * b, first->getSamplesPerPixel(), first->getBitsPerSample(), nullptr, true);
    cross->setColorType(first->getColorType());
    cross->setChannelCount(first->getChannelCount());
    cross->fill(0);
    // Places in face order: the middle row is -X, +Z, +X, with +Y above the centre, -Y below it
    // and -Z at the bottom. Faces of 64 x 64 give a cross of 192 x 256.
    const int at[6][2] = {{2 * a, b}, {0, b}, {a, 0}, {a, 2 * b}, {a, b}, {a, 3 * b}};
    for (int i = 0; i < 6; ++i) {
        Bitmap* face = m_faces[i].m_pBitmap.get();
        if (!face)
            continue;
        if (i == 5) {
            // -Z hangs below the cross, turned half a turn.
            face->flip();
            face->flop();
        }
        cross->copy(at[i][0], at[i][1], *face, 0, 0, face->getWidth(), face->getHeight());
        // The face is the live bitmap of the map, not a copy, so the half turn has to be undone
        // after copying.
        if (i == 5) {
            face->flip();
            face->flop();
        }
    }
    return cross;
}

bool SHRMLongLatMap::Load(const std::string& path, const std::string& name)
{
    Free();
    if (name == kNone) {
        m_map.Load(kNone, target);
        Progress::inc();
    } else {
        if (m_pManager && !buildMissing(*m_pManager, name, false))
            return false;
        Progress::text("Loading SHRM...");
        Progress::minMax(0, 100);
        Progress::set(0);
        Progress::len(1);
        // One file holds the whole picture, so the stem takes no face suffix: ".../map" becomes
        // ".../map.shrm".
        if (!m_map.Load(path + ".shrm", target))
            return false;
        Progress::inc();
    }
    finishReflectionLoad(*this, name, m_map.m_nOrder);
    return true;
}

bool SHRMLongLatMap::Update(const glh::matrix4& view, bool force)
{
    if (!force && m_nBands == 0)
        return true;
    if (!viewCoefficients(*this, view))
        return false;
    // As with the cube, the bind comes first, but there is a single picture, sent to the texture's
    // own target.
    bind();
    m_map.Update(m_pViewCoeffs.data(), m_nBands, m_dGamma, m_pManager ? m_pManager->m_nMapBand : -1);
    return true;
}

void SHRMLongLatMap::Free()
{
    m_pViewCoeffs.clear();
    qorMap::Free();
}

// The caller owns the copy; later updates of the map do not change it.
Bitmap* SHRMLongLatMap::GetLongLatForSHRM() const { return m_map.m_pBitmap ? new Bitmap(*m_map.m_pBitmap) : nullptr; }

// ---- plain kinds

bool ModMap::Load(const std::string& path, const std::string& name) { return loadPlain(*this, *this, path, name, 127); }
bool TexMap::Load(const std::string& path, const std::string& name) { return loadPlain(*this, *this, path, name, 255); }
bool Tex1DMap::Load(const std::string& path, const std::string& name)
{
    return loadPlain(*this, *this, path, name, 127);
}

bool BumpMap::Load(const std::string& path, const std::string& name)
{
    std::fprintf(stderr, "Loading bump map:%s, name=%s\n", path.c_str(), name.c_str());
    if (name == kNone) {
        // An image of equal heights has no slopes, so the normal map made from it is flat, and the
        // bump scale is set to 0 to match.
        Bitmap flat;
        flat.setData(64, 64, 1, 8, nullptr, true);
        flat.setColorType(Bitmap::kColorGray);
        flat.setChannelCount(1);
        flat.fill(0);
        bind();
        NormalMapHelperFuncs::create_normalmap_texture_from(flat, GL_TEXTURE_2D, true);
        m_fBumpScale = 0.0f;
        m_strName = name;
        return true;
    }
    bind();
    if (!GLHelperFuncs::load_normalmap(path, true))
        return false;
    setAnisotropy(target, 8.0f);
    // The scale is read from a file beside the bump map; without a readable number it is 1.
    std::vector<double> scale = readNumbers(folderOf(path) + "/bumpscale.txt", 1);
    m_fBumpScale = scale.empty() ? 1.0f : float(scale[0]);
    // The qualifier is needed: a plain Load here would call this same method again without end.
    qorMap::Load(path, fxdb::kTexScaleFile);
    m_strName = name;
    std::fprintf(stderr, "LOADED BUMP MAP , scale = %f\n", double(m_fBumpScale));
    return true;
}

// ---- lists

qorMap* qorMapList::FindMap(const std::string& name) const
{
    for (qorMap* map = m_pHead; map; map = map->m_pNext)
        if (map->m_strName == name)
            return map;
    return nullptr;
}

// Returns the shared map of that name, loading it on first use. Each successful call adds one
// reference, to be given back with RemoveMap; the list owns the map. The path is resolved first,
// so a name that cannot be resolved gives null even when its map is already loaded.
qorMap* qorMapList::AddMap(const std::string& name)
{
    std::string path;
    if (!FindFullPath(name, path))
        return nullptr;
    if (qorMap* map = FindMap(name)) {
        ++map->m_nRefCount;
        return map;
    }
    qorMap* map = CreateMap();
    if (!map)
        return nullptr;
    // The map is linked in only after it has loaded, so a failed one never shows up in FindMap or
    // UpdateMaps.
    if (!map->Load(path, name)) {
        delete map;
        return nullptr;
    }
    ++map->m_nRefCount;
    map->m_pNext = m_pHead;
    m_pHead = map;
    return map;
}

void qorMapList::RemoveMap(const std::string& name)
{
    qorMap* map = FindMap(name);
    if (!map)
        return;
    // The test uses the count before the decrement: at 2 the map stays with 1 reference, at 1 it
    // goes on to be unlinked and deleted.
    if (map->m_nRefCount-- >= 2)
        return;
    // Walking the links rather than the maps lets the head and a later entry be removed by the
    // same assignment.
    for (qorMap** link = &m_pHead; *link; link = &(*link)->m_pNext)
        if (*link == map) {
            *link = map->m_pNext;
            break;
        }
    delete map;
}

void qorMapList::Free()
{
    // Maps are deleted whatever their reference count, so pointers from AddMap are invalid
    // afterwards. The next pointer is read before the delete.
    while (m_pHead) {
        qorMap* next = m_pHead->m_pNext;
        delete m_pHead;
        m_pHead = next;
    }
}

bool qorMapList::UpdateMaps(const glh::matrix4& view, bool force)
{
    // One map that cannot update does not stop the others, and its result is not passed on.
    for (qorMap* map = m_pHead; map; map = map->m_pNext)
        map->Update(view, force);
    return true;
}

bool PlainMapList::firstReadable(const std::vector<std::string>& names, std::string& path) const
{
    // The order of the names is their priority. When none is readable, path still holds the last
    // one tried, so only the return value tells.
    for (const std::string& name : names) {
        path = resolved(name);
        if (readableFile(path))
            return true;
    }
    return false;
}

std::string PlainMapList::resolved(const std::string& name) const
{
    std::string found = m_folders.find(name);
    // An absolute or empty name that is not found comes back unchanged.
    if (!found.empty() || name.empty() || name.front() == '/')
        return found.empty() ? name : found;
    // Nowhere yet: where the database would hold it (never the working folder).
    if (m_folders.database.empty())
        return std::string();
    // The separator is added only if the folder lacks one: "/db" and "/db/" both turn "Papers/a"
    // into "/db/Papers/a".
    return m_folders.database + (m_folders.database.back() == '/' ? "" : "/") + name;
}

bool ShrmList::longLat() const { return m_pManager && m_pManager->m_bLongLat; }
// The kind is chosen when a map is created; changing the manager's flag later does not convert
// maps already in the list.
qorMap* ShrmList::CreateMap() { return longLat() ? CreateLongLatMap() : CreateCubeMap(); }
qorMap* ShrmList::CreateCubeMap() { return new SHRMCubeMap(m_pManager); }
qorMap* ShrmList::CreateLongLatMap() { return new SHRMLongLatMap(m_pManager); }

// Always succeeds, even for a map not built yet, because AddMap would otherwise stop before the
// load that builds it. With the cache "/c", an unbuilt "Phong50_hall" gives
// "/c/SHRMs/Phong50_hall/map", a stem to which the loads add their endings.
bool ShrmList::FindFullPath(const std::string& name, std::string& path)
{
    const std::string folderName = "SHRMs/" + name;
    std::string folder = m_pManager ? m_pManager->m_folders.find(folderName) : std::string();
    if (folder.empty() && m_pManager && !m_pManager->m_folders.cache.empty()) {
        // Not built yet: the builder writes it below the cache root.
        const std::string& cache = m_pManager->m_folders.cache;
        folder = cache + (cache.back() == '/' ? "" : "/") + folderName;
    }
    path = (folder.empty() ? folderName : folder) + "/map";
    return true;
}

bool TexMapList::FindFullPath(const std::string& name, std::string& path)
{
    // The file is not checked here, so a missing one shows only when the load fails.
    path = name == kNone ? name : resolved(name);
    return true;
}

bool Tex1DMapList::FindFullPath(const std::string& name, std::string& path)
{
    // The name is a folder below "Special Effects", not a file name.
    path = name == kNone ? name : resolved("Special Effects/" + name + "/texture.tiff");
    return true;
}

bool ModMapList::FindFullPath(const std::string& name, std::string& path)
{
    // The placeholder reads no file, so it needs none to be found.
    if (name == kNone) {
        path = name;
        return true;
    }
    // The papers folder is tried first and is joined without a separator, so it must end with one.
    return firstReadable({m_strPapersFolder + name + "/modmap.tif", "ModMaps/" + name + "/modmap.tif",
                          "ModMaps/" + name + "/modmap.tiff"},
                         path);
}

bool BumpMapList::FindFullPath(const std::string& name, std::string& path)
{
    if (name == kNone) {
        path = name;
        return true;
    }
    // A paper's own bump map wins over the shared folders. If none of the four can be read, AddMap
    // returns null without creating a map.
    return firstReadable({"Papers/" + name + "/bumpmap.tif", "BumpMaps/" + name + "/bumpmap.tif",
                          "BumpMaps/" + name + "/bumpmap.tiff", "Textures/" + name + "/bumpmap.tiff"},
                         path);
}
