// The game's environment in the browser, set before main runs. The page is its display, as a
// desktop names its own. The data directory is a folder on IndexedDB (IDBFS), named through
// the environment and read back first, so the save is there when the game loads it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = "/data";
  ENV.DISPLAY = "browser";
  ENV.MOONLIT_JARS_DATA_DIR = dir;
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency("mj-data");
  FS.syncfs(true, function (error) {
    if (error) console.warn("[Save] IndexedDB could not be read: " + error);
    removeRunDependency("mj-data");
  });
});
