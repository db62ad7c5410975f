/*
 * Runs the online services against a fake shell and a configuration served from memory. SetUp
 * clears the services before installing the web factory and shell, since the reset would remove
 * them again. Launch starts the bootstrap, and CrashProcess followed by Relaunch replays a restart
 * on the same directory.
 */
#include "tests/online/support/ServicesWorld.h"

#include "engine/Node.h"
#include "engine/tween/Tweens.h"
#include "online/CloudSave.h"
#include "online/GiftCodeService.h"
#include "online/PurchaseService.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/StoreCatalogService.h"
#include "online/StoreRemote.h"
#include "online/WebGet.h"
#include "online/sdk/KestrelSdkEngine.h"
#include "save/Inventory.h"
#include "save/SaveManager.h"

namespace OnlineTest {

namespace {

// A request that is finished from the start; an absent text plays a failed read.
class ServedGet final : public WebGet {
 public:
  explicit ServedGet(std::optional<std::string> text) : text(std::move(text)) {}
  bool IsDone() override { return true; }
  bool Succeeded() override { return text.has_value(); }
  std::string Text() override { return text.value_or(""); }
  std::string Error() override { return "file not found"; }

 private:
  std::optional<std::string> text;
};

}  // namespace

void ResetOnlineServices() {
  SdkBootstrap::ResetAll();
  CloudSave::ResetAll();
  GiftCodeService::Reset();
  PurchaseService::Reset();
  StoreRemote::Reset();
  StoreCatalogService::Reset();
  SdkAccount::Reset();
  OnlineShell::Reset();
}

void ServicesWorld::ResetServices() {
  ResetOnlineServices();
  Inventory::Reset();
  SaveManager::Reset();
  Tweens::Reset();
  // The installed factory captures the fixture's this pointer, so it must not outlive the test.
  WebGet::SetFactory({});
}

void ServicesWorld::SetUp() {
  OnlineWorld::SetUp();
  ResetServices();
  servedConfig = Config();
  // servedConfig is read when a request is made, so a later ServeConfig call affects the next
  // request.
  WebGet::SetFactory([this](const std::string&, double) { return std::make_unique<ServedGet>(servedConfig); });
  shell = std::make_shared<FakeShell>();
  OnlineShell::Install(shell);
  SaveManager::Load();
}

void ServicesWorld::TearDown() {
  // Services go first, while the engine, host and data directory they use still exist.
  ResetServices();
  OnlineWorld::TearDown();
}

void ServicesWorld::Launch() {
  Node* host = Node::Create("[App]");
  host->DontDestroyOnLoad();
  SdkBootstrap::Install(host);
  SdkBootstrap::Begin();
}

void ServicesWorld::LaunchReady() {
  Launch();
  // A failed ASSERT here returns only from LaunchReady; the calling test continues.
  ASSERT_TRUE(PumpUntil([] { return SdkAccount::IsReady; })) << SdkBootstrap::StatusText;
}

void ServicesWorld::CrashProcess() {
  OnlineWorld::CrashProcess();
  const auto served = servedConfig;
  ResetServices();
  servedConfig = served;
  WebGet::SetFactory([this](const std::string&, double) { return std::make_unique<ServedGet>(servedConfig); });
  // The new shell starts with no recorded toasts, so checks after a crash see only what came
  // later.
  shell = std::make_shared<FakeShell>();
  OnlineShell::Install(shell);
}

void ServicesWorld::Relaunch() {
  // CrashProcess leaves the save unloaded, so it is read back from disk before the services start.
  SaveManager::Load();
  LaunchReady();
}

int ServicesWorld::Coins() const { return SaveManager::Data().coins; }
size_t ServicesWorld::PendingPurchases() const { return SaveManager::Data().pendingPurchases.size(); }
size_t ServicesWorld::PendingRedeems() const { return SaveManager::Data().pendingRedeems.size(); }

}  // namespace OnlineTest
