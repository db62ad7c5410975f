#pragma once
// The game's sound bank. Init synthesises every effect and the music (SfxSynth) and registers
// them by name; a clip in the resources at "Audio/" + name replaces the synthesised one. Effects
// play fire-and-forget on a pool of 12 voices used in turn; the saved `sound` switch silences
// them and the `music` switch starts and stops the looping music (Apply). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "look/SfxSynth.h"

class AudioClip;
class AudioSource;
class Node;

class Sfx : public SfxSynth {
 public:
  static constexpr int Voices = 12;
  static constexpr float MusicVolume = 0.32f;

  // Once: adds the voices and the music source to `host`, registers the bank and applies the
  // music switch. Later calls do nothing while the voices exist.
  static void Init(Node* host);
  static bool Ready();
  // Registers "Audio/" + name when that resource exists, else a 44100 Hz mono clip of samples.
  static void Add(const std::string& name, Samples samples);
  static std::shared_ptr<const AudioClip> Clip(const std::string& name);
  // Every registered name, in registration order.
  static std::vector<std::string> Names();
  // Plays an effect unless the sound switch is off or the name started less than minGap seconds
  // ago (unscaled time). An unregistered name records its time and plays nothing.
  static void Play(const std::string& name, float pitch = 1, float volume = 1, float minGap = 0);
  // Brings the music in line with the music switch: stops it, or starts it from the beginning.
  static void Apply();

  // The voices and the music source (empty before Init), for tests and the look book.
  static std::vector<AudioSource*> VoiceSources();
  static AudioSource* MusicSource();
  // Back to the start state: no voices, no clips, fresh noise.
  static void Reset();
};
