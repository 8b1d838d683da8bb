// Ids handed out by a slot map: a slot index, the generation the slot had when the id was taken
// and the tag of the world (or server) that issued it. Generation 0 is the empty id, so a
// zero-initialised id is none. An id whose target was removed is stale, and an id issued by
// another world or server is foreign: both resolve to nothing instead of reaching a reused slot.
#pragma once

#include <cstdint>

namespace wf {

template <class Tag>
struct Id {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  std::uint32_t world = 0;

  constexpr bool valid() const { return generation != 0; }
  constexpr explicit operator bool() const { return valid(); }
  constexpr bool operator==(const Id&) const = default;
};

// A tag no other world or server has had in this process (never 0).
std::uint32_t newIdTag();

}  // namespace wf
