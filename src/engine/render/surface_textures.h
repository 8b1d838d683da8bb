// Surface pictures made from noise: the ground layers a terrain names ("grass", "dirt", "rock",
// "sand", ...) and the tileable materials the test places use ("brick", "wood", "metal",
// "concrete", "bark", "leaves"). The same name always gives the same picture; every one wraps
// at its edges. Names it does not know get a neutral speckled grey.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/model_asset.h"

namespace wf {

ImageData makeSurfaceTexture(std::string_view name, int size = 256);

// Every name with a picture of its own, for the tool that writes them as content.
const std::vector<std::string>& surfaceTextureNames();

}  // namespace wf
