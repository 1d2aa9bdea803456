// The floor of the whole-program benchmarks: reads the same numbers as a
// program with the plainest fast parsing (one large read buffer, tokens split
// at blanks, commas and line ends, std::from_chars, no semantics) and adds
// them up; on request it also writes text fields and binary records of the
// sizes the program writes, with std::to_chars.
//
//   floor FILE... [--text-out FILE LINES FIELDS]... [--binary-out FILE RECORDS]...
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t'; }

// Sums every token of the file that reads as a number.
double sum_numbers(const char* path, long long& tokens) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  auto buffer = std::make_unique<char[]>(buffer_size + 1);
  std::size_t kept = 0;
  double sum = 0.0;
  for (;;) {
    const std::size_t got = std::fread(buffer.get() + kept, 1, buffer_size - kept, file);
    const std::size_t end = kept + got;
    const bool last = got == 0;
    std::size_t i = 0;
    std::size_t complete = end;
    if (!last) {
      // Parse only up to the last separator; the token after it may go on in the next read.
      while (complete > 0 && !is_separator(buffer[complete - 1])) --complete;
    }
    const char* data = buffer.get();
    while (i < complete) {
      while (i < complete && is_separator(data[i])) ++i;
      const std::size_t begin = i;
      while (i < complete && !is_separator(data[i])) ++i;
      if (i > begin) {
        float value = 0.0f;
        if (std::from_chars(data + begin, data + i, value).ec == std::errc()) {
          sum += value;
          ++tokens;
        }
      }
    }
    if (last) break;
    kept = end - complete;
    std::memmove(buffer.get(), buffer.get() + complete, kept);
  }
  std::fclose(file);
  return sum;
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

}  // namespace

int main(int argc, char** argv) {
  double sum = 0.0;
  long long tokens = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--text-out" && i + 3 < argc) {
      write_text(argv[i + 1], std::atoll(argv[i + 2]), std::atoi(argv[i + 3]), sum);
      i += 3;
    } else if (arg == "--binary-out" && i + 2 < argc) {
      write_binary(argv[i + 1], std::atoll(argv[i + 2]));
      i += 2;
    } else {
      sum += sum_numbers(argv[i], tokens);
    }
  }
  std::printf("%lld numbers, sum %.6g\n", tokens, sum);
  return 0;
}
