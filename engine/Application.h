#pragma once
// Application-wide switches and notices: frame rate, quit request, pause state. The back-end
// reports focus loss / minimising as pause and closing as quit; the frame loop forwards them to
// every component (OnApplicationPause / OnApplicationQuit) and raises the events below.

#include "engine/Event.h"

class Application {
 public:
  static inline int targetFrameRate = 60;
  static inline bool vSync = false;
  static inline bool runInBackground = false;

  // Asks the back-end to end the loop after this frame.
  static void Quit() { quitRequested = true; }
  static bool QuitRequested() { return quitRequested; }
  static bool IsPaused() { return paused; }

  static inline Event<bool> Paused;  // true on pause, false on resume
  static inline Event<> Quitting;

  static void Reset() {
    targetFrameRate = 60; vSync = false; runInBackground = false;
    quitRequested = false; paused = false;
    Paused.Clear(); Quitting.Clear();
  }

 private:
  friend class Engine;
  static inline bool quitRequested = false;
  static inline bool paused = false;
};
