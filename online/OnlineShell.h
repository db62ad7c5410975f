#pragma once
// What the online services need from the application shell: toasts, the boot and home screens,
// the gift-code panel. The app installs its implementation at start-up; without one (tools,
// tests that do not care) every call does nothing. Main thread only.

#include <memory>
#include <string>

#include "engine/Event.h"

class OnlineShell {
 public:
  virtual ~OnlineShell() = default;

  // A toast with the service's merge key ("purchase", "redeem", "logout").
  virtual void ShowToast(const std::string& text, const std::string& mergeKey) = 0;
  virtual void HideAllToasts() = 0;
  virtual bool IsBootScreenShown() = 0;
  virtual void ShowBootScreen() = 0;
  virtual void ShowHomeScreen() = 0;
  virtual void CloseGiftCodePanel() = 0;

  static void Install(std::shared_ptr<OnlineShell> shell);
  static std::shared_ptr<OnlineShell> Current();

  // Forwarders to the installed shell.
  static void Toast(const std::string& text, const std::string& mergeKey);
  static void HideToasts();
  static bool BootScreenShown();
  static void ShowBoot();
  static void ShowHome();
  static void CloseGiftCode();

  // Raised by the shop dialog when it opens and closes.
  static Event<> ShopOpened;
  static Event<> ShopClosed;

  // No shell, no listeners (tests).
  static void Reset();
};
