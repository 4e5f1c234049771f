// The quit flag is read by the main loop on every pass and set from any thread.
#include "app/qorQuitFlag.h"

#include "foundation/qorMutex.h"

namespace {
qorMutex& quitMutex() {
    static qorMutex QUITMutex("QUITMutex");
    return QUITMutex;
}
bool sMustQuit = false;
}

void QORMustQuitSet(bool quit) {
    quitMutex().lock(false, "QORMustQuitSet");
    sMustQuit = quit;
    quitMutex().unlock("QORMustQuitSet");
}

bool QORMustQuit() {
    quitMutex().lock(false, "QORMustQuit");
    const bool quit = sMustQuit;
    quitMutex().unlock("QORMustQuit");
    return quit;
}
