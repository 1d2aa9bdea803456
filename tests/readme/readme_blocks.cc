/*
 * Turns Markdown text into fenced blocks, each carrying the checks its marker asks for, and a list
 * of problems. parse_readme walks the lines once and holds at most one marker at a time; when the
 * next line opens a fence, it hands the marker's text to parse_marker, which cuts it into clauses
 * and fills the block from them. Faults travel as plain texts: parse_marker returns "" for a sound
 * marker, and parse_readme puts the line number in front of anything else. matches_excerpt stands
 * apart and compares one shown line with one line of a file.
 */
#include "tests/readme/readme_blocks.h"

#include <cctype>
#include <cstdlib>

namespace tests {

namespace {

// The result is a view into the caller's characters, which must outlive it. std::isspace is
// undefined for negative values, hence the casts to unsigned char.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The clauses of a marker, split at semicolons outside double quotes.
std::vector<std::string> clauses_of(std::string_view marker) {
  std::vector<std::string> clauses;
  std::string current;
  bool quoted = false;
  for (const char c : marker) {
    // The quotes stay in the clause because quoted_text looks for them later. So `a has "x; y";
    // status 3` gives the two clauses `a has "x; y"` and `status 3`.
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      clauses.emplace_back(trimmed(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // The last clause has no semicolon to end it. An empty marker or a trailing semicolon gives an
  // empty clause here, which parse_marker passes over.
  clauses.emplace_back(trimmed(current));
  return clauses;
}

// Splits off the first word of `text`.
std::string_view first_word(std::string_view& text) {
  // `text` is moved on in place: " creates a b" returns "creates" and leaves "a b". Without a
  // blank after the word, nothing is left.
  text = trimmed(text);
  const std::size_t end = text.find_first_of(" \t");
  const std::string_view word = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view{} : trimmed(text.substr(end));
  return word;
}

std::vector<std::string> words_of(std::string_view text) {
  // `text` is a copy of the view, so first_word can eat it up. Trimmed text that is not empty
  // starts with a word, so each step shortens it and the loop ends.
  std::vector<std::string> words;
  while (!trimmed(text).empty()) words.emplace_back(first_word(text));
  return words;
}

// A text in double quotes, alone; false when the clause holds anything else.
bool quoted_text(std::string_view text, std::string& into) {
  text = trimmed(text);
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  into = std::string(text.substr(1, text.size() - 2));
  // Two quoted texts in a row also begin and end with a quote; the inner quotes give them away. An
  // empty text is refused because it would be found in any output.
  return into.find('"') == std::string::npos && !into.empty();
}

bool is_fence(std::string_view line) { return line.starts_with("```"); }

}  // namespace

// Clauses are written into `block` as they are read, so after a fault it is half filled and must
// be dropped, as parse_readme does.
std::string parse_marker(std::string_view marker, readme_block& block) {
  bool use_given = false;
  for (const std::string& clause : clauses_of(marker)) {
    if (clause.empty()) continue;
    std::string_view rest = clause;
    const std::string_view keyword = first_word(rest);
    std::string text;
    // Words end only at blanks, so the colon belongs to the keyword "skip:".
    if (keyword == "run" || keyword == "file" || keyword == "excerpt" || keyword == "skip:") {
      if (use_given) return "more than one of run, file, excerpt and skip:";
      use_given = true;
      if (keyword == "run") {
        if (!rest.empty()) return "run takes nothing after it";
        block.use = block_use::run;
      } else if (keyword == "file" || keyword == "excerpt") {
        const auto names = words_of(rest);
        if (names.size() != 1) return std::string(keyword) + " takes one file name";
        block.use = keyword == "file" ? block_use::file : block_use::excerpt;
        block.file = names[0];
      } else {
        if (rest.empty()) return "skip: needs the reason why the block cannot run";
        block.use = block_use::skip;
        block.reason = std::string(rest);
      }
    } else if (keyword == "status") {
      char* end = nullptr;
      const std::string number(rest);
      const long status = std::strtol(number.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "3x" leaves `end` on the x. An empty
      // text leaves `end` on the terminator and would pass as 0 without its own test.
      if (number.empty() || *end != '\0' || status < 0 || status > 255) return "status takes a number 0 to 255";
      block.status = static_cast<int>(status);
    } else if (keyword == "needs") {
      if (rest != "grads") return "needs takes grads";
      block.needs_grads = true;
    } else if (keyword == "creates") {
      const auto names = words_of(rest);
      if (names.empty()) return "creates takes file names";
      block.creates.insert(block.creates.end(), names.begin(), names.end());
    } else if (keyword == "stdout" || keyword == "stderr") {
      if (!quoted_text(rest, text)) return std::string(keyword) + " takes one text in double quotes";
      (keyword == "stdout" ? block.stdout_texts : block.stderr_texts).push_back(text);
    } else {
      // Any other first word is taken for a file name, which is valid only when "has" follows it.
      std::string_view after = rest;
      if (first_word(after) != "has") return "unknown clause '" + clause + "'";
      if (!quoted_text(after, text)) return "FILE has takes one text in double quotes";
      block.file_texts.push_back({std::string(keyword), text});
    }
  }
  // Both closing tests wait for the last clause because clauses may come in any order, with
  // "creates a.txt" ahead of "run".
  if (!use_given) return "no run, file, excerpt or skip:";
  if (block.use != block_use::run &&
      (block.status != 0 || !block.creates.empty() || !block.stdout_texts.empty() || !block.stderr_texts.empty() ||
       !block.file_texts.empty())) {
    return "checks of a run on a block that is not run";
  }
  return "";
}

bool matches_excerpt(std::string_view pattern, std::string_view line) {
  constexpr std::string_view gap = "...";
  std::size_t cut = pattern.find(gap);
  if (cut == std::string_view::npos) return pattern == line;
  // The text before the first gap opens the line, the text after the last
  // one closes it, and the pieces between follow in order.
  if (!line.starts_with(pattern.substr(0, cut))) return false;
  std::size_t at = cut;
  pattern.remove_prefix(cut + gap.size());
  // Taking the earliest place for each piece leaves the most room for the pieces after it, so no
  // other place needs to be tried.
  for (cut = pattern.find(gap); cut != std::string_view::npos; cut = pattern.find(gap)) {
    const std::size_t found = line.find(pattern.substr(0, cut), at);
    if (found == std::string_view::npos) return false;
    at = found + cut;
    pattern.remove_prefix(cut + gap.size());
  }
  // `at` is the first character not yet used. For "ab...ba" on "aba" it is 2, and two more
  // characters would need a length of 4, so the ends cannot share the b.
  return line.size() >= at + pattern.size() && line.ends_with(pattern);
}

parsed_readme parse_readme(std::string_view text) {
  parsed_readme result;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const auto problem = [&result](std::size_t index, const std::string& what) {
    result.problems.push_back("README.md:" + std::to_string(index + 1) + ": " + what);
  };

  std::string marker;  // the marker text waiting for its block
  std::size_t marker_line = 0;
  bool has_marker = false;
  // The start of the text counts as a blank line, so an indented first line is reported too.
  bool after_blank = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Fences are tested first: a marker still held at this point ended on the line directly
    // before.
    if (is_fence(line)) {
      readme_block block;
      block.line = static_cast<int>(i + 1);
      std::size_t close = i + 1;
      while (close < lines.size() && !is_fence(lines[close])) {
        block.text.append(lines[close]).push_back('\n');
        ++close;
      }
      if (close == lines.size()) {
        problem(i, "a block that is never closed");
        // The open block has swallowed the rest of the text. Dropping the marker keeps the check
        // after the loop from reporting it a second time.
        has_marker = false;
        break;
      }
      if (!has_marker) {
        problem(i, "a block without a marker <!-- check: ... --> on the line before it");
      } else if (const std::string fault = parse_marker(marker, block); !fault.empty()) {
        problem(marker_line, "marker: " + fault);
      } else {
        result.blocks.push_back(std::move(block));
      }
      has_marker = false;
      after_blank = false;
      // The loop's own step then moves past the closing fence, which would otherwise open a new
      // block.
      i = close;
      continue;
    }
    // Even a blank line parts a marker from its block. The line itself is still examined below,
    // since it may start another marker.
    if (has_marker) {
      problem(marker_line, "a marker without a block on the line after it");
      has_marker = false;
    }
    if (line.starts_with("<!-- check:")) {
      std::size_t end = i;
      // 11 is the length of "<!-- check:".
      std::string comment(line.substr(11));
      while (comment.find("-->") == std::string::npos && end + 1 < lines.size()) {
        // Lines are joined with one blank and keep their own indentation.
        comment.append(" ").append(lines[++end]);
      }
      const std::size_t close = comment.find("-->");
      if (close == std::string::npos) {
        problem(i, "a marker that is never closed");
        break;
      }
      marker = comment.substr(0, close);
      marker_line = i;
      has_marker = true;
      after_blank = false;
      i = end;
      continue;
    }
    // Indented text directly under other text continues it, as in a list item, so only a blank
    // line before it makes it a code block.
    if (after_blank && line.starts_with("    ") && !trimmed(line).empty()) {
      problem(i, "an indented code block: fence it with ``` and mark it");
    }
    after_blank = trimmed(line).empty();
  }
  if (has_marker) problem(marker_line, "a marker without a block on the line after it");
  return result;
}

}  // namespace tests
