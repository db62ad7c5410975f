#pragma once
// Mixes every playing source into one mono signal at the output rate, resampling each clip by its
// pitch (linear interpolation) and scaling it by its volume and the master volume; the sum is
// clipped to [-1, 1]. The audio device's thread pulls from Render; without a device the same
// state advances through Advance (the headless clock) and tests can read what would be heard.
// Every function is safe from any thread.

#include <vector>

class AudioMixer {
 public:
  static constexpr int OutputFrequency = 44100;

  // Writes the next `frames` mono samples into `out` and advances every voice by them.
  static void Render(float* out, int frames);
  // Advances by `seconds` (rounded to whole frames, the remainder carried to the next call).
  // While capturing, what it plays is kept for TakeCapture.
  static void Advance(float seconds);

  static void StartCapture();
  // Everything Advance played since StartCapture (or the last TakeCapture); capture goes on.
  static std::vector<float> TakeCapture();
  static void StopCapture();

  static void SetMasterVolume(float volume);
  static float MasterVolume();
  // A paused mixer outputs silence and holds every voice where it is.
  static void SetPaused(bool paused);
  static bool Paused();

  // Sources registered / currently playing.
  static int VoiceCount();
  static int PlayingCount();

  // Stops every voice (sources stay registered), master volume 1, not paused, no capture.
  static void Reset();
};
