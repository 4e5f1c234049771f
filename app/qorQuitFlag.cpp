// The quit flag is read by the main loop on every pass and set from any thread.
#include "app/qorQuitFlag.h"

#include <mutex>

namespace {
std::mutex QUITMutex;
bool sMustQuit = false;
}

void QORMustQuitSet(bool quit) {
    std::lock_guard<std::mutex> lock(QUITMutex);
    sMustQuit = quit;
}

bool QORMustQuit() {
    std::lock_guard<std::mutex> lock(QUITMutex);
    return sMustQuit;
}
