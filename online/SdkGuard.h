#pragma once
// Every call from the game into the SDK bridge goes through here. The bridge lets a failure of
// the native layer reach its caller; the game contains it at the call: the failure is logged as
// an error with the calling service's tag and the call is answered with a fallback, so no SDK
// failure ends the game or cuts the caller's own bookkeeping (toasts, Busy, saves, pending
// records) short. Main thread.

#include <functional>
#include <string_view>
#include <utility>

namespace SdkGuard {

// Runs `call`; false when it failed, logged as tag + what + " failed in the SDK: " + message.
bool Run(std::string_view tag, std::string_view what, const std::function<void()>& call);

// The answer of `call`, or `fallback` when it failed (logged as by Run).
template <class T, class Call>
T Ask(std::string_view tag, std::string_view what, T fallback, Call&& call) {
  T answer = std::move(fallback);
  Run(tag, what, [&] { answer = call(); });
  return answer;
}

}  // namespace SdkGuard
