// Compiled into every program of the sanitizer build: AddressSanitizer's
// defaults for this project (ASAN_OPTIONS still overrides them).
//
// intercept_tls_get_addr=0: the runtime of GCC 12 (and clang before 17)
// takes a thread-local block that a library loaded at run time (the
// OpenGL driver, LLVM) got from malloc for one with an old glibc's header
// whenever the block lands 16 bytes past a page boundary, and reads the
// two words before it as that block's place and size. At exit the leak
// checker scans that made-up range and its tracer dies ("Tracer caught
// signal 11", "LeakSanitizer has encountered a fatal error") after every
// test has passed. Where the block lands depends on the allocations before
// it, so a program hits it or not by chance (in a small program that
// allocates a little more each run, one run in 128). Without the
// interception the leak check still follows pointers kept in such blocks:
// they are reached through the thread's own records.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
