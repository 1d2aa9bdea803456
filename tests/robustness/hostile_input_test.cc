// Hostile inputs for the three real programs: every run ends, without a
// crash or hang, either with status 0 and every output complete, or with a
// one-line diagnostic and status 1. Each case spoils one piece of a valid run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/robustness/program_setups.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

// The last two depend on the input at hand. run_file_cases turns them into `fails` or `complete`
// before it calls expect_outcome, which handles only the first three.
enum class expect {
  same,      // status 0 and the very outputs of the valid run
  complete,  // status 0 and every output complete
  fails,     // status 1, a diagnostic naming the file or key, no output written
  complete_unless_a_line_is_needed,  // an empty file: fails where the file must hold a line or a record
  complete_unless_a_record_is_needed,  // a file without one record: fails where one is needed
};

// How an input is spoiled: by other content, by a directory in its place, or by a link to
// something whose reading fails.
enum class spoil { content, directory, unreadable };

// Reading starts at address 0, which is not mapped, so the error comes for root as well.
const char* const proc_self_mem = "/proc/self/mem";  // opens, but reading its first page fails

constexpr std::size_t ten_megabytes = std::size_t{10} << 20;

std::string insert_after_first_line(const std::string& text, const std::string& lines) {
  // With "a\nb\n" and "x\n" the result is "a\nx\nb\n". In a text without a line end, npos + 1
  // wraps to 0 and the lines go in front.
  const std::size_t end = text.find('\n') + 1;
  return text.substr(0, end) + lines + text.substr(end);
}

std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// 400 nines lie beyond the range of a double (about 1.8e308), so neither an integer nor a real can
// hold them.
std::string digits(std::size_t n) { return std::string(n, '9'); }

// ---- Input files ----

struct file_case {
  const char* name;
  spoil kind;
  // A function rather than a fixed text, since most cases build on the slot's own valid content.
  // It is null for the kinds that have no content.
  std::string (*content)(const input_slot& slot);
  expect outcome;
};

// Cases with `same` add something the program must pass over or change only the line ends. Cases
// with `complete` add values that may count, so the outputs may differ but must be whole. The
// random bytes come from a fixed seed and are the same in each run.
const file_case file_cases[] = {
    {"an empty file", spoil::content, [](const input_slot&) { return std::string(); },
     expect::complete_unless_a_line_is_needed},
    {"binary garbage", spoil::content, [](const input_slot&) { return test_random(2463534242u).bytes(65536); },
     expect::complete_unless_a_record_is_needed},
    {"only NUL bytes", spoil::content, [](const input_slot&) { return std::string(4096, '\0'); },
     expect::complete_unless_a_record_is_needed},
    {"NUL bytes for blanks in a record", spoil::content,
     [](const input_slot& s) {
       // A sound record in which each blank becomes a NUL byte. Were NUL taken for a blank, the
       // record would count and could change the outputs.
       std::string record = fill_record(s.record_template, "1", "1.5");
       for (char& c : record) c = c == ' ' ? '\0' : c;
       return insert_after_first_line(s.content, record);
     },
     expect::same},
    {"a 10 MB line without a line end", spoil::content,
     [](const input_slot& s) { return s.content + std::string(ten_megabytes, '7'); }, expect::same},
    {"no line end after the last line", spoil::content,
     [](const input_slot& s) { return s.content.substr(0, s.content.size() - 1); }, expect::same},
    {"CR LF line ends", spoil::content, [](const input_slot& s) { return with_crlf(s.content); }, expect::same},
    {"integers of 400 digits", spoil::content,
     [](const input_slot& s) { return insert_after_first_line(s.content, fill_record(s.record_template, digits(400), "1.5")); },
     expect::same},
    {"reals of 400 digits", spoil::content,
     [](const input_slot& s) {
       // The integers are sound here, so only the reals can be the reason for passing over the
       // record.
       return insert_after_first_line(s.content, fill_record(s.record_template, "1", digits(400) + ".5"));
     },
     expect::same},
    {"reals of 400 decimals", spoil::content,
     [](const input_slot& s) {
       // 398 zeros and "17" make 400 decimals, a value of 1.7e-399. That is below the smallest
       // double above zero, about 4.9e-324.
       return s.content + fill_record(s.record_template, "1", "0." + std::string(398, '0') + "17");
     },
     expect::complete},
    {"integers beyond 32 bits", spoil::content,
     [](const input_slot& s) {
       // Cut to 32 bits, these would become 0, -2147483648 and 2147483647 and pass for ordinary
       // integers. The expected outcome `same` shows that they are not cut.
       return insert_after_first_line(s.content, fill_record(s.record_template, "4294967296", "1.5") +
                                                     fill_record(s.record_template, "2147483648", "1.5") +
                                                     fill_record(s.record_template, "-2147483649", "1.5"));
     },
     expect::same},
    {"integers at the ends of the 32-bit range", spoil::content,
     [](const input_slot& s) {
       // These two still fit into 32 bits, so the records may count and only complete outputs are
       // asked for.
       return s.content + fill_record(s.record_template, "2147483647", "1.5") +
              fill_record(s.record_template, "-2147483648", "1.5");
     },
     expect::complete},
    {"NaN and Infinity for integers", spoil::content,
     [](const input_slot& s) {
       // Neither word is an integer, so the records must leave no trace in the outputs.
       return insert_after_first_line(s.content, fill_record(s.record_template, "NaN", "1.5") +
                                                     fill_record(s.record_template, "Infinity", "1.5"));
     },
     expect::same},
    {"NaN for reals", spoil::content,
     [](const input_slot& s) { return s.content + fill_record(s.record_template, "1", "NaN"); }, expect::complete},
    {"Infinity for reals", spoil::content,
     [](const input_slot& s) {
       // Covers both spellings and both signs.
       return s.content + fill_record(s.record_template, "1", "Infinity") + fill_record(s.record_template, "1", "-Inf");
     },
     expect::complete},
    {"an unterminated quote", spoil::content,
     [](const input_slot& s) { return insert_after_first_line(s.content, "'never closed\n"); }, expect::complete},
    {"a directory", spoil::directory, nullptr, expect::fails},
    {"a file that cannot be read", spoil::unreadable, nullptr, expect::fails},
};

// ---- The param group on standard input ----

struct group_case {
  const char* name;
  spoil kind;
  // Takes the whole setup because most cases change one key of its valid group. Null for the kinds
  // without content.
  std::string (*input)(const program_setup& setup);  // standard input
  expect outcome;
  std::string (*named)(const program_setup& setup);  // a text the diagnostic holds; null: any diagnostic
};

// An output that its key names whole (not the prefix out_dir).
const output_file& named_output(const program_setup& setup) {
  // The cases that spoil an output name expect the diagnostic to name this key.
  for (const output_file& file : setup.outputs) {
    if (file.key != "out_dir") return file;
  }
  // Reached when every output belongs to out_dir. The setup must have at least one output, since
  // front() of an empty vector is undefined.
  return setup.outputs.front();
}

// The value goes in without quotes, so words such as NaN reach the program as a number would.
param_keys integer_key_set_to(const program_setup& setup, const std::string& value) {
  return with_keys(setup.group, {{setup.integer_key, value}});
}

const group_case group_cases[] = {
    {"an empty standard input", spoil::content, [](const program_setup&) { return std::string(); }, expect::fails,
     [](const program_setup&) { return std::string("no &param group"); }},
    {"binary garbage", spoil::content, [](const program_setup&) { return test_random(2463534242u).bytes(65536); },
     expect::fails, nullptr},
    {"only NUL bytes", spoil::content, [](const program_setup&) { return std::string(4096, '\0'); }, expect::fails,
     [](const program_setup&) { return std::string("no &param group"); }},
    {"a NUL byte in a file name", spoil::content,
     [](const program_setup& s) {
       // The NUL byte is built with std::string(1, '\0') because a "\0" literal would be read as
       // an empty C string and add nothing.
       return param_group(
           with_keys(s.group, {{s.inputs[0].key, "'" + s.inputs[0].name + std::string(1, '\0') + "x'"}}));
     },
     expect::fails, [](const program_setup& s) { return s.inputs[0].key; }},
    {"the group on one 10 MB line without a line end", spoil::content,
     [](const program_setup& s) {
       // Written by hand instead of with param_group, to get all assignments on one line. The 10
       // MB of blanks stand before the slash, so the program must read through them to find the
       // end of the group.
       std::string line = "&param";
       for (const auto& [key, value] : s.group) line += " " + key + " = " + value + ",";
       return line + std::string(ten_megabytes, ' ') + "/";
     },
     expect::same, nullptr},
    {"a file name of 10 MB", spoil::content,
     [](const program_setup& s) {
       return param_group(with_keys(s.group, {{s.inputs[0].key, "'" + std::string(ten_megabytes, 'x') + "'"}}));
     },
     expect::fails, [](const program_setup& s) { return s.inputs[0].key; }},
    {"no line end after the slash", spoil::content,
     [](const program_setup& s) {
       const std::string text = param_group(s.group);
       // Drops the final line end, so the slash is the last character of the input.
       return text.substr(0, text.size() - 1);
     },
     expect::same, nullptr},
    {"CR LF line ends", spoil::content, [](const program_setup& s) { return param_group(s.group, "\r\n"); },
     expect::same, nullptr},
    {"an output file name of 200 characters", spoil::content,
     [](const program_setup& s) {
       // 200 characters exceed the limit of 160 that the expected diagnostic quotes.
       return param_group(with_keys(s.group, {{named_output(s).key, "'" + std::string(200, 'x') + "'"}}));
     },
     expect::fails,
     [](const program_setup& s) {
       // Starts in the middle of the message: the quote after the key closes one that opens before
       // it.
       return named_output(s).key + "' in the param group: the text of 200 characters is longer than the limit of 160";
     }},
    {"an integer of 400 digits", spoil::content,
     [](const program_setup& s) { return param_group(integer_key_set_to(s, digits(400))); }, expect::fails,
     [](const program_setup& s) { return s.integer_key; }},
    {"an integer beyond 32 bits", spoil::content,
     [](const program_setup& s) { return param_group(integer_key_set_to(s, "4294967296")); }, expect::fails,
     [](const program_setup& s) { return s.integer_key; }},
    {"NaN for an integer", spoil::content,
     [](const program_setup& s) { return param_group(integer_key_set_to(s, "NaN")); }, expect::fails,
     [](const program_setup& s) { return s.integer_key; }},
    {"miss = NaN", spoil::content,
     [](const program_setup& s) {
       // As a word, NaN is an accepted value for this key, and so is Infinity in the next case;
       // the run must finish.
       return param_group(with_keys(s.group, {{"miss", "NaN"}}));
     },
     expect::complete, nullptr},
    {"miss = Infinity", spoil::content,
     [](const program_setup& s) {
       return param_group(with_keys(s.group, {{"miss", "Infinity"}}));
     },
     expect::complete, nullptr},
    {"miss of 400 digits", spoil::content,
     [](const program_setup& s) {
       // Unlike the word Infinity, a number too large for a double is refused, and the diagnostic
       // must name the key.
       return param_group(with_keys(s.group, {{"miss", digits(400) + ".0"}}));
     },
     expect::fails, [](const program_setup&) { return std::string("miss"); }},
    {"an unterminated quote", spoil::content,
     [](const program_setup& s) {
       // The last assignment, so that no later quote closes it.
       param_keys group = s.group;
       group.emplace_back(s.inputs[0].key, "'" + s.inputs[0].name);
       return param_group(group);
     },
     expect::fails, [](const program_setup&) { return std::string("quoted text"); }},
    {"a group that never ends", spoil::content,
     [](const program_setup& s) {
       const std::string text = param_group(s.group);
       // One character more than in the case without a line end: the slash goes too, and the group
       // stays open.
       return text.substr(0, text.size() - 2);
     },
     expect::fails, [](const program_setup&) { return std::string("closing slash"); }},
    {"a key given 10,000 times", spoil::content,
     [](const program_setup& s) {
       param_keys group = s.group;
       const auto first = group.front();
       // The copies go in front of the original, so the key stands there 10,001 times. They all
       // give the same value, and the outputs must not change.
       group.insert(group.begin(), 10000, first);
       return param_group(group);
     },
     expect::same, nullptr},
    {"a directory for standard input", spoil::directory, nullptr, expect::fails, nullptr},
    {"standard input that cannot be read", spoil::unreadable, nullptr, expect::fails, nullptr},
};

// ---- Checks ----

// The outputs and standard output of a finished run.
struct run_outputs {
  std::string out;
  std::vector<std::string> files;  // in the order of setup.outputs; "(none)" when absent
};

run_outputs outputs_of(const program_setup& setup, const scratch_dir& dir, const program_result& run) {
  run_outputs outputs{run.out, {}};
  for (const output_file& file : setup.outputs) {
    outputs.files.push_back(dir.exists(file.name) ? dir.read(file.name) : "(none)");
  }
  return outputs;
}

// Gives the reference for the `same` cases. The checks are EXPECTs because an ASSERT can only be
// used in a function that returns void.
run_outputs valid_run_outputs(const program_setup& setup) {
  const scratch_dir dir;
  lay_out_inputs(setup, dir);
  const std::string input = dir.write(".group", param_group(setup.group));
  const program_result run = run_program(setup.path, "", dir.path(), {.input_from = input});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(setup.incomplete(dir, run), "");
  return outputs_of(setup, dir, run);
}

// Whatever the input, the run ends by itself and in one of the two proper ways.
void expect_outcome(const program_setup& setup, const scratch_dir& dir, const program_result& run, expect outcome,
                    const std::string& named, const run_outputs& valid) {
  // A hang is looked for first, so that it is reported as one and not as an odd status.
  ASSERT_FALSE(run.timed_out) << describe(run);
  ASSERT_TRUE(run.exit_status == 0 || run.exit_status == 1) << describe(run);
  // This comes before the outcomes are told apart, so a `same` case that ends this way is not
  // compared with the valid run.
  if (outcome != expect::fails && run.out == " Quantiles missing!?\n") {
    // sitebins' stop on a value without quantiles: checked as a whole by its setup.
    EXPECT_EQ(setup.incomplete(dir, run), "") << describe(run);
    return;
  }
  if (outcome == expect::fails) {
    ASSERT_EQ(run.exit_status, 1) << describe(run);
    // One line "program: message", and no sanitizer report or other noise.
    EXPECT_EQ(run.err.rfind(setup.program + ": ", 0), 0u) << run.err;
    // The first line end must also be the last character, so there is exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(named), std::string::npos) << "the diagnostic does not name " << named << ": " << run.err;
    // A failing run must stop before it creates any output, not leave half of one behind.
    for (const output_file& file : setup.outputs) EXPECT_FALSE(dir.exists(file.name)) << file.name << " was written";
    return;
  }
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  // A finished run may warn about an input it could make nothing of, in
  // lines of its own; nothing else goes to standard error.
  for (std::size_t start = 0; start < run.err.size(); start = run.err.find('\n', start) + 1) {
    // 11 is the length of ": warning: ", so the compared stretch is exactly as long as the
    // expected prefix.
    EXPECT_EQ(run.err.compare(start, setup.program.size() + 11, setup.program + ": warning: "), 0) << run.err;
    // Without this, a last line lacking its line end would turn npos + 1 into 0 and start the loop
    // over.
    if (run.err.find('\n', start) == std::string::npos) break;
  }
  if (outcome == expect::same) {
    const run_outputs outputs = outputs_of(setup, dir, run);
    EXPECT_EQ(outputs.out, valid.out);
    for (std::size_t i = 0; i < setup.outputs.size(); ++i) {
      // EXPECT_TRUE on the comparison keeps the contents of both files out of the message, which
      // EXPECT_EQ would print.
      EXPECT_TRUE(outputs.files[i] == valid.files[i]) << setup.outputs[i].name << " differs from the valid run's";
    }
  } else {
    EXPECT_EQ(setup.incomplete(dir, run), "");
  }
}

// The name must be free, since neither a directory nor a link can take the place of an existing
// file.
void make_unusable(const scratch_dir& dir, const std::string& name, spoil kind) {
  if (kind == spoil::directory) {
    std::filesystem::create_directory(dir.path() / name);
  } else {
    std::filesystem::create_symlink(proc_self_mem, dir.path() / name);
  }
}

void run_file_cases(const program_setup& setup) {
  // The valid run is made once and serves all cases of this program.
  const run_outputs valid = valid_run_outputs(setup);
  for (const input_slot& slot : setup.inputs) {
    for (const file_case& c : file_cases) {
      SCOPED_TRACE(setup.program + " " + slot.key + " '" + slot.name + "': " + c.name);
      const scratch_dir dir;
      lay_out_inputs(setup, dir);
      // Takes the valid file away first, because make_unusable needs the name to be free.
      std::filesystem::remove(dir.path() / slot.name);
      if (c.kind == spoil::content) {
        dir.write(slot.name, c.content(slot));
      } else {
        make_unusable(dir, slot.name, c.kind);
      }
      const std::string input = dir.write(".group", param_group(setup.group));
      const program_result run = run_program(setup.path, "", dir.path(), {.input_from = input});
      expect outcome = c.outcome;
      if (outcome == expect::complete_unless_a_line_is_needed) {
        // An empty file has neither a line nor a record, so needing either one makes the run fail.
        outcome = slot.empty_is_failure || slot.record_is_needed ? expect::fails : expect::complete;
      }
      if (outcome == expect::complete_unless_a_record_is_needed) {
        // Garbage can hold lines but no record, so here only the need for a record counts.
        outcome = slot.record_is_needed ? expect::fails : expect::complete;
      }
      // The quotes around the name make sure that the diagnostic cites this file and not a longer
      // name containing it.
      expect_outcome(setup, dir, run, outcome, "'" + slot.name + "'", valid);
    }
  }
}

void run_group_cases(const program_setup& setup) {
  const run_outputs valid = valid_run_outputs(setup);
  for (const group_case& c : group_cases) {
    SCOPED_TRACE(setup.program + " param group: " + c.name);
    const scratch_dir dir;
    lay_out_inputs(setup, dir);
    // The same path serves all kinds: a file with the text, a directory, or a link that cannot be
    // read.
    const std::filesystem::path input = dir.path() / ".group";
    if (c.kind == spoil::content) {
      dir.write(".group", c.input(setup));
    } else {
      make_unusable(dir, ".group", c.kind);
    }
    const program_result run = run_program(setup.path, "", dir.path(), {.input_from = input});
    // Without a text to look for, "" is passed, which is found in any diagnostic.
    expect_outcome(setup, dir, run, c.outcome, c.named != nullptr ? c.named(setup) : "", valid);
  }
}

// One test per program and kind of input, so each can be run alone by its name.
TEST(HostileInputFiles, sitebins) { run_file_cases(setup_of("sitebins")); }
TEST(HostileInputFiles, sitepool) { run_file_cases(setup_of("sitepool")); }
TEST(HostileInputFiles, sitechart) { run_file_cases(setup_of("sitechart")); }

TEST(HostileParamGroup, sitebins) { run_group_cases(setup_of("sitebins")); }
TEST(HostileParamGroup, sitepool) { run_group_cases(setup_of("sitepool")); }
TEST(HostileParamGroup, sitechart) { run_group_cases(setup_of("sitechart")); }

// Root reads a file without read permission all the same; the unreadable
// cases above use a file whose reading fails for everyone.
TEST(HostileInputFiles, without_read_permission) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  for (const program_setup& setup : program_setups()) {
    // One input per program is enough here; run_file_cases goes through all of them with other
    // faults.
    const input_slot& slot = setup.inputs.front();
    SCOPED_TRACE(setup.program + " " + slot.key);
    const scratch_dir dir;
    lay_out_inputs(setup, dir);
    std::filesystem::permissions(dir.path() / slot.name, std::filesystem::perms::none);
    const std::string input = dir.write(".group", param_group(setup.group));
    const program_result run = run_program(setup.path, "", dir.path(), {.input_from = input});
    // The empty reference is enough, since a case that must fail is never compared with the valid
    // run.
    expect_outcome(setup, dir, run, expect::fails, "'" + slot.name + "'", {});
  }
}

}  // namespace

}  // namespace tests
