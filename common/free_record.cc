#include "common/free_record.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "common/plain_record.h"

namespace common {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ends_bare_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool is_quote(char c) { return c == '\'' || c == '"'; }

// A value as it stands in the record: its text (quotes removed) and how many
// items it fills.
struct scanned_value {
  std::string_view text;
  bool quoted = false;
  bool null = false;  // "r*" with no value: r items keep their values
  std::int64_t count = 1;
};

enum class quoted_result { ok, bad, end };

// Reads the record's lines one after another, remembering where it stands.
class record_cursor {
 public:
  explicit record_cursor(text_source& source) : source_(source) {}

  // Moves to the next character that is not a blank, fetching lines as
  // needed; a line end separates values like a blank. False at the end of the file.
  bool skip_blanks() {
    for (;;) {
      while (position_ < line_.size() && is_blank(line_[position_])) ++position_;
      if (has_line_ && position_ < line_.size()) return true;
      if (!source_.next_line(line_)) return false;
      has_line_ = true;
      position_ = 0;
    }
  }

  char current() const { return line_[position_]; }
  void advance() { ++position_; }

  // A bare value up to the next separator. It stops before a quote that
  // follows an asterisk, where a repeat count precedes a quoted text.
  std::string_view take_bare() {
    const std::size_t begin = position_;
    while (position_ < line_.size() && !ends_bare_value(line_[position_])) {
      if (position_ > begin && line_[position_ - 1] == '*' && is_quote(line_[position_])) break;
      ++position_;
    }
    return line_.substr(begin, position_ - begin);
  }

  bool at_quote() const { return position_ < line_.size() && is_quote(line_[position_]); }

  // Whether nothing but blanks follows on the current line.
  bool rest_of_line_is_blank() const {
    for (std::size_t i = position_; i < line_.size(); ++i) {
      if (!is_blank(line_[i])) return false;
    }
    return true;
  }

  // Reads a quoted text starting at its opening mark; the closing mark written
  // twice stands for one mark. A text may run on over a line end.
  quoted_result take_quoted(std::string& text) {
    const char mark = line_[position_++];
    text.clear();
    for (;;) {
      if (position_ >= line_.size()) {
        if (!source_.next_line(line_)) return quoted_result::end;
        position_ = 0;
        continue;
      }
      const char c = line_[position_++];
      if (c != mark) {
        text.push_back(c);
        continue;
      }
      if (position_ < line_.size() && line_[position_] == mark) {
        text.push_back(mark);
        ++position_;
        continue;
      }
      const bool separated = position_ >= line_.size() || ends_bare_value(line_[position_]);
      return separated ? quoted_result::ok : quoted_result::bad;
    }
  }

 private:
  text_source& source_;
  std::string_view line_;
  std::size_t position_ = 0;
  bool has_line_ = false;
};

// "r*v": a positive count r, an asterisk and the value (or nothing, for r null values).
bool split_repeat(std::string_view token, std::int64_t& count, std::string_view& rest) {
  const std::size_t star = token.find('*');
  if (star == std::string_view::npos || star == 0) return false;
  std::int64_t r = 0;
  for (std::size_t i = 0; i < star; ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    if (r < 1000000000) r = r * 10 + (token[i] - '0');
  }
  count = r;
  rest = token.substr(star + 1);
  return true;
}

enum class scan_result { value, bad, end };

scan_result scan_quoted(record_cursor& cursor, scanned_value& value, std::string& quoted_text) {
  switch (cursor.take_quoted(quoted_text)) {
    case quoted_result::bad: return scan_result::bad;
    case quoted_result::end: return scan_result::end;
    case quoted_result::ok: break;
  }
  value.text = quoted_text;
  value.quoted = true;
  return scan_result::value;
}

scan_result scan_value(record_cursor& cursor, scanned_value& value, std::string& quoted_text) {
  value = scanned_value{};
  if (cursor.at_quote()) return scan_quoted(cursor, value, quoted_text);
  const std::string_view token = cursor.take_bare();
  std::string_view rest;
  if (!split_repeat(token, value.count, rest)) {
    value.text = token;
    return scan_result::value;
  }
  if (value.count < 1) return scan_result::bad;
  if (!rest.empty()) {
    value.text = rest;
    return scan_result::value;
  }
  // "r*'text'" repeats a quoted text; "r*" alone stands for r null values.
  if (cursor.at_quote()) return scan_quoted(cursor, value, quoted_text);
  value.null = true;
  return scan_result::value;
}

// The end of a text or logical value that starts at p, or null when it needs
// the general reader.
const char* scan_plain_other(const char* p, const char* end, const value_ref& item) {
  const char* const begin = p;
  while (p < end && plain::class_of(*p) == plain::value_char) ++p;
  if (p < end && plain::class_of(*p) == plain::general_char) return nullptr;
  return convert_value({begin, static_cast<std::size_t>(p - begin)}, item) ? p : nullptr;
}

}  // namespace

bool plain::convert_long_real(std::string_view text, float& target) {
  const char first = text[0] == '-' && text.size() > 1 ? text[1] : text[0];
  if ((first < '0' || first > '9') && first != '.') return false;
  float value = 0.0f;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  target = value;
  return true;
}

bool read_plain_record(std::string_view line, std::span<const value_ref> items) {
  const char* p = line.data();
  const char* const end = p + line.size();
  bool comma_allowed = false;
  for (const value_ref& item : items) {
    p = plain::skip_to_value(p, end, comma_allowed);
    if (p == nullptr) return false;
    switch (item.kind) {
      case value_kind::integer: p = plain::scan_integer(p, end, *static_cast<std::int32_t*>(item.target)); break;
      case value_kind::real: p = plain::scan_real(p, end, *static_cast<float*>(item.target)); break;
      default: p = scan_plain_other(p, end, item); break;
    }
    if (p == nullptr) return false;
    comma_allowed = true;
  }
  return true;
}

record_outcome read_free_record(text_source& source, std::span<const value_ref> items) {
  std::string_view line;
  if (items.empty()) return read_free_record_general(source, items);
  if (!source.next_line(line)) return record_outcome::end;
  if (read_plain_record(line, items)) return record_outcome::ok;
  source.reread_line();
  return read_free_record_general(source, items);
}

namespace {

// The general reader; with `comma_ended`, a line that ends in a comma while
// items remain makes the record bad and sets it.
record_outcome read_general_record(text_source& source, std::span<const value_ref> items, bool* comma_ended) {
  std::string& quoted_text = source.scratch();
  record_cursor cursor(source);
  std::size_t next_item = 0;
  std::size_t values_read = 0;  // items given a value, not left by a null one
  bool after_separator = true;  // a comma here stands for a null value
  while (next_item < items.size()) {
    if (!cursor.skip_blanks()) return record_outcome::end;
    const char c = cursor.current();
    if (c == ',') {
      cursor.advance();
      if (after_separator) ++next_item;
      after_separator = true;
      // Checked also when a null value fills the last item ("...,0,,"): that
      // record too lacks its value.
      if (comma_ended != nullptr && values_read < items.size() && cursor.rest_of_line_is_blank()) {
        *comma_ended = true;
        return record_outcome::bad;
      }
      continue;
    }
    if (c == '/') return record_outcome::ok;
    scanned_value value;
    switch (scan_value(cursor, value, quoted_text)) {
      case scan_result::bad: return record_outcome::bad;
      case scan_result::end: return record_outcome::end;
      case scan_result::value: break;
    }
    for (std::int64_t copy = 0; copy < value.count && next_item < items.size(); ++copy, ++next_item) {
      if (value.null) continue;
      const value_ref& item = items[next_item];
      if (value.quoted && item.kind != value_kind::text) return record_outcome::bad;
      if (!convert_value(value.text, item)) return record_outcome::bad;
      ++values_read;
    }
    after_separator = false;
  }
  return record_outcome::ok;
}

}  // namespace

record_outcome read_free_record_general(text_source& source, std::span<const value_ref> items) {
  return read_general_record(source, items, nullptr);
}

record_outcome read_free_record_general(text_source& source, std::span<const value_ref> items, bool& comma_ended) {
  comma_ended = false;
  return read_general_record(source, items, &comma_ended);
}

}  // namespace common
