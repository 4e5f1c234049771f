// The process-wide quit flag that ends the main loop.
#pragma once

void QORMustQuitSet(bool quit);
bool QORMustQuit();
