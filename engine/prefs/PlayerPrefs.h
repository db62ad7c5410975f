#pragma once
// The key-value preference store: ints, floats and strings by key, kept in memory and written to
// "prefs.json" in the data directory by Save (the flush). Saving writes a temporary file, syncs
// it and renames it over the old one, so a crash leaves either the old or the new store, never a
// torn one. The store is read on first use; an unreadable file is set aside as
// "prefs.json.corrupt" (with a warning) and the store starts empty.
//
// Each key holds one value of one type; reading it as another type gives the default, as does a
// missing key. Non-finite floats cannot be stored (a warning, the key is left unchanged).
// Thread-safe, though the game uses it from the main thread only.

#include <filesystem>
#include <string>

class PlayerPrefs {
 public:
  static constexpr const char* FileName = "prefs.json";

  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  // Writes the store if anything changed since the last save; false (with an error logged) when
  // the file cannot be written, in which case the changes stay in memory for the next try.
  static bool Save();
  static std::filesystem::path FilePath();

  // Forgets the in-memory store, unsaved changes included; the next use reads the file again
  // (from the data directory in force then). For tests and log-out.
  static void Reset();
};
