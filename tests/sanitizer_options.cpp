// Linked into every program and test of the sanitizer build, so that ctest,
// the end-to-end scripts and a run by hand all check the same way.
//
// The GL driver that Mesa loads leaks at exit and is unloaded before the leak
// check, so its frames have no name; the slow unwinder follows them out to
// the GLX library that loaded it, which the suppressions below name. Nothing
// of ours is ever called from these libraries, so they cannot hide our leaks.
// freeglut itself is not suppressed: our callbacks run beneath it.

// Our allocations use the non-throwing forms and report a null result, so a
// request the system refuses must come back null, as it does without ASan.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size="
           "40";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// The end-to-end scripts compare the whole standard error.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n";
}
