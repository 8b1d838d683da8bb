/*
 * Runs one full-screen ad at a time, from request to answer. present stores the request, builds
 * the panel and pauses the game; advance then moves the timers and texts with real time, and press
 * handles the buttons by label. An ad that was put up ends in close, which removes the panel,
 * lifts the pause and reports the result. For videos, failed_ and over_ mark the two end phases,
 * and neither is set while the video still plays.
 */
#include "engine/ui/ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/panel_builder.h"
#include "engine/ui/service_panel.h"

namespace wf {
namespace {

constexpr int kOverlayOrder = 1000;  // over every canvas of the game
// How long the failure message stays up before the ad closes by itself.
constexpr float kFailedNoticeSeconds = 1.5f;
constexpr float kVideoShotSeconds = 2.0f;  // each mission picture of the video stays this long

// Goes through the handle each time, so an object that no longer exists is skipped.
void show(const ObjectHandle& o, bool visible) {
  if (SceneObject* obj = o.get()) obj->setActive(visible);
}
void setText(const ObjectHandle& o, const std::string& text) {
  if (SceneObject* obj = o.get()) {
    if (Text* t = obj->getComponent<Text>()) t->text = text;
  }
}

}  // namespace

AdOverlay::AdOverlay(World& world, const ServiceSettings& settings,
                     const std::filesystem::path& contentRoot)
    : world_(world), settings_(settings) {
  std::error_code ec;
  const std::filesystem::path dir = contentRoot / "ads";
  // The error code form does not throw when the folder is missing; the list then stays empty and
  // ads show without a picture path.
  if (std::filesystem::is_directory(dir, ec)) {
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      if (e.path().extension() == ".png")
        creatives_.push_back("ads/" + e.path().filename().string());
    }
  }
  // Directory iteration has no specified order, so sorting makes the rotation repeatable.
  std::sort(creatives_.begin(), creatives_.end());
}

std::string AdOverlay::creative(std::size_t n) const {
  // Wraps round the list: with 3 pictures, n = 4 gives index 1. The empty check also prevents a
  // modulo by zero.
  return creatives_.empty() ? std::string() : creatives_[n % creatives_.size()];
}

void AdOverlay::present(AdShow show) {
  if (active_) {
    // One ad at a time, as on a phone: the later one is over at once, unseen.
    log::info("ads: " + show.network + " asked to show while another ad is up; skipped");
    // The refused request is answered before present returns, and the ad on screen keeps its
    // state.
    if (show.done)
      show.done(show.kind == AdShow::Kind::kVideo ? VideoResult::kFailed : VideoResult::kSkipped);
    return;
  }
  show_ = std::move(show);
  active_ = true;
  elapsed_ = 0;
  failed_ = false;
  over_ = false;
  // Each ad put up starts one picture after the previous ad's start, however many pictures a video
  // went through.
  firstCreative_ = nextCreative_++;
  build();
  world_.broadcastPause(true);
}

void AdOverlay::build() {
  const bool video = show_.kind == AdShow::Kind::kVideo;
  SceneObject& root = addRect(world_, nullptr, "AdOverlay", {});
  world_.keepAcrossSceneLoads(root);
  Canvas& canvas = root.addComponent<Canvas>();
  canvas.sortingOrder = kOverlayOrder;
  addImage(root, {0.02f, 0.02f, 0.03f, 1});  // covers the game and takes every touch
  ServicePanel& panel = root.addComponent<ServicePanel>();
  panel.kind = video ? "video" : "interstitial";
  root_ = root.handle();

  SceneObject& frame = addRect(world_, &root, video ? "VideoFrame" : "AdCreative",
                               {{0.06f, 0.17f}, {0.94f, 0.9f}, {}, {}});
  Image& img = addImage(frame, {1, 1, 1, 1}, creative(firstCreative_));
  img.raycastTarget = false;
  creativeImage_ = frame.handle();

  SceneObject& tag = addRect(world_, &root, "AdLabel", {{0.06f, 0.9f}, {0.6f, 1}, {}, {}});
  addText(tag, (video ? "Video ad \xC2\xB7 " : "Ad \xC2\xB7 ") + show_.network, 18,
          {0.8f, 0.8f, 0.8f, 1}, 3);

  SceneObject& status = addRect(world_, &root, video ? "VideoTime" : "AdCloseTimer",
                                {{0.6f, 0.9f}, {0.94f, 1}, {}, {}});
  addText(status, "", 20, {1, 1, 1, 1}, 5);
  status_ = status.handle();

  if (video) {
    SceneObject& bar = addRect(world_, &root, "VideoProgressBack",
                               {{0.06f, 0.06f}, {0.94f, 0.06f}, {0, -6}, {0, 6}});
    addImage(bar, {0.25f, 0.25f, 0.28f, 1}).raycastTarget = false;
    SceneObject& fill = addRect(world_, &bar, "VideoProgress", {});
    Image& f = addImage(fill, {1.0f, 0.82f, 0.29f, 1});
    f.fillMethod = Image::kFillHorizontal;
    f.fillAmount = 0;
    f.raycastTarget = false;
    progress_ = fill.handle();
    SceneObject& skip =
        addPanelButton(world_, root, root, "VideoSkip", "Skip",
                       {{0.94f, 0}, {0.94f, 0}, {-150, 62}, {0, 110}}, {0.3f, 0.3f, 0.33f, 0.95f});
    skipButton_ = skip.handle();
    skip.setActive(show_.skippable);
    // Close occupies the same rectangle as Skip, so it starts hidden; advance swaps the two when
    // the video ends.
    SceneObject& closeB =
        addPanelButton(world_, root, root, "VideoClose", "Close",
                       {{0.94f, 0}, {0.94f, 0}, {-150, 62}, {0, 110}}, {0.14f, 0.47f, 0.23f, 1});
    closeButton_ = closeB.handle();
    closeB.setActive(false);
  } else {
    SceneObject& closeB =
        addPanelButton(world_, root, root, "AdClose", "Close",
                       {{1, 1}, {1, 1}, {-190, -130}, {-40, -80}}, {0.3f, 0.3f, 0.33f, 0.95f});
    closeButton_ = closeB.handle();
    closeB.setActive(settings_.closeDelay <= 0);
  }
  // A step of zero time fills in the status text, progress and button state at once, without
  // waiting for the next advance.
  advance(0);
}

void AdOverlay::advance(float realSeconds) {
  if (!active_) return;
  elapsed_ += realSeconds;
  if (show_.kind == AdShow::Kind::kInterstitial) {
    // Rounded up for display: a delay of 5 with 1.2 elapsed leaves 3.8 and shows "Close in 4", so
    // the countdown does not show 0 while the button is still hidden.
    float left = settings_.closeDelay - elapsed_;
    bool closable = left <= 0;
    show(closeButton_, closable);
    setText(status_,
            closable ? "" : "Close in " + std::to_string(static_cast<int>(std::ceil(left))));
    return;
  }
  if (failed_) {
    // elapsed_ was set back to 0 when the failure began, so this measures the notice and not the
    // video.
    if (elapsed_ >= kFailedNoticeSeconds) close(VideoResult::kFailed);
    return;
  }
  // A finished video waits here for the player's Close; time no longer changes anything.
  if (over_) return;
  // The lower bound keeps the progress division below from dividing by zero.
  const float length = std::max(settings_.videoSeconds, 0.01f);
  // Tested before the end of the video, so one long step that passes both points counts as a
  // failure and earns no reward.
  if (settings_.videoFails && elapsed_ >= settings_.videoFailAt) {
    failed_ = true;
    elapsed_ = 0;
    show(skipButton_, false);
    setText(status_, "This video could not be played");
    return;
  }
  float played = std::min(elapsed_, length);
  if (SceneObject* bar = progress_.get()) {
    if (Image* fill = bar->getComponent<Image>()) fill->fillAmount = played / length;
  }
  if (SceneObject* frame = creativeImage_.get()) {
    if (Image* img = frame->getComponent<Image>()) {
      // Truncation picks the shot: 5 seconds played at 2 seconds each is shot 2, the third picture
      // counted from this ad's first.
      auto shot = static_cast<std::size_t>(played / kVideoShotSeconds);
      img->sprite.path = creative(firstCreative_ + shot);
    }
  }
  if (elapsed_ >= length) {
    over_ = true;
    show(skipButton_, false);
    show(closeButton_, true);
    setText(status_, "Reward earned");
    return;
  }
  setText(status_,
          "Reward in " + std::to_string(static_cast<int>(std::ceil(length - played))) + " s");
}

// Repeats the timing and phase conditions instead of relying on which buttons are visible, so an
// early Close or a late Skip is ignored. During a failure notice neither label does anything.
void AdOverlay::press(const std::string& label) {
  if (!active_) return;
  if (label == "Close") {
    if (show_.kind == AdShow::Kind::kInterstitial) {
      if (elapsed_ >= settings_.closeDelay) close(VideoResult::kFinished);
    } else if (over_) {
      close(VideoResult::kFinished);
    }
  } else if (label == "Skip" && show_.kind == AdShow::Kind::kVideo && !over_ && !failed_) {
    close(VideoResult::kSkipped);
  }
}

void AdOverlay::close(VideoResult result) {
  // All state is cleared before the callback runs, and the callback is moved out before show_ is
  // reset. That lets it present another ad straight away: active_ no longer blocks the request,
  // and nothing here wipes the new ad afterwards.
  active_ = false;
  if (SceneObject* root = root_.get()) world_.destroy(*root);
  root_ = {};
  world_.broadcastPause(false);
  // The answer comes after the screen is the game's again.
  auto done = std::move(show_.done);
  show_ = {};
  if (done) done(result);
}

}  // namespace wf
