#include "sitebins/bootstrap.h"

#include <array>
#include <span>
#include <string_view>

#include "common/bootstrap_msd_file.h"
#include "common/free_record.h"
#include "common/text_source.h"

namespace sitebins {

namespace {

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

common::record_outcome read_alone(std::string_view line, std::span<const common::value_ref> items) {
  common::text_source alone = common::text_source::from_text(line);
  return common::read_free_record(alone, items);
}

// Looks ahead at the line on which the first record begins, passing over the
// blank lines and the lines that the reading would skip as bad, and hands it
// back to the source. True when that line alone holds the record, no value
// less and none more. A bad line passed over stores its values before the bad
// one in `items`, as the reading would have stored them.
bool first_record_fills_its_line(common::text_source& file, const common::bootstrap_msd_items& items) {
  std::string_view line;
  while (file.next_line(line)) {
    if (is_blank(line)) continue;
    const common::record_outcome outcome = read_alone(line, items.span());
    if (outcome == common::record_outcome::bad) continue;
    file.reread_line();
    if (outcome == common::record_outcome::end) return false;  // it goes on over the next line
    common::bootstrap_msd_items with_one_more = items;
    float one_more = 0.0f;
    with_one_more.add(common::ref(one_more));
    return read_alone(line, with_one_more.span()) == common::record_outcome::end;
  }
  return true;  // no record at all
}

}  // namespace

p_values compute_p_values(const parameters& p, const common::hour_set& hours, const rank_histograms& histograms,
                          common::station_fields& station) {
  p_values result;
  std::int32_t sample = 0;
  // The MSD of each hour of the set in its order, then the pooled one.
  std::array<float, common::max_record_msds> msd_boot{};
  const auto msd_count = static_cast<std::size_t>(hours.count) + 1;
  const common::bootstrap_msd_items items =
      common::bootstrap_record_items(station, p.l_code_in_char, sample, std::span(msd_boot).first(msd_count));

  common::text_source file(p.msd_bootstrap_file.trimmed(), "msd_bootstrap_file");
  result.first_record_fills_its_line = first_record_fills_its_line(file, items);

  const auto count_if_at_least = [&](std::size_t k, std::size_t hour) {
    if (msd_boot[k] >= histograms.msd[hour]) result.p_value[hour] += 1.0f;
  };
  common::for_each_record(file, items.span(), [&] {
    result.n_boot += 1;
    std::size_t k = 0;
    for (const std::int32_t h : hours) count_if_at_least(k++, static_cast<std::size_t>(h));
    count_if_at_least(k, common::pooled_hour);
  });

  // No sample at all leaves 0 / 0: the p-values are NaN.
  const float n_boot = static_cast<float>(result.n_boot);
  for (const std::int32_t h : hours) result.p_value[static_cast<std::size_t>(h)] /= n_boot;
  result.p_value[common::pooled_hour] /= n_boot;
  return result;
}

}  // namespace sitebins
