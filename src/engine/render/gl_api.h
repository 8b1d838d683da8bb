// OpenGL 3.3 entry points, taken straight from the system's GL library (Mesa and the desktop
// drivers export the core functions). Included by the render module's sources only.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
