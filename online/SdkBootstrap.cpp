/*
 * Runs the start of the online services as a small state machine stepped by Update: Begin starts a
 * read of the configuration, a non-empty text goes to OnConfigRead, and from there progress
 * arrives through OnSdkEvent. Install must come before Begin, since the entry points work on the
 * component it creates. The sdkRunning flag decides whether host notices are forwarded and whether
 * a ready event counts. A successful start reaches ReadyStep and a failed one ShowStartError,
 * while a log-out goes through Rebuild, which takes the services down before starting again.
 */
#include "online/SdkBootstrap.h"

#include <memory>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "online/CloudSave.h"
#include "online/GiftCodeService.h"
#include "online/MoonlitJarsSnapshotProvider.h"
#include "online/OnlineShell.h"
#include "online/PurchaseService.h"
#include "online/SdkAccount.h"
#include "online/SdkGuard.h"
#include "online/SdkPayload.h"
#include "online/SdkPurchaseBackend.h"
#include "online/StoreRemote.h"
#include "online/WebGet.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/SdkEvents.h"
#include "save/SaveManager.h"

using KestrelSDK::EngineMainThreadDispatcher;
using KestrelSDK::KestrelSdkEngine;
namespace SdkEvents = KestrelSDK::SdkEvents;

Event<const std::string&, const std::string&> SdkBootstrap::EventReceived;
Event<> SdkBootstrap::Resumed;
Event<> SdkBootstrap::StateChanged;

namespace {
std::optional<KestrelSdkEngine::HandlerId> handlerId;
std::optional<Event<>::Token> shopOpenedToken, shopClosedToken;

// A host notice the SDK fails to take is logged; the game goes on pausing, resuming or quitting.
void Notify(const char* method, void (*call)()) { SdkGuard::Run("[Boot] ", method, call); }
}  // namespace

void SdkBootstrap::SetStatus(const std::string& text) {
  // The text is stored before the notice, so a listener reads the new value. StartRun and
  // ShowStartError set Failed before calling this, which lets the same listener read both
  // together.
  StatusText = text;
  StateChanged.Raise();
}

void SdkBootstrap::Subscribe() {
  // Begin can run many times in one process; without this each SDK event would be handled once per
  // run.
  Unsubscribe();
  handlerId = KestrelSdkEngine::AddOnEvent(
      [](const std::string& name, const std::string& payload) { OnSdkEvent(name, payload); });
}

void SdkBootstrap::Unsubscribe() {
  if (handlerId) KestrelSdkEngine::RemoveOnEvent(*handlerId);
  handlerId.reset();
}

void SdkBootstrap::Install(Node* host) {
  // A null host leaves installed unset, so a later call with a real node still works.
  if (installed || host == nullptr) return;
  installed = true;
  instance = host->AddComponent<SdkBootstrap>();
  CloudSave::Install();
  GiftCodeService::EnsureSubscribed();
  shopOpenedToken = OnlineShell::ShopOpened.Subscribe([] {
    StoreRemote::ShopVisible = true;
    StoreRemote::OnShopOpened();
  });
  shopClosedToken = OnlineShell::ShopClosed.Subscribe([] { StoreRemote::OnShopClosed(); });
}

void SdkBootstrap::Begin() {
  if (instance == nullptr) return;
  // Drops a read still pending from the run before, so its text cannot reach OnConfigRead in the
  // new attempt.
  instance->StopRun();
  ++instance->attempt;
  instance->StartRun();
}

void SdkBootstrap::Retry() {
  KestrelSdkEngine::ResetForColdStart();
  Begin();
}

void SdkBootstrap::StopRun() {
  step = Step::Idle;
  request.reset();
}

void SdkBootstrap::StartRun() {
  Failed = false;
  sdkRunning = false;
  SetStatus(StatusLoading);
  EngineMainThreadDispatcher::EnsureExists();
  Subscribe();
  StartConfigRead();
}

void SdkBootstrap::StartConfigRead() {
  const std::string url = WebGet::FileUrl(Paths::StreamingAssetsRoot() / ConfigFile);
  request = WebGet::Start(url, ConfigTimeoutSeconds);
  step = Step::ReadingConfig;
}

void SdkBootstrap::Update() {
  // When the wait is over the new read starts and control falls through to the check below, in the
  // same frame.
  if (step == Step::WaitingToRetry) {
    if (Time::realtimeSinceStartup < retryAt) return;
    request.reset();
    SetStatus(StatusLoading);
    StartConfigRead();
  }
  if (step != Step::ReadingConfig || !request || !request->IsDone()) return;
  // A read that succeeds without any text counts as failed and is retried, since there is nothing
  // to initialise from.
  std::string text = request->Succeeded() ? request->Text() : std::string();
  if (!text.empty()) {
    // The text is held in its own string, so the request can be freed before the text is used.
    // Idle stops the polling while the SDK starts.
    request.reset();
    step = Step::Idle;
    OnConfigRead(text);
    return;
  }
  Log::Warning("[Boot] config read failed: " + (request->Succeeded() ? std::string("empty configuration") : request->Error()));
  SetStatus(StatusConfigRetry);
  step = Step::WaitingToRetry;
  // A failure noticed at 10.0 s gives 12.0 s here; the number of tries has no limit.
  retryAt = Time::realtimeSinceStartup + ConfigRetrySeconds;
}

void SdkBootstrap::OnConfigRead(const std::string& text) {
  IsStarting = true;
  if (!KestrelSdkEngine::Initialize(text)) {
    ShowStartError();
    return;
  }
  // The fallback is false, so a refusal and a failure inside the SDK both end in the start error.
  if (!SdkGuard::Ask("[Boot] ", "installBuiltinUi", false, [] { return KestrelSdkEngine::InstallBuiltinUi(); })) {
    ShowStartError();
    return;
  }
  // Must be set before Bootstrap is called: OnSdkEvent ignores a ready while this is false, so one
  // raised during that call would be lost.
  sdkRunning = true;
  // After a Retry the backend is still in place with its subscription and is kept; after Rebuild
  // the pointer is null and a new one is made.
  if (!std::dynamic_pointer_cast<SdkPurchaseBackend>(PurchaseService::Backend))
    PurchaseService::Backend = std::make_shared<SdkPurchaseBackend>();
  // The && stops at the first failure, so Bootstrap does not run when the snapshot provider could
  // not be set.
  const bool started =
      SdkGuard::Run("[Boot] ", "setSnapshotProvider",
                    [] { KestrelSdkEngine::SetSnapshotProvider(std::make_shared<MoonlitJarsSnapshotProvider>()); }) &&
      SdkGuard::Run("[Boot] ", "bootstrap", [] { KestrelSdkEngine::Bootstrap(); });
  if (!started) ShowStartError();
}

// A failed start is final for its attempt: its component is dropped (nothing more comes from it,
// and nothing is forwarded to it) and only Retry starts the SDK again.
void SdkBootstrap::ShowStartError() {
  KestrelSdkEngine::ResetForColdStart();
  IsStarting = false;
  sdkRunning = false;
  Failed = true;
  SetStatus(StatusStartError);
}

// The own handling comes before the re-publish, so listeners of EventReceived find SdkAccount
// already filled when a counted ready reaches them. Events without a branch here are passed on
// too, and so is a ready that was ignored.
void SdkBootstrap::OnSdkEvent(const std::string& eventName, const std::string& payloadJson) {
  const MiniJson::Object p = SdkPayload::Parse(payloadJson);
  if (eventName == SdkEvents::OnInitResult) {
    if (!SdkPayload::Bool(p, "ok")) {
      Log::Error("[Boot] init failed: " + SdkPayload::Str(p, "errorCode"));
      if (instance != nullptr) instance->ShowStartError();
    }
  } else if (eventName == SdkEvents::BootstrapReady) {
    // Ready counts only while the SDK runs in this attempt. A ready after a start error, or one
    // still queued from a component dropped since, would leave home on show with Failed set and
    // nothing forwarded to the SDK: the game stays on the boot screen with Retry.
    if (instance != nullptr && instance->sdkRunning) {
      // Listeners of SdkAccount::Changed run inside this call, while IsStarting is still true;
      // ReadyStep clears it afterwards.
      SdkAccount::SetReady(SdkPayload::Str(p, "userId"), SdkPayload::Str(p, "displayName"));
      instance->ReadyStep();
    } else {
      Log::Warning("[Boot] ready ignored: the SDK is not running");
    }
  } else if (eventName == SdkEvents::CloudSyncStateChanged) {
    Log::Info("[Cloud] sync state: " + SdkPayload::Str(p, "state"));
    // The reason the state line leaves out, for example a cloud copy this build cannot read.
    if (const std::string error = SdkPayload::Str(p, "error"); !error.empty()) Log::Warning("[Cloud] sync error: " + error);
  } else if (eventName == SdkEvents::BootstrapBlocked) {
    Log::Warning("[Boot] blocked: " + SdkPayload::Str(p, "errorCode"));
  } else if (eventName == SdkEvents::LoginStateChanged) {
    Log::Info("[Boot] login state: " + SdkPayload::Str(p, "state"));
  }
  EventReceived.Raise(eventName, payloadJson);
}

// Home is shown only from the boot screen, so a further ready repeats the service calls but leaves
// the player on the current screen.
void SdkBootstrap::ReadyStep() {
  IsStarting = false;
  CloudSave::FlushPending();
  GiftCodeService::ReplayPendingReceipts();
  StoreRemote::Prefetch();
  Log::Info("[Boot] ready");
  if (OnlineShell::BootScreenShown()) OnlineShell::ShowHome();
}

// A pause is sent to the SDK as pause and then stop, a return as a single resume. Resumed is
// raised even when the SDK is not running, so its listeners do not depend on a successful start.
void SdkBootstrap::OnHostPause(bool paused) {
  const bool running = instance != nullptr && instance->sdkRunning;
  if (paused) {
    if (!running) return;
    Notify("onHostPause", &KestrelSdkEngine::OnHostPause);
    Notify("onHostStop", &KestrelSdkEngine::OnHostStop);
    return;
  }
  if (running) Notify("onHostResume", &KestrelSdkEngine::OnHostResume);
  Resumed.Raise();
}

void SdkBootstrap::OnHostQuit() {
  if (instance == nullptr || !instance->sdkRunning) return;
  // Notify guards each call by itself, so a failed pause does not keep stop and destroy from being
  // sent.
  Notify("onHostPause", &KestrelSdkEngine::OnHostPause);
  Notify("onHostStop", &KestrelSdkEngine::OnHostStop);
  Notify("onHostDestroy", &KestrelSdkEngine::OnHostDestroy);
}

// A running purchase or gift code blocks the log-out, because Rebuild resets both services.
bool SdkBootstrap::CanLogOut() { return SdkAccount::IsReady && !PurchaseService::Busy() && !GiftCodeService::Busy(); }

// There are three outcomes. A sign-out that works rebuilds and clears the local save; one that
// fails with the account still signed in shows a toast and changes nothing; one that fails with
// nobody signed in rebuilds but keeps the local save.
void SdkBootstrap::LogOut() {
  if (!CanLogOut() || instance == nullptr) return;
  if (SdkGuard::Ask("[Boot] ", "signOut", false, [] { return KestrelSdkEngine::SignOut(); })) {
    instance->Rebuild(true);
    return;
  }
  // An account the SDK cannot answer for counts as still signed in: nothing is reset on a guess.
  if (SdkGuard::Ask("[Boot] ", "isSignedIn", true, [] { return KestrelSdkEngine::IsSignedIn(); })) {
    OnlineShell::Toast(TextSignOutFailed, "logout");
    return;
  }
  instance->Rebuild(false);
}

void SdkBootstrap::Rebuild(bool clearLocal) {
  StopRun();
  // Begin adds one more when it runs below, so a rebuild within the process takes attempt from 1
  // to 3. Compare attempts for change, not for steps of one.
  ++attempt;
  OnlineShell::ShowBoot();
  SdkAccount::Clear();
  IsStarting = false;
  CloudSave::Reset();
  if (clearLocal) SaveManager::ResetLocal();
  PurchaseService::ResetForColdStart();
  GiftCodeService::ResetForColdStart();
  StoreRemote::ResetForColdStart();
  OnlineShell::CloseGiftCode();
  OnlineShell::HideToasts();
  // Resetting the shared pointer alone would leave the backend listening if something else still
  // held it.
  if (auto backend = std::dynamic_pointer_cast<SdkPurchaseBackend>(PurchaseService::Backend)) backend->Detach();
  PurchaseService::Backend.reset();
  Unsubscribe();
  sdkRunning = false;
  // True ends the work here without a new run; otherwise the SDK is reset and the start is run
  // again in this process.
  if (KestrelSdkEngine::RestartApplication()) return;
  KestrelSdkEngine::ResetForColdStart();
  Begin();
}

void SdkBootstrap::OnDestroy() {
  // The installed flag stays set, so Install adds no second component and Begin does nothing until
  // ResetAll has run.
  if (instance == this) instance = nullptr;
}

void SdkBootstrap::ResetAll() {
  Unsubscribe();
  if (shopOpenedToken) OnlineShell::ShopOpened.Unsubscribe(*shopOpenedToken);
  if (shopClosedToken) OnlineShell::ShopClosed.Unsubscribe(*shopClosedToken);
  shopOpenedToken.reset();
  shopClosedToken.reset();
  instance = nullptr;
  installed = false;
  IsStarting = false;
  Failed = false;
  // Cleared directly and not through SetStatus, so no listener is called during the reset.
  StatusText.clear();
  EventReceived.Clear();
  Resumed.Clear();
  StateChanged.Clear();
}
