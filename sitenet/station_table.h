// The table of stations of a network as sitenet takes it: the table of
// common/station_table.h, whose reference years and window must name a
// period that siteboot can simulate.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/station_table.h"
#include "siteboot/options.h"

namespace sitenet {

using station_entry = common::station_row;
using common::code_kind_name;
using common::max_stations_per_kind;

// Reads the station table (common::read_station_table_text), and refuses a
// station whose reference and window columns name no period of reference
// years: a window without reference years, years that are not Y1-Y2, a
// window that is no whole number of days. The table is read whole first: a
// FIFO or a device is refused.
std::vector<station_entry> read_station_table(const std::filesystem::path& table);

// The same from the table's whole text (byte order mark and all), as read
// from `table`, which names it in messages and whose folder the paths are
// taken from.
std::vector<station_entry> read_station_table_text(std::string_view text, const std::filesystem::path& table);

// The reference years and window of the station's quantiles (its reference
// and window columns), which its bootstrap samples simulate; nullopt without
// them. Throws common::run_error naming a column that holds no such period.
std::optional<siteboot::reference_period> reference_of(const station_entry& s);

}  // namespace sitenet
