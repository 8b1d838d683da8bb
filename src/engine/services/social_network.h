// The local social network: start-up, app activation, login with read permissions, friend
// requests, app invites, link sharing and app events. Results come from the service settings and
// arrive on a later frame, as a real network's would; while its login, invite or share sheet is
// up it covers the game and says so through the hide handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/service_settings.h"

namespace wf {

class ServiceJournal;

struct SocialResult {
  bool cancelled = false;
  std::string error;   // empty: no error
  std::string raw;     // the answer as the network sent it
  std::string postId;  // shares: the post's id
};

class SocialNetwork {
 public:
  SocialNetwork(const ServiceSettings& settings, ServiceJournal& journal)
      : settings_(settings), journal_(journal) {}

  bool isInitialized() const { return initialized_; }
  void init(std::function<void()> onInit, std::function<void(bool isGameShown)> onHideUnity);
  void activateApp();
  void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(bool loggedIn)> onLogin);
  bool isLoggedIn() const { return loggedIn_; }
  // The logged-in user's id (empty when nobody is logged in). Never journaled in clear.
  const std::string& userId() const { return userId_; }
  void appRequest(const std::string& message, const std::string& title, const std::string& data);
  void appInvite(const std::string& appLink, const std::string& previewImage,
                 std::function<void(const SocialResult&)> onResult);
  void shareLink(const std::string& link, const std::string& title, const std::string& description,
                 const std::string& photo, std::function<void(const SocialResult&)> onResult);
  // No value to sum when `valueToSum` is null.
  void logAppEvent(const std::string& name, const nlohmann::json& valueToSum,
                   const nlohmann::json& parameters);

  // Answers due by now are delivered, on the game's thread.
  void advance();

 private:
  void cover(std::function<void()> answer);

  const ServiceSettings& settings_;
  ServiceJournal& journal_;
  bool initialized_ = false;
  bool loggedIn_ = false;
  std::string userId_;
  std::function<void(bool)> onHide_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace wf
