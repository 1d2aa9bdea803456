// exp and log built from + - * / and exact scaling by powers of two only, so
// that they give the same bits on every machine; the C library's exp and log
// are allowed to differ in the last bit between systems, and one such bit in
// a rejection test would change a whole bootstrap sample.
#pragma once

namespace siteboot {

// e^x, within about one unit in the last place; 0 below -745, infinity above 709.8.
double fixed_exp(double x);

// The natural logarithm of x > 0, within about one unit in the last place.
double fixed_log(double x);

}  // namespace siteboot
