/*
 * Forwards the static calls and the handle's methods to the single ToastHost. Show goes through
 * Instance(), which builds the host when needed; closing, hiding, clearing and resetting check
 * HasInstance() first, so they never create a canvas with nothing on it.
 */
#include "app/toast/Toast.h"

#include "app/toast/ToastHost.h"
#include "engine/Node.h"
#include "save/CoinToast.h"

bool ToastHandle::IsActive() const {
  const auto e = entry.lock();
  return e && !e->finished;
}

void ToastHandle::Close() const {
  const auto e = entry.lock();
  if (!e || e->finished || !ToastHost::HasInstance()) return;
  ToastHost::Instance()->Close(e);
}

ToastHandle Toast::Show(const std::string& text, const ToastOptions& options) {
  return ToastHost::Instance()->Enqueue(text, options);
}

void Toast::HideAll() {
  if (ToastHost::HasInstance()) ToastHost::Instance()->HideAll();
}

void Toast::ClearByKey(const std::string& mergeKey) {
  if (ToastHost::HasInstance()) ToastHost::Instance()->ClearByKey(mergeKey);
}

void Toast::InstallCoinToast() {
  CoinToast::SetPresenter([](const CoinToast::Request& request) {
    ToastOptions options;
    options.mergeKey = request.mergeKey;
    options.mergeValue = request.mergeValue;
    options.mergeText = request.mergeText;
    // The raw text stays empty because the host builds the real one from mergeText and the merged
    // total.
    Show("", options);
  });
}

void Toast::Reset() {
  if (ToastHost::HasInstance()) Node::DestroyImmediate(ToastHost::Instance()->GetNode());
}
