// Leak-checker suppressions for the test program of the engine layer. The Firebird client and
// its embedded engine keep one-time allocations (character set converters, ICU tables of the
// engine's plugins, big-number tables of its authentication) for the life of the process and
// unload their plugins before the leak checker runs, so those allocations look lost. Only the
// engine's own libraries are named; leaks of ours still fail the sanitizer build. The checker
// asks the executable for this function, so it is visible despite the hidden default; in a
// build without sanitizers nothing calls it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libEngine12.so\n"
         "leak:libfbtrace.so\n"
         "leak:libfbintl.so\n"
         "leak:libtommath.so\n"
         "leak:libicuuc.so\n"
         "leak:libicui18n.so\n";
}
