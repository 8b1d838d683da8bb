#include "player/footsteps.h"
