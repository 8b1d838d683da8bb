// Registers every main menu component class.
#pragma once

namespace wf {

void registerMenuComponents();

}  // namespace wf
