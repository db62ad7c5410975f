/*
 * Turns any exception from an SDK call into a logged error and false, reading its text while the
 * handler still holds it.
 */
#include "online/SdkGuard.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "online/sdk/ErrorText.h"

bool SdkGuard::Run(std::string_view tag, std::string_view what, const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (...) {
    Log::Error(std::string(tag) + std::string(what) + " failed in the SDK: " +
               KestrelSDK::ErrorText(std::current_exception()));
    return false;
  }
}
