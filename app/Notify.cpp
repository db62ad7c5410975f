/*
 * Shows a toast under its merge key, then tells Shown's listeners.
 */
#include "app/Notify.h"

#include "app/toast/Toast.h"

void Notify::Toast(const std::string& text, const std::string& mergeKey) {
  ToastOptions options;
  options.mergeKey = mergeKey;
  ::Toast::Show(text, options);
  Shown.Raise(text, mergeKey);
}
