// Sanitizer settings of the shell's test programs: full stacks for leaks, and the leaks
// that belong to the system libraries under the browser (fonts, JavaScriptCore, D-Bus,
// the keyring, the network stack), which the program cannot free.
//
// The runtime's watch over dynamic thread-local blocks (its __tls_get_addr interceptor)
// takes a block that glibc happens to place at one offset in a page for an old glibc's
// layout and reads a size and an address out of it; the leak checker's exit-time scan
// then reads that address and crashes ("Tracer caught signal 11", "LeakSanitizer has
// encountered a fatal error") after every case has passed. The browser's threads make
// such blocks often enough for a loaded run to hit it. Without the interceptor the blocks
// are still scanned through the threads' own thread-local areas.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0"; }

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
