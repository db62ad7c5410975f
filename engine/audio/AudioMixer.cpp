/*
 * Sums the playing voices into one mono float stream. Render fills a caller's buffer, while
 * Advance turns elapsed time into frames and can keep them as a capture; both go through
 * RenderLocked, which hands each playing voice to MixVoice. Voice fields and mixer settings share
 * one mutex, AudioVoice::Lock(). It is not recursive, so code that already holds it must call
 * RenderLocked, not Render.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/audio/AudioVoice.h"

namespace {

struct MixerState {
  std::vector<std::shared_ptr<AudioVoice>> voices;
  float master = 1.0f;
  bool paused = false;
  double carry = 0.0;  // frames owed by Advance
  bool capturing = false;
  std::vector<float> capture;
};

// Guarded by AudioVoice::Lock(). Like the lock, never destroyed: sources held by other statics
// (the sound bank, engine nodes) and the device thread may reach it while the program exits.
MixerState& M() {
  static auto* state = new MixerState;
  return *state;
}

using Guard = std::lock_guard<std::mutex>;

// Adds one voice into out; the lock is held.
void MixVoice(AudioVoice& v, float* out, int frames, float master) {
  const AudioClip& clip = *v.clip;
  const auto& data = clip.Samples();
  const size_t n = data.size();
  // Clip samples to move per output frame: a 22050 Hz clip gives 0.5 at pitch 1, so each sample
  // spans two frames, and 1.0 at pitch 2.
  const double step = static_cast<double>(v.pitch) * clip.Frequency() / AudioMixer::OutputFrequency;
  if (n == 0) {
    v.playing = false;
    return;
  }
  if (step <= 0.0) return;  // pitch 0 holds still
  const float gain = v.volume * master;
  double pos = v.position;
  for (int i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>(pos);
    const float frac = static_cast<float>(pos - static_cast<double>(at));
    const float s0 = data[at];
    // Past the last sample a loop blends towards its first one, which keeps the seam smooth; a
    // one-shot blends towards silence.
    const float s1 = at + 1 < n ? data[at + 1] : (v.loop ? data[0] : 0.0f);
    out[i] += (s0 + (s1 - s0) * frac) * gain;
    pos += step;
    if (pos >= static_cast<double>(n)) {
      if (!v.loop) {
        v.playing = false;
        pos = 0.0;
        break;
      }
      // Keeps the overshoot so that a loop stays in time: with 100 samples, 100.5 becomes 0.5.
      // fmod also covers a step longer than the clip, where subtracting n once could leave
      // data[at] out of range.
      pos = std::fmod(pos, static_cast<double>(n));
    }
  }
  v.position = pos;
}

void RenderLocked(float* out, int frames) {
  std::fill(out, out + frames, 0.0f);
  MixerState& m = M();
  // The buffer is already silent here, and leaving before the voices are mixed keeps their
  // positions unchanged.
  if (m.paused) return;
  for (const auto& voice : m.voices)
    if (voice->playing && voice->clip) MixVoice(*voice, out, frames, m.master);
  for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace

std::mutex& AudioVoice::Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

void AudioVoice::Register(const std::shared_ptr<AudioVoice>& voice) {
  Guard guard(Lock());
  M().voices.push_back(voice);
}

void AudioVoice::Unregister(const AudioVoice* voice) {
  Guard guard(Lock());
  // Drops the mixer's shared reference under the lock, so no mix started afterwards can touch this
  // voice.
  std::erase_if(M().voices, [voice](const std::shared_ptr<AudioVoice>& v) { return v.get() == voice; });
}

void AudioMixer::Render(float* out, int frames) {
  if (!out || frames <= 0) return;
  Guard guard(AudioVoice::Lock());
  RenderLocked(out, frames);
}

void AudioMixer::Advance(float seconds) {
  if (!(seconds > 0.0f)) return;
  thread_local std::vector<float> chunk(1024);
  Guard guard(AudioVoice::Lock());
  MixerState& m = M();
  // Calls too short for a whole frame still add up: 0.0001 s is 4.41 frames, so three calls in a
  // row from zero play 4, 4 and 5 and leave about 0.23 owed.
  m.carry += static_cast<double>(seconds) * OutputFrequency;
  auto owed = static_cast<long long>(std::floor(m.carry));
  m.carry -= static_cast<double>(owed);
  while (owed > 0) {
    const int frames = static_cast<int>(std::min<long long>(owed, static_cast<long long>(chunk.size())));
    RenderLocked(chunk.data(), frames);
    if (m.capturing) m.capture.insert(m.capture.end(), chunk.begin(), chunk.begin() + frames);
    owed -= frames;
  }
}

void AudioMixer::StartCapture() {
  Guard guard(AudioVoice::Lock());
  M().capturing = true;
  M().capture.clear();
}

std::vector<float> AudioMixer::TakeCapture() {
  Guard guard(AudioVoice::Lock());
  std::vector<float> out;
  out.swap(M().capture);
  return out;
}

void AudioMixer::StopCapture() {
  Guard guard(AudioVoice::Lock());
  M().capturing = false;
  M().capture.clear();
}

void AudioMixer::SetMasterVolume(float volume) {
  Guard guard(AudioVoice::Lock());
  M().master = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::MasterVolume() {
  Guard guard(AudioVoice::Lock());
  return M().master;
}

void AudioMixer::SetPaused(bool paused) {
  Guard guard(AudioVoice::Lock());
  M().paused = paused;
}

bool AudioMixer::Paused() {
  Guard guard(AudioVoice::Lock());
  return M().paused;
}

int AudioMixer::VoiceCount() {
  Guard guard(AudioVoice::Lock());
  return static_cast<int>(M().voices.size());
}

int AudioMixer::PlayingCount() {
  Guard guard(AudioVoice::Lock());
  // Counts the flag alone, so a voice held by pitch 0 or by a paused mixer is still included.
  return static_cast<int>(std::count_if(M().voices.begin(), M().voices.end(),
                                        [](const std::shared_ptr<AudioVoice>& v) { return v->playing; }));
}

void AudioMixer::Reset() {
  Guard guard(AudioVoice::Lock());
  MixerState& m = M();
  // Clip, pitch, volume and loop of each voice survive; only playback is rewound.
  for (const auto& v : m.voices) {
    v->playing = false;
    v->position = 0.0;
  }
  m.master = 1.0f;
  m.paused = false;
  m.carry = 0.0;
  m.capturing = false;
  m.capture.clear();
}
