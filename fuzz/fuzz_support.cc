#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

namespace {

std::filesystem::path scratch;

[[noreturn]] void give_up(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

fuzz_sections split_sections(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  fuzz_sections sections;
  std::size_t cut = rest.find(section_separator);
  sections.param_group = rest.substr(0, cut);
  while (cut != std::string_view::npos && sections.n_files < max_input_files) {
    rest.remove_prefix(cut + 1);
    cut = sections.n_files + 1 < max_input_files ? rest.find(section_separator) : std::string_view::npos;
    sections.files[sections.n_files++] = rest.substr(0, cut);
  }
  return sections;
}

void enter_scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzzrun.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) give_up("mkdtemp");
  scratch = pattern;
  if (chdir(scratch.c_str()) != 0) give_up("chdir");
}

void lay_out_run(const fuzz_sections& sections) {
  for (const auto& entry : std::filesystem::directory_iterator(scratch)) std::filesystem::remove_all(entry.path());
  for (std::size_t i = 0; i < sections.n_files; ++i) {
    const std::string name = "in" + std::to_string(i + 1);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) give_up(name.c_str());
    const std::string_view content = sections.files[i];
    if (std::fwrite(content.data(), 1, content.size(), file) != content.size() || std::fclose(file) != 0) {
      give_up(name.c_str());
    }
  }
}

bool all_names_local(std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    if (name.find('/') != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace fuzz
