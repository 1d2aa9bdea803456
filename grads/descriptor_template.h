// Filling a descriptor template: the templates under templates/ hold the
// fixed text of each GrADS descriptor and @NAME@ marks for what a run decides.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace grads {

struct template_value {
  std::string_view name;  // without the at signs
  std::string value;
};

// Replaces every @NAME@ of `text` with its value. A line that holds nothing
// but a mark whose value is empty is left out whole. Throws run_error for a
// mark without a value, so that a template and its writer cannot drift apart.
std::string fill_template(std::string_view text, std::span<const template_value> values);

}  // namespace grads
