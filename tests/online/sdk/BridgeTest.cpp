/*
 * Checks how KestrelSdkEngine talks to the native side, with a recording bridge in its place.
 * Calls go out through the engine's static methods, and the bridge keeps the proxies passed along
 * with them. A test answers by invoking such a proxy, usually from another thread, and
 * EngineMainThreadDispatcher holds the resulting work until the test thread calls Pump. Engine,
 * dispatcher and host are shared global state, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/host/HostBridge.h"
#include "online/sdk/EngineMainThreadDispatcher.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "online/sdk/SdkEvents.h"

using namespace KestrelSDK;
using HostBridge::Args;
using HostBridge::Value;

namespace {

// A native bridge that records calls and keeps the proxies it is given.
class RecordingBridge final : public HostBridge::JavaObject {
 public:
  // The lock covers the recorded state, as tests use threads. A later call to the same method
  // replaces the proxy kept for it.
  Value Call(std::string_view method, const Args& args) override {
    std::lock_guard<std::mutex> guard(lock);
    calls.emplace_back(method);
    for (const Value& a : args)
      if (auto p = std::get_if<std::shared_ptr<HostBridge::JavaProxy>>(&a)) proxies[std::string(method)] = *p;
    if (method == "requestStoreCatalog") lastRequestId = HostBridge::AsString(args.at(0));
    // Thrown after the call has been recorded, so a failed initialize still appears in calls. The
    // guard releases the lock on the way out.
    if (method == "initialize" && failInitialize) throw HostBridge::JavaError("bad config");
    if (method == "getCachedRemoteSnapshot") return {};
    return true;
  }
  // Gives null for a method that was never handed a proxy, which is why tests assert the result
  // before using it.
  std::shared_ptr<HostBridge::JavaProxy> Proxy(const std::string& method) {
    std::lock_guard<std::mutex> guard(lock);
    return proxies[method];
  }
  std::mutex lock;
  std::vector<std::string> calls;
  std::map<std::string, std::shared_ptr<HostBridge::JavaProxy>> proxies;
  std::string lastRequestId;
  bool failInitialize = false;
};

class RecordingHost final : public HostBridge::Host {
 public:
  // Hands out the same bridge each time, so its record outlives an engine reset; created tells how
  // often the engine asked for one.
  std::shared_ptr<HostBridge::JavaObject> NewObject(std::string_view) override {
    ++created;
    return bridge;
  }
  std::shared_ptr<HostBridge::JavaObject> CurrentActivity() override { return bridge; }
  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  int created = 0;
};

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineMainThreadDispatcher::Reset();
    KestrelSdkEngine::Reset();
    HostBridge::SetHost(host);
  }
  void TearDown() override {
    KestrelSdkEngine::Reset();
    EngineMainThreadDispatcher::Reset();
    HostBridge::SetHost(nullptr);
  }
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
};

// Overrides only building and applying, so the migrate and hasPersistableData checks run against
// the base class's own answers.
class CountingProvider final : public KestrelSdkSnapshotProvider {
 public:
  std::string BuildSnapshot() override { return state; }
  void ApplySnapshot(const std::string& dataJson) override {
    state = dataJson;
    ++applied;
  }
  std::string state = "{\"level\":1}";
  int applied = 0;
};

// Calls a proxy method from a component thread while the main thread keeps pumping.
Value InvokeFromComponentThread(const std::shared_ptr<HostBridge::JavaProxy>& proxy, const std::string& method,
                                const Args& args, std::string* error = nullptr) {
  Value result;
  // The main thread must keep pumping while the component thread is inside the proxy: a call that
  // waits for main-thread work would never return if this function went straight to join.
  std::atomic<bool> done{false};
  std::thread component([&] {
    try {
      result = proxy->Invoke(method, args);
    } catch (const std::exception& e) {
      // An exception leaving a thread's function would terminate the process, so its text is
      // handed back instead.
      if (error) *error = e.what();
    }
    // Set last, on success and failure alike; otherwise the pumping loop would stop too early or
    // never end.
    done = true;
  });
  while (!done) EngineMainThreadDispatcher::Pump();
  component.join();
  return result;
}

TEST_F(Bridge, WithoutABridgeCallsGiveTheirDefaults) {
  // A host is set but Initialize has not run. The final count shows that none of these calls
  // creates a bridge by itself.
  EXPECT_EQ(KestrelSdkEngine::GetCachedRemoteSnapshot(), "{}");
  EXPECT_FALSE(KestrelSdkEngine::StartConsumablePurchase("p", "c"));
  EXPECT_FALSE(KestrelSdkEngine::InstallBuiltinUi());
  EXPECT_FALSE(KestrelSdkEngine::SignOut());
  EXPECT_EQ(KestrelSdkEngine::GetUserId(), "");
  KestrelSdkEngine::Bootstrap();  // nothing happens
  EXPECT_EQ(host->created, 0);
}

TEST_F(Bridge, StoreCatalogBeforeInitializeAnswersNotReadyOnTheNextFrame) {
  EngineMainThreadDispatcher::EnsureExists();
  std::string answer;
  KestrelSdkEngine::RequestStoreCatalog([&](const std::string& r) { answer = r; });
  // The callback must not run inside the request itself; even this immediate refusal goes through
  // the dispatcher.
  EXPECT_EQ(answer, "");
  EngineMainThreadDispatcher::Pump();
  EXPECT_EQ(answer, KestrelSdkEngine::StoreCatalogNotReadyJson);
  EXPECT_NE(answer.find("\"error_code\":\"SDK_NOT_READY\""), std::string::npos);
}

TEST_F(Bridge, InitializeAttachesTheEventProxyAndEventsArriveOnTheMainThreadInOrder) {
  ASSERT_TRUE(KestrelSdkEngine::Initialize("{\"x\":1}"));
  EXPECT_TRUE(KestrelSdkEngine::Initialize("{}"));  // already initialised
  // attachEngine comes first, so the event proxy is in place before initialize runs. The second
  // Initialize reports success without reaching the bridge.
  EXPECT_EQ(host->bridge->calls, (std::vector<std::string>{"attachEngine", "initialize"}));
  std::vector<std::string> seen;
  const auto mainThread = std::this_thread::get_id();
  bool onMain = true;
  KestrelSdkEngine::AddOnEvent([&](const std::string& name, const std::string& payload) {
    seen.push_back(name + payload);
    onMain = onMain && std::this_thread::get_id() == mainThread;
  });
  auto events = host->bridge->Proxy("attachEngine");
  ASSERT_TRUE(events);
  std::thread([&] {
    events->Invoke("onEngineEvent", {std::string("A"), std::string("{}")});
    events->Invoke("onEngineEvent", {std::string("B"), std::string("{\"n\":1}")});
  }).join();
  // The sending thread has been joined, so both events have been handed over, yet no handler runs
  // before Pump. One Pump then delivers both in the order sent.
  EXPECT_TRUE(seen.empty());
  EngineMainThreadDispatcher::Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"A{}", "B{\"n\":1}"}));
  EXPECT_TRUE(onMain);
}

TEST_F(Bridge, AFailingInitializeEmitsConfigInvalidAndKeepsTheBridge) {
  Log::Capture log;
  host->bridge->failInitialize = true;
  std::string payload;
  KestrelSdkEngine::AddOnEvent([&](const std::string& name, const std::string& p) {
    if (name == SdkEvents::OnInitResult) payload = p;
  });
  // The handler is added beforehand because the failure is emitted during this call, with no Pump
  // in between.
  EXPECT_FALSE(KestrelSdkEngine::Initialize("{}"));
  EXPECT_EQ(payload, "{\"ok\":false,\"errorCode\":\"CONFIG_INVALID\"}");  // at once, not queued
  EXPECT_TRUE(log.Has(Log::Level::Error, "[KestrelSDK] init failed: bad config"));
  EXPECT_FALSE(KestrelSdkEngine::IsInitialized());
  EXPECT_TRUE(KestrelSdkEngine::HasBridge());
  EXPECT_FALSE(KestrelSdkEngine::StartConsumablePurchase("p", "c"));  // not initialised
}

TEST_F(Bridge, InitializeOffTheMainThreadIsRefused) {
  EngineMainThreadDispatcher::EnsureExists();
  Log::Capture log;
  bool result = true;
  std::thread([&] { result = KestrelSdkEngine::Initialize("{}"); }).join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.Has(Log::Level::Error, "[KestrelSDK] Initialize must be called from the Engine main thread."));
  // The refusal comes before the host is asked for a bridge.
  EXPECT_EQ(host->created, 0);
}

TEST_F(Bridge, ColdStartResetForgetsTheBridge) {
  ASSERT_TRUE(KestrelSdkEngine::Initialize("{}"));
  KestrelSdkEngine::ResetForColdStart();
  EXPECT_FALSE(KestrelSdkEngine::StartConsumablePurchase("p", "c"));
  EXPECT_EQ(KestrelSdkEngine::GetCachedRemoteSnapshot(), "{}");
  ASSERT_TRUE(KestrelSdkEngine::Initialize("{}"));
  // One object from each Initialize: the reset dropped the first, so the second call had to ask
  // again.
  EXPECT_EQ(host->created, 2);
}

TEST_F(Bridge, HandlersRunOnACopySoUnsubscribingDuringDeliveryIsSafeAndFailuresAreContained) {
  Log::Capture log;
  std::vector<std::string> calls;
  // Captured by reference, since the id is known only after AddOnEvent returns and the handler
  // needs it when it runs.
  KestrelSdkEngine::HandlerId self = 0;
  self = KestrelSdkEngine::AddOnEvent([&](const std::string&, const std::string&) {
    calls.push_back("self");
    KestrelSdkEngine::RemoveOnEvent(self);
  });
  KestrelSdkEngine::AddOnEvent([&](const std::string&, const std::string&) { throw std::runtime_error("bad handler"); });
  KestrelSdkEngine::AddOnEvent([&](const std::string&, const std::string&) { calls.push_back("last"); });
  KestrelSdkEngine::RemoveOnEvent(9999);  // not subscribed: nothing
  KestrelSdkEngine::Emit("E", "{}");
  KestrelSdkEngine::Emit("E", "{}");
  // The first Emit reaches self and last despite the throwing handler between them; the second
  // finds self gone and adds only last.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "last", "last"}));
  EXPECT_TRUE(log.Has(Log::Level::Error, "[KestrelSDK] handler error: bad handler"));
}

TEST_F(Bridge, CatalogCallbackWithAnotherIdIsIgnoredAndARepeatedAnswerCountsOnce) {
  ASSERT_TRUE(KestrelSdkEngine::Initialize("{}"));
  std::vector<std::string> answers;
  KestrelSdkEngine::RequestStoreCatalog([&](const std::string& r) { answers.push_back(r); });
  auto proxy = host->bridge->Proxy("requestStoreCatalog");
  ASSERT_TRUE(proxy);
  const std::string id = host->bridge->lastRequestId;
  EXPECT_EQ(id.size(), 32u);
  // An answer under a foreign id is dropped without using up the request, which stays pending for
  // its own answer.
  std::thread([&] { proxy->Invoke("onStoreCatalogResult", {std::string("other"), std::string("{\"x\":1}")}); }).join();
  EngineMainThreadDispatcher::Pump();
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(KestrelSdkEngine::PendingStoreCatalogRequests(), 1u);
  std::thread([&] {
    // Empty text reaches the callback as an empty object. This first answer also ends the request,
    // so the later one finds nothing to complete.
    proxy->Invoke("onStoreCatalogResult", {id, std::string("")});
    proxy->Invoke("onStoreCatalogResult", {id, std::string("{\"late\":1}")});
  }).join();
  EngineMainThreadDispatcher::Pump();
  EXPECT_EQ(answers, (std::vector<std::string>{"{}"}));
  EXPECT_EQ(KestrelSdkEngine::PendingStoreCatalogRequests(), 0u);
}

TEST_F(Bridge, SnapshotProxyRunsTheProviderOnTheMainThread) {
  ASSERT_TRUE(KestrelSdkEngine::Initialize("{}"));
  auto provider = std::make_shared<CountingProvider>();
  KestrelSdkEngine::SetSnapshotProvider(provider);
  auto proxy = host->bridge->Proxy("setSnapshotProvider");
  ASSERT_TRUE(proxy);

  EXPECT_EQ(HostBridge::AsString(InvokeFromComponentThread(proxy, "buildSnapshot", {})), "{\"level\":1}");
  EXPECT_EQ(HostBridge::AsString(InvokeFromComponentThread(proxy, "migrateSnapshot", {std::string("{\"v\":0}")})),
            "{\"v\":0}");
  EXPECT_FALSE(HostBridge::AsBool(InvokeFromComponentThread(proxy, "hasPersistableData", {std::string("{}")})));

  // The guarded apply happens only against exactly the current text.
  EXPECT_FALSE(HostBridge::AsBool(InvokeFromComponentThread(
      proxy, "tryApplySnapshot", {std::string("{\"level\":2}"), std::string("{\"level\":9}")})));
  // The expected text said level 2 while the state held level 1, so the provider was not touched.
  EXPECT_EQ(provider->applied, 0);
  EXPECT_TRUE(HostBridge::AsBool(InvokeFromComponentThread(
      proxy, "tryApplySnapshot", {std::string("{\"level\":1}"), std::string("{\"level\":9}")})));
  EXPECT_EQ(provider->state, "{\"level\":9}");

  // Blank text counts as empty. The failure travels back through the proxy to the calling thread,
  // where the helper catches it and copies its message.
  provider->state = "   ";
  std::string error;
  InvokeFromComponentThread(proxy, "buildSnapshot", {}, &error);
  EXPECT_EQ(error, "Snapshot provider returned an empty snapshot.");
}

}  // namespace
