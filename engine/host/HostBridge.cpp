/*
 * Holds the installed Host behind a mutex and reads Value variants without throwing.
 */
#include "engine/host/HostBridge.h"

#include <mutex>

namespace HostBridge {

namespace {
std::mutex hostLock;
std::shared_ptr<Host> installed;
}  // namespace

void SetHost(std::shared_ptr<Host> host) {
  std::lock_guard<std::mutex> guard(hostLock);
  installed = std::move(host);
}

std::shared_ptr<Host> CurrentHost() {
  std::lock_guard<std::mutex> guard(hostLock);
  // Returns a shared reference, so a caller's host stays alive even if SetHost replaces it
  // meanwhile.
  return installed;
}

bool AsBool(const Value& value) {
  const bool* b = std::get_if<bool>(&value);
  return b != nullptr && *b;
}

int64_t AsLong(const Value& value) {
  // Kinds are not converted: a Value holding true reads as 0 here.
  const int64_t* n = std::get_if<int64_t>(&value);
  return n != nullptr ? *n : 0;
}

std::string AsString(const Value& value) {
  const std::string* s = std::get_if<std::string>(&value);
  return s != nullptr ? *s : std::string();
}

bool IsNull(const Value& value) { return std::holds_alternative<std::monostate>(value); }

}  // namespace HostBridge
