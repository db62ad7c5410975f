/*
 * Keeps one process-wide JSON object of preferences behind a mutex, filled from disk by the first
 * getter, setter or delete and written back by Save. Values and Find expect the caller to hold the
 * lock, while Put takes it itself; the mutex is not recursive, so Put must not be called with the
 * lock held. Changes set a dirty flag, which Save clears once the file is written.
 */
#include "engine/prefs/PlayerPrefs.h"

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/Log.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/Paths.h"

namespace {

using Json = nlohmann::ordered_json;

struct Store {
  std::mutex lock;
  bool loaded = false;
  bool dirty = false;
  Json values = Json::object();
};

Store& S() {
  static Store store;
  return store;
}

void SetAside(const std::filesystem::path& file, const std::string& why) {
  std::filesystem::path aside = file;
  aside += ".corrupt";
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  Log::Warning("[Prefs] " + file.string() + " is unreadable (" + why + "); kept as " + aside.filename().string() +
               ", starting empty");
}

// Loads on first use; the lock is held.
Json& Values(Store& s) {
  if (s.loaded) return s.values;
  // Set before the read, so a missing or unreadable file is tried once and not again on each call
  // until Reset.
  s.loaded = true;
  s.dirty = false;
  s.values = Json::object();
  const auto file = PlayerPrefs::FilePath();
  const auto text = Paths::ReadFile(file);
  if (!text) return s.values;  // no store yet
  try {
    Json parsed = Json::parse(*text);
    // Valid JSON such as [1,2] still ends here, because the rest of the code looks values up by
    // key.
    if (!parsed.is_object()) {
      SetAside(file, "not a JSON object");
      return s.values;
    }
    // Replaced only after every check has passed; the failure paths return the empty object set
    // above.
    s.values = std::move(parsed);
  } catch (const Json::exception& e) {
    SetAside(file, e.what());
  }
  return s.values;
}

// The pointer leads into the store itself, so use it only while the lock is held and before the
// store changes.
const Json* Find(Store& s, const std::string& key) {
  const Json& values = Values(s);
  const auto it = values.find(key);
  return it == values.end() ? nullptr : &*it;
}

void Put(const std::string& key, Json value) {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Json& values = Values(s);
  values[key] = std::move(value);
  s.dirty = true;
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) { Put(key, value); }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  const Json* v = Find(s, key);
  // Also true for unsigned numbers, the form the parser gives to non-negative integers.
  if (!v || !v->is_number_integer()) return defaultValue;
  if (v->is_number_unsigned()) {
    const auto n = v->get<unsigned long long>();
    // A file may hold more than an int can: 3000000000 gives the default instead of a wrapped
    // value.
    return n > INT32_MAX ? defaultValue : static_cast<int>(n);
  }
  const auto n = v->get<long long>();
  return n < INT32_MIN || n > INT32_MAX ? defaultValue : static_cast<int>(n);
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
  if (!std::isfinite(value)) {
    Log::Warning("[Prefs] " + key + ": a float that is not finite cannot be stored");
    return;
  }
  Put(key, static_cast<double>(value));
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  const Json* v = Find(s, key);
  // An integer does not count as a float: 2 in the file gives the default, 2.0 is read.
  if (!v || !v->is_number_float()) return defaultValue;
  return static_cast<float>(v->get<double>());
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Put(key, value); }

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  const Json* v = Find(s, key);
  if (!v || !v->is_string()) return defaultValue;
  return v->get<std::string>();
}

bool PlayerPrefs::HasKey(const std::string& key) {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return Find(s, key) != nullptr;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  // Deleting an absent key leaves the flag alone, so it causes no write.
  if (Values(s).erase(key) > 0) s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  // Going through Values marks the store as loaded; otherwise Save would skip the write and the
  // next read would bring the old keys back.
  Values(s) = Json::object();
  s.dirty = true;
}

bool PlayerPrefs::Save() {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.loaded || !s.dirty) return true;
  std::string text;
  try {
    // Invalid UTF-8 in a string is replaced rather than refusing the whole store.
    text = s.values.dump(1, '\t', false, Json::error_handler_t::replace);
  } catch (const Json::exception& e) {
    Log::Error(std::string("[Prefs] cannot encode the store: ") + e.what());
    return false;
  }
  std::string error;
  const auto file = FilePath();
  if (!AtomicFile::Write(file, text + "\n", error)) {
    Log::Error("[Prefs] cannot write " + file.string() + ": " + error);
    return false;
  }
  // Reached only after a successful write, so a failed one is tried again by the next Save.
  s.dirty = false;
  return true;
}

std::filesystem::path PlayerPrefs::FilePath() { return Paths::DataDir() / FileName; }

void PlayerPrefs::Reset() {
  Store& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.loaded = false;
  s.dirty = false;
  s.values = Json::object();
}
