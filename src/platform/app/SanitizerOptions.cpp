// The address sanitizer of this toolchain (GCC 12 on glibc 2.36) misreads the dynamic TLS of libraries
// loaded with dlopen, such as the GL driver, and its leak check at exit then crashes ("Tracer caught
// signal 11") or not depending only on how the binary happens to be laid out. The leak check does not
// need that interception; ASAN_OPTIONS from the environment still come on top of this.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
