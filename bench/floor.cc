// The floor of the whole-program benchmarks: reads the same records as a
// program, knowing their shape, with the plainest fast parsing (one large
// read buffer, std::from_chars, integers read as 32-bit integers and reals as
// 32-bit floats, in the order of the record's items) and adds the values up;
// a line that does not hold the shape (a header) is skipped. On request it
// also writes text fields and binary records of the sizes the program
// writes, with std::to_chars.
//
//   floor [--read FILE SHAPE]... [--text-out FILE LINES FIELDS]... [--binary-out FILE RECORDS]...
//
// SHAPE lists the items of one record, one line each, as counts and kinds:
// "4i1f" is four integers and a float (a time series record), "1i2f3i99f" a
// quantile record with an integer station.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;

enum class item_kind { integer, real };

std::vector<item_kind> parse_shape(std::string_view shape) {
  std::vector<item_kind> items;
  std::size_t i = 0;
  while (i < shape.size()) {
    int count = 0;
    const auto [end, ec] = std::from_chars(shape.data() + i, shape.data() + shape.size(), count);
    if (ec != std::errc()) count = 1;
    i = static_cast<std::size_t>(end - shape.data());
    if (i >= shape.size() || (shape[i] != 'i' && shape[i] != 'f') || count < 1) {
      std::fprintf(stderr, "floor: bad shape '%.*s'\n", static_cast<int>(shape.size()), shape.data());
      std::exit(2);
    }
    items.insert(items.end(), static_cast<std::size_t>(count), shape[i] == 'i' ? item_kind::integer : item_kind::real);
    ++i;
  }
  return items;
}

bool is_separator(char c) { return c == ' ' || c == ','; }

bool ends_value(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r'; }

struct totals {
  long long records = 0;
  long long integers = 0;
  double reals = 0.0;
};

// Reads the items of one record from the line at p (which ends in a line
// end); false when a value is not of its item's kind.
bool read_record(const char* p, const char* end, const std::vector<item_kind>& shape, totals& sum) {
  long long integers = 0;
  float reals = 0.0f;
  for (const item_kind kind : shape) {
    while (is_separator(*p)) ++p;
    std::from_chars_result result;
    if (kind == item_kind::integer) {
      std::int32_t value = 0;
      result = std::from_chars(p, end, value);
      integers += value;
    } else {
      float value = 0.0f;
      result = std::from_chars(p, end, value);
      reals += value;
    }
    if (result.ec != std::errc() || !ends_value(*result.ptr)) return false;
    p = result.ptr;
  }
  sum.integers += integers;
  sum.reals += reals;
  ++sum.records;
  return true;
}

void read_file(const char* path, const std::vector<item_kind>& shape, totals& sum) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  auto buffer = std::make_unique<char[]>(buffer_size + 1);
  std::size_t kept = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.get() + kept, 1, buffer_size - kept, file);
    std::size_t end = kept + got;
    const bool last = got == 0;
    if (last && end > 0 && buffer[end - 1] != '\n') buffer[end++] = '\n';  // a last line without its line end
    const char* data = buffer.get();
    const char* line = data;
    const char* const stop = data + end;
    for (;;) {
      const void* newline = std::memchr(line, '\n', static_cast<std::size_t>(stop - line));
      if (newline == nullptr) break;
      read_record(line, static_cast<const char*>(newline) + 1, shape, sum);
      line = static_cast<const char*>(newline) + 1;
    }
    if (last) break;
    kept = static_cast<std::size_t>(stop - line);
    if (kept == buffer_size) {
      std::fprintf(stderr, "floor: a line of %s is longer than the buffer\n", path);
      std::exit(1);
    }
    std::memmove(buffer.get(), line, kept);
  }
  std::fclose(file);
}

void write_text(const char* path, long long lines, int fields, double seed) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  std::string line;
  std::string out;
  float value = static_cast<float>(seed - static_cast<long long>(seed));
  for (long long l = 0; l < lines; ++l) {
    line.clear();
    for (int f = 0; f < fields; ++f) {
      char digits[32];
      char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6).ptr;
      line.append(16 - static_cast<std::size_t>(end - digits), ' ');
      line.append(digits, end);
      value += 0.001f;
    }
    line.push_back('\n');
    out += line;
    if (out.size() > buffer_size) {
      std::fwrite(out.data(), 1, out.size(), file);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
}

void write_binary(const char* path, long long records) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  std::vector<float> values(static_cast<std::size_t>(records), 0.5f);
  std::fwrite(values.data(), sizeof(float), values.size(), file);
  std::fclose(file);
}

[[noreturn]] void usage() {
  std::fputs("usage: floor [--read FILE SHAPE]... [--text-out FILE LINES FIELDS]... [--binary-out FILE RECORDS]...\n",
             stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  totals sum;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--read" && i + 2 < argc) {
      read_file(argv[i + 1], parse_shape(argv[i + 2]), sum);
      i += 2;
    } else if (arg == "--text-out" && i + 3 < argc) {
      write_text(argv[i + 1], std::atoll(argv[i + 2]), std::atoi(argv[i + 3]), sum.reals);
      i += 3;
    } else if (arg == "--binary-out" && i + 2 < argc) {
      write_binary(argv[i + 1], std::atoll(argv[i + 2]));
      i += 2;
    } else {
      usage();
    }
  }
  std::printf("%lld records, integer sum %lld, real sum %.6g\n", sum.records, sum.integers, sum.reals);
  return 0;
}
