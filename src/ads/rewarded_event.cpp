#include "ads/rewarded_event.h"

#include <algorithm>

namespace wf {

RewardedEvent::Token RewardedEvent::add(onRewardedVideoViewedSuccessfull handler) {
  Token t = next_++;
  handlers_.push_back({t, std::move(handler)});
  return t;
}

void RewardedEvent::remove(Token token) {
  std::erase_if(handlers_, [token](const Entry& e) { return e.token == token; });
}

void RewardedEvent::raise() {
  // A snapshot: a handler may subscribe or unsubscribe (a scene load disables the controller).
  std::vector<Entry> now = handlers_;
  for (const Entry& e : now) {
    if (e.handler) e.handler();
  }
}

}  // namespace wf
