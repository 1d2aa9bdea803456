// The writer is common::append_bootstrap_record (common/bootstrap_msd_file.cc).
#include "siteboot/bootstrap_file.h"
