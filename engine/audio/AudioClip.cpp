/*
 * Turns WAV and Ogg Vorbis data into immutable mono float clips. Load reads a file and hands its
 * bytes to LoadFromMemory, which picks a decoder by the leading tags; each decoder averages its
 * channels through Downmix and ends in Create. The sample rate is kept as found, with no
 * resampling. Failures return null and pass a reason through SetError, which accepts a null
 * target.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/Paths.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Interleaved frames of `channels` channels averaged to one.
template <class Sample>
std::vector<float> Downmix(const Sample* data, size_t frames, int channels, float scale) {
  // `scale` brings the sample type to the float range and the division averages the channels, so
  // `channels` must be above 0. A 16-bit stereo frame of 16384 and 0 with scale 1/32768 gives
  // 0.25.
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += static_cast<float>(data[i * channels + c]);
    mono[i] = sum * scale / static_cast<float>(channels);
  }
  return mono;
}

std::shared_ptr<const AudioClip> FromWav(std::string name, const void* data, size_t size, std::string* error) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) {
    SetError(error, SDL_GetError());
    return nullptr;
  }
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 makes SDL close `rw` on failure as well, so no path here frees it.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
    SetError(error, std::string("unreadable WAV: ") + SDL_GetError());
    return nullptr;
  }
  if (length == 0 || !buffer) {  // a valid file without sound
    SDL_FreeWAV(buffer);
    return AudioClip::Create(std::move(name), {}, spec.freq);
  }
  // Convert whatever the file holds to float at its own rate and channel count.
  SDL_AudioCVT cvt;
  // Rate and channel count are the same on both sides, so only the sample format changes. The
  // result is negative on error, 0 when the data is already float and 1 when a conversion is
  // needed.
  const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, spec.channels,
                                      spec.freq);
  if (built < 0) {
    SDL_FreeWAV(buffer);
    SetError(error, std::string("unsupported WAV format: ") + SDL_GetError());
    return nullptr;
  }
  // SDL converts in place, so the buffer needs room for the largest stage: len_mult times the
  // input. Copying also lets the SDL buffer be freed before the conversion can fail.
  std::vector<Uint8> work(static_cast<size_t>(length) * (built ? cvt.len_mult : 1));
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  size_t bytes = length;
  if (built) {
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
      SetError(error, std::string("WAV conversion failed: ") + SDL_GetError());
      return nullptr;
    }
    bytes = static_cast<size_t>(cvt.len_cvt);
  }
  const int channels = std::max<int>(1, spec.channels);
  // Integer division drops an incomplete last frame: 8000 bytes of stereo floats make 1000 frames.
  const size_t frames = bytes / sizeof(float) / channels;
  std::vector<float> samples =
      Downmix(reinterpret_cast<const float*>(work.data()), frames, channels, 1.0f);
  return AudioClip::Create(std::move(name), std::move(samples), spec.freq);
}

std::shared_ptr<const AudioClip> FromOgg(std::string name, const void* data, size_t size, std::string* error) {
  int channels = 0, rate = 0;
  short* output = nullptr;
  const int frames = stb_vorbis_decode_memory(static_cast<const unsigned char*>(data), static_cast<int>(size),
                                              &channels, &rate, &output);
  if (frames < 0 || !output || channels <= 0) {
    // The decoder allocates its output with malloc, hence free; on a null pointer it does nothing.
    std::free(output);
    SetError(error, "unreadable Ogg Vorbis data");
    return nullptr;
  }
  std::vector<float> samples = Downmix(output, static_cast<size_t>(frames), channels, 1.0f / 32768.0f);
  std::free(output);
  return AudioClip::Create(std::move(name), std::move(samples), rate);
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int frequency) {
  return std::make_shared<const AudioClip>(std::move(name), std::move(samples),
                                           frequency > 0 ? frequency : DefaultFrequency);
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& file, std::string* error) {
  const auto bytes = Paths::ReadFile(file);
  if (!bytes) {
    SetError(error, "cannot read " + file.string());
    return nullptr;
  }
  // The clip is named after the file without folder or extension: "sounds/hit.ogg" becomes "hit".
  return LoadFromMemory(file.stem().string(), bytes->data(), bytes->size(), error);
}

std::shared_ptr<const AudioClip> AudioClip::LoadFromMemory(std::string name, const void* data, size_t size,
                                                           std::string* error) {
  // Twelve bytes cover both tags compared below, at offsets 0 and 8. The upper limit keeps the
  // size within an int, which both decoders cast it to.
  if (!data || size < 12 || size > 0x7fffffff) {
    SetError(error, "not an audio file");
    return nullptr;
  }
  const char* head = static_cast<const char*>(data);
  if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
    return FromWav(std::move(name), data, size, error);
  if (std::memcmp(head, "OggS", 4) == 0) return FromOgg(std::move(name), data, size, error);
  SetError(error, "not a WAV or Ogg Vorbis file");
  return nullptr;
}
