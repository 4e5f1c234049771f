// Builds a GL program from two source files, keeps its handle in mProgram and sets its uniforms by
// name. init creates the program, compiles and attaches both shaders, then calls the virtual
// finalize, so a derived class decides what happens around the link. A failed compile, link or
// validation leaves its log in mLastError. enable must come before the set calls, because
// glUniform* writes to the program in use.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/shaderARB.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <fstream>

namespace {

// Runs a link or validation of the program and reads back whether it passed.
bool programStepPassed(GLuint program, void (*step)(GLuint), GLenum status)
{
    step(program);
    GLint passed = GL_FALSE;
    glGetProgramiv(program, status, &passed);
    return passed == GL_TRUE;
}

} // namespace

shaderBase::~shaderBase()
{
    mUniforms.clear();
    mLastError.clear();
    mName.clear();
}

shaderARB::~shaderARB() { destroy(); }

bool shaderARB::init(const std::string& folder, const std::string& name)
{
    mName = name;
    const std::string full = folder + name;
    create();
    if (!addShader(0, (full + ".vs").c_str()))
        return false;
    if (!addShader(1, (full + ".fp").c_str()))
        return false;
    return finalize();
}

bool shaderARB::finalize() { return mProgram && link(); }

void shaderARB::enable()
{
    if (mProgram)
        glUseProgram(GLuint(mProgram));
}

void shaderARB::disable() { glUseProgram(0); }

bool shaderARB::bindAttribLocation(int index, const std::string& name)
{
    if (!mProgram)
        return false;
    glBindAttribLocation(GLuint(mProgram), GLuint(index), name.c_str());
    return true;
}

int shaderARB::getUniformLocation(const std::string& name)
{
    // -1 also means that the linked program has no active uniform of that name, for example one
    // the GLSL compiler dropped; the set methods then skip the write.
    return mProgram ? glGetUniformLocation(GLuint(mProgram), name.c_str()) : -1;
}

void shaderARB::setMatrix3(const std::string& name, const float* values)
{
    const int location = getUniformLocation(name);
    // GL_FALSE means no transpose: the nine floats are read column by column.
    if (location >= 0)
        glUniformMatrix3fv(location, 1, GL_FALSE, values);
}

void shaderARB::setMatrix4(const std::string& name, const float* values)
{
    const int location = getUniformLocation(name);
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, values);
}

void shaderARB::setVector3f(const std::string& name, const float* values)
{
    const int location = getUniformLocation(name);
    if (location >= 0)
        glUniform3fv(location, 1, values);
}

void shaderARB::setVector4f(const std::string& name, const float* values)
{
    const int location = getUniformLocation(name);
    if (location >= 0)
        glUniform4fv(location, 1, values);
}

void shaderARB::setTexture2D(const std::string& name, int unit)
{
    const int location = getUniformLocation(name);
    if (location >= 0)
        glUniform1i(location, unit);
}

void shaderARB::create() { mProgram = glCreateProgram(); }

void shaderARB::destroy()
{
    // Zeroing the handle makes a repeated call do nothing, such as the destructor's after an
    // explicit destroy.
    if (mProgram)
        glDeleteProgram(GLuint(mProgram));
    mProgram = 0;
}

bool shaderARB::addShader(int kind, const char* path)
{
    if (!mProgram)
        return false;
    std::ifstream in;
    if (path)
        in.open(path);
    if (!in) {
        mLastError = std::string("cannot open shader file: ") + (path ? path : "(null)");
        return false;
    }
    std::string source, line;
    // getline strips the line ends, so they are put back: GLSL directives and // comments end at
    // one.
    while (std::getline(in, line))
        source += line + "\n";
    const GLuint shader = glCreateShader(kind == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        glAttachShader(GLuint(mProgram), shader);
    else
        storeErrorString(shader);
    // An attached shader is only marked for deletion here and lives until the program lets go of
    // it; one that failed to compile is freed at once.
    glDeleteShader(shader);
    return compiled == GL_TRUE;
}

bool shaderARB::link()
{
    const bool linked = programStepPassed(GLuint(mProgram), glLinkProgram, GL_LINK_STATUS);
    if (!linked)
        storeErrorString(GLuint(mProgram));
    return linked;
}

bool shaderARB::validate()
{
    const bool valid = programStepPassed(GLuint(mProgram), glValidateProgram, GL_VALIDATE_STATUS);
    if (!valid)
        storeErrorString(GLuint(mProgram));
    return valid;
}

void shaderARB::storeErrorString(uint32_t object)
{
    char log[1025] = {};
    GLsizei length = 0;
    // Programs and shaders share one set of names in GL, so glIsProgram can tell which log to
    // fetch.
    if (glIsProgram(object))
        glGetProgramInfoLog(object, 1024, &length, log);
    else
        glGetShaderInfoLog(object, 1024, &length, log);
    mLastError.assign(log, size_t(length > 0 ? length : 0));
}

bool simpleShader::finalize()
{
    // Attribute locations take effect at the next link, so they are bound first; without a program
    // these calls return false and the check below stops.
    bindAttribLocation(0, "vertexPosition_modelspace");
    bindAttribLocation(1, "vertexUV");
    bindAttribLocation(2, "vertexNormal_modelspace");
    if (!mProgram || !link())
        return false;
    // Locations exist only after a successful link; a name the program does not use is stored as
    // -1.
    for (const char* uniform : {"MVP", "V", "M", "LightPosition_worldspace", "TextureSampler", "MV"})
        mUniforms[uniform] = getUniformLocation(uniform);
    return true;
}
