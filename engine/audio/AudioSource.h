#pragma once
// One voice of the mixer: a clip played with a pitch (1 = as recorded, 2 = an octave up and twice
// as fast) and a volume, once or looping. Creating a source registers its voice with the mixer;
// destroying it stops and removes it. Main thread only; the mixer reads the voice on the audio
// thread under its lock.

#include <memory>

#include "engine/audio/AudioClip.h"

struct AudioVoice;

class AudioSource {
 public:
  AudioSource();
  ~AudioSource();
  AudioSource(AudioSource&&) noexcept;
  AudioSource& operator=(AudioSource&&) noexcept;
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // Changing the clip stops the source.
  void SetClip(std::shared_ptr<const AudioClip> clip);
  std::shared_ptr<const AudioClip> Clip() const;
  // Clamped to 0..8; at 0 the voice holds still and is silent.
  void SetPitch(float pitch);
  float Pitch() const;
  // Clamped to 0..1.
  void SetVolume(float volume);
  float Volume() const;
  void SetLoop(bool loop);
  bool Loop() const;

  // Starts the clip from its beginning (restarting it if it is playing); nothing without a clip.
  void Play();
  void Stop();
  // True from Play until Stop, or until a clip that does not loop has played out.
  bool IsPlaying() const;
  // Seconds into the clip.
  float Time() const;

 private:
  std::shared_ptr<AudioVoice> voice;
};
