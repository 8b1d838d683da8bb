// Shader programs for the renderer's passes.
#pragma once

#include <string>

#include "engine/render/gl_api.h"

namespace wf {

// Compiles and links a vertex and a fragment shader; 0 with `error` set when either fails.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace wf
