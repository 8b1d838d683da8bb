#include "combat/effects.h"
