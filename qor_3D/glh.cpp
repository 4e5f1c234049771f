// Wraps assembler programs and GLSL programs in objects that create their GL name on first use, so
// they can be constructed before a context exists. Assembler calls go through entry points looked
// up at run time and do nothing when these are absent, while the GLSL calls are linked directly.
// For GLSL the order is load for each shader, then link, then use. The define must precede the GL
// headers, which declare the prototypes only when they see it.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/glh.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <dlfcn.h>

#include <cstring>
#include <initializer_list>

namespace {

// The assembler-program entry points are not exported by the GL library; they are asked of
// whichever window-system loader the process uses (EGL or GLX).
using ProcLoader = void* (*)(const char*);

void* glEntry(const char* name)
{
    // Looked up once per process, and a null result is kept too. RTLD_DEFAULT searches libraries
    // already loaded, so the window-system library must be in the process before the first call.
    static ProcLoader loader = [] {
        for (const char* candidate : {"eglGetProcAddress", "glXGetProcAddressARB", "glXGetProcAddress"})
            if (void* f = dlsym(RTLD_DEFAULT, candidate))
                return reinterpret_cast<ProcLoader>(f);
        return ProcLoader(nullptr);
    }();
    return loader ? loader(name) : nullptr;
}

template <class F>
F entry(const char* name)
{
    return reinterpret_cast<F>(glEntry(name));
}

} // namespace

namespace glh {

void* procAddress(const char* name) { return glEntry(name); }

void GPU_program_base::generate()
{
    if (generated)
        return;
    GLuint name = 0;
    static const auto gen = entry<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    if (gen)
        gen(1, &name);
    // Without the entry point the name stays 0; `generated` is set all the same, so the lookup
    // result is not tried again.
    program = name;
    generated = true;
}

void GPU_program_base::bind()
{
    generate();
    static const auto bindProgram = entry<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    if (bindProgram)
        bindProgram(target, program);
}

bool GPU_program_base::load(int32_t length, const char* text)
{
    generate();
    error[0] = '\0';
    if (!text || length < 0)
        return false;
    static const auto programString = entry<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    if (!programString) {
        std::strncpy(error, "assembler programs are not available", sizeof error - 1);
        return false;
    }
    // GL gives the text to the program bound to the target, not to this object's name, so bind()
    // has to come before load().
    programString(target, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);
    const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    if (!message || !*message)
        return true;
    // strncpy does not terminate a message that fills the buffer, hence the zero written by hand
    // after it.
    std::strncpy(error, reinterpret_cast<const char*>(message), sizeof error - 1);
    error[sizeof error - 1] = '\0';
    return false;
}

vertex_program::vertex_program() : GPU_program_base(GL_VERTEX_PROGRAM_ARB) {}

fragment_program::fragment_program() : GPU_program_base(GL_FRAGMENT_PROGRAM_ARB) {}

void GPU_program::create()
{
    if (created)
        return;
    handle = glCreateProgram();
    created = true;
}

void GPU_program::use()
{
    create();
    glUseProgram(handle);
}

bool GPU_program::load(int32_t length, const char* text, uint32_t shaderType)
{
    create();
    if (!text || length < 0)
        return false;
    const GLuint shader = glCreateShader(shaderType);
    if (!shader)
        return false;
    // The explicit length lets the text come without a terminating zero.
    const GLint size = length;
    glShaderSource(shader, 1, &text, &size);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        glAttachShader(handle, shader);
    } else {
        // Cleared first so that an earlier log cannot pass for this one if the driver writes
        // nothing.
        infoLog[0] = '\0';
        glGetShaderInfoLog(shader, sizeof infoLog, nullptr, infoLog);
    }
    // An attached shader lives on with the program.
    glDeleteShader(shader);
    return status == GL_TRUE;
}

bool GPU_program::link()
{
    create();
    // Takes in the shaders attached so far; one loaded later has no effect until the next link.
    glLinkProgram(handle);
    GLint status = GL_FALSE;
    glGetProgramiv(handle, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        infoLog[0] = '\0';
        glGetProgramInfoLog(handle, sizeof infoLog, nullptr, infoLog);
    }
    return status == GL_TRUE;
}

} // namespace glh
