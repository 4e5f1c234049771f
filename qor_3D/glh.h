// Small GPU program objects: assembler-level vertex and fragment programs, and GLSL program
// objects. Each loads its text into GL and keeps the driver's complaint when GL refuses it.
// All calls run on the thread whose GL context is current.
#pragma once

#include <cstdint>

namespace glh {

// An entry point of the GL driver that the GL library does not export (the assembler-program
// calls), asked of the window-system loader in use; null when there is none.
void* procAddress(const char* name);

// An assembler-level program bound to its target.
class GPU_program_base {
public:
    explicit GPU_program_base(uint32_t target) : target(target) {}
    virtual ~GPU_program_base() = default;

    // Generates the program name on first use and binds it to the target.
    void bind();
    // Hands the text to GL; false with the error text kept when GL reports one.
    bool load(int32_t length, const char* text);

    uint32_t target;
    uint32_t program = 0;
    bool generated = false;
    char error[1024] = {};

private:
    void generate();
};

class vertex_program : public GPU_program_base {
public:
    vertex_program();
};

class fragment_program : public GPU_program_base {
public:
    fragment_program();
};

// A GLSL program object. Shaders that compile are attached to it; `link` links them.
class GPU_program {
public:
    virtual ~GPU_program() = default;

    // Creates the program object on first use and makes it current.
    void use();
    // Compiles the text as a shader of the given type; true when it compiled (and was
    // attached). A compile failure leaves its log in `infoLog`.
    bool load(int32_t length, const char* text, uint32_t shaderType);
    // Links the attached shaders; a failure leaves the link log in `infoLog`.
    bool link();

    uint32_t handle = 0;
    bool created = false;
    char infoLog[1024] = {};

private:
    void create();
};

} // namespace glh
