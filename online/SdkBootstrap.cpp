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
}  // namespace

void SdkBootstrap::SetStatus(const std::string& text) {
  StatusText = text;
  StateChanged.Raise();
}

void SdkBootstrap::Subscribe() {
  Unsubscribe();
  handlerId = KestrelSdkEngine::AddOnEvent(
      [](const std::string& name, const std::string& payload) { OnSdkEvent(name, payload); });
}

void SdkBootstrap::Unsubscribe() {
  if (handlerId) KestrelSdkEngine::RemoveOnEvent(*handlerId);
  handlerId.reset();
}

void SdkBootstrap::Install(Node* host) {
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
  if (step == Step::WaitingToRetry) {
    if (Time::realtimeSinceStartup < retryAt) return;
    request.reset();
    SetStatus(StatusLoading);
    StartConfigRead();
  }
  if (step != Step::ReadingConfig || !request || !request->IsDone()) return;
  std::string text = request->Succeeded() ? request->Text() : std::string();
  if (!text.empty()) {
    request.reset();
    step = Step::Idle;
    OnConfigRead(text);
    return;
  }
  Log::Warning("[Boot] config read failed: " + (request->Succeeded() ? std::string("empty configuration") : request->Error()));
  SetStatus(StatusConfigRetry);
  step = Step::WaitingToRetry;
  retryAt = Time::realtimeSinceStartup + ConfigRetrySeconds;
}

void SdkBootstrap::OnConfigRead(const std::string& text) {
  IsStarting = true;
  if (!KestrelSdkEngine::Initialize(text)) {
    ShowStartError();
    return;
  }
  bool builtinUi = false;
  try {
    builtinUi = KestrelSdkEngine::InstallBuiltinUi();
  } catch (const std::exception& e) {
    Log::Error(std::string("[Boot] built-in interface failed: ") + e.what());
  }
  if (!builtinUi) {
    ShowStartError();
    return;
  }
  sdkRunning = true;
  if (!std::dynamic_pointer_cast<SdkPurchaseBackend>(PurchaseService::Backend))
    PurchaseService::Backend = std::make_shared<SdkPurchaseBackend>();
  try {
    KestrelSdkEngine::SetSnapshotProvider(std::make_shared<MoonlitJarsSnapshotProvider>());
    KestrelSdkEngine::Bootstrap();
  } catch (const std::exception& e) {
    Log::Error(std::string("[Boot] bootstrap failed: ") + e.what());
    ShowStartError();
  }
}

void SdkBootstrap::ShowStartError() {
  IsStarting = false;
  sdkRunning = false;
  Failed = true;
  SetStatus(StatusStartError);
}

void SdkBootstrap::OnSdkEvent(const std::string& eventName, const std::string& payloadJson) {
  const MiniJson::Object p = SdkPayload::Parse(payloadJson);
  if (eventName == SdkEvents::OnInitResult) {
    if (!SdkPayload::Bool(p, "ok")) {
      Log::Error("[Boot] init failed: " + SdkPayload::Str(p, "errorCode"));
      if (instance != nullptr) instance->ShowStartError();
    }
  } else if (eventName == SdkEvents::BootstrapReady) {
    SdkAccount::SetReady(SdkPayload::Str(p, "userId"), SdkPayload::Str(p, "displayName"));
    if (instance != nullptr) instance->ReadyStep();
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

void SdkBootstrap::ReadyStep() {
  IsStarting = false;
  CloudSave::FlushPending();
  GiftCodeService::ReplayPendingReceipts();
  StoreRemote::Prefetch();
  Log::Info("[Boot] ready");
  if (OnlineShell::BootScreenShown()) OnlineShell::ShowHome();
}

void SdkBootstrap::OnHostPause(bool paused) {
  const bool running = instance != nullptr && instance->sdkRunning;
  if (paused) {
    if (!running) return;
    KestrelSdkEngine::OnHostPause();
    KestrelSdkEngine::OnHostStop();
    return;
  }
  if (running) KestrelSdkEngine::OnHostResume();
  Resumed.Raise();
}

void SdkBootstrap::OnHostQuit() {
  if (instance == nullptr || !instance->sdkRunning) return;
  KestrelSdkEngine::OnHostPause();
  KestrelSdkEngine::OnHostStop();
  KestrelSdkEngine::OnHostDestroy();
}

bool SdkBootstrap::CanLogOut() { return SdkAccount::IsReady && !PurchaseService::Busy() && !GiftCodeService::Busy(); }

void SdkBootstrap::LogOut() {
  if (!CanLogOut() || instance == nullptr) return;
  if (KestrelSdkEngine::SignOut()) {
    instance->Rebuild(true);
    return;
  }
  if (KestrelSdkEngine::IsSignedIn()) {
    OnlineShell::Toast(TextSignOutFailed, "logout");
    return;
  }
  instance->Rebuild(false);
}

void SdkBootstrap::Rebuild(bool clearLocal) {
  StopRun();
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
  if (auto backend = std::dynamic_pointer_cast<SdkPurchaseBackend>(PurchaseService::Backend)) backend->Detach();
  PurchaseService::Backend.reset();
  Unsubscribe();
  sdkRunning = false;
  if (KestrelSdkEngine::RestartApplication()) return;
  KestrelSdkEngine::ResetForColdStart();
  Begin();
}

void SdkBootstrap::OnDestroy() {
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
  StatusText.clear();
  EventReceived.Clear();
  Resumed.Clear();
  StateChanged.Clear();
}
