#include "combat/enemies.h"
