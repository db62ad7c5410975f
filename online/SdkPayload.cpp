/*
 * Turns event payloads into plain values: Parse yields the object, then Str and Bool read members
 * from it, with missing ones giving empty text or false.
 */
#include "online/SdkPayload.h"

MiniJson::Object SdkPayload::Parse(std::string_view payloadJson) {
  MiniJson::Value root;
  if (!MiniJson::TryParse(payloadJson, root) || !root.IsObject()) return {};
  // Moves the members out of the local root, which saves a copy.
  return std::move(root.AsObject());
}

std::string SdkPayload::Str(const MiniJson::Object& payload, std::string_view key) {
  const MiniJson::Value* v = payload.Find(key);
  if (v == nullptr) return "";
  try {
    return Text(*v);
  } catch (const std::exception&) {
    return "";  // a number with no JSON form (an overflowing exponent)
  }
}

// Numbers become text, so an id sent as 42 or as "42" reads the same.
std::string SdkPayload::Text(const MiniJson::Value& value) {
  const MiniJson::Value* v = &value;
  switch (v->kind()) {
    case MiniJson::Kind::Null: return "";
    case MiniJson::Kind::Bool: return v->AsBool() ? "True" : "False";
    case MiniJson::Kind::Int: return std::to_string(v->AsInt());
    case MiniJson::Kind::Double: return MiniJson::FormatDouble(v->AsDouble());
    case MiniJson::Kind::String: return v->AsString();
    default: return MiniJson::Serialize(*v);
  }
}

bool SdkPayload::Bool(const MiniJson::Object& payload, std::string_view key) {
  const MiniJson::Value* v = payload.Find(key);
  // The text "true" and the number 1 both give false.
  return v != nullptr && v->IsBool() && v->AsBool();
}
