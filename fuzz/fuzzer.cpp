// libFuzzer's entry, built once per target with WF_FUZZ_TARGET naming it.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.h"

#define WF_STRINGIFY2(x) #x
#define WF_STRINGIFY(x) WF_STRINGIFY2(x)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const wf::fuzz::Target target = wf::fuzz::targetNamed(WF_STRINGIFY(WF_FUZZ_TARGET));
  target(data, size);
  return 0;
}
