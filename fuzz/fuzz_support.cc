/*
 * Cuts one fuzz input into views at the separator bytes and names the file sections for an
 * in-memory run; the views point into the caller's bytes, which must outlive them.
 */
#include "fuzz/fuzz_support.h"

namespace fuzz {

fuzz_sections split_sections(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  fuzz_sections sections;
  std::size_t cut = rest.find(section_separator);
  sections.param_group = rest.substr(0, cut);
  while (cut != std::string_view::npos && sections.n_files < max_input_files) {
    rest.remove_prefix(cut + 1);
    // The third file gets npos here, so it takes the whole rest and ends the loop.
    cut = sections.n_files + 1 < max_input_files ? rest.find(section_separator) : std::string_view::npos;
    sections.files[sections.n_files++] = rest.substr(0, cut);
  }
  return sections;
}

common::memory_files input_files(const fuzz_sections& sections) {
  common::memory_files files;
  for (std::size_t i = 0; i < sections.n_files; ++i) files["in" + std::to_string(i + 1)] = sections.files[i];
  return files;
}

}  // namespace fuzz
