/*
 * Lights the bars that face an attacker and fades them. Each late update compares the player's
 * damage counter with the last one seen; a change with a known source stores four direction
 * weights and the time, and the bars' alpha is worked out from those every frame.
 */
#include "player/damage_indicator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/scene/scene_components.h"
#include "engine/ui/widgets.h"
#include "player/fps_player.h"

namespace wf {

void DamageIndicator::onStart() {
  weights.assign(4, 0.0f);
  if (const FPSPlayer* player = world().findComponent<FPSPlayer>())
    seenDamage = player->damageEvents;
}

void DamageIndicator::onLateUpdate() {
  // The live index, not a walk of the scene every frame.
  const auto& live = world().liveComponents<FPSPlayer>();
  const FPSPlayer* player = live.empty() ? world().findComponent<FPSPlayer>()
                                         : static_cast<const FPSPlayer*>(live.front());
  const Camera* camera = Camera::main();
  const float now = static_cast<float>(time().time);
  if (weights.size() != 4) weights.assign(4, 0.0f);
  if (player && player->damageEvents != seenDamage) {
    // Taken even when the hit has no source, so that hit cannot light the bars later.
    seenDamage = player->damageEvents;
    if (player->lastDamageHasSource && camera) {
      // The attacker in the view's frame, flat: ahead is +z, right is +x.
      Vec3 local = camera->transform().rotation().inverse() *
                   (player->lastDamageFrom - camera->transform().position());
      const float angle = std::atan2(local.x, local.z);  // 0 ahead, +90 degrees right
      for (int i = 0; i < 4; ++i) {
        // Bars sit 90 degrees apart. A hit from 45 degrees right gives ahead and right 0.71 each,
        // while behind and left come out negative and are cut to 0.
        const float side = static_cast<float>(i) * 1.5707963f;
        weights[static_cast<std::size_t>(i)] = std::max(0.0f, std::cos(angle - side));
      }
      shownAt = now;
    }
  }
  const float fade = std::clamp(1.0f - (now - shownAt) / showTime, 0.0f, 1.0f);
  for (std::size_t i = 0; i < bars.size() && i < 4; ++i) {
    if (Image* bar = bars[i].get()) bar->color.a = peakAlpha * fade * weights[i];
  }
}

}  // namespace wf
