// The quit flag is read by the main loop on every pass and set from any thread.
#include "app/qorQuitFlag.h"

#include "foundation/qorMutex.h"

namespace {
qorMutex& quitMutex()
{
    static qorMutex QUITMutex("QUITMutex");
    return QUITMutex;
}
bool sMustQuit = false;
} // namespace

void QORMustQuitSet(bool quit)
{
    qorMutexLocker hold(quitMutex(), false, "QORMustQuitSet");
    sMustQuit = quit;
}

bool QORMustQuit()
{
    qorMutexLocker hold(quitMutex(), false, "QORMustQuit");
    return sMustQuit;
}
