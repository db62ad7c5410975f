#pragma once
// The save file format: one compact JSON object (UTF-8, no white space) with the record's keys in
// its field order, pending entries and rewards as objects in their field order. Reading takes the
// keys in any order, ignores unknown keys, leaves absent (or null) keys at their zero value and
// refuses values of the wrong type, integers out of range and nesting deeper than MaxDepth.
// Neither reading nor writing migrates; SaveManager does that. Also used for the cloud envelope.

#include <string>
#include <string_view>

#include "save/SaveData.h"

namespace SaveJson {

constexpr int MaxDepth = 64;

std::string Write(const SaveData& data);

// Maps the text to a record; false with a short error text when it cannot.
bool TryRead(std::string_view text, SaveData& out, std::string& error);

// The same for the record held by one member of an outer object (the cloud envelope's "save").
// A missing or null member is an error.
bool TryReadMember(std::string_view text, std::string_view member, SaveData& out, std::string& error);

}  // namespace SaveJson
