// The outside services in the frame: the hub of local services moves on with real time at the
// start of each frame (loads, the location fix, network answers), the ad overlay holds the game
// while an ad is up, and the dialog layer follows the open native dialogs late in the frame.
// Goes before the UI system, so panels it opens are laid out in the same frame.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/engine_system.h"
#include "engine/services/outside_services.h"
#include "engine/ui/ad_overlay.h"
#include "engine/ui/dialog_layer.h"

namespace wf {

class Engine;
class Input;
class World;

class ServiceSystem final : public EngineSystem {
 public:
  ServiceSystem(World& world, Input& input, std::unique_ptr<OutsideServices> services,
                const std::filesystem::path& contentRoot);
  ~ServiceSystem() override;
  static ServiceSystem* current();

  OutsideServices& services() { return *services_; }
  AdOverlay& ads() { return ads_; }
  DialogLayer& dialogs() { return dialogs_; }

  // ---- EngineSystem ----
  void beforeFrame() override;
  void render() override;
  bool holdsGame() const override { return ads_.showing(); }

 private:
  World& world_;
  std::unique_ptr<OutsideServices> services_;
  AdOverlay ads_;
  DialogLayer dialogs_;
};

}  // namespace wf
