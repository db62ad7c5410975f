/*
 * Gives game code a handle on one AudioVoice that the mixer also holds. The constructor registers
 * the voice, the destructor removes it, and the accessors in between go through Locked, so a
 * change is never seen half made by a mix in progress. A moved-from source has no voice: its
 * setters do nothing and its getters return the fallback.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioVoice.h"

namespace {

using Guard = std::lock_guard<std::mutex>;

// Runs `f` on the voice under the mixer lock; `fallback` for a moved-from source.
template <class R, class F>
R Locked(const std::shared_ptr<AudioVoice>& voice, R fallback, F f) {
  if (!voice) return fallback;
  Guard guard(AudioVoice::Lock());
  return f(*voice);
}

}  // namespace

AudioSource::AudioSource() : voice(std::make_shared<AudioVoice>()) { AudioVoice::Register(voice); }

AudioSource::~AudioSource() {
  if (voice) AudioVoice::Unregister(voice.get());
}

// The mixer's list refers to the voice and not to the source, so a move needs no new registration,
// and playback carries on. The emptied source then has nothing to unregister.
AudioSource::AudioSource(AudioSource&& other) noexcept : voice(std::move(other.voice)) {}

AudioSource& AudioSource::operator=(AudioSource&& other) noexcept {
  if (this != &other) {
    // The old voice must leave the mixer first; its list would otherwise keep the voice alive and
    // playing with no source to stop it.
    if (voice) AudioVoice::Unregister(voice.get());
    voice = std::move(other.voice);
  }
  return *this;
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  Locked(voice, 0, [&](AudioVoice& v) {
    v.clip = std::move(clip);
    v.playing = false;
    // MixVoice indexes the samples by position without a check first, so a position from a longer
    // clip must not outlive the swap.
    v.position = 0.0;
    return 0;
  });
}

std::shared_ptr<const AudioClip> AudioSource::Clip() const {
  return Locked(voice, std::shared_ptr<const AudioClip>(), [](AudioVoice& v) { return v.clip; });
}

void AudioSource::SetPitch(float pitch) {
  Locked(voice, 0.0f, [&](AudioVoice& v) { return v.pitch = std::clamp(pitch, 0.0f, 8.0f); });
}

float AudioSource::Pitch() const { return Locked(voice, 1.0f, [](AudioVoice& v) { return v.pitch; }); }

void AudioSource::SetVolume(float volume) {
  Locked(voice, 0.0f, [&](AudioVoice& v) { return v.volume = std::clamp(volume, 0.0f, 1.0f); });
}

float AudioSource::Volume() const { return Locked(voice, 0.0f, [](AudioVoice& v) { return v.volume; }); }

void AudioSource::SetLoop(bool loop) {
  Locked(voice, false, [&](AudioVoice& v) { return v.loop = loop; });
}

bool AudioSource::Loop() const { return Locked(voice, false, [](AudioVoice& v) { return v.loop; }); }

void AudioSource::Play() {
  // A one-shot started while the mixer is paused would only burst out with all the others on
  // resume; a looping one (music) waits where it is.
  const bool paused = AudioMixer::Paused();
  // Paused() takes the same mutex as Locked, so it has to be read before this call; asking inside
  // the lambda would deadlock.
  Locked(voice, false, [paused](AudioVoice& v) {
    v.position = 0.0;
    return v.playing = v.clip && v.clip->SampleCount() > 0 && (v.loop || !paused);
  });
}

void AudioSource::Stop() {
  Locked(voice, false, [](AudioVoice& v) {
    v.position = 0.0;
    return v.playing = false;
  });
}

bool AudioSource::IsPlaying() const { return Locked(voice, false, [](AudioVoice& v) { return v.playing; }); }

float AudioSource::Time() const {
  return Locked(voice, 0.0f, [](AudioVoice& v) {
    // Position counts clip samples, so the clip's own rate converts it whatever the pitch: 11025
    // samples at 22050 Hz is 0.5 s.
    return v.clip ? static_cast<float>(v.position / v.clip->Frequency()) : 0.0f;
  });
}
