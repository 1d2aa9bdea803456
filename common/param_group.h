// The "&param ... /" group that every program reads from standard input.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// One line of a written group: its keys in order, and a comment after them.
struct param_line {
  std::vector<std::string_view> keys;
  std::string_view comment = {};
};

// The group as another program hands it to the key table's owner: "&param",
// a line per layout line ("  key = value, key = value"), "/". A key whose
// logical key is false is left out, and so is a line left empty. Keys that
// the layout does not name are left to their presets; a layout that leaves out
// a key the run needs, or names a key the table lacks, is a fault of the
// program (std::logic_error). Texts are quoted with the apostrophe doubled,
// reals written so that they read back as the same 32 bits.
std::string write_param_group(std::span<const param_key> keys, std::span<const param_line> layout);

// "key = value, key = value": the named keys as the group writes them, for a
// line of a written group or a message that names the values.
std::string assignments_text(std::span<const param_key> keys, std::span<const std::string_view> names);

// A real as the group writes it: the shortest decimal without exponent that
// reads back as the same float; NaN, Infinity and -Infinity otherwise.
std::string exact_real_text(float value);

// The key table for --help: a line per key with its name, kind, preset
// ("none" when the group must set it), meaning and condition.
std::string describe_keys(std::span<const param_key> keys);

}  // namespace common
