#include "siteboot/options.h"

#include <charconv>

namespace siteboot {

std::vector<std::string> null_names() {
  std::vector<std::string> names;
  for (const null_kind kind : offered_nulls) names.emplace_back(null_name(kind));
  return names;
}

std::optional<null_kind> null_named(std::string_view name) {
  for (const null_kind kind : offered_nulls) {
    if (null_name(kind) == name) return kind;
  }
  return std::nullopt;
}

std::string null_choices() {
  std::string text;
  for (const null_kind kind : offered_nulls) text += (text.empty() ? "" : "|") + std::string(null_name(kind));
  return text;
}

std::string year_correlation_text(double rho) {
  std::array<char, 64> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), rho).ptr;
  return std::string(text.data(), end);
}

std::vector<std::string> siteboot_arguments(const run_settings& settings) {
  std::vector<std::string> arguments{"--samples", std::to_string(settings.samples),
                                     "--null",    std::string(null_name(settings.null)),
                                     "--seed",    std::to_string(settings.seed),
                                     "--threads", std::to_string(settings.threads)};
  if (settings.year_correlation) {
    arguments.insert(arguments.end(), {"--year-correlation", year_correlation_text(*settings.year_correlation)});
  }
  if (settings.facts_only) arguments.emplace_back("--facts-only");
  return arguments;
}

}  // namespace siteboot
