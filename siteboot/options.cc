#include "siteboot/options.h"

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

std::vector<std::string> siteboot_arguments(const run_settings& settings) {
  return {"--samples", std::to_string(settings.samples), "--null",    std::string(null_name(settings.null)),
          "--seed",    std::to_string(settings.seed),    "--threads", std::to_string(settings.threads)};
}

}  // namespace siteboot
