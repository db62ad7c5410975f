#pragma once
// Starts the online services at every launch, after a log-out and after a failed start: reads the
// packaged SDK configuration (retrying every 2 s until it reads), initialises the bridge,
// installs the purchase backend and the cloud snapshot provider, signs the player in, and moves
// from the boot screen to home when the SDK is ready. Owns the log-out and rebuild, forwards the
// host's pause, resume and quit to the SDK, and re-publishes every SDK event on EventReceived
// after handling its own. States always agree: a start error drops its attempt's component and
// only Retry starts again; a ready counts only while the SDK runs in the current attempt.
// A component on the application's host node; one instance. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

class Node;
class WebGet;

class SdkBootstrap final : public Component {
 public:
  static constexpr const char* ConfigFile = "config/kessdk_direct_config.json";
  static constexpr double ConfigTimeoutSeconds = 30;
  static constexpr double ConfigRetrySeconds = 2;

  static constexpr const char* StatusLoading = "Loading...";
  static constexpr const char* StatusConfigRetry = "Couldn't load game settings. Retrying...";
  static constexpr const char* StatusStartError = "Couldn't start online services.\nPlease check your connection.";
  static constexpr const char* TextSignOutFailed = "Sign out failed. Please retry.";

  static inline bool IsStarting = false;
  static inline bool Failed = false;
  static inline std::string StatusText;
  static Event<const std::string&, const std::string&> EventReceived;
  static Event<> Resumed;
  static Event<> StateChanged;

  static SdkBootstrap* Instance() { return instance; }

  // Once per process: adds the component to `host` and hooks the cloud save, the gift codes and
  // the shop's open and close notices.
  static void Install(Node* host);
  static void Begin();
  static void Retry();
  static void OnHostPause(bool paused);
  static void OnHostQuit();
  static bool CanLogOut();
  static void LogOut();

  // Back to the start state of a process (tests): not installed, listeners dropped.
  static void ResetAll();

  void Update() override;
  void OnDestroy() override;

  int Attempt() const { return attempt; }
  bool SdkRunning() const { return sdkRunning; }

 private:
  enum class Step { Idle, ReadingConfig, WaitingToRetry };

  static void SetStatus(const std::string& text);
  static void OnSdkEvent(const std::string& eventName, const std::string& payloadJson);
  static void Subscribe();
  static void Unsubscribe();

  void StartRun();
  void StopRun();
  void StartConfigRead();
  void OnConfigRead(const std::string& text);
  void ShowStartError();
  void ReadyStep();
  void Rebuild(bool clearLocal);

  static inline SdkBootstrap* instance = nullptr;
  static inline bool installed = false;

  int attempt = 0;
  bool sdkRunning = false;
  Step step = Step::Idle;
  std::unique_ptr<WebGet> request;
  double retryAt = 0;
};
