// The one static event of the ad manager: raised when a rewarded video was watched to the end.
// Subscribers add a handler when they are enabled and remove it by its token when disabled; a
// handler added or removed while the event is being raised takes effect from the next raise.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace wf {

// The handler's type: no arguments, nothing returned.
using onRewardedVideoViewedSuccessfull = std::function<void()>;

class RewardedEvent {
 public:
  using Token = int;  // 0: no handler
  Token add(onRewardedVideoViewedSuccessfull handler);
  void remove(Token token);
  // Runs each current handler once.
  void raise();
  std::size_t size() const { return handlers_.size(); }

 private:
  struct Entry {
    Token token;
    onRewardedVideoViewedSuccessfull handler;
  };
  std::vector<Entry> handlers_;
  Token next_ = 1;
};

}  // namespace wf
