#pragma once
// The message of a caught failure, for the bridge's log lines.

#include <exception>
#include <string>

namespace KestrelSDK {

inline std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace KestrelSDK
