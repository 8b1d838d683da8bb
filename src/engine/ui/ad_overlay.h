// The local ad networks on screen: a full-screen interstitial (a house ad of one of the game's
// missions, with a close button once its delay has run) and the rewarded video (the missions'
// pictures in turn, a progress bar, skip, and a close once it is over, or an error part-way).
// While either is up the game is held, as a phone's is under an ad.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/services/ad_networks.h"

namespace wf {

class World;
class SceneObject;

class AdOverlay final : public AdPresenter {
 public:
  AdOverlay(World& world, const ServiceSettings& settings,
            const std::filesystem::path& contentRoot);

  void present(AdShow show) override;
  bool showing() const { return active_; }
  // Real time passes for the ad on screen.
  void advance(float realSeconds);
  void press(const std::string& label);

  // The house ads found under content/ads/, in name order.
  const std::vector<std::string>& creatives() const { return creatives_; }

 private:
  void build();
  void close(VideoResult result);
  std::string creative(std::size_t n) const;

  World& world_;
  const ServiceSettings& settings_;
  std::vector<std::string> creatives_;
  std::size_t nextCreative_ = 0;
  bool active_ = false;
  AdShow show_;
  float elapsed_ = 0;
  bool failed_ = false;
  bool over_ = false;  // videos: watched to the end
  std::size_t firstCreative_ = 0;
  ObjectHandle root_, creativeImage_, closeButton_, closeTimer_, skipButton_, progress_, status_;
};

}  // namespace wf
