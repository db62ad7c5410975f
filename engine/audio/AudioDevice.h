#pragma once
// The sound output: an SDL audio device whose callback thread pulls the mix (AudioMixer::Render)
// as 32-bit float stereo at 44100 Hz. Open tries the driver asked for, else SDL's own choice,
// else SDL's "dummy" driver (which consumes the mix in real time without sound, so sources still
// end on time where no sound card works). "disk" writes the mix to the file named by the
// SDL_DISKAUDIOFILE environment variable. Without an open device the frame loop's Update call
// advances the mixer instead (the headless mode). Open, Close and Update: main thread only.

#include <string>

class AudioDevice {
 public:
  // True when a device is open (also when it already was).
  static bool Open(const char* driver = nullptr);
  static void Close();
  static bool IsOpen();
  // The SDL driver in use ("pulseaudio", "dummy", "disk" ...); empty when closed.
  static std::string DriverName();
  // Once per frame: without an open device, advances the mixer by the frame's unscaled time.
  static void Update(float unscaledDeltaTime);
};
