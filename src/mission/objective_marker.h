// ---- ObjectiveMarker: the HUD mark that shows where the mission goes next -------------------
// Points at the current objective group, the group of the nearest enemy still standing among
// those the mission has switched on, else a vehicle still to destroy, else the nearest thing to
// pick up, and shows its distance. On screen it sits over the group; off screen or behind, it waits
// at the screen's edge on the side to turn to. It steps aside while a dialog or a screen holds the
// game.
#pragma once

#include <optional>

#include "engine/core/reflection.h"

namespace wf {

class Image;
class Text;
class World;

class ObjectiveMarker : public Component {
 public:
  WF_COMPONENT(ObjectiveMarker);
  WF_FIELD(Handle<Image>, markImage);
  WF_FIELD(Handle<Text>, distanceText);
  WF_FIELD(float, edgeMargin, range(0, 400)) = 48;      // canvas units kept from the screen's edge
  WF_FIELD(float, heightAbove, range(-10, 50)) = 2.2f;  // above the group's centre, metres
  WF_STATE(bool, hasTarget) = false;
  WF_STATE(Vec3, target);
  WF_STATE(ObjectHandle, targetObject);  // the enemy, vehicle or pickup that chose the target
  WF_STATE(float, distance) = 0;
  WF_STATE(bool, onScreen) = false;
  WF_STATE(int, shownMetres) = -1;

  void onLateUpdate() override;

  struct Objective {
    Vec3 point;           // the group's centre, or the thing itself
    ObjectHandle object;  // the nearest enemy of the group, the vehicle or the pickup
  };
  // What the marker points at, seen from `from`, or empty.
  static std::optional<Objective> currentObjective(World& world, Vec3 from);
};

}  // namespace wf
