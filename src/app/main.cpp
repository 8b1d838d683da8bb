// Wildfront: the command line, then the window or headless loop around the engine.
#include <cstdio>
#include <iostream>

#include "app/command_line.h"
#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/input_script.h"

namespace {

int fail(const std::string& message, int code = 2) {
  std::cerr << "wildfront: " << message << '\n';
  return code;
}

int validateOnly(const wf::CommandLine& cl) {
  wf::World world;
  wf::ContentLibrary content(cl.contentDir);
  if (!content.validate(world)) {
    for (const auto& e : content.errors())
      std::cerr << e.text() << '\n';
    std::cerr << "wildfront: " << content.errors().size() << " content error(s) in "
              << cl.contentDir.string() << '\n';
    return 1;
  }
  std::cout << "content OK: " << content.sceneCount() << " scene(s), "
            << content.templateFiles().size() << " template(s) in " << cl.contentDir.string()
            << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  wf::CommandLine cl;
  std::string error;
  if (!wf::parseCommandLine({argv + 1, argv + argc}, cl, error)) {
    std::cerr << "wildfront: " << error << '\n' << wf::usageText();
    return 2;
  }
  if (cl.help) {
    std::cout << wf::usageText();
    return 0;
  }
  if (cl.contentDir.empty()) cl.contentDir = wf::defaultContentDir(argv[0]);
  if (cl.dataDir.empty()) cl.dataDir = wf::defaultDataDir();
  if (!cl.logFile.empty() && !wf::log::writeTo(cl.logFile)) {
    return fail("cannot write the log to " + cl.logFile.string());
  }
  wf::registerAllComponents();
  if (cl.validate) return validateOnly(cl);
  if (!cl.headless) {
    return fail(
        "this build has no window yet; run the game headless, for example:\n"
        "  ./play --headless --frames 600 --dump /tmp/wildfront-dump.json",
        1);
  }
  if (!cl.screenshotFile.empty())
    return fail("--screenshot needs the window (run without --headless)");

  wf::InputScript script;
  bool scripted = !cl.inputFile.empty();
  if (scripted && !script.load(cl.inputFile, error)) return fail(error);

  wf::EngineOptions options;
  options.headless = true;
  options.fps = cl.fps;
  options.contentDir = cl.contentDir;
  options.dataDir = cl.dataDir;
  options.seed = cl.seed;
  options.profileFile = cl.profileFile;
  wf::Engine engine(options);
  wf::ScriptedInputSystem scriptSystem(engine, script);
  if (scripted) engine.addSystem(scriptSystem);
  wf::installEngineSystems(engine);
  if (!engine.start(error)) return fail(error, 1);

  const float frameDuration = 1.0f / cl.fps;
  for (std::uint64_t n = 0; !cl.frames || n < *cl.frames; ++n) {
    engine.runFrame(frameDuration);
    if (engine.quitRequested()) break;
  }
  engine.world().broadcastQuit();
  if (!cl.dumpFile.empty() && !wf::writeDump(engine, cl.dumpFile, error)) return fail(error);
  if (engine.exitCode() != 0) {
    return fail("the run ended with errors (see above)", engine.exitCode());
  }
  return 0;
}
