/*
 * Reads a param group from a stream into the storage that a key table points to, and writes such a
 * table back as a group. Reading stores presets first, then group_reader walks the stream one
 * character ahead, find_key matches each name, and read_assignment_value converts the value and
 * marks the key as assigned. The checks of needed keys and the writer both read logical conditions
 * from that same storage, so it must be filled before they run. Faults in the input raise
 * run_error; a layout that does not fit its table raises std::logic_error.
 */
#include "common/param_group.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <stdexcept>
#include <string>

#include "common/joined.h"
#include "common/number_text.h"
#include "common/run_error.h"

namespace common {

namespace {

// Kept as an int, as peek and get return it, so that it differs from every byte; the character
// tests below are false for it.
constexpr int end_of_input = std::char_traits<char>::eof();

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_line_end(int c) { return c == '\n'; }
bool is_name_char(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
char lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); }

std::string_view kind_name(value_kind kind) {
  switch (kind) {
    case value_kind::text: return "a text";
    case value_kind::integer: return "an integer";
    case value_kind::logical: return "a logical value";
    case value_kind::real: return "a real number";
  }
  return "a value";
}

// The type held by the preset, not the key's kind, decides what is written through the untyped
// pointer, so a table must pair a float preset with a real key and so on.
void store_preset(const param_key& key) {
  const value_ref& target = key.storage;
  std::visit(
      [&](const auto& preset) {
        using preset_type = std::decay_t<decltype(preset)>;
        if constexpr (std::is_same_v<preset_type, std::string_view>) {
          store_text(static_cast<char*>(target.target), target.length, preset);
        } else {
          *static_cast<preset_type*>(target.target) = preset;
        }
      },
      *key.preset);
}

class group_reader {
 public:
  explicit group_reader(std::istream& input) : input_(input) {}

  int peek() { return input_.peek(); }
  int get() { return input_.get(); }

  void skip_comment() {
    for (int c = get(); c != end_of_input && !is_line_end(c); c = get()) {
    }
  }

  // Folds to lower case, which makes names in the group case-insensitive. Empty when the next
  // character is no name character, and that character stays unread.
  std::string take_name() {
    std::string name;
    while (is_name_char(peek())) name.push_back(lower(get()));
    return name;
  }

  // Passes over everything up to "&param" followed by a blank, comma or line end.
  void find_group_start() {
    for (int c = get(); c != end_of_input; c = get()) {
      if (c == '!') {
        skip_comment();
      } else if (c == '&') {
        // The whole name is taken before it is compared: "&PARAM," matches, while "&params" does
        // not and the search goes on.
        const std::string name = take_name();
        const int after = peek();
        if (name == "param" && (is_blank(after) || is_line_end(after) || after == ',')) return;
      }
    }
    throw run_error("no &param group on standard input");
  }

  // Blanks, commas, line ends and comments between assignments.
  int skip_separators() {
    for (;;) {
      const int c = peek();
      if (is_blank(c) || is_line_end(c) || c == ',') {
        get();
      } else if (c == '!') {
        skip_comment();
      } else {
        // Returned without being consumed, so the caller can tell a name from the closing slash or
        // the end of the input.
        return c;
      }
    }
  }

  // Unlike skip_separators this stops at a comma, which after an equals sign means an empty value.
  int skip_blanks_and_line_ends() {
    for (;;) {
      const int c = peek();
      if (is_blank(c) || is_line_end(c)) {
        get();
      } else if (c == '!') {
        skip_comment();
      } else {
        return c;
      }
    }
  }

  // A text between apostrophes or quotation marks; the mark written twice stands for one.
  std::string take_quoted() {
    const int mark = get();
    std::string text;
    for (;;) {
      const int c = get();
      if (c == end_of_input) throw run_error("the param group ends inside a quoted text");
      if (c != mark) {
        text.push_back(static_cast<char>(c));
      } else if (peek() == mark) {
        // For 'it''s' the first inner mark sees the second one ahead, and the pair adds a single
        // apostrophe.
        text.push_back(static_cast<char>(get()));
      } else {
        return text;
      }
    }
  }

  // Stops before a slash, so an unquoted a/b yields only a and the slash then closes the group;
  // paths with slashes need quotes.
  std::string take_bare() {
    std::string text;
    for (int c = peek(); c != end_of_input && !is_blank(c) && !is_line_end(c) && c != ',' && c != '/' && c != '!';
         c = peek()) {
      text.push_back(static_cast<char>(get()));
    }
    return text;
  }

 private:
  std::istream& input_;
};

param_key& find_key(std::span<param_key> keys, std::string_view name) {
  for (param_key& key : keys) {
    if (key.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(key.name[i]) == name[i];
    if (same) return key;
  }
  throw run_error("unknown key '" + std::string(name) + "' in the param group");
}

// Reads the value after "key =". An empty value (a comma or the closing slash
// right after the equals sign) leaves the key as it was.
void read_assignment_value(group_reader& reader, param_key& key) {
  const int c = reader.skip_blanks_and_line_ends();
  if (c == end_of_input) throw run_error("the param group ends after '" + std::string(key.name) + " ='");
  // The mark stays unread: skip_separators passes the comma, and the slash ends the group in
  // read_param_group.
  if (c == ',' || c == '/') return;
  const bool quoted = c == '\'' || c == '"';
  std::string text = quoted ? reader.take_quoted() : reader.take_bare();
  // "1*value" is a repeat count of one, as in records.
  if (!quoted) {
    const std::size_t star = text.find('*');
    // Holds only when digits alone precede the star: "1*0.5" becomes "0.5", while "*x" and "a*b"
    // stay whole.
    if (star != std::string::npos && star > 0 && text.find_first_not_of("0123456789") == star) {
      text.erase(0, star + 1);
      // A bare "1*" is an empty value too, so the key keeps what it had.
      if (text.empty()) return;
    }
  }
  // Texts of the group name files, and no file name holds a NUL byte: the
  // name would be cut there and another file read or written in its place.
  if (key.storage.kind == value_kind::text && text.find('\0') != std::string::npos) {
    throw run_error("key '" + std::string(key.name) + "' in the param group: a file name cannot hold a NUL byte");
  }
  // A text cut to its field would name another file; blanks past the field
  // are no part of the name.
  if (key.storage.kind == value_kind::text) {
    const std::size_t length = text.find_last_not_of(' ') + 1;  // 0 for an empty or blank text
    if (length > key.storage.length) {
      throw run_error("key '" + std::string(key.name) + "' in the param group: the text of " + std::to_string(length) +
                      " characters is longer than the limit of " + std::to_string(key.storage.length));
    }
  }
  // A quoted value is taken only for text keys, so '5' for an integer key fails here without
  // reaching convert_value.
  const bool converted = (!quoted || key.storage.kind == value_kind::text) && convert_value(text, key.storage);
  if (!converted) {
    throw run_error("key '" + std::string(key.name) + "' in the param group: '" + text + "' is not " +
                    std::string(kind_name(key.storage.kind)));
  }
  // Reached only after a successful conversion; an empty value returns earlier and so does not
  // make a key without preset defined.
  key.assigned = true;
}

}  // namespace

void read_param_group(std::istream& input, std::span<param_key> keys) {
  for (param_key& key : keys) {
    key.assigned = false;
    // Presets go in before any input is read, so keys the group omits hold them and assignments
    // overwrite them.
    if (key.preset) store_preset(key);
  }
  group_reader reader(input);
  reader.find_group_start();
  for (;;) {
    const int c = reader.skip_separators();
    if (c == '/') return;  // nothing after the slash is read
    if (c == end_of_input) throw run_error("the param group has no closing slash");
    if (!is_name_char(c)) {
      throw run_error(std::string("unexpected character '") + static_cast<char>(c) + "' in the param group");
    }
    const std::string name = reader.take_name();
    param_key& key = find_key(keys, name);
    // The equals sign may stand on a later line or after a comment; it is only peeked at here and
    // consumed below.
    if (reader.skip_blanks_and_line_ends() != '=') {
      throw run_error("key '" + std::string(key.name) + "' in the param group has no '='");
    }
    reader.get();
    read_assignment_value(reader, key);
  }
}

bool is_defined(const param_key& key) { return key.assigned || key.preset.has_value(); }

namespace {

// Compares names exactly, unlike find_key, so needed_when has to repeat the table's own spelling.
const param_key& key_named(std::span<const param_key> keys, std::string_view name) {
  for (const param_key& key : keys) {
    if (key.name == name) return key;
  }
  throw run_error("no key '" + std::string(name) + "' is declared");
}

bool condition_holds(std::span<const param_key> keys, std::string_view logical_key) {
  const param_key& condition = key_named(keys, logical_key);
  // The kind is tested before the cast, so a condition key of another kind counts as false and its
  // storage is not read as a bool.
  return condition.storage.kind == value_kind::logical && *static_cast<const bool*>(condition.storage.target);
}

std::string kind_word(value_kind kind) {
  switch (kind) {
    case value_kind::text: return "text";
    case value_kind::integer: return "integer";
    case value_kind::logical: return "logical";
    case value_kind::real: return "real";
  }
  return "value";
}

std::string preset_text(const param_key& key) {
  if (!key.preset) return "none";
  return std::visit(
      [](const auto& preset) -> std::string {
        using preset_type = std::decay_t<decltype(preset)>;
        if constexpr (std::is_same_v<preset_type, bool>) {
          return preset ? ".true." : ".false.";
        } else if constexpr (std::is_same_v<preset_type, float>) {
          std::string written = shortest_text(preset);
          // A whole number gets a point to show that it is real: 5 becomes 5.0. Texts with an
          // exponent, nan and inf contain e or n and stay as they are.
          if (written.find_first_of(".en") == std::string::npos) written += ".0";
          return written;
        } else if constexpr (std::is_same_v<preset_type, std::string_view>) {
          return "'" + std::string(preset) + "'";
        } else {
          return std::to_string(preset);
        }
      },
      *key.preset);
}

// Adds one blank even when the line already exceeds the width, so neighbouring columns never run
// together.
void pad_to(std::string& line, std::size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
  line.push_back(' ');
}

}  // namespace

void require_needed_keys(std::span<const param_key> keys) {
  for (const param_key& key : keys) {
    if (key.needed_when.empty() || condition_holds(keys, key.needed_when)) require_defined(keys, key.name);
  }
}

std::string describe_keys(std::span<const param_key> keys) {
  std::size_t name_width = 0;
  std::size_t preset_width = 0;
  for (const param_key& key : keys) {
    name_width = std::max(name_width, key.name.size());
    preset_width = std::max(preset_width, preset_text(key).size());
  }
  std::string text;
  std::string line;
  for (const param_key& key : keys) {
    line = "  ";
    line += key.name;
    pad_to(line, 2 + name_width + 1);
    line += kind_word(key.storage.kind);
    // With a longest name of 4 characters, the kind starts after 8 characters and the preset after
    // 17; the 8 added here leaves room for "integer" and "logical", the longest kind words.
    pad_to(line, 2 + name_width + 2 + 8);
    line += preset_text(key);
    pad_to(line, 2 + name_width + 2 + 8 + 1 + preset_width + 1);
    line += key.meaning;
    if (!key.needed_when.empty()) line += " (if " + std::string(key.needed_when) + ")";
    text += line + "\n";
  }
  return text;
}

void require_defined(std::span<const param_key> keys, std::string_view name) {
  for (const param_key& key : keys) {
    if (key.name == name) {
      if (!is_defined(key)) throw run_error("the param group does not set the key '" + std::string(name) + "'");
      return;
    }
  }
  throw run_error("no key '" + std::string(name) + "' is declared");
}

std::string exact_real_text(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return shortest_fixed_text(value);
}

namespace {

// The inverse of take_quoted: it's becomes 'it''s'.
std::string quoted_text(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += c;
  }
  return quoted + "'";
}

std::string written_value(const value_ref& value) {
  switch (value.kind) {
    case value_kind::text: {
      std::string_view text(static_cast<const char*>(value.target), value.length);
      // Blanks at the field's end are no part of the text, as in read_assignment_value; an
      // all-blank field is written as ''.
      const std::size_t length = text.find_last_not_of(' ');
      return quoted_text(text.substr(0, length == std::string_view::npos ? 0 : length + 1));
    }
    case value_kind::integer: return std::to_string(*static_cast<const std::int32_t*>(value.target));
    case value_kind::logical: return *static_cast<const bool*>(value.target) ? ".true." : ".false.";
    case value_kind::real: return exact_real_text(*static_cast<const float*>(value.target));
  }
  return {};
}

bool is_written(std::span<const param_key> keys, const param_key& key) {
  return key.needed_when.empty() || condition_holds(keys, key.needed_when);
}

// A missing name is a std::logic_error here, not the run_error of key_named, because the layout
// comes from the program and not from its input.
const param_key& layout_key(std::span<const param_key> keys, std::string_view name) {
  for (const param_key& key : keys) {
    if (key.name == name) return key;
  }
  throw std::logic_error("the layout of the param group names the key '" + std::string(name) +
                         "', which its table lacks");
}

void require_laid_out(std::span<const param_key> keys, std::span<const param_line> layout) {
  for (const param_key& key : keys) {
    if (key.preset || !is_written(keys, key)) continue;
    bool named = false;
    for (const param_line& line : layout) {
      named = named || std::find(line.keys.begin(), line.keys.end(), key.name) != line.keys.end();
    }
    if (!named) {
      throw std::logic_error("the layout of the param group leaves out the key '" + std::string(key.name) +
                             "', which the run needs");
    }
  }
}

}  // namespace

std::string assignments_text(std::span<const param_key> keys, std::span<const std::string_view> names) {
  std::vector<std::string_view> written;
  for (const std::string_view name : names) {
    // Names are filtered before joining, so no stray comma remains; layout_key throws for an
    // unknown name before its condition is looked at.
    if (is_written(keys, layout_key(keys, name))) written.push_back(name);
  }
  return joined(written, ", ", [&](std::string_view name) {
    const param_key& key = layout_key(keys, name);
    return std::string(key.name) + " = " + written_value(key.storage);
  });
}

std::string write_param_group(std::span<const param_key> keys, std::span<const param_line> layout) {
  require_laid_out(keys, layout);
  std::string text = "&param\n";
  for (const param_line& line : layout) {
    const std::string assignments = assignments_text(keys, line.keys);
    // Skips the line's comment together with its keys, for example when all of them hang on a
    // false logical key.
    if (assignments.empty()) continue;
    text += "  " + assignments;
    if (!line.comment.empty()) text += "   ! " + std::string(line.comment);
    text += "\n";
  }
  return text + "/\n";
}

}  // namespace common
