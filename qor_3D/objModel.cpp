// The OBJ/MTL mesh of the 3-D preview, its normals and tangents, the label grid and the display
// lists of its groups.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/objModel.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "qor_3D/glh.h"
#include "qor_3D/qorMap.h"
#include "qor_3D/shrmText.h"

namespace {

// Turns OBJ and MTL text, or a computed grid, into one indexed triangle mesh and draws it through
// a display list per group. Loading reads the text twice: the first pass counts, creates the
// groups and loads the materials, the second fills arrays sized by those counts. facetNormals and
// vertexNormals derive normals and tangents, buildDisplayLists compiles the groups, and drawGroups
// binds the maps and calls the lists. Vertex, normal and texture coordinate numbers start at 1,
// with element 0 a zeroed spare, while triangle and material numbers start at 0.
constexpr size_t kTokenLimit = 1023;

// The statements of an OBJ or MTL file as blank-separated tokens, with the line each starts on.
class Tokens {
public:
    // Keeps a reference and no copy, so the text must outlive this object.
    explicit Tokens(const std::string& text) : mText(text) {}

    void rewind()
    {
        mPos = 0;
        mLine = 1;
    }
    // The next token (at most 1023 characters); false at the end of the text.
    bool next(std::string& token)
    {
        skipBlanks();
        // Taken after the blanks are skipped, so that line() names the line the token stands on
        // and not the one where the previous token ended.
        mTokenLine = mLine;
        size_t start = mPos;
        // A longer run of characters comes out in pieces: the next call goes on where this one
        // stopped.
        while (mPos < mText.size() && !isBlank(mText[mPos]) && mPos - start < kTokenLimit)
            ++mPos;
        token.assign(mText, start, mPos - start);
        return mPos > start;
    }
    // The next token without taking it.
    bool peek(std::string& token)
    {
        // Position and line are put back afterwards, but the token line is not: after a peek,
        // line() answers for the peeked token.
        size_t pos = mPos, line = mLine;
        bool ok = next(token);
        mPos = pos;
        mLine = line;
        return ok;
    }
    // Everything up to the line end (at most 1023 characters), with the line feed when there
    // is one; the read goes on after it.
    std::string restOfLine()
    {
        // Reading starts directly behind the last token, so the blank between a keyword and its
        // text is part of the result.
        size_t start = mPos;
        while (mPos < mText.size() && mText[mPos] != '\n' && mPos - start < kTokenLimit)
            ++mPos;
        // When the limit is reached the line feed stays unread, and the remainder of an overlong
        // line is what the next read sees.
        if (mPos < mText.size() && mText[mPos] == '\n' && mPos - start < kTokenLimit) {
            ++mPos;
            ++mLine;
        }
        return mText.substr(start, mPos - start);
    }
    void skipLine()
    {
        while (mPos < mText.size() && mText[mPos] != '\n')
            ++mPos;
        if (mPos < mText.size()) {
            ++mPos;
            ++mLine;
        }
    }
    // A number token of the current line in C-locale form, taken only when it is one.
    bool number(float& value)
    {
        // Looks ahead no further than the line feed, because next would step over it and take a
        // number from the following line. After "v 1 2" the request for a third number is refused
        // and the next statement stays whole.
        size_t pos = mPos;
        while (pos < mText.size() && mText[pos] != '\n' && isBlank(mText[pos]))
            ++pos;
        if (pos >= mText.size() || mText[pos] == '\n')
            return false;
        std::string token;
        if (!peek(token) || !parseFloat(token, value))
            return false;
        next(token);
        return true;
    }
    size_t line() const { return mTokenLine; }

    static bool parseFloat(const std::string& token, float& value)
    {
        // from_chars takes no leading plus sign, so it is stepped over here. The whole token must
        // be used up: "+1.5" gives 1.5, while "1.5x" is refused.
        const char* begin = token.data() + (!token.empty() && token[0] == '+' ? 1 : 0);
        const char* end = token.data() + token.size();
        auto [stop, ec] = std::from_chars(begin, end, value);
        return ec == std::errc() && stop == end;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    void skipBlanks()
    {
        while (mPos < mText.size() && isBlank(mText[mPos])) {
            if (mText[mPos] == '\n')
                ++mLine;
            ++mPos;
        }
    }
    const std::string& mText;
    size_t mPos = 0;
    size_t mLine = 1, mTokenLine = 1;
};

// The first word of a piece of text.
std::string firstWord(const std::string& text)
{
    std::string word;
    SHRMTextReader(text).readWord(word);
    return word;
}

// A group line's name: the rest of the line without its line feed.
std::string lineName(std::string rest)
{
    if (!rest.empty() && rest.back() == '\n')
        rest.pop_back();
    return rest;
}

// restOfLine leaves the blank behind the g or o in front of the name. Groups are stored and looked
// up without it, and a name of blanks alone becomes the empty name.
std::string withoutLeadingBlanks(const std::string& name)
{
    size_t start = name.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : name.substr(start);
}

// The face forms, decided by the first corner.
enum class FaceForm { VertexNormal, VertexTextureNormal, VertexTexture, Vertex };

// One integer, then the text after it.
bool readInt(const char*& p, const char* end, long& value)
{
    // from_chars refuses a plus sign. On success p moves behind the digits, which lets parseCorner
    // chain the reads; a number too large for a long counts as a failure.
    if (p < end && *p == '+')
        ++p;
    auto [stop, ec] = std::from_chars(p, end, value);
    if (ec != std::errc())
        return false;
    p = stop;
    return true;
}

bool literal(const char*& p, const char* end, const char* text)
{
    // The remaining length is compared first, so that memcmp cannot read past the end of the
    // token.
    size_t n = std::strlen(text);
    if (size_t(end - p) < n || std::memcmp(p, text, n) != 0)
        return false;
    p += n;
    return true;
}

// A corner token in the given form: vertex, texture and normal numbers (0 where the form has
// none). Any text after the numbers the form asks for is not part of the corner.
bool parseCorner(const std::string& token, FaceForm form, long& v, long& t, long& n)
{
    const char* p = token.data();
    const char* end = p + token.size();
    // Cleared first, so that the numbers a form lacks come out as 0: "5//7" gives v 5, t 0 and n
    // 7. Callers take 0 as "not given".
    v = t = n = 0;
    switch (form) {
    case FaceForm::VertexNormal: return readInt(p, end, v) && literal(p, end, "//") && readInt(p, end, n);
    case FaceForm::VertexTextureNormal:
        return readInt(p, end, v) && literal(p, end, "/") && readInt(p, end, t) && literal(p, end, "/") &&
               readInt(p, end, n);
    case FaceForm::VertexTexture: return readInt(p, end, v) && literal(p, end, "/") && readInt(p, end, t);
    case FaceForm::Vertex: return readInt(p, end, v);
    }
    return false;
}

// The order of the tests matters, because parseCorner accepts a token with text left over: "3/4/5"
// would pass as VertexTexture and lose its normal if that form were tried first. What fits no
// other form is called Vertex without a check, and readFace finds out whether it reads as a
// number.
FaceForm formOf(const std::string& token)
{
    long v, t, n;
    if (token.find("//") != std::string::npos)
        return FaceForm::VertexNormal;
    if (parseCorner(token, FaceForm::VertexTextureNormal, v, t, n))
        return FaceForm::VertexTextureNormal;
    if (parseCorner(token, FaceForm::VertexTexture, v, t, n))
        return FaceForm::VertexTexture;
    return FaceForm::Vertex;
}

struct Corner {
    long v = 0, t = 0, n = 0;
};

// The corners of a face statement: the first token decides the form, later tokens are taken
// while they read in that form.
std::vector<Corner> readFace(Tokens& tokens)
{
    std::vector<Corner> corners;
    std::string token;
    if (!tokens.peek(token))
        return corners;
    const FaceForm form = formOf(token);
    Corner c;
    // Peeking leaves the token that ends the face for the caller's loop. Line ends play no part:
    // the corners go on until a token does not read in the form, normally the keyword of the next
    // statement.
    while (tokens.peek(token) && parseCorner(token, form, c.v, c.t, c.n)) {
        tokens.next(token);
        corners.push_back(c);
    }
    return corners;
}

void normalize(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector of zero or non-finite length is left as it was instead of being divided.
    // facetNormals relies on this: it tests the results with finite3 afterwards.
    if (length > 0.0f && std::isfinite(length)) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

using ProgramEnvParameter = void (*)(GLenum, GLuint, GLfloat, GLfloat, GLfloat, GLfloat);

void programEnvParameter(GLuint index, float x, float y, float z, float w)
{
    // Looked up on the first call and kept for the life of the process, a null answer included;
    // without the entry point each call does nothing.
    static const auto set = reinterpret_cast<ProgramEnvParameter>(glh::procAddress("glProgramEnvParameter4fARB"));
    if (set)
        set(GL_VERTEX_PROGRAM_ARB, index, x, y, z, w);
}

} // namespace

// ---- helpers

void glmCross(const float* u, const float* v, float* out)
{
    // out must not be the same array as u or v, since out[0] is written before u[0] and v[0] are
    // read. The cross product of (1, 0, 0) and (0, 1, 0) is (0, 0, 1).
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

float glmDot(const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for the directions in which the texture
// coordinates grow. Points (0,0,0), (2,0,0), (0,2,0) with coordinates (0,0), (1,0), (0,1) give T
// (1,0,0), B (0,1,0) and normal (0,0,1). Swapping two corners together with their coordinates
// leaves all three vectors unchanged, so the side the normal points to comes from the texture
// coordinates and not from the winding alone.
void getTangentBasisFor2(const float* p0, const float* p1, const float* p2, const float* t0, const float* t1,
                         const float* t2, float* normal, float* tangent, float* bitangent)
{
    const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1];
    const float du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
    // Texture coordinates that span no area make the divisor 0 and r infinite. The vectors then
    // turn out non-finite, and the caller has to test for that.
    const float r = 1.0f / (du1 * dv2 - dv1 * du2);
    for (int i = 0; i < 3; ++i) {
        tangent[i] = r * (dv2 * e1[i] - dv1 * e2[i]);
        bitangent[i] = r * (du1 * e2[i] - du2 * e1[i]);
    }
    normalize(tangent);
    normalize(bitangent);
    glmCross(tangent, bitangent, normal);
}


// ---- groups and materials

void objGroup::init()
{
    name.clear();
    displaylist.del();
    numtriangles = 0;
    triangles.clear();
    material = 0;
    // Only drops the link; the groups that followed are not deleted here.
    next = nullptr;
}

// Gives up the display list and the triangles but keeps the name, the material and the place in
// the list.
void objGroup::clear()
{
    displaylist.del();
    triangles.clear();
    numtriangles = 0;
}

void objMaterial::init()
{
    // clear empties only the strings, so the map pointers, colours, shininess and use count are
    // set one by one below.
    clear();
    diffuseMap = nullptr;
    bumpMap = nullptr;
    const float d[4] = {0.8f, 0.8f, 0.8f, 1.0f}, a[4] = {0.2f, 0.2f, 0.2f, 1.0f}, z[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(d, d + 4, diffuse);
    std::copy(a, a + 4, ambient);
    std::copy(z, z + 4, specular);
    std::copy(z, z + 4, emissive);
    shininess = 65.0f;
    useCount = 0;
}

void objMaterial::clear()
{
    name.clear();
    diffuseMapRef.clear();
    bumpMapRef.clear();
    ambientMapRef.clear();
    specularMapRef.clear();
}

// ---- the model

objModel::objModel(const std::string& path)
{
    // Has to come before readOBJ, which calls free and so asks bloaded whether there is an old
    // mesh to drop.
    init();
    bloaded = readOBJ(path);
}

void objModel::init()
{
    uvscale[0] = uvscale[1] = 1.0f;
    uvoffset[0] = uvoffset[1] = 0.0f;
    bloaded = bdiffusemap = bbumpmap = bambientspecularmap = false;
    texcoordunit = bumpunit = diffuseunit = 0;
    pathname.clear();
    curvature = 0.5f;
    reset();
}

void objModel::deleteGroups()
{
    while (groups) {
        // The link is read before the delete, as it goes away with the group.
        objGroup* next = groups->next;
        delete groups;
        groups = next;
    }
    numgroups = 0;
}

// Empties the mesh data only. The texture scale and offset, the units, the path, the curvature,
// the map flags and bloaded keep their values, so callers that need those changed do it
// themselves.
void objModel::reset()
{
    deleteGroups();
    numvertices = numnormals = numtexcoords = numfacetnormals = numtriangles = nummaterials = 0;
    vertices.clear();
    normals.clear();
    tangents.clear();
    texcoords.clear();
    facetnormals.clear();
    facettangents.clear();
    triangles.clear();
    materials.clear();
}

void objModel::free()
{
    // Does nothing for a model that is not marked as loaded. readOBJ and createGridObject
    // therefore call reset as well, which also removes what was added without a completed load.
    if (!bloaded)
        return;
    reset();
    bloaded = false;
}

objGroup* objModel::findGroup(const std::string& name) const
{
    const std::string wanted = withoutLeadingBlanks(name);
    for (objGroup* g = groups; g; g = g->next)
        if (g->name == wanted)
            return g;
    return nullptr;
}

// A name that is already present returns its group, so a group statement repeated later in the
// file goes on filling the same group.
objGroup* objModel::addGroup(const std::string& name)
{
    if (objGroup* existing = findGroup(name))
        return existing;
    auto* group = new objGroup;
    group->name = withoutLeadingBlanks(name);
    // Walks to the last link and appends there. The list thus keeps the order of the file, which
    // readOBJ needs when it counts triangles by position and starts its second pass at the head.
    objGroup** tail = &groups;
    while (*tail)
        tail = &(*tail)->next;
    *tail = group;
    ++numgroups;
    return group;
}

// The answer 0 means either the first material or no match, the latter after a message. A usemtl
// with an unknown name therefore ends up with material 0, which is the default one after readMTL.
uint32_t objModel::findMaterial(const std::string& name) const
{
    for (uint32_t i = 0; i < nummaterials; ++i)
        if (materials[i].name == name)
            return i;
    std::printf("FindMaterial():  can't find material \"%s\".\n", name.c_str());
    return 0;
}

uint32_t objModel::addMaterial(const std::string& name)
{
    // An index other than 0 means that the name is already there. On an empty list the first name
    // added gets index 0 and a different second one gets 1.
    const uint32_t found = findMaterial(name);
    if (found != 0)
        return found;
    materials.resize(nummaterials + 1);
    materials[nummaterials].name = name;
    return nummaterials++;
}

// Replaces the whole material list, so with several libraries the last one that opens is the one
// that stays. When the file cannot be opened the materials are left as they were.
void objModel::readMTL(const std::string& path)
{
    std::string text;
    if (!SHRMTextReader::readFile(path, text)) {
        std::fprintf(stderr, "ReadMTL() failed: can't open material file \"%s\".\n", path.c_str());
        return;
    }
    Tokens tokens(text);
    std::string token;
    // Starts at 1 for the default material at index 0; each statement that begins with a small n
    // adds one. Two newmtl lines make three materials.
    uint32_t count = 1;
    while (tokens.next(token)) {
        if (token[0] == 'n')
            ++count;
        tokens.skipLine();
    }
    tokens.rewind();
    // Sized once and never grown, so the reference m taken in the loop stays valid while current
    // moves on.
    std::vector<objMaterial> read(count);
    read[0].name = "default_material";
    uint32_t current = 0;
    // restOfLine also takes the line end, so the branches that use this need no skipLine.
    auto readWordInto = [&](std::string& target) { target = firstWord(tokens.restOfLine()); };
    while (tokens.next(token)) {
        objMaterial& m = read[current];
        if (token[0] == 'n') {
            // The first pass skips whole lines while this one reads at most 1023 characters of
            // them, so the remainder of an overlong line may look like another statement here. The
            // limit keeps current inside the vector even then.
            current = std::min(current + 1, count - 1);
            read[current].name = firstWord(tokens.restOfLine());
        } else if (token == "Ns") {
            float value;
            // Maps a range of 0 to 1000 onto the 0 to 128 that GL accepts for shininess: 500
            // becomes 64.
            if (tokens.number(value))
                m.shininess = value / 1000.0f * 128.0f;
            tokens.skipLine();
        } else if (token == "Kd" || token == "Ka" || token == "Ks") {
            float* target = token == "Kd" ? m.diffuse : token == "Ka" ? m.ambient : m.specular;
            // Stops at the first missing number; the components after it keep the values they had.
            // The fourth component is never read from the file.
            for (int i = 0; i < 3; ++i)
                if (!tokens.number(target[i]))
                    break;
            tokens.skipLine();
        } else if (token[0] == 'K') {
            // Stands behind the test for Kd, Ka and Ks, so it catches only the other statements
            // that begin with K.
            tokens.skipLine();
        } else if (token.compare(0, 6, "map_Kd") == 0) {
            readWordInto(m.diffuseMapRef);
            bdiffusemap = true;
        } else if (token.compare(0, 6, "map_Ka") == 0) {
            readWordInto(m.ambientMapRef);
            bambientspecularmap = true;
        } else if (token.compare(0, 6, "map_Ks") == 0) {
            readWordInto(m.specularMapRef);
            bambientspecularmap = true;
        } else if (token.compare(0, 8, "map_Bump") == 0) {
            readWordInto(m.bumpMapRef);
            bbumpmap = true;
        } else {
            tokens.skipLine();
        }
    }
    // Handed over only when the file has been read to its end, together with the matching count.
    materials = std::move(read);
    nummaterials = count;
}

bool objModel::readOBJ(const std::string& path)
{
    std::string text;
    // The file is read before anything is dropped, so a path that cannot be opened leaves the
    // current model in place.
    if (!SHRMTextReader::readFile(path, text)) {
        std::fprintf(stderr, "ReadOBJ() failed: can't open data file \"%s\".\n", path.c_str());
        return false;
    }
    const size_t slash = path.find_last_of('/');
    pathname = slash == std::string::npos ? std::string() : path.substr(0, slash);
    free();
    reset();
    // readMTL only ever sets these flags, so the ones left by an earlier file have to be cleared
    // before the first pass.
    bdiffusemap = bbumpmap = bambientspecularmap = false;

    // First pass: counts, groups and materials.
    Tokens tokens(text);
    std::string token;
    objGroup* group = nullptr;
    std::vector<uint32_t> counted; // triangles counted per group, in list order
    auto countFor = [&](objGroup* g) -> uint32_t& {
        uint32_t index = 0;
        // The position in the list serves as the index; groups are appended at the end only, so
        // positions already counted do not shift.
        for (objGroup* i = groups; i != g; i = i->next)
            ++index;
        if (counted.size() <= index)
            counted.resize(index + 1, 0);
        return counted[index];
    };
    uint32_t vertexCount = 0, normalCount = 0, texcoordCount = 0, triangleCount = 0;
    while (tokens.next(token)) {
        const char c = token[0];
        if (c == 'v') {
            if (token == "v")
                ++vertexCount;
            else if (token == "vt")
                ++texcoordCount;
            else if (token == "vn")
                ++normalCount;
            else {
                // Any other statement that begins with v ends the load, and the model is left
                // empty.
                std::printf("FirstPass(): Unknown token \"%s\".\n", token.c_str());
                reset();
                return false;
            }
            tokens.skipLine();
        } else if (c == 'g' || c == 'o') {
            group = addGroup(lineName(tokens.restOfLine()));
        } else if (c == 'm') {
            const std::string library = firstWord(tokens.restOfLine());
            // Libraries are loaded in the first pass, so that a usemtl in the second one finds its
            // material wherever the mtllib line stands.
            readMTL(pathname + "/" + library);
        } else if (c == 'f') {
            const size_t corners = readFace(tokens).size();
            if (corners >= 3) {
                if (!group)
                    group = addGroup("default");
                // A face of k corners is cut into k - 2 triangles: five corners make three. Faces
                // in front of any group statement go to a group named default, which is then the
                // head of the list.
                countFor(group) += uint32_t(corners - 2);
                triangleCount += uint32_t(corners - 2);
            }
        } else {
            tokens.skipLine();
        }
    }
    // Reached without a library, or when none could be opened. Groups can then still refer to
    // material 0.
    if (nummaterials == 0) {
        materials.assign(1, objMaterial());
        materials[0].name = "default_material";
        nummaterials = 1;
    }
    {
        size_t i = 0;
        for (objGroup* g = groups; g; g = g->next, ++i)
            g->triangles.reserve(i < counted.size() ? counted[i] : 0);
    }
    // One element more than counted, because the file's numbers start at 1 and are used as they
    // are. Eight vertices take 27 floats, the last at 24 to 26. Element 0 stays zero and is what a
    // corner without a normal or texture coordinate refers to.
    vertices.assign(3 * (size_t(vertexCount) + 1), 0.0f);
    if (normalCount)
        normals.assign(3 * (size_t(normalCount) + 1), 0.0f);
    if (texcoordCount)
        texcoords.assign(2 * (size_t(texcoordCount) + 1), 0.0f);
    triangles.reserve(triangleCount);

    // Second pass: the data.
    tokens.rewind();
    // Faces before the first group statement belong to the head of the list, which the first pass
    // made for them. A usemtl placed before the first group statement goes to the head as well.
    group = groups;
    uint32_t v = 1, n = 1, t = 1;
    // Drops the half-built mesh and returns false, so that the caller can return its result
    // directly. bloaded is still false at this point.
    auto fail = [&](size_t line, const char* what, long index) {
        std::fprintf(stderr, "ReadOBJ() failed: %s index %ld out of range on line %zu of \"%s\".\n", what, index, line,
                     path.c_str());
        reset();
        return false;
    };
    while (tokens.next(token)) {
        const char c = token[0];
        // Both passes take the rest of a data line as that line's, so they count alike.
        if (token == "v") {
            // A coordinate that is missing or is no number leaves its element at 0, and extra
            // numbers on the line are skipped. The test of v keeps the write inside the array.
            for (int i = 0; i < 3 && v <= vertexCount; ++i)
                tokens.number(vertices[3 * v + i]);
            ++v;
            tokens.skipLine();
        } else if (token == "vn") {
            for (int i = 0; i < 3 && n <= normalCount; ++i)
                tokens.number(normals[3 * n + i]);
            ++n;
            tokens.skipLine();
        } else if (token == "vt") {
            for (int i = 0; i < 2 && t <= texcoordCount; ++i)
                tokens.number(texcoords[2 * t + i]);
            ++t;
            tokens.skipLine();
        } else if (c == 'v') {
            // an unknown "v…" token stopped the first pass already
        } else if (c == 'g' || c == 'o') {
            group = findGroup(lineName(tokens.restOfLine()));
        } else if (c == 'u') {
            const uint32_t material = findMaterial(firstWord(tokens.restOfLine()));
            // The material belongs to the whole group, so with several usemtl lines in one group
            // the last one counts for all its triangles.
            if (group)
                group->material = material;
        } else if (c == 'f') {
            // Has to be read before readFace, whose peeks move the token line on to the statement
            // after the face.
            const size_t line = tokens.line();
            const std::vector<Corner> corners = readFace(tokens);
            // The same limit as in the first pass, so both passes agree on the number of
            // triangles.
            if (corners.size() < 3)
                continue;
            // All corners are checked before a triangle is stored, because later code uses these
            // numbers as array indices without a test. A vertex number must lie in 1 to the count,
            // so negative numbers are refused; for texture coordinates and normals 0 is allowed
            // and means none.
            for (const Corner& corner : corners) {
                if (corner.v <= 0 || corner.v > long(vertexCount))
                    return fail(line, "vertex", corner.v);
                if (corner.t < 0 || corner.t > long(texcoordCount))
                    return fail(line, "texture coordinate", corner.t);
                if (corner.n < 0 || corner.n > long(normalCount))
                    return fail(line, "normal", corner.n);
            }
            if (!group)
                group = findGroup("default");
            for (size_t k = 2; k < corners.size(); ++k) {
                objTriangle triangle;
                // Each triangle shares the first corner and keeps the winding of the face: five
                // corners give (0,1,2), (0,2,3) and (0,3,4).
                const Corner* fan[3] = {&corners[0], &corners[k - 1], &corners[k]};
                for (int i = 0; i < 3; ++i) {
                    triangle.vindices[i] = uint32_t(fan[i]->v);
                    triangle.tindices[i] = uint32_t(fan[i]->t);
                    triangle.nindices[i] = uint32_t(fan[i]->n);
                }
                triangles.push_back(triangle);
                if (group) {
                    // numtriangles is still the index of the triangle just appended; it is raised
                    // only below.
                    group->triangles.push_back(numtriangles);
                    group->numtriangles = uint32_t(group->triangles.size());
                }
                ++numtriangles;
            }
        } else {
            tokens.skipLine();
        }
    }
    numvertices = vertexCount;
    numnormals = normalCount;
    numtexcoords = texcoordCount;
    // Set last, so that only a completely read file counts as loaded.
    bloaded = true;
    return true;
}

// ---- normals

void objModel::facetNormals()
{
    numfacetnormals = numtriangles;
    facetnormals.assign(3 * (size_t(numtriangles) + 1), 0.0f);
    facettangents.assign(3 * (size_t(numtriangles) + 1), 0.0f);
    for (uint32_t i = 0; i < numtriangles; ++i) {
        objTriangle& tri = triangles[i];
        // Facet data is numbered from 1 like the other arrays, so triangle 0 has its normal at
        // floats 3 to 5. vertexNormals and the flat mode reach the data through this number, so
        // facetNormals has to run before either.
        tri.findex = i + 1;
        const float* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = &vertices[3 * size_t(tri.vindices[k])];
        float* normal = &facetnormals[3 * size_t(i + 1)];
        float* tangent = &facettangents[3 * size_t(i + 1)];
        // All three corners need a texture coordinate; a single 0 would bring in the zeroed spare
        // element.
        const bool mapped = numtexcoords > 0 && tri.tindices[0] && tri.tindices[1] && tri.tindices[2];
        if (mapped) {
            float bitangent[3];
            getTangentBasisFor2(p[0], p[1], p[2], &texcoords[2 * size_t(tri.tindices[0])],
                                &texcoords[2 * size_t(tri.tindices[1])], &texcoords[2 * size_t(tri.tindices[2])],
                                normal, tangent, bitangent);
            // Fails when the texture coordinates span no area; the code below then overwrites both
            // vectors.
            if (finite3(normal) && finite3(tangent))
                continue;
        }
        // Without usable texture coordinates: the geometric normal, the first edge as tangent.
        const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        glmCross(e1, e2, normal);
        normalize(normal);
        std::copy(e1, e1 + 3, tangent);
        normalize(tangent);
        // Coordinates that are huge or not finite end up as zero vectors, so that no infinity or
        // NaN reaches the sums in vertexNormals. A triangle without area has a zero normal
        // already.
        if (!finite3(normal) || !finite3(tangent)) {
            std::fill(normal, normal + 3, 0.0f);
            std::fill(tangent, tangent + 3, 0.0f);
        }
    }
}

// Replaces the normals read from the file and rewrites the normal number of the corners. At each
// vertex the facets within angle degrees of a reference facet share one averaged normal; every
// other facet keeps its own. At 60 degrees the limit is a dot product of about 0.5: facets 45
// degrees apart (0.707) are merged, facets 90 degrees apart (0) are not.
void objModel::vertexNormals(float angle)
{
    const double c = std::cos(double(angle) * M_PI / 180.0);
    // At worst every corner gets a normal of its own, which makes three for each triangle.
    const size_t capacity = 3 * size_t(numtriangles);
    normals.assign(3 * (capacity + 1), 0.0f);
    tangents.assign(3 * (capacity + 1), 0.0f);
    // The loop below needs the facet vectors and also findex, both of which facetNormals sets.
    // Arrays that are large enough are used as they are, so a caller that moved vertices has to
    // call facetNormals itself.
    if (facetnormals.size() < 3 * (size_t(numtriangles) + 1))
        facetNormals();

    // The triangles of each vertex, each new one in front.
    std::vector<std::vector<uint32_t>> members(size_t(numvertices) + 1);
    for (uint32_t i = 0; i < numtriangles; ++i)
        for (int k = 0; k < 3; ++k) {
            const uint32_t vi = triangles[i].vindices[k];
            if (vi <= numvertices)
                members[vi].insert(members[vi].begin(), i);
        }
    auto cornerOf = [&](objTriangle& tri, uint32_t vertex) -> uint32_t& {
        for (int k = 0; k < 3; ++k)
            if (tri.vindices[k] == vertex)
                return tri.nindices[k];
        return tri.nindices[2];
    };
    uint32_t next = 1;
    for (uint32_t vertex = 1; vertex <= numvertices; ++vertex) {
        const std::vector<uint32_t>& list = members[vertex];
        if (list.empty()) {
            std::fprintf(stderr, "VertexNormals(): vertex w/o a triangle\n");
            continue;
        }
        // The reference is the vertex's last triangle in mesh order: triangles 2, 5 and 9 are
        // listed as 9, 5, 2, and 9 is compared with. Facets are measured against this one only,
        // not against each other.
        const float* first = &facetnormals[3 * size_t(triangles[list.front()].findex)];
        float sumN[3] = {0, 0, 0}, sumT[3] = {0, 0, 0};
        std::vector<uint32_t> averaged, alone;
        for (uint32_t i : list) {
            const float* fn = &facetnormals[3 * size_t(triangles[i].findex)];
            if (double(glmDot(fn, first)) > c) {
                const float* ft = &facettangents[3 * size_t(triangles[i].findex)];
                for (int k = 0; k < 3; ++k) {
                    sumN[k] += fn[k];
                    sumT[k] += ft[k];
                }
                averaged.push_back(i);
            } else {
                alone.push_back(i);
            }
        }
        // averaged can be empty: a reference normal of zero length gives a dot product of 0, which
        // does not exceed a limit of 0 or more.
        if (!averaged.empty() && next <= capacity) {
            // Facets that face exactly opposite ways can cancel out, and then the reference normal
            // is used. Written as a negation so that a NaN length takes this path too.
            if (!(std::sqrt(glmDot(sumN, sumN)) > 0.0f))
                std::copy(first, first + 3, sumN);
            normalize(sumN);
            normalize(sumT);
            std::copy(sumN, sumN + 3, &normals[3 * size_t(next)]);
            std::copy(sumT, sumT + 3, &tangents[3 * size_t(next)]);
            // Tangents are stored under the same number as normals, so this one index serves both
            // when drawing.
            for (uint32_t i : averaged)
                cornerOf(triangles[i], vertex) = next;
            ++next;
        }
        for (uint32_t i : alone) {
            if (next > capacity)
                break;
            const size_t f = 3 * size_t(triangles[i].findex);
            std::copy(&facetnormals[f], &facetnormals[f] + 3, &normals[3 * size_t(next)]);
            std::copy(&facettangents[f], &facettangents[f] + 3, &tangents[3 * size_t(next)]);
            cornerOf(triangles[i], vertex) = next;
            ++next;
        }
    }
    // next is the first unused number. The arrays are cut to the numbers in use plus the spare
    // element 0, which makes next elements.
    numnormals = next - 1;
    normals.resize(3 * size_t(next));
    tangents.resize(3 * size_t(next));
}

// Afterwards group i uses material i, so one group's material can be changed without touching
// another's. Materials no group used are gone.
void objModel::makeOneMaterialPerGroup()
{
    if (!groups)
        return;
    std::vector<objMaterial> made;
    made.reserve(numgroups);
    uint32_t i = 0;
    for (objGroup* g = groups; g; g = g->next, ++i) {
        objMaterial m;
        if (nummaterials > 0) {
            objMaterial& old = materials[std::min(g->material, nummaterials - 1)];
            m.copy(old);
            m.useCount = 0;
            // The first group to use a material keeps its name and the later ones get a number:
            // three groups with red end up with red, red_2 and red_3.
            if (old.useCount != 0)
                m.name = old.name + "_" + std::to_string(old.useCount + 1);
            ++old.useCount;
        } else {
            m.name = "material" + std::to_string(i);
        }
        made.push_back(m);
        g->material = i;
    }
    materials = std::move(made);
    nummaterials = numgroups;
    materials[0].diffuseMapRef.clear();
    materials[0].bumpMapRef.clear();
    materials[0].ambientMapRef.clear();
    materials[0].specularMapRef.clear();
}

// Builds a sheet of n by n cells, bent around the vertical axis by c, where 0 is flat. It makes no
// normals, so facetNormals or vertexNormals has to run before buildDisplayLists will accept the
// flat or smooth mode.
void objModel::createGridObject(int n, bool back, float aspect, float c)
{
    free();
    reset();
    curvature = c;
    n = std::max(1, n);
    objGroup* group = addGroup("Box01");
    addMaterial("Default");
    group->material = addMaterial("Default2");
    // Half the width of the sheet. Flat (c = 0) gives 1, a half circle (c = 1) gives 2 / pi, about
    // 0.637, whose arc is again 2 long when aspect is 1; c = 0.5 gives about 0.818.
    const float s = std::fabs(c) * 2.0f / float(M_PI) + (1.0f - std::fabs(c));
    std::fprintf(stderr, "CREATE GRID with_scale=%f\n", double(s));
    const uint32_t side = uint32_t(n) + 1;
    numvertices = numtexcoords = side * side;
    vertices.assign(3 * (size_t(numvertices) + 1), 0.0f);
    texcoords.assign(2 * (size_t(numtexcoords) + 1), 0.0f);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            // Row by row from 1: with n = 2 a row has 3 points, so row 1, column 2 is number 6.
            const size_t k = size_t(i) * side + size_t(j) + 1;
            // Columns are spaced by angle, so they lie closer together towards the left and right
            // edges, on a flat sheet too. The texture coordinate below uses the same cosine and so
            // stays proportional to x.
            const double theta = double(j) * M_PI / double(n);
            vertices[3 * k] = float(-std::cos(theta) * s);
            vertices[3 * k + 1] = float(1.0 - 2.0 * i / double(n));
            vertices[3 * k + 2] = float(std::sin(theta) * c * 0.6366197723675814 * aspect);
            texcoords[2 * k] = float(std::clamp((1.0 - std::cos(theta)) / 2.0, 0.0, 1.0));
            texcoords[2 * k + 1] = float(std::clamp(double(i) / n, 0.0, 1.0));
        }
    numtriangles = 2 * uint32_t(n) * uint32_t(n);
    triangles.assign(numtriangles, objTriangle());
    group->triangles.reserve(numtriangles);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // A is the top left corner of the cell, B the one to its right, C and D the two below
            // them. With n = 2 the cell in row 1, column 0 has A 4, B 5, C 7, D 8 and the
            // triangles 4 and 5.
            const uint32_t A = uint32_t(i) * side + uint32_t(j) + 1, B = A + 1, C = A + side, D = A + side + 1;
            const uint32_t first = 2 * (uint32_t(i) * uint32_t(n) + uint32_t(j));
            const uint32_t corners[2][3] = {{A, C, D}, {A, D, B}};
            // The same triangles with the corners in reverse order, which makes the other side of
            // the sheet the front face.
            const uint32_t reversed[2][3] = {{D, C, A}, {B, D, A}};
            for (int h = 0; h < 2; ++h) {
                objTriangle& tri = triangles[first + uint32_t(h)];
                for (int k = 0; k < 3; ++k)
                    tri.vindices[k] = tri.tindices[k] = back ? reversed[h][k] : corners[h][k];
                group->triangles.push_back(first + uint32_t(h));
            }
        }
    group->numtriangles = numtriangles;
    bloaded = true;
    // The group has referred to Default2 at index 1 so far. This leaves a single material, a copy
    // of that one, at index 0.
    makeOneMaterialPerGroup();
}

// ---- display lists and drawing

void objModel::buildDisplayLists(uint32_t mode)
{
    if (!bloaded || numvertices == 0)
        return;
    // A mode the model cannot serve, or one another mode overrides, is dropped with a word
    // why; each step sees what the steps before it left.
    const auto drop = [&mode](uint32_t flag, bool cannot, const char* why) {
        if ((mode & flag) && cannot) {
            std::printf("BuildDisplayLists() warning: %s.\n", why);
            mode &= ~flag;
        }
    };
    // The order counts: whether smooth is possible is settled before flat gives way to it. With
    // both requested and no normals, smooth is dropped here and flat survives the later test.
    drop(kFlat, numfacetnormals == 0, "flat render mode requested with no facet normals defined");
    drop(kSmooth, numnormals == 0, "smooth render mode requested with no normals defined");
    drop(kTexture, numtexcoords == 0, "texture render mode requested with no texture coordinates defined");
    drop(kFlat, (mode & kSmooth) != 0, "flat render mode requested and smooth render mode requested (using smooth)");
    drop(kColor, nummaterials == 0, "color render mode requested with no materials defined");
    drop(kMaterial, nummaterials == 0, "material render mode requested with no materials defined");
    drop(kColor, (mode & kMaterial) != 0, "color and material render mode requested using only material mode");
    // Computed anew from the present vertices, so normals from the file or from an earlier angle
    // are replaced. At 180 degrees the limit is -1, which averages all facets of a vertex except
    // those exactly opposite the reference.
    if (mode & kSmooth) {
        facetNormals();
        vertexNormals(180.0f);
    }
    // Set before the loop because emitTriangles reads it. It is also kept for drawGroups, whose
    // selective drawing then sends the same attributes as the lists.
    listMode = mode;
    for (objGroup* g = groups; g; g = g->next) {
        g->displaylist.new_list(GL_COMPILE);
        emitTriangles(*g, nullptr);
        g->displaylist.end_list();
    }
}

void objModel::emitTriangles(const objGroup& g, const std::vector<uint8_t>* only) const
{
    const uint32_t mode = listMode;
    const uint32_t unit = texcoordunit ? texcoordunit : GL_TEXTURE0;
    glBegin(GL_TRIANGLES);
    for (uint32_t index : g.triangles) {
        // only holds one byte per triangle of the whole model, not of the group. Zero, or an index
        // past its end, leaves the triangle out; a null pointer draws them all.
        if (index >= numtriangles || (only && (index >= only->size() || !(*only)[index])))
            continue;
        const objTriangle& tri = triangles[index];
        // Sent once per triangle, since the current normal and attributes hold for all three
        // vertices that follow.
        if (mode & kFlat) {
            const float* fn = &facetnormals[3 * size_t(tri.findex)];
            glNormal3fv(fn);
            glVertexAttrib3fv(2, fn);
            glVertexAttrib3fv(1, &facettangents[3 * size_t(tri.findex)]);
        }
        for (int k = 0; k < 3; ++k) {
            if (mode & kSmooth) {
                const float* vn = &normals[3 * size_t(tri.nindices[k])];
                glNormal3fv(vn);
                glVertexAttrib3fv(2, vn);
                glVertexAttrib3fv(1, &tangents[3 * size_t(tri.nindices[k])]);
            }
            if (mode & kTexture) {
                const float* tc = &texcoords[2 * size_t(tri.tindices[k])];
                glMultiTexCoord2fv(GLenum(unit), tc);
                // The generic attribute follows the unit: a unit of GL_TEXTURE3 uses attribute 11.
                glVertexAttrib2fv(8 + (unit - GL_TEXTURE0), tc);
            }
            // Comes last, because this call issues the vertex with the normal, tangent and texture
            // coordinate set before it.
            glVertex3fv(&vertices[3 * size_t(tri.vindices[k])]);
        }
    }
    glEnd();
}

void objModel::drawGroups(glh::fragment_program* program, const glh::matrix4& view, const std::vector<uint8_t>* only)
{
    (void)view;
    for (objGroup* g = groups; g; g = g->next) {
        if (nummaterials == 0) {
            g->displaylist.call_list();
            continue;
        }
        const objMaterial& m = materials[std::min(g->material, nummaterials - 1)];
        // A group without a map of its own borrows the one of material 0. The map is used only
        // when a unit has been assigned, as 0 stands for none.
        TexMap* diffuse = m.diffuseMap ? m.diffuseMap : (diffuseunit ? materials[0].diffuseMap : nullptr);
        BumpMap* bump = m.bumpMap ? m.bumpMap : (bumpunit ? materials[0].bumpMap : nullptr);
        const bool withDiffuse = diffuse && diffuseunit;
        const bool withBump = bump && bumpunit;
        if (withDiffuse) {
            glActiveTexture(GLenum(diffuseunit));
            diffuse->bind();
            diffuse->enable();
            // The model's scale multiplies the map's and the offsets add up: a model scale of 2
            // with a map scale of 0.5 gives 1. These are environment parameters, shared by all
            // vertex programs, so the values stay set for whatever is drawn next.
            programEnvParameter(55, uvscale[0] * diffuse->m_fTexScaleU, uvscale[1] * diffuse->m_fTexScaleV, 1, 0);
            programEnvParameter(56, uvoffset[0] + diffuse->m_fTexOffsetU, uvoffset[1] + diffuse->m_fTexOffsetV, 1, 0);
        }
        if (withBump) {
            glActiveTexture(GLenum(bumpunit));
            bump->bind();
            bump->enable();
            programEnvParameter(51, bump->m_fBumpScale, 0, 0, 0);
            programEnvParameter(57, uvscale[0] * bump->m_fTexScaleU, uvscale[1] * bump->m_fTexScaleV, 1, 0);
            programEnvParameter(58, uvoffset[0] + bump->m_fTexOffsetU, uvoffset[1] + bump->m_fTexOffsetV, 1, 0);
        }
        // A group without a compiled list is skipped even when its triangles would be sent
        // directly, so buildDisplayLists has to run first.
        if (g->displaylist.is_valid()) {
            // Only switches the program's target on and off around the drawing; binding the
            // program is left to the caller.
            if (program)
                glEnable(GLenum(program->target));
            // A selection cannot come from the compiled list, so the chosen triangles are sent one
            // by one.
            if (only)
                emitTriangles(*g, only);
            else
                g->displaylist.call_list();
            if (program)
                glDisable(GLenum(program->target));
        }
        // Disabling acts on the active unit, and the bump map may have changed it since, so each
        // unit is selected again. The textures stay bound.
        if (withDiffuse) {
            glActiveTexture(GLenum(diffuseunit));
            diffuse->disable();
        }
        if (withBump) {
            glActiveTexture(GLenum(bumpunit));
            bump->disable();
        }
    }
}

// Calls the lists without touching textures or programs, so the caller's GL state applies; groups
// without a list are passed over.
void objModel::drawGroups()
{
    for (objGroup* g = groups; g; g = g->next)
        g->displaylist.call_list();
}
