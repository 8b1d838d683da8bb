/*
 * Runs the outside services within the frame and routes panel presses back to them. beforeFrame()
 * advances the services and then the ads, render() updates the dialogs, and ServicePanel::press()
 * finds the system through the current pointer.
 */
#include "engine/ui/service_system.h"

#include "engine/core/world.h"
#include "engine/ui/service_panel.h"

namespace wf {
namespace {
ServiceSystem* g_current = nullptr;
}

// The ads and dialogs are built from services_, so it must stay declared before them.
ServiceSystem::ServiceSystem(World& world, Input& input, std::unique_ptr<OutsideServices> services,
                             const std::filesystem::path& contentRoot)
    : world_(world),
      services_(std::move(services)),
      ads_(world, services_->settings(), contentRoot),
      dialogs_(world, input, services_->dialogs()) {
  services_->ads().setPresenter(&ads_);
  g_current = this;
}

ServiceSystem::~ServiceSystem() {
  // Done while ads_ still exists, since members are destroyed after this body.
  services_->ads().setPresenter(nullptr);
  // A system created later keeps its place as the current one.
  if (g_current == this) g_current = nullptr;
}

ServiceSystem* ServiceSystem::current() {
  return g_current;
}

void ServiceSystem::beforeFrame() {
  const Time& t = world_.clock();
  services_->advance(t.unscaledDeltaTime, t.unscaledTime, world_);
  ads_.advance(t.unscaledDeltaTime);
}

void ServiceSystem::render() {
  dialogs_.update();
}

void ServicePanel::press(std::string label) {
  ServiceSystem* system = ServiceSystem::current();
  if (!system) return;
  if (kind == "dialog") {
    system->dialogs().press(dialog, label);
  } else {
    system->ads().press(label);
  }
}

void registerServicePanel() {
  ClassRegistry::global().add<ServicePanel>();
}

}  // namespace wf
