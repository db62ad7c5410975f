#pragma once
// A sound as mono float samples at a sample rate (44100 Hz for everything the game synthesises).
// A clip never changes after it is made, so sources and the audio thread share it freely through
// shared_ptr<const AudioClip>.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class AudioClip {
 public:
  static constexpr int DefaultFrequency = 44100;

  // A single-channel clip from samples (nominally in [-1, 1]). A frequency of 0 or less is taken
  // as 44100.
  static std::shared_ptr<const AudioClip> Create(std::string name, std::vector<float> samples,
                                                 int frequency = DefaultFrequency);
  // A WAV or Ogg Vorbis file (by its content, not its name), mixed down to mono at its own rate.
  // Null when missing or unreadable, with the reason in `error` when given.
  static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& file, std::string* error = nullptr);
  static std::shared_ptr<const AudioClip> LoadFromMemory(std::string name, const void* data, size_t size,
                                                         std::string* error = nullptr);

  const std::string& Name() const { return name; }
  int Frequency() const { return frequency; }
  size_t SampleCount() const { return samples.size(); }
  // Seconds.
  float Length() const { return static_cast<float>(static_cast<double>(samples.size()) / frequency); }
  const std::vector<float>& Samples() const { return samples; }

  AudioClip(std::string name, std::vector<float> samples, int frequency)
      : name(std::move(name)), samples(std::move(samples)), frequency(frequency) {}

 private:
  std::string name;
  std::vector<float> samples;
  int frequency;
};
