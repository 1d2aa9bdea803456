/*
 * Splits a text held in memory into records and fields in one forward pass. next() skips blank
 * lines and then collects fields up to a line end or the end of the text, leaving quoted ones to
 * quoted_field; both advance the same position and line count. Fields are views into the text,
 * except quoted ones with doubled quotes, whose plain copies the reader owns until the next call.
 */
#include "siteprep/csv_reader.h"

#include "common/run_error.h"

namespace siteprep {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

csv_reader::csv_reader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {
  // On a text shorter than three bytes substr gives a shorter view, which simply does not match.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

std::string_view csv_reader::quoted_field(std::string_view name) {
  // Kept because line_ moves on through a field of several lines, and the message should name the
  // line where the quote opened.
  const std::size_t opening_line = line_;
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  bool doubled = false;
  while (true) {
    const std::size_t quote = text_.find('"', pos_);
    if (quote == std::string_view::npos) {
      throw common::run_error(std::string(name) + ", line " + std::to_string(opening_line) +
                              ": a quoted field is not closed");
    }
    // Line feeds inside the quotes count too, so that later messages still name the right line.
    for (std::size_t i = pos_; i < quote; ++i) line_ += text_[i] == '\n' ? 1 : 0;
    if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
      doubled = true;
      // Steps over both quotes of the pair, so the second is not taken for the closing one.
      pos_ = quote + 2;
      continue;
    }
    pos_ = quote + 1;
    std::string_view inside = text_.substr(start, quote - start);
    if (!doubled) return inside;
    std::string plain;
    for (std::size_t i = 0; i < inside.size(); ++i) {
      plain += inside[i];
      // Every quote left inside is the first of a pair: it is copied and its partner skipped, so
      // a""b becomes a"b.
      if (inside[i] == '"') ++i;
    }
    // A deque keeps its elements in place when it grows, so views of earlier fields of this record
    // stay valid.
    unquoted_.push_back(std::move(plain));
    return unquoted_.back();
  }
}

bool csv_reader::next(std::vector<std::string_view>& fields, std::string_view name) {
  fields.clear();
  unquoted_.clear();
  // Blank lines (also CRLF ones) hold no record.
  while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  if (pos_ >= text_.size()) return false;
  record_line_ = line_;
  while (true) {
    std::string_view field;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      field = quoted_field(name);
      while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
      const bool at_end = pos_ >= text_.size() || text_[pos_] == delimiter_ || text_[pos_] == '\n' ||
                          (text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n'));
      if (!at_end) {
        throw common::run_error(std::string(name) + ", line " + std::to_string(line_) +
                                ": text after the closing quote of a field");
      }
    } else {
      std::size_t end = pos_;
      while (end < text_.size() && text_[end] != delimiter_ && text_[end] != '\n') ++end;
      field = text_.substr(pos_, end - pos_);
      // Only a carriage return right before the line end is dropped; one elsewhere in the field
      // stays part of it.
      if (!field.empty() && field.back() == '\r' && (end == text_.size() || text_[end] == '\n')) field.remove_suffix(1);
      pos_ = end;
    }
    fields.push_back(field);
    if (pos_ < text_.size() && text_[pos_] == delimiter_) {
      ++pos_;
      if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
        // A delimiter at the end of the line leaves an empty last field.
        fields.push_back({});
      } else {
        // In a,,b the next turn reads an empty field, while a,b, has had its empty third field
        // added above.
        continue;
      }
    }
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
      ++line_;
    }
    return true;
  }
}

}  // namespace siteprep
