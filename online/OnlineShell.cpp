/*
 * Keeps one shared shell and passes the static forwarders on to it. They copy the pointer first,
 * so the shell stays alive for the whole call even if Install or Reset replaces it meanwhile.
 */
#include "online/OnlineShell.h"

namespace {
std::shared_ptr<OnlineShell> installed;
}

Event<> OnlineShell::ShopOpened;
Event<> OnlineShell::ShopClosed;

void OnlineShell::Install(std::shared_ptr<OnlineShell> shell) { installed = std::move(shell); }
std::shared_ptr<OnlineShell> OnlineShell::Current() { return installed; }

void OnlineShell::Toast(const std::string& text, const std::string& mergeKey) {
  if (auto shell = installed) shell->ShowToast(text, mergeKey);
}
void OnlineShell::HideToasts() {
  if (auto shell = installed) shell->HideAllToasts();
}
// False when no shell is installed.
bool OnlineShell::BootScreenShown() {
  auto shell = installed;
  return shell && shell->IsBootScreenShown();
}
void OnlineShell::ShowBoot() {
  if (auto shell = installed) shell->ShowBootScreen();
}
void OnlineShell::ShowHome() {
  if (auto shell = installed) shell->ShowHomeScreen();
}
void OnlineShell::CloseGiftCode() {
  if (auto shell = installed) shell->CloseGiftCodePanel();
}

void OnlineShell::Reset() {
  installed.reset();
  ShopOpened.Clear();
  ShopClosed.Clear();
}
