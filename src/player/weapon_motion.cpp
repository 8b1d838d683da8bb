#include "player/weapon_motion.h"
