#include "combat/weapons.h"
