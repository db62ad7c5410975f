#pragma once
// Reading SDK event payloads. Never throws: a payload that is not a JSON object reads as empty.

#include <string>
#include <string_view>

#include "save/MiniJson.h"

class SdkPayload {
 public:
  static MiniJson::Object Parse(std::string_view payloadJson);
  // The member as invariant text (digits for numbers, "True"/"False" for booleans, compact JSON
  // for arrays and objects); empty when absent or null.
  static std::string Str(const MiniJson::Object& payload, std::string_view key);
  // True only for the JSON value true.
  static bool Bool(const MiniJson::Object& payload, std::string_view key);

 private:
  static std::string Text(const MiniJson::Value& value);
};
