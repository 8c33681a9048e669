// Leak-checker settings for the form tests. They open the embedded Firebird engine, whose
// one-time allocations are not ours (see tests/interbase/client/IBSanitizerHooks.cpp for why
// each is named), and Qt with what it loads: GLib, D-Bus, fontconfig and the platform plugins keep
// caches for the life of the process. Leaks of ours still fail the sanitizer build.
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
  return "use_tls=0";
}
