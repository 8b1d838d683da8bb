#include "engine/core/id.h"

#include <atomic>

namespace wf {

std::uint32_t newIdTag() {
  static std::atomic<std::uint32_t> next{1};
  std::uint32_t tag = next.fetch_add(1, std::memory_order_relaxed);
  // After four billion worlds the counter wraps; 0 stays reserved for "no world".
  return tag ? tag : next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace wf
