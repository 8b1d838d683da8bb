/*
 * Connects a component to its class record, the log and the world's routine scheduler. Routine
 * calls are forwarded under the component's id, which is how the scheduler tells one component's
 * routines from another's.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace wf {

std::string_view Component::className() const {
  return class_->name;
}

void Component::logRefused(std::string_view setter, std::string_view value,
                           std::string_view why) const {
  log::refused(std::string(className()) + " on \"" + object().path() + "\"", setter, value, why);
}

// Looks at the object's active state, not at enabled_; on a refusal the routine is dropped and
// false returned.
bool Component::startRoutine(std::string name, Routine routine) {
  // A routine cannot run on an object that is switched off or on its way out.
  if (!object_->activeInHierarchy() || destroyed_) return false;
  return world().routines().start(id_, std::move(name), std::move(routine));
}

void Component::stopRoutine(std::string_view name) {
  world().routines().stop(id_, name);
}

void Component::stopAllRoutines() {
  world().routines().stopAll(id_);
}

bool Component::isRoutineRunning(std::string_view name) const {
  return world().routines().isRunning(id_, name);
}

}  // namespace wf
