// Where an object is drawn: its own pose, carried along with the body it belongs to when that
// body is drawn between its last two physics steps.
#pragma once

#include "engine/physics/physics_types.h"

namespace wf {

class Transform;

Pose renderedPose(const Transform& t);

}  // namespace wf
