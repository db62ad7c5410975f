// Address-sanitizer builds only. Mesa's EGL and its software driver keep allocations that only
// their own globals point to, and SDL unloads them when video quits, so the leak check at exit
// would report the driver's memory as lost (in an unknown module). The same goes for the D-Bus
// library SDL loads while it opens an X11 display, even one that fails to open. Loading them once
// more, never to be unloaded, keeps those globals in view; nothing is suppressed, our own leaks
// still show.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>

namespace {

[[maybe_unused]] const bool driverPinned = [] {
  // Debian's path of the driver Mesa's EGL loads for the offscreen video driver.
  for (const char* lib : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libdbus-1.so.3"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  return true;
}();

}  // namespace
#endif
