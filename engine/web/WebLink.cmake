# Link options of the browser's main loop (engine/sdl on the web): WebGL 2 for SDL's opengles2
# renderer, IndexedDB for the data directory, a fixed heap (growth is slow beside threads), and a pool of Web Workers
# started with the page so the game's threads start at once. SDL's audio calls two runtime
# helpers that the compiler's own SDL port would pull in (RuntimeHelpers.json); WebGL.js mends
# an upload SDL's renderer makes that WebGL refuses.
target_link_options(engine_sdl INTERFACE
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -lidbfs.js -sINITIAL_MEMORY=256MB
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/RuntimeHelpers.json" -sPTHREAD_POOL_SIZE=6 -sEXPORTED_RUNTIME_METHODS=[FS] -sEXIT_RUNTIME=0
  "--pre-js=${CMAKE_CURRENT_LIST_DIR}/Environment.js" "--js-library=${CMAKE_CURRENT_LIST_DIR}/WebGL.js" "--preload-file=${MJ_ROOT}/Assets@${MJ_ROOT}/Assets")
