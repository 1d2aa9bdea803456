#include "siteprep/netcdf_series.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <new>
#include <vector>
#include <tuple>

#include "common/joined.h"
#include "common/number_text.h"
#include "common/run_error.h"
#include "common/station.h"
#include "common/text_fields.h"
#include "siteprep/csv_reader.h"
#include "siteprep/iso_time.h"

namespace siteprep {
namespace {

// At most this many values of one variable are read: a NetCDF-4 file may
// declare dimensions far beyond what it holds (unwritten chunks read as fill),
// so besides the fixed limit a variable may hold at most 64 values per byte
// of the file (of at least 64 KiB), which leaves room for compressed data.
constexpr std::uint64_t max_values = std::uint64_t{1} << 28;
constexpr std::uint64_t values_per_byte = 64;
constexpr std::uint64_t least_counted_size = std::uint64_t{1} << 16;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool is_numeric(nc_type type) {
  switch (type) {
    case NC_BYTE: case NC_SHORT: case NC_INT: case NC_FLOAT: case NC_DOUBLE:
    case NC_UBYTE: case NC_USHORT: case NC_UINT: case NC_INT64: case NC_UINT64:
      return true;
    default:
      return false;
  }
}

const char* type_name(nc_type type) {
  switch (type) {
    case NC_BYTE: return "byte";
    case NC_CHAR: return "char";
    case NC_SHORT: return "short";
    case NC_INT: return "int";
    case NC_FLOAT: return "float";
    case NC_DOUBLE: return "double";
    case NC_UBYTE: return "ubyte";
    case NC_USHORT: return "ushort";
    case NC_UINT: return "uint";
    case NC_INT64: return "int64";
    case NC_UINT64: return "uint64";
    case NC_STRING: return "string";
    default: return "a user-defined type";
  }
}

// Bytes of one value of a classic-format type; 0 for any other.
std::uint64_t classic_type_size(nc_type type) {
  switch (type) {
    case NC_BYTE: case NC_CHAR: case NC_UBYTE: return 1;
    case NC_SHORT: case NC_USHORT: return 2;
    case NC_INT: case NC_FLOAT: case NC_UINT: return 4;
    case NC_DOUBLE: case NC_INT64: case NC_UINT64: return 8;
    default: return 0;
  }
}

// a × b, or none when it overflows 64 bits.
std::optional<std::uint64_t> times(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// The begin offsets of the variables' data in a classic-format header (CDF-1,
// CDF-2 or CDF-5), in the order of the variables; none when `bytes` ends
// before the header does. The library reads these offsets but does not tell
// them, and it reads past the end of a file cut short as zeros, so the
// header is read here for them (big-endian counts of 4 bytes, 8 in CDF-5;
// offsets of 4 bytes in CDF-1, 8 in CDF-2 and CDF-5; each name and attribute
// value padded to 4 bytes).
struct classic_header {
  std::vector<std::uint64_t> begins;
  bool complete = true;  // false: the bytes ended within the header
  bool valid = true;
};

classic_header read_classic_begins(std::string_view bytes) {
  classic_header header;
  std::size_t at = 0;
  bool ok = true;
  const auto number = [&](std::size_t width) -> std::uint64_t {
    if (!ok || bytes.size() - at < width) {
      if (ok) header.complete = false;
      ok = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    at += width;
    return value;
  };
  const auto skip = [&](std::uint64_t count) {
    const std::uint64_t padded = count + (4 - count % 4) % 4;
    if (!ok || count > bytes.size() || padded > bytes.size() - at) {
      if (ok) header.complete = false;
      ok = false;
      return;
    }
    at += static_cast<std::size_t>(padded);
  };
  const auto invalid = [&] {
    if (ok) header.valid = false;
    ok = false;
  };
  if (bytes.size() < 4) {
    header.complete = false;
    return header;
  }
  const char version = bytes[3];
  if (bytes.substr(0, 3) != "CDF" || (version != 1 && version != 2 && version != 5)) {
    header.valid = false;
    return header;
  }
  at = 4;
  const std::size_t count_width = version == 5 ? 8 : 4;
  const std::size_t offset_width = version == 1 ? 4 : 8;
  number(count_width);  // numrecs, which the library also gives
  const auto list = [&](std::uint64_t tag, auto&& item) {
    const std::uint64_t found = number(4);
    const std::uint64_t count = number(count_width);
    if (!ok) return;
    if (found != tag && !(found == 0 && count == 0)) return invalid();
    for (std::uint64_t i = 0; i < count && ok; ++i) item();
  };
  const auto name = [&] { skip(number(count_width)); };
  const auto attributes = [&] {
    list(0x0C, [&] {
      name();
      const std::uint64_t size = classic_type_size(static_cast<nc_type>(number(4)));
      const std::uint64_t count = number(count_width);
      if (ok && size == 0) return invalid();
      const std::optional<std::uint64_t> length = times(count, size);
      if (!length) return invalid();
      skip(*length);
    });
  };
  // A length of 0 marks the record dimension: one at most, and only first
  // in a variable's dimensions (the library divides by the lengths of the others).
  std::vector<std::uint64_t> lengths;
  list(0x0A, [&] {
    name();
    const std::uint64_t length = number(count_width);
    if (ok && length == 0 && std::count(lengths.begin(), lengths.end(), 0) > 0) return invalid();
    lengths.push_back(length);
  });
  attributes();
  list(0x0B, [&] {
    name();
    const std::uint64_t rank = number(count_width);
    for (std::uint64_t i = 0; i < rank && ok; ++i) {
      const std::uint64_t dim = number(count_width);
      if (ok && (dim >= lengths.size() || (i > 0 && lengths[static_cast<std::size_t>(dim)] == 0))) return invalid();
    }
    attributes();
    if (classic_type_size(static_cast<nc_type>(number(4))) == 0 && ok) return invalid();
    number(count_width);      // vsize, which CDF-1 and CDF-2 cannot hold beyond 4 GiB: not used
    const std::uint64_t begin = number(offset_width);
    if (ok) header.begins.push_back(begin);
  });
  return header;
}

// An open file, closed when the reader ends.
class netcdf_file {
 public:
  explicit netcdf_file(const std::filesystem::path& path) : name_(path.string()), path_(path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      throw common::run_error("cannot read '" + name_ + "': it is not a regular file (a FIFO, a device or a folder)");
    }
    size_ = std::filesystem::file_size(path, error);
    if (error) throw common::run_error("cannot open '" + name_ + "': " + error.message());
    check_classic_header();
    check(nc_open(name_.c_str(), NC_NOWRITE, &id_), "open");
  }
  netcdf_file(std::string_view bytes, const std::string& name) : name_(name), bytes_(bytes), size_(bytes.size()) {
    check_classic_header();
    // The library takes the memory as writable but, opened without NC_WRITE, only reads it.
    check(nc_open_mem(name_.c_str(), NC_NOWRITE, bytes_.size(), bytes_.data(), &id_), "open");
  }
  ~netcdf_file() { nc_close(id_); }

  // The classic-format header, read from the first bytes of the file, as
  // many as it takes.
  classic_header header() const {
    classic_header header;
    for (std::uint64_t count = 1 << 16;; count *= 2) {
      header = read_classic_begins(first_bytes(static_cast<std::size_t>(std::min(count, size_))));
      if (header.complete || count >= size_) return header;
    }
  }

  // A classic-format header must lie whole within the file before the
  // library reads it: on counts that run past the end, the library spends
  // its time and memory on lists the file cannot hold.
  void check_classic_header() const {
    if (first_bytes(3) != "CDF") return;
    const classic_header h = header();
    if (!h.valid || !h.complete) {
      refuse("the header of the classic-format file is malformed or reaches past the end of the file");
    }
  }
  netcdf_file(const netcdf_file&) = delete;
  netcdf_file& operator=(const netcdf_file&) = delete;

  int id() const { return id_; }
  const std::string& name() const { return name_; }
  std::uint64_t size() const { return size_; }

  // The first `count` bytes of the file (fewer when it is shorter).
  std::string first_bytes(std::size_t count) const {
    if (path_.empty()) return bytes_.substr(0, count);
    std::ifstream in(path_, std::ios::binary);
    std::string text(count, '\0');
    in.read(text.data(), static_cast<std::streamsize>(count));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
  }

  void check(int status, const std::string& action) const {
    if (status != NC_NOERR) throw common::run_error("cannot " + action + " '" + name_ + "': " + nc_strerror(status));
  }

  [[noreturn]] void refuse(const std::string& problem) const { throw common::run_error(name_ + ": " + problem); }

  // A text attribute (NC_CHAR or NC_STRING); none when the variable has no such attribute.
  std::optional<std::string> text_attribute(int var, const char* attribute) const {
    nc_type type = 0;
    std::size_t length = 0;
    if (nc_inq_att(id_, var, attribute, &type, &length) != NC_NOERR) return std::nullopt;
    if (type == NC_CHAR) {
      std::string text(length, '\0');
      check(nc_get_att_text(id_, var, attribute, text.data()), std::string("read the attribute ") + attribute + " of");
      while (!text.empty() && text.back() == '\0') text.pop_back();
      return text;
    }
    if (type == NC_STRING && length == 1) {
      char* value = nullptr;
      check(nc_get_att_string(id_, var, attribute, &value), std::string("read the attribute ") + attribute + " of");
      std::string text = value ? value : "";
      nc_free_string(1, &value);
      return text;
    }
    return std::nullopt;
  }

  // A numeric attribute's values; empty when there is none or it is text.
  std::vector<double> number_attribute(int var, const char* attribute) const {
    nc_type type = 0;
    std::size_t length = 0;
    if (nc_inq_att(id_, var, attribute, &type, &length) != NC_NOERR || !is_numeric(type)) return {};
    std::vector<double> values(length);
    check(nc_get_att_double(id_, var, attribute, values.data()), std::string("read the attribute ") + attribute + " of");
    return values;
  }

  nc_type attribute_type(int var, const char* attribute) const {
    nc_type type = NC_NAT;
    if (nc_inq_atttype(id_, var, attribute, &type) != NC_NOERR) return NC_NAT;
    return type;
  }

  // The variable's name as messages quote it.
  std::string variable_name(int var) const {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_varname(id_, var, name), "read a variable name of");
    return common::shown_text(name);
  }

  std::string dimension_name(int dim) const {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_dimname(id_, dim, name), "read a dimension name of");
    return common::shown_text(name);
  }

  nc_type type(int var) const {
    nc_type type = NC_NAT;
    check(nc_inq_vartype(id_, var, &type), "read the type of a variable of");
    return type;
  }

  std::vector<int> dimensions(int var) const {
    int count = 0;
    check(nc_inq_varndims(id_, var, &count), "read the dimensions of");
    std::vector<int> dims(static_cast<std::size_t>(count));
    check(nc_inq_vardimid(id_, var, dims.data()), "read the dimensions of");
    return dims;
  }

  std::size_t dimension_length(int dim) const {
    std::size_t length = 0;
    check(nc_inq_dimlen(id_, dim, &length), "read a dimension of");
    return length;
  }

  int variable_count() const {
    int count = 0;
    check(nc_inq_nvars(id_, &count), "read the variables of");
    return count;
  }

  // "tas (short: station = 3, time = 1095)", for messages on a variable's shape.
  std::string described(int var) const {
    std::string text = variable_name(var) + " (" + type_name(type(var));
    const std::vector<int> dims = dimensions(var);
    for (std::size_t i = 0; i < dims.size(); ++i) {
      text += (i == 0 ? ": " : ", ") + dimension_name(dims[i]) + " = " + std::to_string(dimension_length(dims[i]));
    }
    return text + ")";
  }

  // The number of values of the variable, refused when it is more than
  // siteprep reads.
  std::size_t value_count(int var) const {
    const std::uint64_t limit = std::min(max_values, values_per_byte * std::max(size_, least_counted_size));
    std::optional<std::uint64_t> count = 1;
    for (const int dim : dimensions(var)) count = count ? times(*count, dimension_length(dim)) : std::nullopt;
    if (!count || *count > limit) {
      refuse("the variable " + described(var) + " holds " + (count ? std::to_string(*count) : "more than 2^64") +
             " values, more than the " + std::to_string(limit) + " that siteprep reads of a variable in a file of " +
             std::to_string(size_) + " bytes");
    }
    return static_cast<std::size_t>(*count);
  }

  // Every value of the variable as a double; the variable's shape has been checked.
  std::vector<double> doubles(int var) const {
    std::vector<double> values = allocated<double>(var, value_count(var));
    check(nc_get_var_double(id_, var, values.data()), "read the variable " + variable_name(var) + " of");
    return values;
  }

  template <typename value>
  std::vector<value> allocated(int var, std::size_t count) const {
    try {
      return std::vector<value>(count);
    } catch (const std::bad_alloc&) {
      refuse("not enough memory for the " + std::to_string(count) + " values of the variable " + described(var));
    }
  }

 private:
  std::string name_;
  std::filesystem::path path_;  // empty for a file in memory
  std::string bytes_;
  std::uint64_t size_ = 0;
  int id_ = -1;
};

// Refuses a classic-format file whose variables reach past its end, which the
// library would read as zeros: each variable's data, from the begin offset of
// the header, must lie within the file; a record variable's last record
// lies (records - 1) record sizes further on. NetCDF-4 files need no such
// check: the library reports a read past the end as an error.
void check_data_within_file(const netcdf_file& nc) {
  int format = 0;
  nc.check(nc_inq_format(nc.id(), &format), "read the format of");
  if (format != NC_FORMAT_CLASSIC && format != NC_FORMAT_64BIT_OFFSET && format != NC_FORMAT_CDF5) return;
  const classic_header header = nc.header();
  const int n_vars = nc.variable_count();
  if (!header.valid || !header.complete || header.begins.size() != static_cast<std::size_t>(n_vars)) {
    nc.refuse("the header of the classic-format file cannot be read for its variables' offsets");
  }
  int unlimited = -1;
  nc.check(nc_inq_unlimdim(nc.id(), &unlimited), "read the dimensions of");
  const std::uint64_t records = unlimited < 0 ? 0 : nc.dimension_length(unlimited);
  // One record holds a slab of each record variable, each padded to 4 bytes
  // unless it is the only one.
  std::vector<std::optional<std::uint64_t>> slab(static_cast<std::size_t>(n_vars));
  std::optional<std::uint64_t> record_size = 0;
  int record_variables = 0;
  for (int v = 0; v < n_vars; ++v) {
    std::optional<std::uint64_t> bytes = classic_type_size(nc.type(v));
    const std::vector<int> dims = nc.dimensions(v);
    const bool is_record = !dims.empty() && dims[0] == unlimited;
    for (std::size_t i = is_record ? 1 : 0; i < dims.size(); ++i) {
      bytes = bytes ? times(*bytes, nc.dimension_length(dims[i])) : std::nullopt;
    }
    slab[static_cast<std::size_t>(v)] = bytes;
    if (is_record) {
      ++record_variables;
      record_size = bytes && record_size && *bytes < (std::uint64_t{1} << 62) ? std::optional(*record_size + *bytes + (4 - *bytes % 4) % 4)
                                                                              : std::nullopt;
    }
  }
  for (int v = 0; v < n_vars && record_variables == 1; ++v) {
    const std::vector<int> dims = nc.dimensions(v);
    if (!dims.empty() && dims[0] == unlimited) record_size = slab[static_cast<std::size_t>(v)];
  }
  for (int v = 0; v < n_vars; ++v) {
    const std::vector<int> dims = nc.dimensions(v);
    const bool is_record = !dims.empty() && dims[0] == unlimited;
    std::optional<std::uint64_t> end = slab[static_cast<std::size_t>(v)];
    if (is_record) {
      const std::optional<std::uint64_t> before = record_size ? times(records == 0 ? 0 : records - 1, *record_size) : std::nullopt;
      end = records == 0 ? std::optional<std::uint64_t>(0) : before && end ? std::optional(*before + *end) : std::nullopt;
    }
    const std::uint64_t begin = header.begins[static_cast<std::size_t>(v)];
    if (!end || *end > nc.size() || begin > nc.size() - *end) {
      nc.refuse("the variable " + nc.described(v) + " reaches past the end of the file (" + std::to_string(nc.size()) +
                " bytes): the file is cut short");
    }
  }
}

// The station identifiers' variable: strings or numbers along the stations'
// dimension, or characters (station, length); one station without the
// stations' dimension.
struct identifiers_shape {
  std::optional<int> station_dimension;  // none: a single station
  std::size_t count = 0;
};

identifiers_shape check_identifiers_shape(const netcdf_file& nc, int var) {
  const nc_type type = nc.type(var);
  const std::vector<int> dims = nc.dimensions(var);
  const std::size_t text_rank = type == NC_CHAR ? 1 : 0;
  if (!(type == NC_CHAR || type == NC_STRING || is_numeric(type)) || dims.size() < text_rank ||
      dims.size() > text_rank + 1) {
    nc.refuse("the station identifiers " + nc.described(var) +
              " are neither strings or numbers along the stations' dimension nor characters (station, length)");
  }
  identifiers_shape shape;
  if (dims.size() == text_rank + 1) {
    shape.station_dimension = dims[0];
    shape.count = nc.dimension_length(dims[0]);
  } else {
    shape.count = 1;
  }
  nc.value_count(var);
  return shape;
}

// The station identifiers: strings, characters (station × length) or whole numbers.
std::vector<std::string> station_identifiers(const netcdf_file& nc, int var, const identifiers_shape& shape) {
  const nc_type type = nc.type(var);
  std::vector<std::string> ids;
  if (type == NC_STRING) {
    std::vector<char*> values = nc.allocated<char*>(var, shape.count);
    // The strings are freed however the reading ends.
    struct strings_freed {
      std::vector<char*>& strings;
      ~strings_freed() { nc_free_string(strings.size(), strings.data()); }
    } freed{values};
    nc.check(nc_get_var_string(nc.id(), var, values.data()), "read the station identifiers of");
    for (char* v : values) ids.emplace_back(trim(v ? v : ""));
  } else if (type == NC_CHAR) {
    const std::vector<int> dims = nc.dimensions(var);
    const std::size_t length = nc.dimension_length(dims.back());
    std::vector<char> text = nc.allocated<char>(var, nc.value_count(var));
    nc.check(nc_get_var_text(nc.id(), var, text.data()), "read the station identifiers of");
    for (std::size_t i = 0; i < shape.count; ++i) {
      std::string id(text.data() + i * length, length);
      id = id.substr(0, id.find('\0'));
      ids.emplace_back(trim(id));
    }
  } else {
    for (const double v : nc.doubles(var)) {
      // Whole numbers that a double holds exactly.
      if (!(std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)) {
        nc.refuse("the station identifier " + common::shortest_text(v) + " in " + nc.variable_name(var) +
                  " is not a whole number (of at most 15 digits)");
      }
      ids.push_back(std::to_string(static_cast<long long>(v)));
    }
  }
  return ids;
}

}  // namespace

std::optional<time_units> read_time_units(const std::string& units) {
  const std::size_t since = units.find(" since ");
  if (since == std::string::npos) return std::nullopt;
  const std::string unit = lower(std::string(trim(units.substr(0, since))));
  time_units result;
  if (unit == "seconds" || unit == "second" || unit == "secs" || unit == "sec" || unit == "s") {
    result.unit_seconds = 1.0;
  } else if (unit == "minutes" || unit == "minute" || unit == "mins" || unit == "min") {
    result.unit_seconds = 60.0;
  } else if (unit == "hours" || unit == "hour" || unit == "hrs" || unit == "hr" || unit == "h") {
    result.unit_seconds = 3600.0;
  } else if (unit == "days" || unit == "day" || unit == "d") {
    result.unit_seconds = 86400.0;
  } else {
    return std::nullopt;
  }
  // The reference: Y-M-D, then optionally h:m:s (a fraction of seconds) and a
  // zone; CDO and others write it without leading zeros ("1970-1-1 0:0:0").
  const std::string text(trim(units.substr(since + 7)));
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone_hour = 0, zone_minute = 0;
  double second = 0.0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%n", &year, &month, &day, &used) != 3) return std::nullopt;
  std::string rest = text.substr(static_cast<std::size_t>(used));
  if (!rest.empty() && (rest[0] == 'T' || rest[0] == ' ')) {
    int n = 0;
    if (std::sscanf(rest.c_str() + 1, "%d:%d%n", &hour, &minute, &n) == 2) {
      rest = rest.substr(static_cast<std::size_t>(n) + 1);
      if (!rest.empty() && rest[0] == ':') {
        int m = 0;
        if (std::sscanf(rest.c_str() + 1, "%lf%n", &second, &m) != 1) return std::nullopt;
        rest = rest.substr(static_cast<std::size_t>(m) + 1);
      }
    }
  }
  rest = std::string(trim(rest));
  int zone_sign = 1;
  if (rest == "Z" || rest == "UTC" || rest.empty()) {
  } else if (rest[0] == '+' || rest[0] == '-') {
    zone_sign = rest[0] == '-' ? -1 : 1;
    if (std::sscanf(rest.c_str() + 1, "%d:%d", &zone_hour, &zone_minute) < 1) return std::nullopt;
    if (rest.find(':') == std::string::npos && rest.size() == 5) {
      zone_minute = zone_hour % 100;
      zone_hour /= 100;
    }
  } else {
    return std::nullopt;
  }
  if (!common::is_valid_date_hour({year, month, day, hour}) || minute < 0 || minute > 59 || second < 0 || second >= 61) {
    return std::nullopt;
  }
  result.reference_seconds = static_cast<double>(days_from_civil(year, month, day)) * 86400.0 + hour * 3600.0 +
                             minute * 60.0 + second - zone_sign * (zone_hour * 3600.0 + zone_minute * 60.0);
  return result;
}

namespace {

struct layout {
  int data = -1, time = -1, ids = -1, lon = -1, lat = -1;
  int count = -1;  // contiguous ragged array: the count variable
};

int find_variable(const netcdf_file& nc, const std::string& name) {
  int var = -1;
  if (nc_inq_varid(nc.id(), name.c_str(), &var) == NC_NOERR) return var;
  std::vector<std::string> variables;
  for (int v = 0; v < nc.variable_count(); ++v) variables.push_back(nc.variable_name(v));
  const std::string names = common::joined(variables, ", ");
  nc.refuse("no variable '" + common::shown_text(name) + "' (--variable); the variables are " +
            common::shown_text(names));
}

// The variable whose attribute `attribute` is `value` (any case); -1 when none.
int variable_with(const netcdf_file& nc, const char* attribute, const std::string& value) {
  for (int v = 0; v < nc.variable_count(); ++v) {
    const std::optional<std::string> text = nc.text_attribute(v, attribute);
    if (text && lower(*text) == value) return v;
  }
  return -1;
}

layout find_layout(const netcdf_file& nc, const std::string& variable) {
  const std::optional<std::string> feature = nc.text_attribute(NC_GLOBAL, "featureType");
  if (!feature) nc.refuse("no global attribute featureType; siteprep reads CF station files of featureType timeSeries");
  if (lower(*feature) != "timeseries") {
    nc.refuse("the featureType is '" + common::shown_text(*feature) +
              "'; siteprep reads CF station files of featureType timeSeries");
  }
  layout l;
  l.data = find_variable(nc, variable);
  for (int v = 0; v < nc.variable_count(); ++v) {
    if (nc.text_attribute(v, "instance_dimension")) {
      nc.refuse("the variable " + nc.variable_name(v) +
                " makes an indexed ragged array, which siteprep does not read; write the file as a contiguous "
                "ragged array or as station × time arrays");
    }
    if (nc.text_attribute(v, "sample_dimension")) l.count = v;
  }
  l.ids = variable_with(nc, "cf_role", "timeseries_id");
  if (l.ids < 0) nc.refuse("no variable with cf_role = \"timeseries_id\" names the stations");
  // Longitude and latitude by their standard names, else by their units or names.
  for (const auto& [target, standard_name, units, names] :
       {std::tuple{&l.lon, "longitude", "degrees_east", std::array{"lon", "longitude"}},
        {&l.lat, "latitude", "degrees_north", std::array{"lat", "latitude"}}}) {
    *target = variable_with(nc, "standard_name", standard_name);
    if (*target < 0) *target = variable_with(nc, "units", units);
    for (const char* name : names) {
      if (*target < 0 && nc_inq_varid(nc.id(), name, target) != NC_NOERR) *target = -1;
    }
  }
  l.time = variable_with(nc, "standard_name", "time");
  if (l.time < 0) l.time = variable_with(nc, "axis", "t");
  if (l.time < 0 && nc_inq_varid(nc.id(), "time", &l.time) != NC_NOERR) {
    nc.refuse("no time variable (standard_name = \"time\")");
  }
  return l;
}

// The fill value of a variable: its _FillValue, else the NetCDF default fill
// of its type, which slots never written hold; none for bytes, which have no
// default fill in practice (every byte value is data). A text _FillValue
// on numbers is refused, since it cannot mark any value.
std::optional<double> fill_value(const netcdf_file& nc, int var) {
  const nc_type attribute = nc.attribute_type(var, "_FillValue");
  if (attribute != NC_NAT) {
    const std::vector<double> fill = nc.number_attribute(var, "_FillValue");
    if (!is_numeric(attribute) || fill.size() != 1) {
      nc.refuse("the _FillValue of " + nc.variable_name(var) + " is " +
                (is_numeric(attribute) ? std::to_string(fill.size()) + " values" : std::string("text")) +
                ", not one number of the variable's type");
    }
    return fill[0];
  }
  switch (nc.type(var)) {
    case NC_SHORT: return NC_FILL_SHORT;
    case NC_INT: return NC_FILL_INT;
    case NC_FLOAT: return static_cast<double>(NC_FILL_FLOAT);
    case NC_DOUBLE: return NC_FILL_DOUBLE;
    case NC_USHORT: return NC_FILL_USHORT;
    case NC_UINT: return NC_FILL_UINT;
    case NC_INT64: return static_cast<double>(NC_FILL_INT64);
    case NC_UINT64: return static_cast<double>(NC_FILL_UINT64);
    default: return std::nullopt;
  }
}

bool is_fill(double value, std::optional<double> fill) {
  return fill && (value == *fill || (std::isnan(value) && std::isnan(*fill)));
}

// Hours from 1970 of each time value; none for the fill value.
std::vector<std::optional<std::int64_t>> read_times(const netcdf_file& nc, int var) {
  const std::string name = nc.variable_name(var);
  const std::optional<std::string> units = nc.text_attribute(var, "units");
  const std::optional<time_units> parsed = units ? read_time_units(*units) : std::nullopt;
  if (!parsed) {
    nc.refuse("the time variable " + name + " has the units '" + common::shown_text(units.value_or("")) +
              "', not '<seconds|minutes|hours|days> since <date>'");
  }
  const std::string shown_units = common::shown_text(*units);
  const std::string calendar = lower(nc.text_attribute(var, "calendar").value_or("standard"));
  if (calendar != "standard" && calendar != "gregorian" && calendar != "proleptic_gregorian") {
    nc.refuse("the time variable " + name + " has the calendar '" + common::shown_text(calendar) +
              "'; siteprep reads the calendars standard, gregorian and proleptic_gregorian");
  }
  const std::optional<double> fill = fill_value(nc, var);
  std::vector<std::optional<std::int64_t>> hours;
  for (const double v : nc.doubles(var)) {
    if (is_fill(v, fill)) {
      hours.emplace_back();
      continue;
    }
    if (!std::isfinite(v)) nc.refuse("the time variable " + name + " holds " + common::shortest_text(v) + ", not a time");
    const double seconds = std::round(v * parsed->unit_seconds + parsed->reference_seconds);
    // The years 1 to 9999, as the series files write them.
    if (!(seconds >= -62135596800.0 && seconds < 253402300800.0)) {
      nc.refuse("the time " + common::shortest_text(v) + " " + shown_units + " of " + name + " lies outside the years 1 to 9999");
    }
    if (std::fmod(seconds, 3600.0) != 0.0) {
      nc.refuse("the time " + std::to_string(v) + " " + shown_units + " of " + name +
                " is not on a whole hour of UTC (a series holds one value per hour)");
    }
    hours.emplace_back(static_cast<std::int64_t>(std::floor(seconds / 3600.0)));
  }
  return hours;
}

// The decoded values: fill and missing values become NaN, compared with the
// values as stored; packed values are then unpacked with scale_factor and
// add_offset.
std::vector<double> read_values(const netcdf_file& nc, int var) {
  const std::optional<double> fill = fill_value(nc, var);
  const std::vector<double> missing = nc.number_attribute(var, "missing_value");
  const std::vector<double> scale = nc.number_attribute(var, "scale_factor");
  const std::vector<double> offset = nc.number_attribute(var, "add_offset");
  std::vector<double> values = nc.doubles(var);
  for (double& v : values) {
    if (std::isnan(v) || is_fill(v, fill) || std::find(missing.begin(), missing.end(), v) != missing.end()) {
      v = NAN;
      continue;
    }
    if (!scale.empty()) v *= scale[0];
    if (!offset.empty()) v += offset[0];
  }
  return values;
}

// The station of each identifier, from META.tsv or from the identifier as a code.
station_meta station_of(const netcdf_file& nc, const std::string& id, double lon, double lat,
                        const std::optional<std::vector<station_meta>>& meta, const std::filesystem::path& meta_file) {
  const std::string shown_id = common::shown_text(id);
  if (meta) {
    const auto found = std::find_if(meta->begin(), meta->end(), [&](const station_meta& m) { return m.name == id; });
    if (found == meta->end()) nc.refuse("the station '" + shown_id + "' is not in " + meta_file.string());
    if (!std::isnan(lon) && !std::isnan(lat)) {
      const double east = std::fmod(std::fabs(static_cast<double>(found->lon) - lon), 360.0);
      if (std::min(east, 360.0 - east) > 0.01 || std::fabs(static_cast<double>(found->lat) - lat) > 0.01) {
        nc.refuse("the station '" + shown_id + "' lies at lon " + common::shortest_text(static_cast<float>(lon)) + ", lat " +
                  common::shortest_text(static_cast<float>(lat)) + " in the file but at lon " + common::shortest_text(found->lon) +
                  ", lat " + common::shortest_text(found->lat) + " in " + meta_file.string() + " (more than 0.01° apart)");
      }
    }
    return *found;
  }
  const std::optional<bool> kind = common::station_code_kind(id);
  if (!kind) {
    nc.refuse("the station identifier '" + shown_id +
              "' is not a station code (digits, or three characters); give --meta to give it a code");
  }
  if (std::isnan(lon) || std::isnan(lat)) nc.refuse("no longitude and latitude of the station '" + shown_id + "'");
  station_meta s;
  s.name = id;
  s.code = id;
  s.code_in_char = *kind;
  s.lon = static_cast<float>(lon);
  s.lat = static_cast<float>(lat);
  return s;
}

// How the values lie in the data variable.
enum class arrangement { ragged, station_time, time_station, incomplete, single };

// Checks the types and dimensions of the time, data and count variables
// against the layouts siteprep reads, before any of them is read.
arrangement check_arrangement(const netcdf_file& nc, const layout& l, const identifiers_shape& ids,
                              const std::string& variable) {
  const auto is_station_dimension = [&](int dim) {
    return ids.station_dimension ? dim == *ids.station_dimension : nc.dimension_length(dim) == 1;
  };
  for (const auto& [var, what] : {std::pair{l.data, "the variable"}, {l.time, "the time variable"}}) {
    if (!is_numeric(nc.type(var))) nc.refuse(what + std::string(" ") + nc.described(var) + " does not hold numbers");
  }
  const std::vector<int> data_dims = nc.dimensions(l.data);
  const std::vector<int> time_dims = nc.dimensions(l.time);
  const std::string shapes = "; siteprep reads " + common::shown_text(variable) +
                             " as station × time with a time axis (time) or its own times (station, time), as "
                             "time × station, or as a contiguous ragged array";
  const auto mismatch = [&] {
    return "the variable " + nc.described(l.data) + " and the time variable " + nc.described(l.time) +
           " do not make a layout" + shapes;
  };
  if (l.count >= 0) {
    // Contiguous ragged array: the stations' observations one after another.
    const std::vector<int> count_dims = nc.dimensions(l.count);
    if (!is_numeric(nc.type(l.count)) || count_dims.size() != 1 || !is_station_dimension(count_dims[0]) ||
        nc.dimension_length(count_dims[0]) != ids.count) {
      nc.refuse("the count variable " + nc.described(l.count) + " is not numbers along the stations' dimension");
    }
    if (data_dims.size() != 1 || time_dims != data_dims) {
      nc.refuse("the contiguous ragged array of " + nc.described(l.data) + " and the time variable " +
                nc.described(l.time) + " do not share the one dimension of the observations");
    }
    return arrangement::ragged;
  }
  if (data_dims.size() == 1 && time_dims == data_dims) {
    if (ids.count != 1) nc.refuse(mismatch());
    return arrangement::single;
  }
  if (data_dims.size() != 2) nc.refuse(mismatch());
  if (time_dims.size() == 1 && time_dims[0] == data_dims[1] && is_station_dimension(data_dims[0])) {
    return arrangement::station_time;
  }
  if (time_dims.size() == 1 && time_dims[0] == data_dims[0] && is_station_dimension(data_dims[1])) {
    return arrangement::time_station;
  }
  if (time_dims == data_dims && is_station_dimension(data_dims[0])) return arrangement::incomplete;
  nc.refuse(mismatch());
}

// Longitudes or latitudes, one per station: a number for all of them or one
// along the stations' dimension; NaN for each when the file has none.
std::vector<double> station_positions(const netcdf_file& nc, int var, const identifiers_shape& ids, bool longitude) {
  if (var < 0) return std::vector<double>(ids.count, NAN);
  const std::vector<int> dims = nc.dimensions(var);
  const bool along_stations =
      dims.size() == 1 && (ids.station_dimension ? dims[0] == *ids.station_dimension : nc.dimension_length(dims[0]) == 1);
  if (!is_numeric(nc.type(var)) || !(dims.empty() || along_stations)) {
    nc.refuse(std::string("the ") + (longitude ? "longitudes " : "latitudes ") + nc.described(var) +
              " are not one number per station: siteprep reads a number for all stations or numbers along the "
              "stations' dimension");
  }
  std::vector<double> values = nc.doubles(var);
  const double low = longitude ? -180.0 : -90.0, high = longitude ? 360.0 : 90.0;
  for (const double v : values) {
    if (!std::isnan(v) && !(v >= low && v <= high)) {
      nc.refuse(std::string("the ") + (longitude ? "longitude " : "latitude ") + common::shortest_text(v) + " in " +
                nc.variable_name(var) + " is not a number of degrees from " + common::shortest_text(low) + " to " +
                common::shortest_text(high));
    }
  }
  if (values.size() == 1) values.assign(ids.count, values[0]);
  return values;
}

std::vector<station_series> read_open_series(const netcdf_file& nc, const std::string& variable,
                                             const std::optional<std::vector<station_meta>>& meta,
                                             const std::filesystem::path& meta_file) {
  check_data_within_file(nc);
  const layout l = find_layout(nc, variable);
  // Every shape first, then the values.
  const identifiers_shape id_shape = check_identifiers_shape(nc, l.ids);
  const arrangement arranged = check_arrangement(nc, l, id_shape, variable);
  for (const int var : {l.time, l.data, l.count}) {
    if (var >= 0) nc.value_count(var);
  }
  const std::vector<std::string> ids = station_identifiers(nc, l.ids, id_shape);
  const std::size_t n_stations = ids.size();
  const std::vector<double> lon = station_positions(nc, l.lon, id_shape, true);
  const std::vector<double> lat = station_positions(nc, l.lat, id_shape, false);
  const std::vector<std::optional<std::int64_t>> times = read_times(nc, l.time);
  const std::vector<double> values = read_values(nc, l.data);
  const std::string data_name = nc.variable_name(l.data);
  const std::string time_name = nc.variable_name(l.time);

  std::vector<station_series> stations;
  std::map<std::string, std::size_t> seen;
  for (std::size_t s = 0; s < n_stations; ++s) {
    if (!seen.emplace(ids[s], s).second) {
      nc.refuse("the station identifier '" + common::shown_text(ids[s]) + "' is given twice");
    }
    stations.push_back({station_of(nc, ids[s], lon[s], lat[s], meta, meta_file), {}, 0, std::nullopt});
  }
  std::map<std::string, std::string> name_of_code;
  for (const station_series& s : stations) {
    const auto [other, inserted] = name_of_code.emplace(s.station.code, s.station.name);
    if (!inserted) {
      nc.refuse("the stations '" + common::shown_text(other->second) + "' and '" + common::shown_text(s.station.name) +
                "' have the same code " + s.station.code);
    }
  }
  const auto add = [&](std::size_t station, std::size_t value, std::size_t time) {
    const double v = values[value];
    const std::string where = " of " + data_name + " at the station '" + common::shown_text(ids[station]) + "'";
    if (!times[time]) {
      // A slot without a time (the padding of station × time arrays) holds no value.
      if (!std::isnan(v)) {
        nc.refuse("the value " + common::shortest_text(v) + where + " has no time: " + time_name + " holds its fill value there");
      }
      return;
    }
    if (std::isnan(v)) {
      ++stations[station].missing_skipped;
      return;
    }
    if (const std::optional<std::string> problem = series_value_problem(v)) {
      char buffer[32];
      nc.refuse("the value " + common::shortest_text(v) + where + ", " + std::string(format_hour(*times[time], buffer)) + ", " +
                *problem + "; mark it with _FillValue or missing_value if it is missing");
    }
    stations[station].values.push_back({*times[time], v, {}});
  };

  switch (arranged) {
    case arrangement::ragged: {
      const std::string count_name = nc.variable_name(l.count);
      const std::vector<double> counts = nc.doubles(l.count);
      std::size_t at = 0;
      for (std::size_t s = 0; s < n_stations; ++s) {
        if (!(counts[s] >= 0 && counts[s] == std::floor(counts[s]) && counts[s] <= static_cast<double>(values.size() - at))) {
          nc.refuse("the count " + common::shortest_text(counts[s]) + " of " + count_name + " at the station '" +
                    common::shown_text(ids[s]) + "' is not a whole number within the " +
                    std::to_string(values.size()) + " observations of " + data_name);
        }
        const auto n = static_cast<std::size_t>(counts[s]);
        for (std::size_t i = at; i < at + n; ++i) add(s, i, i);
        at += n;
      }
      if (at != values.size()) {
        nc.refuse("the counts of " + count_name + " sum to " + std::to_string(at) + ", not the " +
                  std::to_string(values.size()) + " observations of " + data_name);
      }
      break;
    }
    case arrangement::station_time:
      // Orthogonal multidimensional array: one time axis for all stations.
      for (std::size_t s = 0; s < n_stations; ++s) {
        for (std::size_t t = 0; t < times.size(); ++t) add(s, s * times.size() + t, t);
      }
      break;
    case arrangement::time_station:
      for (std::size_t t = 0; t < times.size(); ++t) {
        for (std::size_t s = 0; s < n_stations; ++s) add(s, t * n_stations + s, t);
      }
      break;
    case arrangement::incomplete: {
      // Incomplete multidimensional array: each station its own times.
      const std::size_t per_station = n_stations == 0 ? 0 : values.size() / n_stations;
      for (std::size_t i = 0; i < values.size(); ++i) add(i / per_station, i, i);
      break;
    }
    case arrangement::single:
      for (std::size_t t = 0; t < times.size(); ++t) add(0, t, t);
      break;
  }
  for (station_series& s : stations) sort_by_time(s);
  return stations;
}

}  // namespace

std::vector<station_series> read_netcdf_series(const std::filesystem::path& file, const std::string& variable,
                                               const std::optional<std::vector<station_meta>>& meta,
                                               const std::filesystem::path& meta_file) {
  const netcdf_file nc(file);
  return read_open_series(nc, variable, meta, meta_file);
}

std::vector<station_series> read_netcdf_series_bytes(std::string_view bytes, const std::string& name,
                                                     const std::string& variable,
                                                     const std::optional<std::vector<station_meta>>& meta,
                                                     const std::filesystem::path& meta_file) {
  const netcdf_file nc(bytes, name);
  return read_open_series(nc, variable, meta, meta_file);
}

}  // namespace siteprep
