// Lines of rank histogram files, as sitebins writes them, for the sitepool tests.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/domain.h"
#include "tests/support/test_support.h"

namespace tests {

// 100 relative frequencies: `rest` everywhere but the listed (bin, value) pairs.
std::array<float, 100> frequencies(float rest, std::initializer_list<std::pair<int, float>> bins = {});

// A data line: the station field as it stands in the file ("   101" or "AB "),
// then position, hour, count, MSD, p-value and the 100 frequencies in the
// fixed-width fields of a rank histogram file.
std::string data_line(std::string_view station, float lon, float lat, int hour, int total_number, float p_value,
                      const std::array<float, 100>& freq);

// The param group of a sitepool run on joined.txt, hours 0, 12 and 24, 4
// p-value bins, every output (summary.txt, q.txt, p_values.txt, p_freq.txt,
// pool.grads), with `changes` as with_keys takes them.
std::string sitepool_group(const param_keys& changes = {});

// The header line of a rank histogram file.
std::string header_line(bool l_code_in_char);

}  // namespace tests
