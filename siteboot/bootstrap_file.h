// The bootstrap MSD file that siteboot writes: its record and writer live
// with its readers in common/bootstrap_msd_file.h.
#pragma once

#include "common/bootstrap_msd_file.h"

namespace siteboot {

using common::append_bootstrap_record;

}  // namespace siteboot
