#include "hostsdk/HostSdk.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/host/HostBridge.h"
#include "engine/prefs/AtomicFile.h"

namespace HostSdk {

namespace {

using Tree = nlohmann::ordered_json;
using HostBridge::Args;
using HostBridge::Value;
using Clock = std::chrono::steady_clock;

constexpr const char* BridgeClass = "com.kestrel.sdk.engine.KestrelSdkEngineBridge";
constexpr const char* DirectAuthority = "DIRECT_GAMECENTER";
// Error codes of the stand-in's own storage failing (a full or read-only disk).
constexpr const char* AccountNotStored = "ACCOUNT_NOT_STORED";
constexpr const char* CloudNotStored = "CLOUD_NOT_STORED";

std::string Dump(const Tree& tree) { return tree.dump(-1, ' ', false, Tree::error_handler_t::replace); }

std::string NewKey() {
  static std::mutex lock;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard<std::mutex> guard(lock);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (int half = 0; half < 2; ++half) {
    uint64_t v = generator();
    for (int i = 0; i < 16; ++i, v >>= 4) out += digits[v & 0xF];
  }
  return out;
}

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Arg(const Args& args, size_t i) { return i < args.size() ? HostBridge::AsString(args[i]) : ""; }

// ---------------------------------------------------------------------------------------------
// Journal (process-wide, for tests and tools)

std::mutex journalLock;
std::vector<std::string> journal;

// The newest lines only: a long session must not grow it without bound.
constexpr size_t JournalLimit = 4000;

void Record(std::string line) {
  std::lock_guard<std::mutex> guard(journalLock);
  if (journal.size() >= JournalLimit) journal.erase(journal.begin(), journal.begin() + JournalLimit / 4);
  journal.push_back(std::move(line));
}

// ---------------------------------------------------------------------------------------------
// Files of the stand-in, in "kessdk_direct/" under the data directory.

std::filesystem::path StoreDir() { return Paths::DataDir() / "kessdk_direct"; }

// Every component of the process shares the files (a dropped one may still finish a task).
std::mutex ordersLock;  // orders.json
std::mutex redeemLock;  // redeemed.json
// account.json. A component left running by a start that failed may still be signing in while
// the next start's signs in: one of them creates the account, the other reads it.
std::mutex accountLock;

Tree ReadTree(const std::string& name, Tree fallback) {
  const auto text = Paths::ReadFile(StoreDir() / name);
  if (!text) return fallback;
  Tree tree = Tree::parse(*text, nullptr, false);
  if (tree.is_discarded() || tree.type() != fallback.type()) return fallback;
  return tree;
}

// False (logged) when the file could not be written whole: the old file is then untouched, and
// the caller reports the failure instead of what the file was for.
bool WriteText(const std::string& name, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(StoreDir(), ec);
  std::string error;
  if (AtomicFile::Write(StoreDir() / name, text, error)) return true;
  Log::Warning("[KestrelSDK] direct stand-in could not write " + name + ": " + error);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Switches

struct Switch {
  bool throws = false;
  bool fail = false;
  std::string failCode;
  int delayMs = 0;
  bool timeout = false;
  Tree options = Tree::object();
};

Switch ReadSwitch(const Tree& switches, const std::string& name) {
  Switch s;
  const auto it = switches.find(name);
  if (it == switches.end() || !it->is_object()) return s;
  const Tree& o = *it;
  s.options = o;
  if (auto t = o.find("throw"); t != o.end() && t->is_boolean()) s.throws = t->get<bool>();
  if (auto f = o.find("fail"); f != o.end()) {
    if (f->is_boolean()) s.fail = f->get<bool>();
    if (f->is_string()) {
      s.fail = true;
      s.failCode = f->get<std::string>();
    }
  }
  if (auto d = o.find("delayMs"); d != o.end() && d->is_number_integer())
    s.delayMs = static_cast<int>(std::clamp<int64_t>(d->get<int64_t>(), 0, 3600000));
  if (auto t = o.find("timeout"); t != o.end() && t->is_boolean()) s.timeout = t->get<bool>();
  return s;
}

std::string OptionText(const Switch& s, const char* key, const std::string& fallback) {
  const auto it = s.options.find(key);
  return it != s.options.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// ---------------------------------------------------------------------------------------------
// The component

class Component;
std::mutex liveLock;
std::vector<std::weak_ptr<Component>> live;
std::vector<std::shared_ptr<Component>> stopped;  // dropped, not yet joined

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() : worker([this] { Run(); }) {}

  ~Component() { Join(); }

  // Asks the worker to stop after its current task; `Join` waits for that.
  void Stop() {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
    wake.notify_all();
  }

  void Join() {
    Stop();
    if (!worker.joinable()) return;
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();
    else
      worker.join();
  }

  bool Running() {
    std::lock_guard<std::mutex> guard(lock);
    return !stopping;
  }

  Value Call(std::string_view methodView, const Args& args) {
    const std::string method(methodView);
    const bool withReason = method == "markCloudDirty" || method == "saveCloudNow";
    Record("call:" + method + (withReason ? " " + Arg(args, 0) : std::string()));
    const Switch sw = SwitchFor(method);
    if (sw.throws) throw HostBridge::JavaError(method + " failed (direct stand-in switch)");

    if (method == "attachEngine") {
      const auto* proxy = args.empty() ? nullptr : std::get_if<std::shared_ptr<HostBridge::JavaProxy>>(&args[0]);
      if (proxy == nullptr || !*proxy) throw HostBridge::JavaError("attachEngine needs an event listener");
      std::lock_guard<std::mutex> guard(lock);
      eventProxy = *proxy;
      return {};
    }
    if (method == "initialize") return Initialize(Arg(args, 1));
    if (method == "installBuiltinUi") return !sw.fail;
    if (method == "bootstrap") {
      Post(sw, [this] { BootstrapRun(); }, [this, sw] {
        Send("BootstrapBlocked", {{"errorCode", sw.failCode.empty() ? "AUTH_NETWORK" : sw.failCode}});
      });
      return {};
    }
    if (method == "loginInteractive") {
      Post(sw, [this] { SignInAndReport(); }, [this, sw] {
        Send("LoginStateChanged", {{"state", "failed"}, {"errorCode", sw.failCode.empty() ? "AUTH_FAILED" : sw.failCode}});
      });
      return {};
    }
    if (method == "acceptLegalDocuments") {
      bool resume = false;
      {
        std::lock_guard<std::mutex> guard(lock);
        termsAccepted = true;
        resume = waitingForTerms;
        waitingForTerms = false;
      }
      if (resume) Post(sw, [this] { BootstrapRun(); }, {});
      return {};
    }
    if (method == "isSignedIn") {
      std::lock_guard<std::mutex> guard(lock);
      return signedIn;
    }
    if (method == "getUserId") {
      std::lock_guard<std::mutex> guard(lock);
      return signedIn ? Value(userId) : Value();
    }
    if (method == "getDisplayName") {
      std::lock_guard<std::mutex> guard(lock);
      return signedIn ? Value(displayName) : Value();
    }
    if (method == "canUsePayments") {
      std::lock_guard<std::mutex> guard(lock);
      return signedIn && PaymentsEnabled() && !sw.fail;
    }
    if (method == "startPurchase") return StartPurchase(Arg(args, 0), "direct_" + NewKey(), sw);
    if (method == "startConsumablePurchase") return StartPurchase(Arg(args, 0), Arg(args, 1), sw);
    if (method == "finishPurchase") {
      FinishPurchase(Arg(args, 0), args.size() > 1 && HostBridge::AsBool(args[1]), sw);
      return {};
    }
    if (method == "registerConsumableProducts") {
      std::lock_guard<std::mutex> guard(lock);
      registeredProducts = Arg(args, 0);
      return {};
    }
    if (method == "getLocalizedProductPrice") return PriceOf(Arg(args, 0));
    if (method == "setSnapshotProvider") {
      const auto* proxy = args.empty() ? nullptr : std::get_if<std::shared_ptr<HostBridge::JavaProxy>>(&args[0]);
      std::lock_guard<std::mutex> guard(lock);
      snapshotProxy = proxy != nullptr ? *proxy : nullptr;
      return {};
    }
    if (method == "markCloudDirty") {
      MarkCloudDirty(Arg(args, 0), sw);
      return {};
    }
    if (method == "saveCloudNow") {
      const std::string reason = Arg(args, 0);
      Post(sw, [this, reason] { Upload(reason); }, [this, reason] {
        Send("CloudSyncStateChanged", {{"state", "failed"}, {"reason", reason}, {"error", "CLOUD_UNAVAILABLE"}});
      });
      return {};
    }
    if (method == "checkpointCloudLocal") {
      std::lock_guard<std::mutex> guard(lock);
      return signedIn && !sw.fail;
    }
    if (method == "getCachedRemoteSnapshot") {
      std::string user;
      {
        std::lock_guard<std::mutex> guard(lock);
        if (!signedIn) return {};
        user = userId;
      }
      const auto text = Paths::ReadFile(StoreDir() / CloudFile(user));
      return text ? Value(*text) : Value();
    }
    if (method == "redeemCode") {
      const std::string code = Arg(args, 0);
      Post(sw, [this, code] { Redeem(code); }, [this, sw] {
        Send("RedeemResult", {{"ok", false}, {"errorCode", sw.failCode.empty() ? "NETWORK_ERROR" : sw.failCode},
                              {"message", "network unreachable"}, {"transactionKey", ""}, {"rewardJson", ""}});
      });
      return {};
    }
    if (method == "trackEvent") {
      std::lock_guard<std::mutex> guard(lock);
      ++telemetryQueued;
      return {};
    }
    if (method == "flushTelemetry") {
      int count = 0;
      {
        std::lock_guard<std::mutex> guard(lock);
        std::swap(count, telemetryQueued);
      }
      Post(sw, [this, count] { Send("TelemetryStateChanged", {{"state", "flushed"}, {"events", count}}); }, {});
      return {};
    }
    if (method == "requestStoreCatalog") {
      RequestStoreCatalog(Arg(args, 0), args.size() > 1 ? args[1] : Value(), sw);
      return {};
    }
    if (method == "signOut") return SignOut(sw);
    if (method == "signOutAndRestart") {
      SignOut(sw);
      return false;  // a desktop process cannot restart itself
    }
    if (method == "restartApplication") return false;
    if (method == "requestBootstrapExit") {
      const std::string reason = Arg(args, 0);
      Post(sw, [this, reason] { Send("BootstrapExitRequested", {{"reason", reason}}); }, {});
      return {};
    }
    if (method == "onHostResume" || method == "onHostPause" || method == "onHostDestroy") return {};
    if (method == "onHostStop") {
      bool dirty = false;
      {
        std::lock_guard<std::mutex> guard(lock);
        dirty = cloudDirty;
      }
      if (dirty) Post({}, [this] { Upload("host_stop"); }, {});
      return {};
    }
    throw HostBridge::JavaError("NoSuchMethodError: " + method);
  }

  bool SwitchAccount(const std::string& user, const std::string& name) {
    Post({}, [this, user, name] {
      {
        std::lock_guard<std::mutex> guard(lock);
        signedIn = true;
        userId = user;
        displayName = name;
      }
      Send("LoginStateChanged", {{"state", "signed_in"}, {"userId", user}});
      Send("BootstrapReady", {{"userId", user}, {"displayName", name}});
      DeliverUnfinishedOrders();
    }, {});
    return true;
  }

  void SendRawEventLater(const std::string& name, const std::string& payload) {
    Post({}, [this, name, payload] { SendText(name, payload); }, {});
  }

 private:
  // --- worker -------------------------------------------------------------------------------

  struct Task {
    Clock::time_point due;
    uint64_t order;
    std::function<void()> work;
  };

  // Runs `work` on the worker after the switch's delay; `failure` instead when the switch says
  // fail (or nothing when it has none); nothing at all on a time-out switch.
  void Post(const Switch& sw, std::function<void()> work, std::function<void()> failure) {
    if (sw.timeout) return;
    std::function<void()> chosen = sw.fail && failure ? std::move(failure) : std::move(work);
    if (!chosen) return;
    std::lock_guard<std::mutex> guard(lock);
    if (stopping) return;
    tasks.push_back({Clock::now() + std::chrono::milliseconds(sw.delayMs), ++taskOrder, std::move(chosen)});
    wake.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
      if (tasks.empty()) {
        wake.wait(guard);
        continue;
      }
      auto next = std::min_element(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
      });
      if (next->due > Clock::now()) {
        const Clock::time_point due = next->due;  // the list may grow while we wait
        wake.wait_until(guard, due);
        continue;
      }
      std::function<void()> work = std::move(next->work);
      tasks.erase(next);
      guard.unlock();
      try {
        work();
      } catch (const std::exception& e) {
        Log::Warning(std::string("[KestrelSDK] direct stand-in task failed: ") + e.what());
      }
      work = nullptr;
      guard.lock();
    }
  }

  // --- events -------------------------------------------------------------------------------

  void Send(const std::string& name, const Tree& payload) { SendText(name, Dump(payload)); }

  void SendText(const std::string& name, const std::string& payload) {
    const Switch sw = SwitchFor(name);
    if (sw.timeout) {
      Record("dropped:" + name + " " + payload);
      return;
    }
    if (sw.delayMs > 0) {
      Switch later;
      later.delayMs = sw.delayMs;
      Post(later, [this, name, payload] { Deliver(name, payload); }, {});
      return;
    }
    Deliver(name, payload);
  }

  void Deliver(const std::string& name, const std::string& payload) {
    std::shared_ptr<HostBridge::JavaProxy> proxy;
    {
      std::lock_guard<std::mutex> guard(lock);
      if (stopping) return;
      proxy = eventProxy;
    }
    if (!proxy) return;
    Record("event:" + name + " " + payload);
    try {
      proxy->Invoke("onEngineEvent", {name, payload});
    } catch (const std::exception& e) {
      Log::Warning(std::string("[KestrelSDK] event listener failed: ") + e.what());
    }
  }

  // --- configuration ------------------------------------------------------------------------

  Switch SwitchFor(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock);
    return ReadSwitch(switches, name);
  }

  Value Initialize(const std::string& configText) {
    Tree parsed = Tree::parse(configText, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
      throw HostBridge::JavaError("IllegalArgumentException: configuration is not a JSON object");
    Tree sws = parsed.contains("switches") && parsed["switches"].is_object() ? parsed["switches"] : Tree::object();
    if (const char* env = std::getenv("KESSDK_DIRECT_SWITCHES"); env != nullptr && *env != '\0') {
      Tree overlay = Tree::parse(env, nullptr, false);
      if (overlay.is_object()) {
        for (auto it = overlay.begin(); it != overlay.end(); ++it) sws[it.key()] = it.value();
      } else {
        Log::Warning("[KestrelSDK] KESSDK_DIRECT_SWITCHES is not a JSON object; ignored");
      }
    }
    std::string appId = parsed.value("appId", std::string());
    // The app key is a secret: it is checked for presence only and never written anywhere.
    std::string appKey = parsed.contains("appKey") && parsed["appKey"].is_string() ? parsed["appKey"].get<std::string>() : "";
    if (const char* envKey = std::getenv("KESSDK_DIRECT_APP_KEY"); envKey != nullptr && *envKey != '\0') appKey = envKey;
    {
      std::lock_guard<std::mutex> guard(lock);
      config = std::move(parsed);
      switches = std::move(sws);
    }
    Log::Info("[KestrelSDK] direct stand-in configured for app " + (appId.empty() ? std::string("(unnamed)") : appId) +
              (appKey.empty() ? ", no app key" : ", app key set"));
    const Switch sw = SwitchFor("initialize");  // the configuration's own switches apply from here
    if (sw.throws) throw HostBridge::JavaError("initialize failed (direct stand-in switch)");
    Post(sw, [this] {
      Send("OnInitResult", {{"ok", true}, {"errorCode", ""}});
      Send("SdkLog", {{"level", "info"}, {"message", "direct stand-in initialized"}});
    }, [this, sw] {
      Send("OnInitResult", {{"ok", false}, {"errorCode", sw.failCode.empty() ? "INIT_FAILED" : sw.failCode}});
    });
    return true;
  }

  Tree Section(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    const auto it = config.find(name);
    return it != config.end() && it->is_object() ? *it : Tree::object();
  }

  bool PaymentsEnabled() const {  // lock held
    const auto it = config.find("payments");
    if (it == config.end() || !it->is_object()) return true;
    return it->value("enabled", true);
  }

  Tree FindProduct(const std::string& productId) {
    const Tree catalog = Section("storeCatalog");
    const auto iap = catalog.find("iap");
    if (iap == catalog.end() || !iap->is_array()) return nullptr;
    for (const Tree& product : *iap)
      if (product.is_object() && product.value("productId", std::string()) == productId) return product;
    return nullptr;
  }

  Value PriceOf(const std::string& productId) {
    const Tree product = FindProduct(productId);
    if (!product.is_object() || !product.contains("priceUsd") || !product["priceUsd"].is_string()) return std::string();
    return "$" + product["priceUsd"].get<std::string>();
  }

  // --- sign-in ------------------------------------------------------------------------------

  // False when a new local account could not be stored: its id would not be stable, and the
  // cloud copy, orders and receipts of this launch would belong to nobody at the next.
  bool SignIn() {
    const Tree account = Section("account");
    std::string user = account.value("userId", std::string());
    if (user.empty()) {
      std::lock_guard<std::mutex> files(accountLock);
      Tree stored = ReadTree("account.json", Tree::object());
      user = stored.value("userId", std::string());
      if (user.empty()) {
        user = "local-" + NewKey().substr(0, 16);
        if (!WriteText("account.json", Dump(Tree{{"userId", user}}))) return false;
      }
    }
    const std::string name = account.value("displayName", std::string("Player"));
    std::lock_guard<std::mutex> guard(lock);
    signedIn = true;
    userId = user;
    displayName = name;
    return true;
  }

  void ReportAccountNotStored() {
    Send("LoginStateChanged", {{"state", "failed"}, {"errorCode", AccountNotStored}});
    Send("BootstrapBlocked", {{"errorCode", AccountNotStored}});
  }

  std::pair<std::string, std::string> Account() {
    std::lock_guard<std::mutex> guard(lock);
    return {userId, displayName};
  }

  void SignInAndReport() {
    if (!SignIn()) return ReportAccountNotStored();
    const auto [user, name] = Account();
    Send("LoginStateChanged", {{"state", "signed_in"}, {"userId", user}});
    Send("BootstrapReady", {{"userId", user}, {"displayName", name}});
  }

  void BootstrapRun() {
    Send("BootstrapProgress", {{"stage", "sign_in"}, {"progress", 0.25}});
    {
      const Tree account = Section("account");
      std::lock_guard<std::mutex> guard(lock);
      if (account.value("termsRequired", false) && !termsAccepted) {
        waitingForTerms = true;
      }
    }
    bool waiting;
    {
      std::lock_guard<std::mutex> guard(lock);
      waiting = waitingForTerms;
    }
    if (waiting) {
      Send("TermsRequired", Tree::object());
      return;
    }
    if (!SignIn()) return ReportAccountNotStored();
    const auto [user, name] = Account();
    Send("LoginStateChanged", {{"state", "signed_in"}, {"userId", user}});
    Send("BootstrapProgress", {{"stage", "cloud"}, {"progress", 0.6}});
    SyncAtStart();
    Send("BootstrapProgress", {{"stage", "ready"}, {"progress", 1.0}});
    Send("BootstrapReady", {{"userId", user}, {"displayName", name}});
    DeliverUnfinishedOrders();
  }

  Value SignOut(const Switch& sw) {
    // "signsOutAnyway": the call reports failure although the account is gone.
    const bool anyway = sw.options.value("signsOutAnyway", false);
    if (sw.fail && !anyway) return false;
    {
      std::lock_guard<std::mutex> guard(lock);
      signedIn = false;
      userId.clear();
      displayName.clear();
    }
    Post({}, [this] { Send("LoginStateChanged", {{"state", "signed_out"}}); }, {});
    return !sw.fail;
  }

  // --- cloud ----------------------------------------------------------------------------------

  static std::string CloudFile(const std::string& user) {
    std::string safe;
    for (char c : user) safe += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return "cloud_" + safe + ".json";
  }

  std::shared_ptr<HostBridge::JavaProxy> Provider() {
    std::lock_guard<std::mutex> guard(lock);
    return snapshotProxy;
  }

  // Brings the cloud copy and the game's state together at sign-in: a cloud copy with progress
  // replaces a local state without any ("auto"), or always ("preferRemote"); otherwise the
  // local state is uploaded when it has progress.
  void SyncAtStart() {
    auto provider = Provider();
    if (!provider) return;
    const auto [user, name] = Account();
    const std::string policy = Section("cloud").value("onBootstrap", std::string("auto"));
    Send("CloudSyncStateChanged", {{"state", "syncing"}});
    try {
      const std::string local = HostBridge::AsString(provider->Invoke("buildSnapshot", {}));
      const auto remote = Paths::ReadFile(StoreDir() / CloudFile(user));
      const bool localHas = HostBridge::AsBool(provider->Invoke("hasPersistableData", {local}));
      if (remote && !remote->empty() && *remote != "{}" && policy != "preferLocal") {
        const std::string migrated = HostBridge::AsString(provider->Invoke("migrateSnapshot", {*remote}));
        const bool remoteHas = HostBridge::AsBool(provider->Invoke("hasPersistableData", {migrated}));
        if (migrated != local && remoteHas && (policy == "preferRemote" || !localHas)) {
          const bool applied = HostBridge::AsBool(provider->Invoke("tryApplySnapshot", {local, migrated}));
          Send("CloudSyncStateChanged", {{"state", applied ? "applied" : "apply_skipped"}});
          return;
        }
      }
      if (localHas) {
        if (WriteText(CloudFile(user), local))
          Send("CloudSyncStateChanged", {{"state", "uploaded"}, {"reason", "bootstrap"}, {"bytes", local.size()}});
        else
          Send("CloudSyncStateChanged", {{"state", "failed"}, {"reason", "bootstrap"}, {"error", CloudNotStored}});
      } else {
        Send("CloudSyncStateChanged", {{"state", "synced"}});
      }
    } catch (const std::exception& e) {
      Send("CloudSyncStateChanged", {{"state", "failed"}, {"error", e.what()}});
    }
  }

  void MarkCloudDirty(const std::string& reason, const Switch& sw) {
    bool schedule = false;
    {
      std::lock_guard<std::mutex> guard(lock);
      cloudDirty = true;
      schedule = !uploadScheduled;
      uploadScheduled = true;
    }
    if (!schedule) return;
    Switch later = sw;
    later.delayMs = sw.delayMs + static_cast<int>(Section("cloud").value("dirtyDelayMs", 2000));
    Post(later, [this, reason] { Upload(reason); }, [this, reason] {
      {
        std::lock_guard<std::mutex> guard(lock);
        uploadScheduled = false;
      }
      Send("CloudSyncStateChanged", {{"state", "failed"}, {"reason", reason}, {"error", "CLOUD_UNAVAILABLE"}});
    });
  }

  void Upload(const std::string& reason) {
    auto provider = Provider();
    std::string user;
    {
      std::lock_guard<std::mutex> guard(lock);
      uploadScheduled = false;
      if (!signedIn || !provider) return;
      user = userId;
      cloudDirty = false;
    }
    Send("CloudSyncStateChanged", {{"state", "uploading"}, {"reason", reason}});
    try {
      const std::string text = HostBridge::AsString(provider->Invoke("buildSnapshot", {}));
      if (!WriteText(CloudFile(user), text)) {
        {
          std::lock_guard<std::mutex> guard(lock);
          cloudDirty = true;  // uploaded again at the next chance
        }
        Send("CloudSyncStateChanged", {{"state", "failed"}, {"reason", reason}, {"error", CloudNotStored}});
        return;
      }
      Send("CloudSyncStateChanged", {{"state", "uploaded"}, {"reason", reason}, {"bytes", text.size()}});
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> guard(lock);
      cloudDirty = true;
      Log::Warning(std::string("[KestrelSDK] direct stand-in upload failed: ") + e.what());
    }
  }

  // --- payments -------------------------------------------------------------------------------

  // Orders live in "orders.json" until finished with localHandled true; states "started",
  // "pending" and "paid". An order that is not paid when the process ends is paid at the next
  // bootstrap (test payments always go through), then delivered again like every paid one.
  Tree LoadOrders() { return ReadTree("orders.json", Tree::array()); }
  bool SaveOrders(const Tree& orders) { return WriteText("orders.json", Dump(orders)); }

  Tree VerifiedPayload(const Tree& order, const std::string& authority) {
    const std::string key = order.value("transactionKey", std::string());
    return Tree{{"transactionKey", key},
                {"authorityMode", authority},
                {"clientPurchaseId", order.value("clientPurchaseId", std::string())},
                {"productId", order.value("productId", std::string())},
                {"rewardJson", order.value("rewardJson", std::string())},
                {"source", order.value("source", std::string("purchase"))},
                {"grantId", "grant_" + key},
                {"projection", Tree{{"productId", order.value("productId", std::string())}, {"state", "paid"}}}};
  }

  Value StartPurchase(const std::string& productId, const std::string& clientPurchaseId, const Switch& sw) {
    std::string user;
    {
      std::lock_guard<std::mutex> guard(lock);
      if (!signedIn || !PaymentsEnabled()) return false;
      user = userId;
    }
    const auto startFailed = [this, productId, clientPurchaseId](const std::string& code, const std::string& billing) {
      Send("PurchaseStartFailed", {{"clientPurchaseId", clientPurchaseId}, {"productId", productId},
                                   {"errorCode", code}, {"billingResponseCode", billing}});
    };
    if (sw.fail) {
      const std::string code = sw.failCode.empty() ? "BILLING_UNAVAILABLE" : sw.failCode;
      const std::string billing = OptionText(sw, "billingResponseCode", "");
      Switch now;
      now.delayMs = sw.delayMs;
      Post(now, [startFailed, code, billing] { startFailed(code, billing); }, {});
      return true;
    }
    const Tree product = FindProduct(productId);
    bool busy;
    {
      std::lock_guard<std::mutex> guard(lock);
      busy = paymentOpen;
      if (product.is_object() && !busy) paymentOpen = true;
    }
    if (!product.is_object() || busy) {
      const std::string code = busy ? "PURCHASE_BUSY" : "PAYMENT_PRODUCT_INVALID";
      Post({}, [startFailed, code] { startFailed(code, ""); }, {});
      return true;
    }
    Tree rewards = product.contains("rewards") ? product["rewards"] : Tree::object();
    Tree order{{"transactionKey", "txn_" + NewKey()},
               {"clientPurchaseId", clientPurchaseId},
               {"productId", productId},
               {"accountId", user},
               {"rewardJson", Dump(Tree{{"rewards", rewards}})},
               {"state", "started"}};
    bool stored;
    {
      std::lock_guard<std::mutex> guard(ordersLock);
      Tree orders = LoadOrders();
      orders.push_back(order);
      stored = SaveOrders(orders);
    }
    // No payment without a stored order: it could be neither recovered nor finished.
    if (!stored) {
      std::lock_guard<std::mutex> guard(lock);
      paymentOpen = false;
      return false;
    }
    const std::string outcome = OptionText(sw, "outcome", "verified");
    const std::string authority = OptionText(sw, "authorityMode", DirectAuthority);
    Send("PurchaseStarted", {{"clientPurchaseId", clientPurchaseId}, {"productId", productId}});
    Send("PaymentUiStateChanged", {{"visible", true}});
    Switch payment = sw;
    payment.delayMs = sw.delayMs + static_cast<int>(Section("payments").value("paymentDelayMs", 200));
    Post(payment, [this, order, outcome, authority] { CompletePayment(order, outcome, authority); }, {});
    return true;
  }

  // A state that cannot be stored leaves the order "started": paid and delivered again at the
  // next bootstrap, so nothing is lost.
  void SetOrderState(const std::string& key, const std::string& state) {
    std::lock_guard<std::mutex> guard(ordersLock);
    Tree orders = LoadOrders();
    for (Tree& o : orders)
      if (o.value("transactionKey", std::string()) == key) o["state"] = state;
    SaveOrders(orders);
  }

  void RemoveOrder(const std::string& key) {
    std::lock_guard<std::mutex> guard(ordersLock);
    Tree orders = LoadOrders();
    Tree kept = Tree::array();
    for (Tree& o : orders)
      if (o.value("transactionKey", std::string()) != key) kept.push_back(o);
    SaveOrders(kept);
  }

  void CompletePayment(const Tree& order, const std::string& outcome, const std::string& authority) {
    const std::string key = order.value("transactionKey", std::string());
    const std::string cpid = order.value("clientPurchaseId", std::string());
    {
      std::lock_guard<std::mutex> guard(lock);
      paymentOpen = false;
    }
    if (outcome == "canceled") {
      RemoveOrder(key);
      Send("PaymentUiStateChanged", {{"visible", false}});
      Send("PurchaseCanceled", {{"clientPurchaseId", cpid}, {"errorCode", "USER_CANCELED"}});
      return;
    }
    if (outcome == "pending") {
      SetOrderState(key, "pending");
      Send("PaymentUiStateChanged", {{"visible", false}});
      Send("PurchasePending", {{"clientPurchaseId", cpid}});
      return;
    }
    SetOrderState(key, "paid");
    Send("PaymentUiStateChanged", {{"visible", false}});
    Send("PurchaseVerified", VerifiedPayload(order, authority));
    if (Section("payments").value("serverGrantResult", false)) Send("ServerGrantResult", VerifiedPayload(order, authority));
  }

  void DeliverUnfinishedOrders() {
    const auto [user, name] = Account();
    Tree mine = Tree::array();
    {
      std::lock_guard<std::mutex> guard(ordersLock);
      Tree orders = LoadOrders();
      bool changed = false;
      for (Tree& o : orders) {
        if (o.value("accountId", std::string()) != user) continue;
        if (o.value("state", std::string()) != "paid") {
          o["state"] = "paid";
          changed = true;
        }
        mine.push_back(o);
      }
      if (changed) SaveOrders(orders);
    }
    if (mine.empty()) return;
    Send("RecoveryStateChanged", {{"state", "recovering"}, {"orders", mine.size()}});
    for (const Tree& o : mine) Send("PurchaseVerified", VerifiedPayload(o, DirectAuthority));
    Send("RecoveryStateChanged", {{"state", "done"}});
  }

  void FinishPurchase(const std::string& key, bool localHandled, const Switch& sw) {
    if (sw.timeout) {
      Record("swallowed:finishPurchase " + key);
      return;
    }
    bool known = false;
    bool consumed = false;
    {
      std::lock_guard<std::mutex> guard(ordersLock);
      Tree orders = LoadOrders();
      Tree kept = Tree::array();
      for (Tree& o : orders) {
        if (o.value("transactionKey", std::string()) == key) {
          known = true;
          if (localHandled) continue;
        }
        kept.push_back(o);
      }
      // An order whose removal is not on disk stays open: delivered again, never lost.
      if (known && localHandled) consumed = SaveOrders(kept);
    }
    const std::string state = !known         ? "unknown_order"
                              : !localHandled ? "kept_for_recovery"
                              : consumed      ? "consumed"
                                              : "finish_not_stored";
    Post(sw, [this, key, localHandled, state] {
      Send("PurchaseFinished", {{"transactionKey", key}, {"localHandled", localHandled}, {"finalizationState", state}});
    }, {});
  }

  // --- gift codes -----------------------------------------------------------------------------

  void Redeem(const std::string& raw) {
    Send("RedeemStateChanged", {{"state", "redeeming"}});
    const auto answer = [this](bool ok, const std::string& code, const std::string& message, const std::string& key,
                               const std::string& rewardJson) {
      Send("RedeemResult", {{"ok", ok}, {"errorCode", code}, {"message", message}, {"transactionKey", key},
                            {"rewardJson", rewardJson}});
      Send("RedeemStateChanged", {{"state", "idle"}});
    };
    const std::string code = Trim(raw);
    std::string user;
    {
      std::lock_guard<std::mutex> guard(lock);
      user = signedIn ? userId : "";
    }
    if (user.empty()) return answer(false, "AUTH_NETWORK", "not signed in", "", "");
    if (code.empty()) return answer(false, "EMPTY_INPUT", "code cannot be empty", "", "");
    if (code.size() > 128) return answer(false, "EMPTY_INPUT", "code is too long", "", "");

    Tree entry;
    {
      std::lock_guard<std::mutex> guard(lock);
      const auto codes = config.find("giftCodes");
      if (codes != config.end() && codes->is_array())
        for (const Tree& c : *codes)
          if (c.is_object() && Lower(c.value("code", std::string())) == Lower(code)) entry = c;
    }
    if (!entry.is_object()) return answer(false, "SERVER_REJECTED", "gift code not found", "", "");
    if (entry.value("closed", false)) return answer(false, "ACTIVITY_UNAVAILABLE", "gift code event is closed", "", "");
    if (entry.value("expired", false)) return answer(false, "SERVER_REJECTED", "gift code expired", "", "");

    const std::string codeKey = Lower(code);
    std::string rewardJson;
    if (entry.contains("rewardJson") && entry["rewardJson"].is_string())
      rewardJson = entry["rewardJson"].get<std::string>();
    else if (entry.contains("rewards"))
      rewardJson = Dump(Tree{{"rewards", entry["rewards"]}});
    const int64_t uses = entry.value("usesPerAccount", int64_t{1});
    {
      std::lock_guard<std::mutex> guard(redeemLock);
      Tree used = ReadTree("redeemed.json", Tree::object());
      Tree& mine = used[user];
      if (!mine.is_object()) mine = Tree::object();
      const int64_t count = mine.value(codeKey, int64_t{0});
      if (count >= uses) {
        return answer(false, "SERVER_REJECTED", "you have reached the usage limit of this gift code", "", "");
      }
      mine[codeKey] = count + 1;
      // A use the server cannot record is not granted: the code stays redeemable.
      if (!WriteText("redeemed.json", Dump(used)))
        return answer(false, "SERVER_ERROR", "the redemption could not be recorded", "", "");
    }
    answer(true, "", "ok", "redeem_" + NewKey(), rewardJson);
  }

  // --- store catalog --------------------------------------------------------------------------

  void RequestStoreCatalog(const std::string& requestId, const Value& callback, const Switch& sw) {
    const auto* proxyPtr = std::get_if<std::shared_ptr<HostBridge::JavaProxy>>(&callback);
    if (proxyPtr == nullptr || !*proxyPtr) throw HostBridge::JavaError("requestStoreCatalog needs a callback");
    auto proxy = *proxyPtr;
    const auto answer = [this, requestId, proxy](const std::string& envelope, bool ok) {
      Record("catalog:" + envelope);
      try {
        proxy->Invoke("onStoreCatalogResult", {requestId, envelope});
      } catch (const std::exception& e) {
        Log::Warning(std::string("[KestrelSDK] store catalog callback failed: ") + e.what());
      }
      Send("StoreCatalogResult", {{"requestId", requestId}, {"ok", ok}});
    };
    if (sw.options.contains("respondWith") && sw.options["respondWith"].is_string()) {
      const std::string raw = sw.options["respondWith"].get<std::string>();
      Switch now;
      now.delayMs = sw.delayMs;
      now.timeout = sw.timeout;
      Post(now, [answer, raw] { answer(raw, false); }, {});
      return;
    }
    const int64_t status = sw.options.value("httpStatus", int64_t{sw.failCode.empty() ? 503 : 0});
    const std::string errorCode = sw.failCode;
    Post(sw, [this, answer] {
      Tree catalog = Section("storeCatalog");
      answer(Dump(Tree{{"httpStatus", 200}, {"code", 0}, {"message", "ok"}, {"data", catalog}, {"error_code", ""}}), true);
    }, [answer, status, errorCode] {
      answer(Dump(Tree{{"httpStatus", status}, {"code", -1}, {"message", "store unavailable"}, {"data", Tree::object()},
                       {"error_code", errorCode}}), false);
    });
  }

  // --- state ----------------------------------------------------------------------------------

  std::mutex lock;  // everything below except the files
  std::condition_variable wake;
  bool stopping = false;
  std::vector<Task> tasks;
  uint64_t taskOrder = 0;
  Tree config = Tree::object();
  Tree switches = Tree::object();
  std::shared_ptr<HostBridge::JavaProxy> eventProxy;
  std::shared_ptr<HostBridge::JavaProxy> snapshotProxy;
  bool signedIn = false;
  std::string userId;
  std::string displayName;
  bool termsAccepted = false;
  bool waitingForTerms = false;
  bool paymentOpen = false;
  bool cloudDirty = false;
  bool uploadScheduled = false;
  int telemetryQueued = 0;
  std::string registeredProducts;
  std::thread worker;     // last: starts after every member above exists
};

// The bridge object handed to the game; dropping it stops its component.
class BridgeObject final : public HostBridge::JavaObject {
 public:
  BridgeObject() : component(std::make_shared<Component>()) {
    std::lock_guard<std::mutex> guard(liveLock);
    live.push_back(component);
  }
  // A dropped bridge must not block its caller (the game's main thread) while the worker may be
  // waiting on that very thread: the worker is stopped now and joined later (Reap).
  ~BridgeObject() override {
    component->Stop();
    std::lock_guard<std::mutex> guard(liveLock);
    stopped.push_back(std::move(component));
  }
  Value Call(std::string_view method, const Args& args) override { return component->Call(method, args); }

 private:
  std::shared_ptr<Component> component;
};

class DesktopActivity final : public HostBridge::JavaObject {
 public:
  Value Call(std::string_view method, const Args&) override {
    throw HostBridge::JavaError("NoSuchMethodError: " + std::string(method));
  }
};

class DesktopHost final : public HostBridge::Host {
 public:
  std::shared_ptr<HostBridge::JavaObject> NewObject(std::string_view className) override {
    if (className != BridgeClass) throw HostBridge::JavaError("ClassNotFoundException: " + std::string(className));
    return std::make_shared<BridgeObject>();
  }
  std::shared_ptr<HostBridge::JavaObject> CurrentActivity() override { return activity; }

 private:
  std::shared_ptr<HostBridge::JavaObject> activity = std::make_shared<DesktopActivity>();
};

std::shared_ptr<Component> Newest() {
  std::lock_guard<std::mutex> guard(liveLock);
  live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (auto c = it->lock(); c && c->Running()) return c;
  return nullptr;
}

// Joins the workers of dropped bridges.
void Reap() {
  std::vector<std::shared_ptr<Component>> done;
  {
    std::lock_guard<std::mutex> guard(liveLock);
    done.swap(stopped);
  }
  for (auto& c : done) c->Join();
}

}  // namespace

void Install() {
  Reap();
  HostBridge::SetHost(std::make_shared<DesktopHost>());
}

void Uninstall() {
  HostBridge::SetHost(nullptr);
  Reap();
}

std::vector<std::string> Journal() {
  std::lock_guard<std::mutex> guard(journalLock);
  return journal;
}

void ClearJournal() {
  std::lock_guard<std::mutex> guard(journalLock);
  journal.clear();
}

size_t JournalCount(const std::string& prefix) {
  std::lock_guard<std::mutex> guard(journalLock);
  return static_cast<size_t>(std::count_if(journal.begin(), journal.end(),
                                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

size_t LiveComponents() {
  std::lock_guard<std::mutex> guard(liveLock);
  return static_cast<size_t>(std::count_if(live.begin(), live.end(), [](const auto& w) {
    auto c = w.lock();
    return c && c->Running();
  }));
}

bool SwitchAccount(const std::string& userId, const std::string& displayName) {
  auto component = Newest();
  return component && component->SwitchAccount(userId, displayName);
}

bool SendRawEvent(const std::string& eventName, const std::string& payloadJson) {
  auto component = Newest();
  if (!component) return false;
  component->SendRawEventLater(eventName, payloadJson);
  return true;
}

}  // namespace HostSdk
