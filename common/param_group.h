// The "&param ... /" group that every program reads from standard input.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/values.h"

namespace common {

using preset_value = std::variant<std::int32_t, float, bool, std::string_view>;

// One key of a program's param group, all that is said about it: its name,
// where its value goes (and so its kind), its preset, when a run needs it and
// its meaning. A key without preset is needed by every run, or, with
// `needed_when`, only by runs in which that logical key is true.
struct param_key {
  std::string_view name;
  value_ref storage;
  std::optional<preset_value> preset = std::nullopt;
  std::string_view meaning = {};      // one line for --help
  std::string_view needed_when = {};  // a logical key of the same table
  bool assigned = false;              // set by read_param_group when the group gives a value
};

// Stores each key's preset, then reads `input` up to the slash that ends the
// first group named param and stores every value it assigns. Throws run_error
// naming the problem: no group, an unknown key, a value not of its key's kind,
// the input ending inside the group.
void read_param_group(std::istream& input, std::span<param_key> keys);

// True when the key has a value: a preset or an assignment in the group.
bool is_defined(const param_key& key);

// Throws run_error naming the key when the run needs it and it has no value.
void require_defined(std::span<const param_key> keys, std::string_view name);

// Checks, in table order, every key that the run needs, after
// read_param_group: a key without preset, unless its logical key is false.
// Throws run_error naming the first one without value.
void require_needed_keys(std::span<const param_key> keys);

// The key table for --help: a line per key with its name, kind, preset
// ("none" when the group must set it), meaning and condition.
std::string describe_keys(std::span<const param_key> keys);

}  // namespace common
