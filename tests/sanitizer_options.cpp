// Linked into every program and test of the sanitizer build, so that ctest,
// the end-to-end scripts and a run by hand all check the same way.
//
// Mesa's GL driver leaks at exit and is unloaded before the leak check, so
// its allocations have frames that LeakSanitizer can neither name nor
// suppress; the slow unwinder that would reach the named GLX library
// deadlocks inside llvmpipe's JIT. Leaks are therefore checked in the
// programs that link none of the desktop's libraries (ROOMWALK_NO_GL, set
// by cmake/sanitizer_options.cmake): the unit tests, which cover the core
// and the tools, the tools themselves and the fuzz replays.

// Our allocations use the non-throwing forms and report a null result, so a
// request the system refuses must come back null, as it does without ASan.
extern "C" const char* __asan_default_options() {
#ifdef ROOMWALK_NO_GL
    return "allocator_may_return_null=1:detect_leaks=1";
#else
    return "allocator_may_return_null=1:detect_leaks=0";
#endif
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Assimp's readers leak on some broken files (its PLY and LWO readers among
// them): Assimp's to mend, and no fault of the file's that the importer
// should refuse for. The leak check stays on for everything of ours. Weak,
// so that a fuzz target carrying the same suppression keeps its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libassimp.so\n";
}
