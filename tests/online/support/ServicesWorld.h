#pragma once
// The online services on a test world: a fresh save in the temporary data directory, a fake shell
// that records toasts and screens, the bootstrap installed on a host node, and the configuration
// served to the bootstrap from the test (with the stand-in's switches). CrashProcess and
// Relaunch play a process that dies and starts again on the same disk.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/OnlineShell.h"
#include "tests/online/support/OnlineWorld.h"

namespace OnlineTest {

// The game's online services (start-up, cloud, gift codes, purchases, store, account, shell) back
// to their start state; any world that runs them resets them through this one list.
void ResetOnlineServices();

class FakeShell final : public OnlineShell {
 public:
  void ShowToast(const std::string& text, const std::string& mergeKey) override { toasts.emplace_back(text, mergeKey); }
  void HideAllToasts() override { ++hides; }
  bool IsBootScreenShown() override { return screen == "Boot"; }
  void ShowBootScreen() override { screen = "Boot"; }
  void ShowHomeScreen() override { screen = "Home"; }
  void CloseGiftCodePanel() override { ++panelCloses; }

  std::vector<std::pair<std::string, std::string>> toasts;
  std::string screen = "Boot";
  int hides = 0;
  int panelCloses = 0;

  std::vector<std::string> Texts(const std::string& mergeKey) const {
    std::vector<std::string> out;
    for (const auto& [text, key] : toasts)
      if (key == mergeKey) out.push_back(text);
    return out;
  }
};

class ServicesWorld : public OnlineWorld {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The configuration the bootstrap reads next; none makes the read fail.
  void ServeConfig(std::optional<std::string> config) { servedConfig = std::move(config); }
  // Installs the bootstrap on a new host node and begins.
  void Launch();
  // Launch, then frames until the account is ready.
  void LaunchReady();
  // The process dies (memory state gone, disk kept) and starts again.
  void CrashProcess();
  void Relaunch();

  int Coins() const;
  size_t PendingPurchases() const;
  size_t PendingRedeems() const;

  std::shared_ptr<FakeShell> shell;
  std::optional<std::string> servedConfig;

 private:
  void ResetServices();
};

}  // namespace OnlineTest
