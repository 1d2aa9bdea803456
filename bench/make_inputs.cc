// Writes the large inputs of the whole-program benchmarks into a directory:
// a full quantile file, a long hourly time series, a bootstrap MSD file, a
// joined rank histogram file of many stations, and a 200-year station for
// sitechart, with the param groups that run the programs on them.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "common/bootstrap_msd_file.h"
#include "common/calendar.h"
#include "common/quantile_file.h"
#include "common/series_file.h"
#include "common/station.h"
#include "common/values.h"
#include "sitebins/parameters.h"
#include "sitebins/rank_histogram_file.h"
#include "sitepool/parameters.h"

namespace {

struct output {
  std::FILE* file;
  std::string buffer;

  explicit output(const std::filesystem::path& path) : file(std::fopen(path.c_str(), "wb")) {
    if (file == nullptr) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~output() {
    flush();
    std::fclose(file);
  }
  void flush() {
    std::fwrite(buffer.data(), 1, buffer.size(), file);
    buffer.clear();
  }
  output& operator<<(std::string_view text) {
    buffer.append(text);
    if (buffer.size() > (1u << 20)) flush();
    return *this;
  }
};

// The float that `decimals` decimals of value read back as: the inputs hold
// values as measurements and estimates are written, not float noise.
float rounded(float value, int decimals) {
  char digits[64];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
  float back = 0.0f;
  std::from_chars(digits, end, back);
  return back;
}

// Quantiles of a normal distribution around a seasonal and daily cycle.
float climate(int month, int day, int hour) {
  return 8.0f + 9.0f * static_cast<float>(month - 7) / 6.0f * -1.0f + static_cast<float>(day % 7) * 0.1f +
         3.0f * static_cast<float>(hour - 12) / 12.0f;
}

void write_quantiles(const std::filesystem::path& path, const std::string& station) {
  output out(path);
  common::quantile_values cell;
  std::string line;
  for (int month = 1; month <= 12; ++month) {
    // The days of a leap year: 29 February has its quantiles too.
    for (int day = 1; day <= common::days_in_month(2000, month); ++day) {
      for (int hour = 0; hour < 24; hour += 6) {
        cell.month = month;
        cell.day = day;
        cell.hour = hour;
        for (int k = 1; k <= 99; ++k) {
          const float q = climate(month, day, hour) + 0.25f * static_cast<float>(k - 50);
          cell.q[static_cast<std::size_t>(k - 1)] = rounded(q, 2);
        }
        line.clear();
        common::append_quantile_record(line, {station, "10.25", "50.75"}, cell);
        out << line;
      }
    }
  }
}

void write_series(const std::filesystem::path& path, long long records, int first_year, int hour_step) {
  output out(path);
  std::mt19937 random(42);
  std::normal_distribution<float> noise(0.0f, 8.0f);
  long long written = 0;
  std::string line;
  for (int year = first_year; written < records; ++year) {
    for (int month = 1; month <= 12 && written < records; ++month) {
      const int days = common::days_in_month(year, month);
      for (int day = 1; day <= days && written < records; ++day) {
        for (int hour = 0; hour < 24 && written < records; hour += hour_step, ++written) {
          // Two decimals, as measurements are written.
          const float value = climate(month, day, (hour + 3) / 6 * 6 % 24) + noise(random);
          char digits[64];
          const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2).ptr;
          line.clear();
          common::append_series_record(line, {year, month, day, hour}, std::string_view(digits, end));
          out << line;
        }
      }
    }
  }
}

void write_bootstrap(const std::filesystem::path& path, std::int32_t station) {
  output out(path);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> msd(0.0f, 0.01f);
  common::station_fields fields;
  fields.number = station;
  fields.lon = 10.25f;
  fields.lat = 50.75f;
  std::array<float, 5> msds{};
  std::string line;
  for (int sample = 1; sample <= 1000; ++sample) {
    for (float& m : msds) m = rounded(msd(random), 6);
    line.clear();
    common::append_bootstrap_record(line, fields, false, sample, msds);
    out << line;
  }
}

// Rank histogram files as sitebins writes them, 10,000 stations one after another.
void write_joined(const std::filesystem::path& path, int stations) {
  output out(path);
  const std::string header = " " + sitebins::rank_histogram_header(false) + "\n";
  std::mt19937 random(11);
  std::uniform_real_distribution<float> share(0.0f, 0.02f);
  sitebins::station_results results;
  std::string line;
  for (int s = 1; s <= stations; ++s) {
    results.station.number = s;
    results.station.lon = -30.0f + static_cast<float>(s % 600) * 0.1f;
    results.station.lat = 40.0f + static_cast<float>(s % 300) * 0.1f;
    out << header;
    for (const int hour : {0, 6, 12, 18, 24}) {
      const auto h = static_cast<std::size_t>(hour);
      results.histograms.total_number[h] = hour == 24 ? 40000 : 10000;
      results.histograms.msd[h] = share(random) * 10.0f;
      results.p_value[h] = share(random) * 50.0f;
      for (float& f : results.histograms.freq[h]) f = share(random);
      sitebins::build_rank_histogram_line(line, false, results, hour);
      out << " " << line << "\n";
    }
  }
}

void write_file(const std::filesystem::path& path, std::string_view text) { output(path) << text; }

// The sitebins run over a series of 1001-2200, hours 0, 6, 12 and 18.
sitebins::parameters sitebins_group(const std::string& series, const std::string& run, bool round) {
  sitebins::parameters p;
  common::assign_text(p.infile, series);
  common::assign_text(p.outfile, run + ".txt");
  common::assign_text(p.quantile_file, "quantiles.txt");
  common::assign_text(p.msd_bootstrap_file, "bootstrap.txt");
  p.hour1 = 0;
  p.hour2 = 18;
  p.hour_step = 6;
  p.year1 = 1001;
  p.month1 = 1;
  p.year2 = 2200;
  p.month2 = 12;
  p.grads_out = true;
  common::assign_text(p.outfile_grads, run + ".grd");
  p.l_code_in_char = false;
  p.l_round_hour = round;
  return p;
}

// The sitepool run over the joined file: the four hours and the pooled one.
sitepool::parameters sitepool_group() {
  sitepool::parameters p;
  common::assign_text(p.infile, "joined.txt");
  common::assign_text(p.outfile_p_values, "p_values.txt");
  common::assign_text(p.outfile_p_freq, "p_freq.txt");
  common::assign_text(p.outfile_q, "q_pooled.txt");
  common::assign_text(p.outfile_grads, "pool.grd");
  common::assign_text(p.text_output, "summary.txt");
  p.nbins_p = 20;
  p.grads_out = true;
  p.hour1 = 0;
  p.hour2 = 24;
  p.hour_step = 6;
  p.l_code_in_char = false;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_inputs DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  write_quantiles(dir / "quantiles.txt", "12345");
  write_bootstrap(dir / "bootstrap.txt", 12345);
  // Hourly series of 2 and 10 million records (228 and 1141 years; the first
  // is the start of the second), each run with and without hour rounding.
  for (const auto& [name, records] : {std::pair{"2m", 2'000'000LL}, std::pair{"10m", 10'000'000LL}}) {
    const std::string series = std::string("series_") + name + ".txt";
    write_series(dir / series, records, 1001, 1);
    for (const bool round : {true, false}) {
      const std::string run = std::string("sitebins_") + name + (round ? "_round" : "_plain");
      write_file(dir / (run + ".param"), sitebins::write_parameters(sitebins_group(series, run, round)));
    }
  }

  write_joined(dir / "joined.txt", 10'000);
  write_file(dir / "sitepool.param", sitepool::write_parameters(sitepool_group()));

  write_series(dir / "series_200y.txt", 200LL * 1460 + 50, 1801, 6);
  write_joined(dir / "rank_histogram_1.txt", 1);
  write_file(dir / "sitechart.param",
             "&param sim_file = 'series_200y.txt', quantile_file = 'quantiles.txt',\n"
             "  rank_histogram_file = 'rank_histogram_1.txt', grads_data_time_series = 'chart_ts.grd',\n"
             "  grads_data_rank_histogram = 'chart_rh.grd', year1 = 1801, month1 = 1, year2 = 2000, month2 = 12,\n"
             "  txt_data_time_series = 'chart_ts.txt', txt_data_rank_histogram = 'chart_rh.txt',\n"
             "  txt_data_quantiles = 'chart_q.txt', out_dir = 'chart_' /\n");
  return 0;
}
