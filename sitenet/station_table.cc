#include "sitenet/station_table.h"

#include <optional>

#include "common/number_text.h"
#include "common/reference_years.h"
#include "common/run_error.h"
#include "common/text_fields.h"

namespace sitenet {
namespace {

// "Y1-Y2" of two years of at most 11 characters each, with room to spare.
constexpr std::size_t max_reference_text = 40;

// A station whose quantiles come from reference years of its own values gets
// them simulated in every bootstrap sample: the columns must name such a period.
void check_reference(const station_entry& s, const std::string& where) {
  if (s.reference.empty()) {
    if (!s.window.empty()) throw common::run_error(where + ": the station " + s.code + " has a window but no reference years");
    return;
  }
  // siteboot's message quotes the years whole: a longer field is no period anyway.
  if (s.reference.size() > max_reference_text) {
    throw common::run_error(where + ": the station " + s.code + ": the reference years '" +
                            common::shown_text(s.reference) + "' are not two years Y1-Y2");
  }
  try {
    reference_of(s);
  } catch (const common::run_error& problem) {
    throw common::run_error(where + ": the station " + s.code + ": " + problem.what());
  }
}

}  // namespace

std::optional<siteboot::reference_period> reference_of(const station_entry& s) {
  if (s.reference.empty()) return std::nullopt;
  std::int32_t window = common::preset_reference_window;
  if (!s.window.empty()) {
    const std::optional<std::int32_t> read = common::parse_whole<std::int32_t>(s.window);
    if (!read) throw common::run_error("the window '" + common::shown_text(s.window) + "' is no whole number of days");
    window = *read;
  }
  return siteboot::reference_period_of(s.reference, window);
}

std::vector<station_entry> read_station_table(const std::filesystem::path& table) {
  return read_station_table_text(common::read_needed_file(table), table);
}

std::vector<station_entry> read_station_table_text(std::string_view text, const std::filesystem::path& table) {
  return common::read_station_table_text(text, table, check_reference);
}

}  // namespace sitenet
