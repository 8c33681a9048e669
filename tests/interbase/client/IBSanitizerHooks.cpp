// Leak-checker settings for the test programs that open the embedded engine. The checker asks
// the executable for these functions, so they are visible despite the hidden default; in a build
// without sanitizers nothing calls them.
//
// The Firebird client and its engine keep one-time allocations (character set converters, ICU
// tables of the engine's plugins, big-number tables of its authentication) for the life of the
// process and unload their plugins before the checker runs, so those allocations look lost;
// only the engine's own libraries and the dynamic loader are named, and leaks of ours still fail
// the sanitizer build. The unloaded plugins also leave stale thread-local ranges behind, which
// the checker would read and crash on, so thread-local storage is not scanned for roots (no
// code of ours keeps its only pointer to an allocation there). The suppressed allocations are
// not listed at exit either: a program's standard error carries its own messages only.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libEngine12.so\n"
         "leak:libfbtrace.so\n"
         "leak:libfbintl.so\n"
         "leak:libtommath.so\n"
         "leak:libicuuc.so\n"
         "leak:libicui18n.so\n"
         "leak:ld-linux-x86-64.so\n"
         // libpq's Kerberos libraries keep per-thread data whose only pointer lives in
         // thread-specific storage, which is not scanned (below).
         "leak:libkrb5support.so\n"
         "leak:libgssapi_krb5.so\n";
}

extern "C" const char* __lsan_default_options() {
  return "use_tls=0:print_suppressions=0";
}
