// The parameters of a sitebins run and the tables its phases share.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "hour_set.h"
#include "station.h"
#include "values.h"

struct sitebins_parameters {
  fixed_text<160> infile;
  fixed_text<160> outfile;
  fixed_text<160> quantile_file;
  fixed_text<160> msd_bootstrap_file;
  std::int32_t hour1 = 0;
  std::int32_t hour2 = 0;
  std::int32_t hour_step = 0;
  std::int32_t year1 = 0;
  std::int32_t year2 = 0;
  std::int32_t month1 = 0;
  std::int32_t month2 = 0;
  bool grads_out = false;
  fixed_text<160> outfile_grads;
  bool l_code_in_char = false;
  bool l_round_hour = false;
  float miss = -9990000.0f;
};

constexpr int n_quantiles = 99;
constexpr int n_bins = 100;
constexpr int pooled_hour = 24;

// quantiles(q, month, day, hour), q varying fastest: the 99 quantiles of one
// month, day and hour (one cell) are contiguous.
constexpr std::size_t quantile_cells = std::size_t{12} * 31 * 24;
constexpr std::size_t quantile_table_size = std::size_t{99} * quantile_cells;

constexpr std::size_t quantile_cell(std::int32_t month, std::int32_t day, std::int32_t hour) {
  return static_cast<std::size_t>(month - 1) + 12 * static_cast<std::size_t>(day - 1) +
         372 * static_cast<std::size_t>(hour);
}

constexpr std::size_t quantile_offset(std::int32_t month, std::int32_t day, std::int32_t hour) {
  return 99 * quantile_cell(month, day, hour);
}

enum class cell_order : unsigned char { unknown, sorted, unsorted };

struct sitebins_tables {
  std::array<float, quantile_table_size> quantiles;
  // Whether a cell is non-decreasing and without NaN, found out at its first use.
  std::array<cell_order, quantile_cells> quantiles_order;
  hour_set hours;
  std::array<bool, 24> hour_selected;
  std::array<std::int32_t, 24> total_number;
  std::int32_t total_number_pooled;
  std::array<std::array<float, n_bins>, 25> freq;  // freq[hour][bin - 1]; hour 24 pooled
  std::array<float, 25> msd;
  std::array<float, 25> p_value;
  std::int32_t n_boot;
  station_fields station;
};

// Marks the members of the hour set in hour_selected.
void select_hours(sitebins_tables& tables, const hour_set& hours);
