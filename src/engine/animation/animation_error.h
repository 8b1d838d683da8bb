// Load errors of animation content: the message names the file and the element at fault.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>

namespace wf {

class AnimationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds an error message from pieces (our compiler's library has no std::format).
template <typename... Parts>
std::string animationText(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

}  // namespace wf
