#include "player/aiming.h"
