/*
 * Splits a range of years at its dash and accepts it when both sides parse and are in order.
 */
#include "common/reference_years.h"

#include "common/number_text.h"

namespace common {

std::optional<year_range> read_year_range(std::string_view text) {
  // Searching from index 1 skips a leading minus sign: "-50-20" parts at index 3 into -50 and 20.
  const std::size_t dash = text.find('-', 1);
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<std::int32_t> first = parse_whole<std::int32_t>(text.substr(0, dash));
  const std::optional<std::int32_t> last = parse_whole<std::int32_t>(text.substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return year_range{*first, *last};
}

}  // namespace common
