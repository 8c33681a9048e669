// Leak-checker settings for the programs of the sanitizer build that open libraries which are not
// ours: the embedded Firebird engine, libpq, the ODBC driver manager and its drivers, and Qt with
// what it loads. The checker asks the executable for these functions, so they are visible despite
// the hidden default; in a build without sanitizers nothing calls them. Every test program and tool
// that needs them links this one source, so the list of exceptions is kept in one place.
//
// The Firebird client and its engine keep one-time allocations (character set converters, ICU
// tables of the engine's plugins, big-number tables of its authentication) for the life of the
// process and unload their plugins before the checker runs, so those allocations look lost.
// libpq's Kerberos libraries keep per-thread data whose only pointer lives in thread-specific
// storage. Qt, GLib, D-Bus, fontconfig and the platform plugins keep caches for the life of the
// process. Only those libraries and the dynamic loader are named (a program that loads none of
// them is not affected), and leaks of ours still fail the sanitizer build.
//
// The unloaded plugins also leave stale thread-local ranges behind, which the checker would read
// and crash on, so thread-local storage is not scanned for roots (no code of ours keeps its only
// pointer to an allocation there). The suppressed allocations are not listed at exit either: a
// program's standard error carries its own messages only.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options();

extern "C" const char* __lsan_default_suppressions() {
  return
      // the Firebird client, its engine and its plugins, and the loader that unloads them
      "leak:libfbclient.so\n"
      "leak:libEngine12.so\n"
      "leak:libfbtrace.so\n"
      "leak:libfbintl.so\n"
      "leak:libtommath.so\n"
      "leak:libicuuc.so\n"
      "leak:libicui18n.so\n"
      "leak:ld-linux-x86-64.so\n"
      // the message of a failed dlopen, which glibc keeps per thread for the thread's life: the
      // ODBC driver manager's loader tries names that do not exist before the one that does
      "leak:_dlerror_run\n"
      // PostgreSQL's ODBC driver, which keeps the result of a statement it described when the
      // server refused the statement, past the statement's end
      "leak:psqlodbcw.so\n"
      // libpq's Kerberos libraries
      "leak:libkrb5support.so\n"
      "leak:libgssapi_krb5.so\n"
      // Qt and what it loads
      "leak:libglib-2.0.so\n"
      "leak:libfontconfig.so\n"
      "leak:libQt6Gui.so\n"
      "leak:libQt6Core.so\n"
      "leak:libqoffscreen.so\n"
      "leak:libqxcb.so\n"
      "leak:libxcb.so\n"
      "leak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options() {
  return "use_tls=0:print_suppressions=0";
}
