// Sanitizer settings of the shell's test programs: full stacks for leaks, and the leaks
// that belong to the system libraries under the browser (fonts, JavaScriptCore, D-Bus,
// the keyring, the network stack), which the program cannot free.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libsecret-1.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libsoup-3.0.so\n";
}
