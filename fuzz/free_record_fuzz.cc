// read_free_record on a fuzzed file, checked against the general reader: the
// fast path for plain one-line records must read exactly what it reads, and
// so must the fast path written out for the time series record.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/domain.h"
#include "common/free_record.h"
#include "common/text_source.h"

namespace {

constexpr std::size_t max_items = 107;  // a rank histogram line

struct item_shape {
  common::value_kind kind = common::value_kind::integer;
  std::size_t text_length = 0;
};

struct record_shape {
  std::array<item_shape, max_items> items{};
  std::size_t count = 0;
  bool time_series = false;  // also read by the fast path written out for this shape

  void add(common::value_kind kind, std::size_t n = 1, std::size_t text_length = 0) {
    for (std::size_t i = 0; i < n; ++i) items[count++] = {kind, text_length};
  }
};

// The items of one record, each reader with its own storage.
struct record_storage {
  std::array<std::int32_t, max_items> integers{};
  std::array<float, max_items> reals{};
  std::array<bool, max_items> logicals{};
  std::array<common::param_text, max_items> texts{};
  std::array<common::value_ref, max_items> items{};
  std::size_t count = 0;

  explicit record_storage(const record_shape& shape) : count(shape.count) {
    for (std::size_t i = 0; i < count; ++i) {
      switch (shape.items[i].kind) {
        case common::value_kind::integer: items[i] = common::ref(integers[i]); break;
        case common::value_kind::real: items[i] = common::ref(reals[i]); break;
        case common::value_kind::logical: items[i] = common::ref(logicals[i]); break;
        case common::value_kind::text: items[i] = {common::value_kind::text, texts[i].chars.data(), shape.items[i].text_length}; break;
      }
    }
  }
  std::span<const common::value_ref> record() const { return {items.data(), count}; }
};

// The first byte picks the record: one of the shapes the programs read, or a
// list of 1 to 16 items whose kinds the next bytes give. The rest is the file.
std::string_view choose_record(std::string_view input, record_shape& shape) {
  const auto choice = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  if (!input.empty()) input.remove_prefix(1);
  switch (choice % 4) {
    case 0:  // time series: year, month, day, hour, value
      shape.add(common::value_kind::integer, 4);
      shape.add(common::value_kind::real);
      shape.time_series = true;
      break;
    case 1:  // quantiles with a three-character station code
      shape.add(common::value_kind::text, 1, 3);
      shape.add(common::value_kind::real, 2);
      shape.add(common::value_kind::integer, 3);
      shape.add(common::value_kind::real, 99);
      break;
    case 2:  // rank histogram line with an integer station code
      shape.add(common::value_kind::integer);
      shape.add(common::value_kind::real, 2);
      shape.add(common::value_kind::integer);
      shape.add(common::value_kind::real, 103);
      break;
    default: {
      const std::size_t n = 1 + choice / 16;
      for (std::size_t i = 0; i < n; ++i) {
        const auto kind_byte = i < input.size() ? static_cast<unsigned char>(input[i]) : 0;
        shape.add(static_cast<common::value_kind>(kind_byte % 4), 1, (kind_byte & 4) != 0 ? 160 : 3);
      }
      input.remove_prefix(std::min(n, input.size()));
    }
  }
  return input;
}

bool same_items(const record_storage& a, const record_storage& b) {
  for (std::size_t i = 0; i < a.count; ++i) {
    if (a.integers[i] != b.integers[i] || a.logicals[i] != b.logicals[i] || a.texts[i].padded() != b.texts[i].padded()) {
      return false;
    }
    // Bit for bit, so that -0 and 0 differ; any NaN equals any NaN.
    const bool both_nan = std::isnan(a.reals[i]) && std::isnan(b.reals[i]);
    if (!both_nan && std::bit_cast<std::uint32_t>(a.reals[i]) != std::bit_cast<std::uint32_t>(b.reals[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  record_shape shape;
  const std::string_view text = choose_record({reinterpret_cast<const char*>(data), size}, shape);
  record_storage fast(shape), general(shape), shaped(shape);
  common::text_source fast_source = common::text_source::from_text(text);
  common::text_source general_source = common::text_source::from_text(text);
  common::text_source shaped_source = common::text_source::from_text(text);
  // Every read takes at least one line, so a file of n lines ends by read n + 1.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  for (std::size_t reads = 0;; ++reads) {
    if (reads > lines + 1) __builtin_trap();
    const common::record_outcome a = common::read_free_record(fast_source, fast.record());
    const common::record_outcome b = common::read_free_record_general(general_source, general.record());
    if (a != b || !same_items(fast, general)) __builtin_trap();
    if (shape.time_series) {
      auto& n = shaped.integers;
      const common::record_outcome c =
          common::read_free_record_of(shaped_source, n[0], n[1], n[2], n[3], shaped.reals[4]);
      if (c != b || !same_items(shaped, general)) __builtin_trap();
    }
    if (a == common::record_outcome::end) break;
  }
  return 0;
}
