// Thread-sanitizer builds only. Mesa's software GL driver (llvmpipe, inside swrast_dri.so) runs
// worker threads of its own whose locking the sanitizer cannot follow; what it reports there is
// the driver's, not ours. Only races with a frame inside the driver's modules are ignored.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
  return "race:swrast_dri.so\n"
         "race:libEGL_mesa.so\n"
         "race:libGLX_mesa.so\n";
}
#endif
