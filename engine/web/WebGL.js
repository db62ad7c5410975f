// SDL's opengles2 renderer uploads each batch's vertices with glBufferSubData, also when a
// batch has none (a frame's clear). WebGL 2 reads a length of 0 as "to the end of the source",
// here the whole heap, and refuses it with a "buffer overflow" warning each frame: an empty
// upload has nothing to send, so it is skipped. SDL reaches the call by its proc address, the
// emscripten_ copy of the name.
mergeInto(LibraryManager.library, {
  glBufferSubData: function (target, offset, size, data) {
    if (size > 0) GLctx.bufferSubData(target, offset, HEAPU8, data, size);
  },
  emscripten_glBufferSubData: "glBufferSubData",
});
