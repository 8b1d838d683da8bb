/*
 * Plays a social network whose answers come from the service settings. Calls that expect an answer
 * queue a closure in pending_, and advance() runs the queue, so no result callback runs inside the
 * call that asked for it. Login, invite and share also go through cover(), which tells the game
 * when a sheet hides it and when it is back. App events, app requests and activation are only
 * journaled.
 */
#include "engine/services/social_network.h"

#include "engine/services/service_journal.h"

namespace wf {

// The hide listener is in place at once, but initialized_ is set only when the queued answer runs
// in advance().
void SocialNetwork::init(std::function<void()> onInit, std::function<void(bool)> onHideUnity) {
  journal_.record("social", "init");
  onHide_ = std::move(onHideUnity);
  pending_.push_back([this, onInit = std::move(onInit)] {
    initialized_ = true;
    journal_.record("social", "initialized");
    if (onInit) onInit();
  });
}

void SocialNetwork::activateApp() {
  journal_.record("social", "activateApp");
}

// `answer` is called unchecked, so it must not be empty; the callers here pass lambdas that test
// the optional result callback themselves. The game hears that it is visible again before the
// answer runs.
void SocialNetwork::cover(std::function<void()> answer) {
  // The network's sheet covers the game until it answers.
  if (onHide_) onHide_(false);
  pending_.push_back([this, answer = std::move(answer)] {
    if (onHide_) onHide_(true);
    answer();
  });
}

void SocialNetwork::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                             std::function<void(bool)> onLogin) {
  journal_.record("social", "logIn", {{"permissions", permissions}});
  cover([this, onLogin = std::move(onLogin)] {
    if (settings_.loginSucceeds) {
      loggedIn_ = true;
      userId_ = settings_.userId;
    }
    // The user id goes into the journal only as a digest, or as an empty text when nobody is
    // logged in.
    journal_.record(
        "social", "loginResult",
        {{"loggedIn", loggedIn_}, {"user", loggedIn_ ? hashForJournal(userId_) : std::string()}});
    if (onLogin) onLogin(loggedIn_);
  });
}

void SocialNetwork::appRequest(const std::string& message, const std::string& title,
                               const std::string& data) {
  journal_.record("social", "appRequest", {{"message", message}, {"title", title}, {"data", data}});
}

namespace {
// Anything but "cancelled" and "error" counts as success, so "posted" and "sent" share the last
// branch. A cancelled result carries an error text too: check `cancelled` first to tell it from a
// failure.
SocialResult resultFor(const std::string& outcome, const std::string& rawOk, std::string postId) {
  SocialResult r;
  if (outcome == "cancelled") {
    r.cancelled = true;
    r.error = "the player closed the sheet";
  } else if (outcome == "error") {
    r.error = "the network could not be reached";
  } else {
    r.raw = rawOk;
    r.postId = std::move(postId);
  }
  return r;
}
}  // namespace

void SocialNetwork::appInvite(const std::string& appLink, const std::string& previewImage,
                              std::function<void(const SocialResult&)> onResult) {
  journal_.record("social", "appInvite", {{"appLink", appLink}, {"previewImage", previewImage}});
  cover([this, onResult = std::move(onResult)] {
    SocialResult r = resultFor(settings_.inviteResult, R"({"didComplete":true})", "");
    journal_.record("social", "appInviteResult", {{"cancelled", r.cancelled}, {"error", r.error}});
    if (onResult) onResult(r);
  });
}

void SocialNetwork::shareLink(const std::string& link, const std::string& title,
                              const std::string& description, const std::string& photo,
                              std::function<void(const SocialResult&)> onResult) {
  journal_.record(
      "social", "shareLink",
      {{"link", link}, {"title", title}, {"description", description}, {"photo", photo}});
  cover([this, onResult = std::move(onResult)] {
    SocialResult r =
        resultFor(settings_.shareResult, R"({"postId":"local-post-1"})", "local-post-1");
    journal_.record("social", "shareResult",
                    {{"cancelled", r.cancelled}, {"error", r.error}, {"postId", r.postId}});
    if (onResult) onResult(r);
  });
}

void SocialNetwork::logAppEvent(const std::string& name, const nlohmann::json& valueToSum,
                                const nlohmann::json& parameters) {
  journal_.record("social", "appEvent",
                  {{"name", name}, {"valueToSum", valueToSum}, {"parameters", parameters}});
}

void SocialNetwork::advance() {
  // An answer may ask for more: those wait for the next frame.
  std::vector<std::function<void()>> due;
  // The swap also keeps the loop valid: a callback that logs in or shares pushes to pending_,
  // which could move the elements under a loop over it.
  due.swap(pending_);
  for (auto& answer : due)
    answer();
}

}  // namespace wf
