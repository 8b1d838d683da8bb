#include "player/dragging.h"
