# The browser build (emcmake, see tools/web.sh): the libraries tools/web-setup.sh builds into
# build-web/deps, found through the same pkg-config names and packages as on the desktop.
set(MJ_WEB_DEPS "${MJ_ROOT}/build-web/deps/prefix" CACHE PATH "Libraries built by tools/web-setup.sh")
if(NOT EXISTS "${MJ_WEB_DEPS}/lib/pkgconfig/sdl2.pc")
  message(FATAL_ERROR "No web libraries in ${MJ_WEB_DEPS}: run tools/web-setup.sh")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${MJ_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(nlohmann_json_DIR "${MJ_WEB_DEPS}/share/cmake/nlohmann_json")
# pkg-config's -L folders do not survive the cross build's library search: name the folder.
link_directories("${MJ_WEB_DEPS}/lib")
# Before the compiler's own include folder, whose SDL/ holds SDL 1.
include_directories(BEFORE SYSTEM "${MJ_WEB_DEPS}/include/SDL2" "${MJ_WEB_DEPS}/include")
# The hint worker, the SDK stand-in and the web request keep their threads: pthreads on Web
# Workers, which need a cross-origin isolated page (tools/web.sh sends the headers).
add_compile_options(-pthread)
add_link_options(-pthread)
# The compiler leaves C++ exceptions uncatchable unless asked: a throw would end the game where
# the desktop catches it (an unreadable save, a failed SDK call).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
