#include "player/options_menu.h"
