// The GL context object that desktop GL views embed to make their window's context
// current, and the process-wide registry of texture names handed out by genTexture.
#pragma once

#include <map>
#include <memory>

class qorOSWindow;
class qorViewerInstance;

class qorBaseGL {
public:
    // The texture name that stands for "no texture".
    static constexpr unsigned kNoTexture = 100000;

    explicit qorBaseGL(std::shared_ptr<qorViewerInstance> instance);
    virtual ~qorBaseGL();

    virtual void setGLContext(void*) {}
    virtual void* getGLContext() { return nullptr; }
    virtual void setGraphicContext(void*) {}
    virtual void* getGraphicContext() { return nullptr; }
    // Records the window unless an embedding class answers a context of its own.
    virtual void initializeGL(qorOSWindow* window);
    virtual void releaseOpenGL() {}
    // The recorded window's makeCurrentContext; true when none is recorded.
    virtual bool makeCurrentContextGL();
    virtual void swapBuffersGL() {}
    virtual void checkCapabilities();

    // With the GL context current. The name reads kNoTexture when GL gave none.
    static void genTexture(unsigned& name);
    // Deletes only names genTexture handed out, each once; the name then reads
    // kNoTexture. Any other name (kNoTexture included) is left alone.
    static void deleteTexture(unsigned& name);

    static std::map<int, int> sTextures;

protected:
    std::shared_ptr<qorViewerInstance> mInstance;
    qorOSWindow* mWindow = nullptr;
};
