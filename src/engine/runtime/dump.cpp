/*
 * Builds one JSON value from the state of a running engine and writes it to a file as indented
 * text. The clock, the preferences, every object the world lists and the log are copied in turn,
 * and component fields come through the reflection tables, so no component class is named here.
 * Screen rectangles and the screen size depend on a current UI system and are left out without
 * one.
 */
#include "engine/runtime/dump.h"

#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/runtime/engine.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace wf {

namespace {

// Where a shown UI object lands on the screen, in pixels from the top-left, with the scale of
// its canvas (so a text's drawn size is its font size times that scale).
void addScreenRect(const SceneObject& o, Json& jo) {
  UiSystem* ui = UiSystem::current();
  // An object that is hidden, isn't UI or has no rectangle gets neither key, so a reader must take
  // a missing "screenRect" as "not on screen" instead of expecting zeros.
  if (!ui || !o.activeInHierarchy()) return;
  if (!o.getComponent<UiRect>() && !o.getComponent<Canvas>()) return;
  std::optional<ScreenRect> r = ui->layout().rectOf(o);
  if (!r) return;
  const Canvas* canvas = nullptr;
  // The walk goes on to the root and overwrites its find, so the outermost enabled canvas gives
  // the scale: with canvas A holding canvas B holding a text, A's scale is reported.
  for (const SceneObject* up = &o; up; up = up->transform().parent()) {
    if (const Canvas* c = up->getComponent<Canvas>(); c && c->isActiveAndEnabled()) canvas = c;
  }
  jo["screenRect"] = Json::array({r->x, r->y, r->w, r->h});
  jo["uiScale"] = canvas ? ui->layout().canvasScale(*canvas) : 1.0f;
}

}  // namespace

Json dumpWorld(Engine& engine) {
  World& world = engine.world();
  const Time& t = world.clock();
  Json out;
  out["frame"] = t.frameCount;
  out["time"] = t.time;
  out["unscaledTime"] = t.unscaledTime;
  out["timeScale"] = t.timeScale;
  out["fixedDeltaTime"] = t.fixedDeltaTime;
  out["timeSinceLevelLoad"] = t.timeSinceLevelLoad();
  out["scenes"] = Json::array({world.activeSceneName()});
  Json prefs = Json::object();
  for (const PrefEntry& e : engine.preferences().entries()) {
    // Each value is a variant; visiting it stores the held type itself, so a number stays a number
    // in the JSON.
    std::visit([&](const auto& v) { prefs[e.key] = v; }, e.value);
  }
  out["prefs"] = std::move(prefs);
  Json objects = Json::array();
  for (SceneObject* o : world.allObjects()) {
    Json jo;
    jo["path"] = o->path();
    jo["name"] = o->name();
    jo["active"] = o->activeSelf();
    jo["activeInHierarchy"] = o->activeInHierarchy();
    jo["tag"] = o->tag();
    jo["layer"] = o->layer();
    Vec3 p = o->transform().position();
    jo["position"] = Json::array({p.x, p.y, p.z});
    Vec3 e = o->transform().eulerAngles();
    jo["rotation"] = Json::array({e.x, e.y, e.z});
    addScreenRect(*o, jo);
    Json comps = Json::array();
    for (const auto& c : o->components()) {
      Json jc;
      jc["type"] = std::string(c->className());
      jc["enabled"] = c->enabled();
      Json fields = Json::object();
      for (const FieldInfo& f : c->classInfo().fields)
        fields[f.name] = f.write(*c);
      jc["fields"] = std::move(fields);
      comps.push_back(std::move(jc));
    }
    jo["components"] = std::move(comps);
    objects.push_back(std::move(jo));
  }
  out["objects"] = std::move(objects);
  Json lines = Json::array();
  for (const auto& line : log::lines()) {
    lines.push_back(
        {{"level", line.level == log::Level::Error ? "error" : "info"}, {"text", line.text}});
  }
  out["log"] = std::move(lines);
  if (UiSystem* ui = UiSystem::current()) {
    Vec2 screen = ui->screenSize();
    out["screen"] = Json::array({screen.x, screen.y});
  }
  return out;
}

bool writeDump(Engine& engine, const std::filesystem::path& file, std::string& error) {
  OutputFile out;
  // Neither a failed open nor a failed write is answered here; the result of close() below decides
  // what the caller is told.
  if (out.open(file, false)) {
    // Texts from outside (saved keys, log lines naming them) may hold bytes that are not UTF-8;
    // they are written replaced rather than ending the run.
    out.write(dumpWorld(engine).dump(1, ' ', false, Json::error_handler_t::replace));
    out.write("\n");
  }
  if (out.close()) return true;
  error = "the dump is incomplete: " + out.error();
  return false;
}

}  // namespace wf
