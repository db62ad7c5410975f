#pragma once
// Internal to the audio library: the state one AudioSource shares with the mixer. Every field is
// guarded by AudioVoice::Lock().

#include <memory>
#include <mutex>

#include "engine/audio/AudioClip.h"

struct AudioVoice {
  std::shared_ptr<const AudioClip> clip;
  double position = 0.0;  // in samples of the clip
  float pitch = 1.0f;
  float volume = 1.0f;
  bool loop = false;
  bool playing = false;

  static std::mutex& Lock();
  static void Register(const std::shared_ptr<AudioVoice>& voice);
  static void Unregister(const AudioVoice* voice);
};
