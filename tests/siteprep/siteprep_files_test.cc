// siteprep's files as a whole: a refused or failed run leaves every file as
// it was (and never waits on a FIFO), and a rerun replaces only the files
// whose bytes change, so that sitenet redoes only the stations that changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "tests/support/test_support.h"

namespace tests {
namespace {

// A refused run must end at once; a run waiting on a FIFO is killed here.
constexpr unsigned time_limit = 60;

program_result run_siteprep(const std::vector<std::string>& arguments, const scratch_dir& dir) {
  return run_program(SITEPREP_PATH, "", dir.path(), {.arguments = arguments, .time_limit_seconds = time_limit});
}

// Every name under `folder` with its kind, and for a regular file its inode,
// modification time, size and a hash of its bytes: equal before and after a
// run that changed no file. (A folder's own time moves with the temporary
// files made and removed in it, so folders count by name.)
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) {
      files[name] = "cannot stat";
      continue;
    }
    switch (info.st_mode & S_IFMT) {
      case S_IFDIR: files[name] = "folder"; break;
      case S_IFIFO: files[name] = "FIFO"; break;
      case S_IFLNK: files[name] = "link to " + std::filesystem::read_symlink(entry.path()).string(); break;
      case S_IFREG:
        files[name] = "file " + std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                      std::to_string(info.st_mtim.tv_nsec) + ", " + std::to_string(info.st_size) + " bytes hashed " +
                      std::to_string(std::hash<std::string>()(read_file(entry.path())));
        break;
      default: files[name] = "other";
    }
  }
  return files;
}

// The inode and modification time of a file: both stay when siteprep
// leaves the file alone, and the inode changes when it puts a new one.
std::string stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "missing";
  return std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

void make_fifo(const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// A value for each day of 2001 and 2002 at 12 UTC for each station, whose
// pattern varies with the day; `changed` replaces 1 March 2001 of station
// 102.
std::string daily_csv(const char* changed = nullptr) {
  std::string csv = "station,time,t2m\n";
  const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (const char* station : {"one", "two", "three"}) {
    int count = 0;
    for (int year = 2001; year <= 2002; ++year) {
      for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= month_days[month - 1]; ++day) {
          char date[32];
          std::snprintf(date, sizeof date, "%04d-%02d-%02dT12:00Z", year, month, day);
          std::string value = std::to_string(count++ * 7 % 13) + "." + std::to_string(station[1] % 10);
          if (changed != nullptr && station[0] == 't' && station[1] == 'w' && year == 2001 && month == 3 && day == 1) {
            value = changed;
          }
          csv += std::string(station) + "," + date + "," + value + "\n";
        }
      }
    }
  }
  return csv;
}

constexpr const char* three_stations_meta = "name\tcode\tlon\tlat\none\t101\t8\t50\ntwo\t102\t9\t51\nthree\t103\t10\t52\n";

const std::vector<std::string> series_arguments{"series",  "--csv", "obs.csv",   "--meta",  "meta.tsv", "--out",
                                                "prep",    "--value", "t2m",     "--station", "station"};

TEST(SiteprepFiles, ARefusedOrFailedSeriesRunChangesNothing) {
  struct row {
    const char* what;
    void (*fault)(const std::filesystem::path& prep);
    std::string err;
  };
  const std::vector<row> rows{
      {"a file where station 104's folder should be",
       [](const std::filesystem::path& prep) { write_file(prep / "104", "not a folder\n"); },
       "siteprep: cannot write 'prep/104/series.txt': 'prep/104' is not a folder\n"},
      {"a FIFO as station 104's series file",
       [](const std::filesystem::path& prep) {
         std::filesystem::create_directory(prep / "104");
         make_fifo(prep / "104/series.txt");
       },
       "siteprep: cannot write 'prep/104/series.txt': it is a FIFO (named pipe), which a write can wait on forever; "
       "name a regular file\n"},
      {"a folder as station 104's series file",
       [](const std::filesystem::path& prep) { std::filesystem::create_directories(prep / "104/series.txt"); },
       "siteprep: cannot write 'prep/104/series.txt': it is a folder; name a regular file\n"},
      {"a FIFO as the table",
       [](const std::filesystem::path& prep) {
         std::filesystem::remove(prep / "stations.tsv");
         make_fifo(prep / "stations.tsv");
       },
       "siteprep: cannot write 'prep/stations.tsv': it is a FIFO (named pipe), which a write can wait on forever; "
       "name a regular file\n"},
      // Found only when its file is made, after the other stations' files:
      // they must go again, and the folder made for station 103 too.
      {"station 104's series file a link into a missing folder",
       [](const std::filesystem::path& prep) {
         std::filesystem::create_directory(prep / "104");
         std::filesystem::create_symlink("../gone/series.txt", prep / "104/series.txt");
       },
       "siteprep: cannot create 'prep/104/series.txt': No such file or directory\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    dir.write("meta.tsv", "name\tcode\tlon\tlat\none\t101\t8\t50\ntwo\t102\t9\t51\n");
    dir.write("obs.csv", "station,time,t2m\none,2012-01-01T06:00Z,1.5\ntwo,2012-01-01T06:00Z,2.5\n");
    const program_result first = run_siteprep(series_arguments, dir);
    ASSERT_EQ(first.exit_status, 0) << describe(first);

    // The second run changes station 101's value and adds stations 103
    // (whose folder it would make) and 104 (which cannot be written).
    dir.write("meta.tsv", std::string(three_stations_meta) + "four\t104\t11\t53\n");
    dir.write("obs.csv",
              "station,time,t2m\none,2012-01-01T06:00Z,9.5\ntwo,2012-01-01T06:00Z,2.5\n"
              "three,2012-01-01T06:00Z,3.5\nfour,2012-01-01T06:00Z,4.5\n");
    r.fault(dir.path() / "prep");
    const std::map<std::string, std::string> before = snapshot(dir.path() / "prep");
    const program_result run = run_siteprep(series_arguments, dir);
    EXPECT_EQ(run.exit_status, 1) << describe(run);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(dir.path() / "prep"), before);
  }
}

TEST(SiteprepFiles, ARefusedOrFailedQuantilesRunChangesNothing) {
  struct row {
    const char* what;
    void (*fault)(const std::filesystem::path& prep);
    std::string err;
  };
  const std::vector<row> rows{
      // Found after station 101's new quantile file is made.
      {"station 102's series missing",
       [](const std::filesystem::path& prep) { std::filesystem::remove(prep / "102/series.txt"); },
       "siteprep: cannot open 'prep/102/series.txt': No such file or directory\n"},
      {"a FIFO as station 102's series file",
       [](const std::filesystem::path& prep) {
         std::filesystem::remove(prep / "102/series.txt");
         make_fifo(prep / "102/series.txt");
       },
       "siteprep: cannot read 'prep/102/series.txt': it is not a regular file (a FIFO, a device or a folder)\n"},
      {"a FIFO as station 102's quantile file",
       [](const std::filesystem::path& prep) {
         std::filesystem::remove(prep / "102/quantiles_2001-2001.txt");
         make_fifo(prep / "102/quantiles_2001-2001.txt");
       },
       "siteprep: cannot write 'prep/102/quantiles_2001-2001.txt': it is a FIFO (named pipe), which a write can "
       "wait on forever; name a regular file\n"},
      {"a folder as station 102's quantile file",
       [](const std::filesystem::path& prep) {
         std::filesystem::remove(prep / "102/quantiles_2001-2001.txt");
         std::filesystem::create_directory(prep / "102/quantiles_2001-2001.txt");
       },
       "siteprep: cannot write 'prep/102/quantiles_2001-2001.txt': it is a folder; name a regular file\n"},
      {"a FIFO as the table",
       [](const std::filesystem::path& prep) {
         std::filesystem::remove(prep / "stations.tsv");
         make_fifo(prep / "stations.tsv");
       },
       "siteprep: cannot read 'prep/stations.tsv': it is not a regular file (a FIFO, a device or a folder)\n"},
  };
  const std::vector<std::string> quantiles{"quantiles", "--table", "prep/stations.tsv", "--reference", "2001-2001"};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    dir.write("meta.tsv", three_stations_meta);
    dir.write("obs.csv", daily_csv());
    const program_result series = run_siteprep(series_arguments, dir);
    ASSERT_EQ(series.exit_status, 0) << describe(series);
    const program_result first = run_siteprep(quantiles, dir);
    ASSERT_EQ(first.exit_status, 0) << describe(first);

    // The second run, with another window, would replace every quantile
    // file and the table.
    r.fault(dir.path() / "prep");
    const std::map<std::string, std::string> before = snapshot(dir.path() / "prep");
    std::vector<std::string> arguments = quantiles;
    arguments.insert(arguments.end(), {"--window", "3"});
    const program_result run = run_siteprep(arguments, dir);
    EXPECT_EQ(run.exit_status, 1) << describe(run);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(dir.path() / "prep"), before);
  }
}

TEST(SiteprepFiles, ARerunReplacesOnlyTheFilesThatChange) {
  scratch_dir dir;
  dir.write("meta.tsv", three_stations_meta);
  dir.write("obs.csv", daily_csv());
  const std::filesystem::path prep = dir.path() / "prep";
  const std::vector<std::string> codes{"101", "102", "103"};
  const auto stamps = [&](const std::string& file) {
    std::map<std::string, std::string> all;
    for (const std::string& code : codes) all[code] = stamp(prep / code / file);
    all["table"] = stamp(prep / "stations.tsv");
    return all;
  };
  const std::vector<std::string> quantiles{"quantiles", "--table", "prep/stations.tsv", "--reference", "2001-2001"};

  ASSERT_EQ(run_siteprep(series_arguments, dir).exit_status, 0);
  const std::map<std::string, std::string> series_made = stamps("series.txt");
  const std::string series_table = dir.read("prep/stations.tsv");
  const program_result same_series = run_siteprep(series_arguments, dir);
  ASSERT_EQ(same_series.exit_status, 0) << describe(same_series);
  EXPECT_EQ(stamps("series.txt"), series_made);

  ASSERT_EQ(run_siteprep(quantiles, dir).exit_status, 0);
  const std::map<std::string, std::string> quantiles_made = stamps("quantiles_2001-2001.txt");
  const std::string quantiles_table = dir.read("prep/stations.tsv");
  const program_result same_quantiles = run_siteprep(quantiles, dir);
  ASSERT_EQ(same_quantiles.exit_status, 0) << describe(same_quantiles);
  EXPECT_EQ(stamps("quantiles_2001-2001.txt"), quantiles_made);

  // One value of station 102 changes: its files alone are new. The series
  // run writes the table without the quantile columns (the quantiles were
  // made from the old series), and the quantiles run puts them back.
  dir.write("obs.csv", daily_csv("25.5"));
  const program_result changed_series = run_siteprep(series_arguments, dir);
  ASSERT_EQ(changed_series.exit_status, 0) << describe(changed_series);
  std::map<std::string, std::string> after = stamps("series.txt");
  for (const char* name : {"101", "103"}) EXPECT_EQ(after[name], series_made.at(name)) << name;
  EXPECT_NE(after["102"], series_made.at("102"));
  EXPECT_EQ(dir.read("prep/stations.tsv"), series_table);

  const program_result changed_quantiles = run_siteprep(quantiles, dir);
  ASSERT_EQ(changed_quantiles.exit_status, 0) << describe(changed_quantiles);
  after = stamps("quantiles_2001-2001.txt");
  for (const char* name : {"101", "103"}) EXPECT_EQ(after[name], quantiles_made.at(name)) << name;
  EXPECT_NE(after["102"], quantiles_made.at("102"));
  EXPECT_EQ(dir.read("prep/stations.tsv"), quantiles_table);

  // Another window replaces every quantile file and the table's window.
  std::vector<std::string> narrower = quantiles;
  narrower.insert(narrower.end(), {"--window", "3"});
  const program_result narrower_run = run_siteprep(narrower, dir);
  ASSERT_EQ(narrower_run.exit_status, 0) << describe(narrower_run);
  const std::map<std::string, std::string> before_narrower = after;
  after = stamps("quantiles_2001-2001.txt");
  for (const std::string& code : codes) EXPECT_NE(after[code], before_narrower.at(code)) << code;
  EXPECT_EQ(dir.read("prep/stations.tsv"),
            "code\tname\tlon\tlat\tseries\tquantiles\treference\twindow\n"
            "101\tone\t8\t50\t101/series.txt\t101/quantiles_2001-2001.txt\t2001-2001\t3\n"
            "102\ttwo\t9\t51\t102/series.txt\t102/quantiles_2001-2001.txt\t2001-2001\t3\n"
            "103\tthree\t10\t52\t103/series.txt\t103/quantiles_2001-2001.txt\t2001-2001\t3\n");
}

}  // namespace
}  // namespace tests
