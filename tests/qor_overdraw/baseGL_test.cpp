// The texture-name registry and context base on an offscreen context, and the theme.
#include "qor_overdraw/qorBaseGL.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/ui.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

class BaseGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mContext.ok())
            LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << mContext.error();
        qorBaseGL::sTextures.clear();
    }
    lumivane_test::EglOffscreenContext mContext{16, 16};
};

TEST_F(BaseGLTest, DeletesOnlyTheNamesItHandedOutAndEachOnce)
{
    unsigned name = qorBaseGL::kNoTexture;
    qorBaseGL::deleteTexture(name); // "none": nothing to do
    EXPECT_EQ(name, qorBaseGL::kNoTexture);

    qorBaseGL::genTexture(name);
    ASSERT_NE(name, qorBaseGL::kNoTexture);
    EXPECT_EQ(qorBaseGL::sTextures.count(static_cast<int>(name)), 1u);
    glBindTexture(GL_TEXTURE_2D, name); // a name becomes a texture once bound
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(glIsTexture(name));

    unsigned copy = name; // a second variable with the same name
    qorBaseGL::deleteTexture(name);
    EXPECT_EQ(name, qorBaseGL::kNoTexture);
    EXPECT_FALSE(glIsTexture(copy));
    EXPECT_TRUE(qorBaseGL::sTextures.empty());

    // The second delete finds the name gone from the registry: no GL call, value kept.
    qorBaseGL::deleteTexture(copy);
    EXPECT_NE(copy, qorBaseGL::kNoTexture);

    // A texture made directly through GL is never deleted by the registry.
    GLuint direct = 0;
    glGenTextures(1, &direct);
    glBindTexture(GL_TEXTURE_2D, direct);
    glBindTexture(GL_TEXTURE_2D, 0);
    unsigned foreign = direct;
    qorBaseGL::deleteTexture(foreign);
    EXPECT_EQ(foreign, direct);
    EXPECT_TRUE(glIsTexture(direct));
    glDeleteTextures(1, &direct);
}

// A window stand-in that records whether its context was asked for.
class RecordingWindow : public qorOSWindow {
public:
    bool create(qorOSWindow*, int, int, int, int, bool, qorVector3, bool, qorWindowHandler, void*, int, void*) override
    {
        return true;
    }
    bool isCreated() override { return true; }
    void* getHandle() override { return nullptr; }
    void setHandle(long) override {}
    void showCaption(bool) override {}
    long processMessages(long) override { return 0; }
    void show(bool) override {}
    void moveTo(int, int) override {}
    bool makeDirty() override { return true; }
    bool updateNow() override { return true; }
    bool beginPaint(bool) override { return true; }
    void endPaint() override {}
    void setOpacity(int) override {}
    void setIgnoreMouseInputs(bool) override {}
    void setHideWhenDeactivated(bool) override {}
    std::array<int, 4> getNativeDecorationOffset() override { return {}; }
    void getPos(int&, int&) override {}
    void setTarget(void*) override {}
    void setLayoutTarget(std::shared_ptr<qorImagesLayout>) override {}
    void setWidgetTarget(std::shared_ptr<QORImageViewGL>) override {}
    bool makeCurrentContext() override
    {
        ++calls;
        return answer;
    }
    int calls = 0;
    bool answer = false;
};

// An embedding view that has a context of its own keeps no window.
class OwnContextGL : public qorBaseGL {
public:
    using qorBaseGL::qorBaseGL;
    void* getGLContext() override { return this; }
};

TEST(BaseGLContext, MakesTheRecordedWindowCurrentAndIsTrueWithoutOne)
{
    RecordingWindow window;
    qorBaseGL gl(nullptr);
    EXPECT_TRUE(gl.makeCurrentContextGL());
    EXPECT_EQ(window.calls, 0);

    gl.initializeGL(&window);
    EXPECT_FALSE(gl.makeCurrentContextGL()); // the window's answer
    EXPECT_EQ(window.calls, 1);

    OwnContextGL own(nullptr);
    own.initializeGL(&window);
    EXPECT_TRUE(own.makeCurrentContextGL());
    EXPECT_EQ(window.calls, 1);
}

TEST(ThemeColours, DarkThemeTable)
{
    const struct {
        int id;
        const char* text;
    } table[] = {
        {0, "rgb(80%,80%,80%)"},
        {1, "rgba(50%,50%,50%,60%)"},
        {2, "rgba(100%,100%,100%,100%)"},
        {3, "rgba(100%,100%,100%,100%)"},
        {4, "black"},
        {14, "black"},
    };
    for (const auto& row : table)
        EXPECT_EQ(ui::getColor(row.id), row.text) << "colour " << row.id;
}

} // namespace
