// Wildfront: the command line, then the window or headless loop around the engine.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/player_bot.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/render/display_settings.h"
#include "engine/render/render_quality.h"
#include "engine/render/window_system.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/input_script.h"
#include "engine/services/outside_services.h"
#include "engine/ui/ui_system.h"
#include "registration/mission_navigation.h"
#include "registration/registration.h"

namespace {

int fail(const std::string& message, int code = 2) {
  std::cerr << "wildfront: " << message << '\n';
  return code;
}

// The shadow quality a content's scene list asks for ("shadows": "off" | "low" | "high"), empty
// when it names none; false with `error` for anything else.
bool contentShadows(const wf::ContentLibrary& content, std::string& out, std::string& error) {
  const auto& manifest = content.settings();
  if (!manifest.contains("shadows")) return true;
  const auto& value = manifest["shadows"];
  wf::ShadowQuality ignored;
  if (!value.is_string() || !wf::parseShadowQuality(value.get<std::string>(), ignored)) {
    error = "content: \"shadows\" expects \"off\", \"low\" or \"high\", got " + value.dump();
    return false;
  }
  out = value.get<std::string>();
  return true;
}

int validateOnly(const wf::CommandLine& cl) {
  wf::World world;
  wf::ContentLibrary content(cl.contentDir);
  std::string shadowsError, shadows;
  if (!contentShadows(content, shadows, shadowsError)) {
    std::cerr << shadowsError << '\n';
    std::cerr << "wildfront: 1 content error(s) in " << cl.contentDir.string() << '\n';
    return 1;
  }
  if (!content.validate(world)) {
    for (const auto& e : content.errors())
      std::cerr << e.text() << '\n';
    std::cerr << "wildfront: " << content.errors().size() << " content error(s) in "
              << cl.contentDir.string() << '\n';
    return 1;
  }
  // Baked navigation meshes must still match the missions they were baked for (a test bed's
  // scene list without the missions leaves them alone).
  const bool missionsListed = content.sceneIndex("Gameplay") >= 0;
  std::vector<wf::MissionNavigation> missions;
  std::string error;
  if (missionsListed && wf::hasBakedNavMeshes(cl.contentDir) &&
      !wf::gatherMissionNavigation(cl.contentDir, missions, error)) {
    std::cerr << "wildfront: checking the baked navigation meshes: " << error << '\n';
    return 1;
  }
  auto problems = missionsListed ? wf::checkBakedNavMeshes(cl.contentDir, missions)
                                 : std::vector<std::string>();
  if (!problems.empty()) {
    for (const auto& p : problems)
      std::cerr << p << '\n';
    std::cerr << "wildfront: " << problems.size() << " content error(s) in "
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
  wf::registerAll();
  if (cl.validate) return validateOnly(cl);
  if (cl.headless && !cl.screenshotFile.empty())
    return fail("--screenshot needs the window (run without --headless)");

  if (!cl.headless && !wf::displayAvailable()) {
    std::cerr << wf::noDisplayText();
    return 2;
  }

  wf::InputScript script;
  bool scripted = !cl.inputFile.empty();
  if (scripted && !script.load(cl.inputFile, error)) return fail(error);

  wf::EngineOptions options;
  options.headless = cl.headless;
  options.fps = cl.fps;
  options.contentDir = cl.contentDir;
  options.dataDir = cl.dataDir;
  options.seed = cl.seed;
  options.profileFile = cl.profileFile;
  wf::Engine engine(options);
  if (!cl.recordFile.empty()) {
    std::string comment = "recorded input; replay with --headless --input FILE";
    if (cl.seed) comment += " --seed " + std::to_string(*cl.seed);
    if (cl.fpsGiven) comment += " --fps " + std::to_string(cl.fps);
    if (!engine.recorder().open(cl.recordFile, comment, error))
      return fail("cannot record the input: " + error);
  }
  // The window polls its devices first, so a script can still override them in the same frame.
  std::unique_ptr<wf::WindowSystem> window;
  if (!cl.headless) {
    wf::WindowOptions wo;
    wo.width = cl.windowWidth;
    wo.height = cl.windowHeight;
    // Timed runs (tests, profiles) draw as fast as they can.
    wo.vsync = !cl.frames && cl.profileFile.empty();
    window = wf::WindowSystem::open(engine, wo, error);
    if (!window) return fail(error + "\n  (run with --headless to play without a window)", 1);
    engine.addSystem(*window);
    window->setCapture(!cl.screenshotFile.empty());
  }
  wf::ScriptedInputSystem scriptSystem(engine, script);
  if (scripted) engine.addSystem(scriptSystem);
  // The bot plays after the devices and the script, like one more pair of hands.
  std::optional<wf::PlayerBot> bot;
  if (cl.botMission) engine.addSystem(bot.emplace(engine, cl.botMission, cl.botRounds));
  // The outside world is local: its settings come from the data directory and the flags, its
  // journal goes there too.
  wf::ServiceSettings serviceSettings;
  if (!wf::loadServiceSettings(cl.dataDir / wf::kServiceSettingsFile, cl.serviceSettings,
                               serviceSettings, error)) {
    return fail(error);
  }
  auto services = std::make_unique<wf::OutsideServices>(
      serviceSettings, cl.dataDir / wf::kServiceJournalFile, !cl.headless);
  services->setQuitHandler([&engine] { engine.requestQuit(0); });
  wf::installEngineSystems(engine, std::move(services));
  if (window) {
    window->attachUi(wf::UiSystem::current());
    // The physics layer's debug lines (shown with F3).
    window->renderer().setLineSource(
        [lines = std::vector<wf::DebugLine>()](std::vector<wf::RenderLine>& out) mutable {
          wf::PhysicsSystem* physics = wf::PhysicsSystem::current();
          if (!physics) return;
          lines.clear();
          physics->collectDebugLines(lines);
          for (const wf::DebugLine& l : lines)
            out.push_back({l.from, l.to, l.color});
        });
  }
  if (!engine.start(error)) return fail(error, 1);
  // The sun's shadows: the command line's choice over the content's ("shadows" in its list of
  // scenes), over the renderer's own.
  std::string shadows = cl.shadows;
  if (shadows.empty() && !contentShadows(engine.content(), shadows, error)) return fail(error, 1);
  if (!shadows.empty()) wf::parseShadowQuality(shadows, wf::RenderQuality::current().shadows);

  auto finish = [&]() -> int {
    engine.world().broadcastQuit();
    if (bot && !bot->finished()) std::printf("%s\n", bot->reportLine().c_str());
    if (window && !cl.screenshotFile.empty() &&
        !window->writeScreenshot(cl.screenshotFile.string(), error)) {
      return fail(error);
    }
    // Output that could not be written (a full disk) fails the run, reported once each.
    bool outputLost = !engine.finishProfile();
    if (!engine.recorder().close(engine.world().clock().frameCount)) {
      std::cerr << "wildfront: " << engine.recorder().error() << '\n';
      outputLost = true;
    }
    if (!cl.dumpFile.empty() && !wf::writeDump(engine, cl.dumpFile, error)) {
      std::cerr << "wildfront: " << error << '\n';
      outputLost = true;
    }
    outputLost = outputLost || wf::log::fileFailed();
    if (engine.exitCode() != 0) {
      return fail("the run ended with errors (see above)", engine.exitCode());
    }
    if (outputLost) return fail("the run's output was not all written (see above)");
    return 0;
  };

  if (cl.headless) {
    const float frameDuration = 1.0f / cl.fps;
    for (std::uint64_t n = 0; !cl.frames || n < *cl.frames; ++n) {
      engine.runFrame(frameDuration);
      if (engine.quitRequested()) break;
    }
    return finish();
  }
  // Real frame time; the engine caps a long frame.
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  std::uint64_t n = 0;
  return wf::runFrameLoop(
      [&] {
        if (cl.frames && n >= *cl.frames) return false;
#ifndef __EMSCRIPTEN__  // the browser paces its own frames
        // The frame-rate cap of the graphics settings; a fixed --fps run steps as fast as it can.
        if (int cap = wf::DisplaySettings::active().frameRateCap; cap > 0 && !cl.fpsGiven) {
          std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(1.0 / cap)));
        }
#endif
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // With --fps the window steps at a fixed rate, so scripted window runs repeat exactly.
        if (cl.fpsGiven) dt = 1.0f / cl.fps;
        engine.runFrame(n == 0 ? 1.0f / cl.fps : dt);
        ++n;
        return !engine.quitRequested() && !window->windowClosed();
      },
      finish);
}
