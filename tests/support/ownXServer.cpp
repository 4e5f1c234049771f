// Linked into a display test program (cmake/Lumivane.cmake): the whole program runs on an
// Xvfb of its own, so that its windows, screenshots, gamma ramps and root-window properties
// are its alone and display programs run side by side instead of taking turns on the test
// run's one X server. The programs that start a server for each program they test
// (programScreen.h) do without it.
#include "support/privateXvfb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

class OwnXServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        mServer = std::make_unique<lumivane_test::PrivateXvfb>();
        if (mServer->ok())
            return;
        // Under CI a missing server fails the program; elsewhere its tests use the display
        // they were given, or skip where there is none, as they do on their own.
        const std::string why = mServer->error();
        mServer.reset();
        if (lumivane_test::underCi())
            GTEST_FAIL() << lumivane_test::missingNeedPrefix() << "no X server of the program's own: " << why;
        std::fprintf(stderr, "no X server of the program's own (%s); the tests use DISPLAY as given\n", why.c_str());
    }
    // The server is kept until the program ends, not stopped when the last test has run:
    // connections the program keeps in its own static objects close only at its exit, and
    // a connection whose server has gone ends the program with an X error.
    ~OwnXServer() override = default;

private:
    std::unique_ptr<lumivane_test::PrivateXvfb> mServer;
};

// GoogleTest owns the environment and deletes it as its own state goes at the program's
// exit, after the static objects the tests made while they ran.
[[maybe_unused]] ::testing::Environment* const kOwnXServer = ::testing::AddGlobalTestEnvironment(new OwnXServer);

} // namespace
