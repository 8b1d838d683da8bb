// Every renderer shader, in both of its targets, goes through the reference GLSL compiler, so a
// phone build (OpenGL ES 3.0) would not fail on a line the desktop driver happens to accept.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/render/shader_library.h"
#include "support/game_run.h"

namespace wf::test {
namespace {

// Generates shader source text, writes it to files in a temporary directory and runs a
// command-line compiler on each, taking exit code 0 as success. The compile tests share one helper
// that returns the exit code with the compiler's messages, so a failed expectation can print them.
// They skip when the tool is not installed; the last test compares strings alone and runs
// regardless.
struct CompileResult {
  int exitCode = -1;
  std::string output;
};

// The exit code stays -1 if the pipe cannot be opened or the command does not exit normally, so
// neither case passes for a clean compile. Stderr is merged into the output.
CompileResult compileWithReference(const std::filesystem::path& file) {
  CompileResult r;
  std::string cmd = "glslangValidator " + shellQuote(file.string()) + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  // Reads to end of file before pclose, so a long error log cannot fill the pipe and stall the
  // compiler.
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    r.output.append(buffer, n);
  int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ShaderTargets, EveryProgramCompilesForOpenGlEs30AndDesktop33) {
  if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "glslangValidator is not installed (apt-get install glslang-tools): the "
                    "shaders' ES variants were not checked";
  }
  TempDir dir;
  struct Target {
    ShaderTarget target;
    const char* name;
  } targets[] = {{ShaderTarget::Es30, "es"}, {ShaderTarget::Desktop33, "desktop"}};
  int checked = 0;
  for (const ShaderProgramInfo& p : shaderPrograms()) {
    for (const Target& t : targets) {
      for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
        // The stage comes from the extension.
        auto file = dir / (std::string(p.name) + "_" + t.name +
                           (stage == ShaderStage::Vertex ? ".vert" : ".frag"));
        // The temporary stream closes at the end of this statement, so the source is on disk
        // before the compiler opens it.
        std::ofstream(file) << shaderSource(p.program, stage, t.target);
        CompileResult r = compileWithReference(file);
        EXPECT_EQ(r.exitCode, 0) << file.filename() << ":\n" << r.output;
        ++checked;
      }
    }
  }
  // Two targets times two stages make four compiles per program.
  EXPECT_EQ(checked, static_cast<int>(shaderPrograms().size()) * 4);
}

// A terrain with fewer layers draws with a program that leaves the missing ones out.
TEST(ShaderTargets, TerrainProgramsForEachLayerCountCompileForOpenGlEs30) {
  if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "glslangValidator is not installed (apt-get install glslang-tools)";
  }
  TempDir dir;
  for (int layers = 1; layers <= 4; ++layers) {
    auto file = dir / ("terrain_" + std::to_string(layers) + "_es.frag");
    std::ofstream(file) << terrainShaderSource(ShaderStage::Fragment, ShaderTarget::Es30, layers);
    CompileResult r = compileWithReference(file);
    EXPECT_EQ(r.exitCode, 0) << file.filename() << ":\n" << r.output;
  }
}

TEST(ShaderTargets, OnlyTheFirstLinesDifferBetweenTargets) {
  for (const ShaderProgramInfo& p : shaderPrograms()) {
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
      std::string es = shaderSource(p.program, stage, ShaderTarget::Es30);
      std::string desktop = shaderSource(p.program, stage, ShaderTarget::Desktop33);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u) << p.name;
      EXPECT_EQ(desktop.rfind("#version 330 core\n", 0), 0u) << p.name;
      // Compares everything from the first newline on, leaving out just the version lines.
      EXPECT_EQ(es.substr(es.find('\n')), desktop.substr(desktop.find('\n'))) << p.name;
    }
  }
}

}  // namespace
}  // namespace wf::test
