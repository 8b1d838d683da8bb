// OpenGL entry points. The desktop build takes OpenGL 3.3 straight from the system's GL library
// (Mesa and the desktop drivers export the core functions); the web build draws through WebGL2,
// which is OpenGL ES 3.0. Included by the render module's sources only.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include "engine/render/shader_library.h"

namespace wf {

// The context the window asks for and the shader dialect it compiles.
#ifdef __EMSCRIPTEN__
constexpr int kGlContextMajor = 3, kGlContextMinor = 0;
constexpr bool kGlContextEs = true;
constexpr ShaderTarget kShaderTarget = ShaderTarget::Es30;
#else
constexpr int kGlContextMajor = 3, kGlContextMinor = 3;
constexpr bool kGlContextEs = false;
constexpr ShaderTarget kShaderTarget = ShaderTarget::Desktop33;
#endif

}  // namespace wf
