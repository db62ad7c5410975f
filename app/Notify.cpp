#include "app/Notify.h"

#include "engine/Log.h"
#ifdef MJ_HAVE_TOAST
#include "app/toast/Toast.h"
#endif

void Notify::Toast(const std::string& text, const std::string& mergeKey) {
#ifdef MJ_HAVE_TOAST
  ToastOptions options;
  options.mergeKey = mergeKey;
  ::Toast::Show(text, options);
#endif
  Shown.Raise(text, mergeKey);
}
