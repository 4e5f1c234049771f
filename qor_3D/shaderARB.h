// GLSL program wrappers of the 3-D preview: a program built from a vertex and a fragment shader
// file of one name ("<folder><name>.vs", "<folder><name>.fp"), with its uniform locations and
// the text of its last failure. Main thread only, with the view's GL context current.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class shaderBase {
public:
    virtual ~shaderBase();

    virtual bool init(const std::string& folder, const std::string& name) = 0;
    virtual bool finalize() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual std::string getLastError() { return mLastError; }
    virtual bool bindAttribLocation(int index, const std::string& name) = 0;
    virtual int getUniformLocation(const std::string& name) = 0;
    virtual std::string name() { return mName; }
    virtual void setMatrix3(const std::string& name, const float* values) = 0;
    virtual void setMatrix4(const std::string& name, const float* values) = 0;
    virtual void setVector3f(const std::string& name, const float* values) = 0;
    virtual void setVector4f(const std::string& name, const float* values) = 0;
    virtual void setTexture2D(const std::string& name, int unit) = 0;
    virtual void create() = 0;
    virtual void destroy() = 0;
    // Kind 0 a vertex shader, anything else a fragment shader.
    virtual bool addShader(int kind, const char* path) = 0;
    virtual bool link() = 0;
    virtual bool validate() = 0;
    virtual void storeErrorString(uint32_t object) = 0;

    uintptr_t mProgram = 0;
    std::string mLastError;
    std::string mName;
    std::map<std::string, int> mUniforms;
};

class shaderARB : public shaderBase {
public:
    ~shaderARB() override;

    bool init(const std::string& folder, const std::string& name) override;
    // Links the program; false without one.
    bool finalize() override;
    void enable() override;
    void disable() override;
    bool bindAttribLocation(int index, const std::string& name) override;
    int getUniformLocation(const std::string& name) override;
    void setMatrix3(const std::string& name, const float* values) override;
    void setMatrix4(const std::string& name, const float* values) override;
    void setVector3f(const std::string& name, const float* values) override;
    void setVector4f(const std::string& name, const float* values) override;
    void setTexture2D(const std::string& name, int unit) override;
    void create() override;
    void destroy() override;
    bool addShader(int kind, const char* path) override;
    bool link() override;
    bool validate() override;
    // The info log of a program or shader object, at most 1024 characters.
    void storeErrorString(uint32_t object) override;
};

// The plain lit program: its attributes bound, linked, and its uniforms looked up once.
class simpleShader : public shaderARB {
public:
    bool finalize() override;
};
