// What the sanitizers are told about the libraries under the interface kit.
// The runtimes look these hooks up in the executable only, so this unit is
// linked into every executable that uses the kits, not into their shared
// library. They are consulted only when the program runs under a sanitizer.

// fontconfig keeps its configuration in structures whose pointers are
// stored as offsets, which LeakSanitizer cannot follow: what the font map
// holds for the whole process would read as leaked. Only consulted when the
// program runs under LeakSanitizer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// pango matches fonts on worker threads of its own and orders them with GLib's
// futex-based locks, which ThreadSanitizer does not see; races inside those
// libraries are theirs (harfbuzz also frees its language table from an exit
// handler, after window threads read it under fLock). Our own state (the
// caches and the layouts) is still checked: every use of it is in our code,
// under fLock.
//
// cairo recycles its small internal objects (clips, patterns, contexts)
// through process-wide free lists handed between threads with atomics, which
// ThreadSanitizer cannot see in an uninstrumented library: a clip one window
// thread freed and another reuses reads as a race on cairo's memcpy, though
// the threads share no cairo object (each painter and each mask has its own
// surface and context; text draws under fLock). Ignoring cairo's calls to
// intercepted functions instead would also hide its locks, so races with
// cairo on the stack are suppressed.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\n"
           "race:libharfbuzz.so\nrace:libcairo.so\n";
}
