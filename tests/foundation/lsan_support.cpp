// Leaks that belong to system libraries below the desktop dialogs (fontconfig under
// FLTK) are not ours: sanitizer builds of these tests do not report them.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
