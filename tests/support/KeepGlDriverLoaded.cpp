// Address-sanitizer builds only. Mesa's EGL and its software driver keep allocations that only
// their own globals point to, and SDL unloads them when video quits, so the leak check at exit
// would report the driver's memory as lost (in an unknown module). Loading them once more, never
// to be unloaded, keeps those globals in view; our own leaks still show.
// The software driver also starts a rasterising thread per core and ends them when SDL destroys
// its context, just before the leak check: a thread still on its way out when the check stops
// every thread has crashed the check's tracer ("Tracer caught signal 11") on a loaded two-core
// machine. With none of its own threads the driver draws on the caller's.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <stdlib.h>

#include <initializer_list>

namespace {

[[maybe_unused]] const bool driverPinned = [] {
  setenv("LP_NUM_THREADS", "0", 0);
  // Debian's path of the driver Mesa's EGL loads for the offscreen video driver.
  for (const char* lib : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  return true;
}();

}  // namespace

// D-Bus loses one buffer of its own when SDL 2.26 fails to open an X11 display (the test of a
// display that will not open meets it): the loss is the library's, with no frame of ours in it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
