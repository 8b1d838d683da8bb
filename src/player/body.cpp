#include "player/body.h"
