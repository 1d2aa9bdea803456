// The command blocks of README.md and the markers that say how the README
// test checks each of them. The convention is described in the README's
// "Developing" section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tests {

// What the README test does with one fenced block.
enum class block_use {
  run,   // runs it with bash in the example folder
  file,     // writes it to a file there, for the blocks after it
  excerpt,  // finds each of its lines in a file there, "..." standing for any text
  skip,     // leaves it out, for the reason given
};

// "FILE has TEXT": after the block ran, the file holds the text.
struct file_text_check {
  std::string file;
  std::string text;
};

struct readme_block {
  int line = 0;       // line of the opening fence, counted from 1
  std::string text;   // the lines between the fences
  block_use use = block_use::run;
  std::string file;    // block_use::file: where it goes; block_use::excerpt: where it comes from
  std::string reason;  // block_use::skip: why
  int status = 0;      // the exit status the run must end with
  bool needs_grads = false;
  std::vector<std::string> creates;         // files that must exist, not empty
  std::vector<std::string> stdout_texts;    // texts that standard output must hold
  std::vector<std::string> stderr_texts;    // texts that standard error must hold
  std::vector<file_text_check> file_texts;  // texts that files must hold
};

struct parsed_readme {
  std::vector<readme_block> blocks;
  std::vector<std::string> problems;  // "README.md:LINE: what is wrong", one per fault
};

// Reads the marker text between "<!-- check:" and "-->" into `block`;
// returns what is wrong with it, or "" when nothing is.
std::string parse_marker(std::string_view marker, readme_block& block);

// True when `line` is `pattern`, in which each "..." stands for any text.
bool matches_excerpt(std::string_view pattern, std::string_view line);

// The fenced blocks of a Markdown text, each with its marker. A block
// without a marker, a marker without a block after it and an indented code
// block are problems, so that every command shown is either checked or
// knowingly left out.
parsed_readme parse_readme(std::string_view text);

}  // namespace tests
