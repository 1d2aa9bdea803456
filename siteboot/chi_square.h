// Chi-square deviates of any positive degrees of freedom, from the sample's
// own stream and with the project's own exp and log, so the same on every machine.
#pragma once

#include "siteboot/normal_deviates.h"
#include "climate/random_stream.h"

namespace siteboot {

// A chi-square deviate of `freedom` > 0 degrees of freedom: a sum of squared
// normal deviates when freedom is a whole number, else twice a gamma deviate
// of shape freedom / 2 (Marsaglia and Tsang, 2000).
double chi_square(climate::random_stream& stream, const ziggurat_tables& z, double freedom);

}  // namespace siteboot
