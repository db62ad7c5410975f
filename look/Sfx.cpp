/*
 * Plays registered clips by name through audio sources that live on a component of the host node.
 * The clip table, the last play times and the voice cursor sit in one static state, which also
 * refers to that component. Play and Apply return early when the reference is empty, so Init comes
 * first, and Apply has to run again when the saved music switch changes.
 */
#include "look/Sfx.h"

#include <array>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "save/SaveManager.h"

namespace {

// The voices and the music source, living on the host node: they go when it goes.
class SfxVoices : public Component {
 public:
  std::array<AudioSource, Sfx::Voices> voices;
  AudioSource music;
};

struct SfxState {
  std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips;
  std::vector<std::string> names;
  std::unordered_map<std::string, float> lastPlayed;
  Ref<SfxVoices> host;
  int next = 0;
};

SfxState& State() {
  static SfxState state;
  return state;
}

SfxVoices* Host() { return State().host.Get(); }

}  // namespace

bool Sfx::Ready() { return Host() != nullptr; }

void Sfx::Init(Node* host) {
  if (Ready() || !host) return;
  SfxState& s = State();
  SfxVoices* voices = host->AddComponent<SfxVoices>();
  voices->music.SetLoop(true);
  voices->music.SetVolume(MusicVolume);
  s.host = voices;
  s.next = 0;
  ResetNoise();
  // The loop keeps Bank()'s temporary vector alive, so the sample buffers can be moved out instead
  // of copied.
  for (auto& [name, samples] : Bank()) Add(name, std::move(samples));
  // Must follow the loop, because Apply looks up the clip registered as "music".
  Apply();
}

void Sfx::Add(const std::string& name, Samples samples) {
  std::shared_ptr<const AudioClip> clip = Resources::LoadAudioClip("Audio/" + name);
  if (!clip) clip = AudioClip::Create(name, std::move(samples), Rate);
  SfxState& s = State();
  // Adding a known name again swaps its clip but keeps its one place in the name list.
  if (s.clips.find(name) == s.clips.end()) s.names.push_back(name);
  s.clips[name] = std::move(clip);
}

std::shared_ptr<const AudioClip> Sfx::Clip(const std::string& name) {
  const auto& clips = State().clips;
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}

std::vector<std::string> Sfx::Names() { return State().names; }

void Sfx::Play(const std::string& name, float pitch, float volume, float minGap) {
  SfxVoices* host = Host();
  if (!host || !SaveManager::Data().sound) return;
  SfxState& s = State();
  const float now = Time::unscaledTime;
  auto last = s.lastPlayed.find(name);
  // A refused call leaves the stored time alone: with minGap 0.1 and a start at 2.00, a call at
  // 2.05 is dropped and one at 2.11 plays.
  if (minGap > 0 && last != s.lastPlayed.end() && now - last->second < minGap) return;
  s.lastPlayed[name] = now;
  auto clip = s.clips.find(name);
  if (clip == s.clips.end()) return;
  AudioSource& voice = host->voices[s.next];
  s.next = (s.next + 1) % Voices;
  voice.SetPitch(pitch);
  voice.SetVolume(volume);
  voice.SetClip(clip->second);
  voice.Play();
}

void Sfx::Apply() {
  SfxVoices* host = Host();
  if (!host) return;
  AudioSource& music = host->music;
  const bool on = SaveManager::Data().music;
  if (!on && music.IsPlaying()) {
    music.Stop();
  } else if (on && !music.IsPlaying()) {
    music.SetClip(Clip("music"));
    music.Play();
  }
}

std::vector<AudioSource*> Sfx::VoiceSources() {
  std::vector<AudioSource*> out;
  if (SfxVoices* host = Host()) {
    for (AudioSource& v : host->voices) out.push_back(&v);
  }
  return out;
}

AudioSource* Sfx::MusicSource() {
  SfxVoices* host = Host();
  return host ? &host->music : nullptr;
}

void Sfx::Reset() {
  SfxState& s = State();
  if (SfxVoices* host = Host()) {
    for (AudioSource& v : host->voices) v.Stop();
    host->music.Stop();
    Node::Destroy(host);
  }
  // Dropping the reference makes Ready() false at once, so a following Init adds new voices
  // whenever the old component is freed.
  s = SfxState{};
  ResetNoise();
}
