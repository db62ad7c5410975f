#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioVoice.h"

namespace {
using Guard = std::lock_guard<std::mutex>;
}

AudioSource::AudioSource() : voice(std::make_shared<AudioVoice>()) { AudioVoice::Register(voice); }

AudioSource::~AudioSource() {
  if (voice) AudioVoice::Unregister(voice.get());
}

AudioSource::AudioSource(AudioSource&& other) noexcept : voice(std::move(other.voice)) {}

AudioSource& AudioSource::operator=(AudioSource&& other) noexcept {
  if (this != &other) {
    if (voice) AudioVoice::Unregister(voice.get());
    voice = std::move(other.voice);
  }
  return *this;
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  if (!voice) return;
  Guard guard(AudioVoice::Lock());
  voice->clip = std::move(clip);
  voice->playing = false;
  voice->position = 0.0;
}

std::shared_ptr<const AudioClip> AudioSource::Clip() const {
  if (!voice) return nullptr;
  Guard guard(AudioVoice::Lock());
  return voice->clip;
}

void AudioSource::SetPitch(float pitch) {
  if (!voice) return;
  Guard guard(AudioVoice::Lock());
  voice->pitch = std::clamp(pitch, 0.0f, 8.0f);
}

float AudioSource::Pitch() const {
  if (!voice) return 1.0f;
  Guard guard(AudioVoice::Lock());
  return voice->pitch;
}

void AudioSource::SetVolume(float volume) {
  if (!voice) return;
  Guard guard(AudioVoice::Lock());
  voice->volume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioSource::Volume() const {
  if (!voice) return 0.0f;
  Guard guard(AudioVoice::Lock());
  return voice->volume;
}

void AudioSource::SetLoop(bool loop) {
  if (!voice) return;
  Guard guard(AudioVoice::Lock());
  voice->loop = loop;
}

bool AudioSource::Loop() const {
  if (!voice) return false;
  Guard guard(AudioVoice::Lock());
  return voice->loop;
}

void AudioSource::Play() {
  if (!voice) return;
  Guard guard(AudioVoice::Lock());
  voice->position = 0.0;
  voice->playing = voice->clip && voice->clip->SampleCount() > 0;
}

void AudioSource::Stop() {
  if (!voice) return;
  Guard guard(AudioVoice::Lock());
  voice->playing = false;
  voice->position = 0.0;
}

bool AudioSource::IsPlaying() const {
  if (!voice) return false;
  Guard guard(AudioVoice::Lock());
  return voice->playing;
}

float AudioSource::Time() const {
  if (!voice) return 0.0f;
  Guard guard(AudioVoice::Lock());
  return voice->clip ? static_cast<float>(voice->position / voice->clip->Frequency()) : 0.0f;
}
