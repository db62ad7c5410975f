#include "engine/audio/AudioDevice.h"

#include <SDL.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <vector>

#include "engine/Log.h"
#include "engine/audio/AudioMixer.h"

namespace {

struct DeviceState {
  SDL_AudioDeviceID id = 0;
  int channels = 2;
  std::string driver;
  std::vector<float> mono;  // touched by the callback thread only while the device is open
};

DeviceState& D() {
  static DeviceState state;
  return state;
}

void SDLCALL Callback(void*, Uint8* stream, int length) {
  DeviceState& d = D();
  const int channels = d.channels > 0 ? d.channels : 1;
  const int frames = length / static_cast<int>(sizeof(float)) / channels;
  if (static_cast<int>(d.mono.size()) < frames) d.mono.resize(frames);
  AudioMixer::Render(d.mono.data(), frames);
  auto* out = reinterpret_cast<float*>(stream);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) out[i * channels + c] = d.mono[i];
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// Without a sound card ALSA writes a screenful of its own lines to stderr before SDL gives up;
// the game's one warning says the same. SDL loads ALSA at run time, so its error handler is
// reached the same way, and the library stays loaded for as long as the handler may be called.
void QuietAlsa() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  static const bool done = [] {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set && set(&QuietAlsaError) == 0;
  }();
  (void)done;
#endif
}

// Initialises the audio subsystem with `driver` (null: SDL's choice) and opens the device.
bool TryOpen(const char* driver) {
  if (SDL_AudioInit(driver) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = AudioMixer::OutputFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  DeviceState& d = D();
  d.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (d.id == 0) {
    SDL_AudioQuit();
    return false;
  }
  d.channels = have.channels;
  d.mono.assign(static_cast<size_t>(have.samples) * 2, 0.0f);
  const char* name = SDL_GetCurrentAudioDriver();
  d.driver = name ? name : "";
  SDL_PauseAudioDevice(d.id, 0);
  return true;
}

}  // namespace

bool AudioDevice::Open(const char* driver) {
  if (D().id != 0) return true;
  // A program that exits without Close must stop the callback before the state it uses is gone.
  static const bool closeAtExit = std::atexit([] { AudioDevice::Close(); }) == 0;
  (void)closeAtExit;
  QuietAlsa();
  if (TryOpen(driver)) return true;
  const std::string first = SDL_GetError();
  if (driver && TryOpen(nullptr)) return true;
  if (TryOpen("dummy")) {
    Log::Warning("[Audio] no sound device (" + first + "); mixing to the silent dummy driver");
    return true;
  }
  Log::Error(std::string("[Audio] cannot open any audio driver: ") + SDL_GetError());
  return false;
}

void AudioDevice::Close() {
  DeviceState& d = D();
  if (d.id == 0) return;
  SDL_CloseAudioDevice(d.id);  // waits for the callback to return
  SDL_AudioQuit();
  d.id = 0;
  d.driver.clear();
}

bool AudioDevice::IsOpen() { return D().id != 0; }

std::string AudioDevice::DriverName() { return D().driver; }

void AudioDevice::Update(float unscaledDeltaTime) {
  if (D().id == 0) AudioMixer::Advance(unscaledDeltaTime);
}
