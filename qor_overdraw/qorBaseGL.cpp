// GL context base and texture-name registry.
#include "qor_overdraw/qorBaseGL.h"

#include "qor_overdraw/qor_osspecific.h"

#include <GL/gl.h>

std::map<int, int> qorBaseGL::sTextures;

qorBaseGL::qorBaseGL(std::shared_ptr<qorViewerInstance> instance) : mInstance(std::move(instance)) {}

qorBaseGL::~qorBaseGL() { mInstance.reset(); }

void qorBaseGL::initializeGL(qorOSWindow* window)
{
    if (!getGLContext())
        mWindow = window;
}

bool qorBaseGL::makeCurrentContextGL()
{
    if (mWindow)
        return mWindow->makeCurrentContext();
    return true;
}

void qorBaseGL::checkCapabilities()
{
    // The runtime instance counts as capable from its creation; nothing here lowers it.
}

void qorBaseGL::genTexture(unsigned& name)
{
    // Preset because glGenTextures leaves the variable untouched when it fails; the caller's name
    // then reads kNoTexture and nothing is registered.
    GLuint generated = kNoTexture;
    glGenTextures(1, &generated);
    name = generated;
    if (name != kNoTexture)
        sTextures[static_cast<int>(name)] = static_cast<int>(name);
}

void qorBaseGL::deleteTexture(unsigned& name)
{
    const auto it = sTextures.find(static_cast<int>(name));
    if (it == sTextures.end())
        return;
    // GL is given the recorded value through a local, so the caller's variable is changed only
    // after the entry is gone. A second call with a copy of the name then finds no entry and
    // returns early.
    const GLuint recorded = static_cast<GLuint>(it->second);
    glDeleteTextures(1, &recorded);
    sTextures.erase(it);
    name = kNoTexture;
}
