/*
 * Runs raw input bytes through the content, input script, preference and model readers. The input
 * script is parsed from memory; the others go through files in a scratch folder kept for the whole
 * process. Reader results are mostly ignored, so a run fails by crashing, or in prefStore by a
 * trap when a saved value does not come back. The scratch paths are fixed, so two inputs must not
 * run at the same time in one process.
 */
#include "fuzz/targets.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/content_library.h"
#include "engine/content/json_file.h"
#include "engine/core/log.h"
#include "engine/prefs/sqlite_pref_store.h"
#include "engine/runtime/input_script.h"
#include "engine/scene/model_asset.h"
#include "registration/registration.h"

namespace wf::fuzz {
namespace fs = std::filesystem;
namespace {

// One scratch folder per process, made once; each input overwrites the files it uses.
const fs::path& scratch() {
  // mkdtemp writes the final name over the X characters in place, so it needs a writable string.
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "wildfront-fuzz-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return dir;
}

// Truncating matters: a short input would otherwise keep the tail of a longer one before it. The
// stream closes on return, so the reader opens a complete file.
void writeFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The static initializer silences the log and registers the classes on the first call only; the
// log is emptied on every call.
void quietOnce() {
  static const bool done = [] {
    log::setEcho(false, false);
    registerAll();
    return true;
  }();
  (void)done;
  log::clear();  // lines are kept in memory; a long run must not collect them
}

}  // namespace

void contentFile(const std::uint8_t* data, std::size_t size) {
  quietOnce();
  const fs::path root = scratch() / "content";
  // The manifest never changes, so it is written once; only the scene it lists varies between
  // inputs.
  static const bool made = [&] {
    fs::create_directories(root / "scenes");
    std::ofstream(root / "game.json") << R"({"scenes": ["scenes/s.json"]})";
    return true;
  }();
  (void)made;
  writeFile(root / "scenes" / "s.json", data, size);
  // A new world and library for each input, so no objects carry over from the one before.
  World world;
  ContentLibrary content(root);
  content.validate(world);
}

void inputScript(const std::uint8_t* data, std::size_t size) {
  quietOnce();
  Json doc;
  std::string error;
  if (!parseJsonLimited(std::string_view(reinterpret_cast<const char*>(data), size), doc, error))
    return;
  InputScript script;
  script.parse(doc, error);
}

void prefStore(const std::uint8_t* data, std::size_t size) {
  quietOnce();
  const fs::path dir = scratch() / "prefs";
  std::error_code ec;
  // The whole folder goes, not only prefs.db: a journal SQLite left beside the old file could
  // otherwise be applied to the new one.
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  writeFile(dir / "prefs.db", data, size);
  auto ignore = [](const std::string&) {};
  auto store = SqlitePrefStore::open(dir, ignore);
  if (!store) return;
  for (const PrefEntry& e : store->entries())
    store->hasKey(e.key);
  // A file SQLite reads but may not write (a newer format) fails its writes, reported; a write
  // reported saved must be there when the file is opened again.
  const bool saved = store->setInt("TotalCoinsEarned", 7);
  store->setString("Name", "x");
  // The first store is dropped before the file is opened again, so the value checked below comes
  // from a new open.
  store.reset();
  store = SqlitePrefStore::open(dir, ignore);
  if (saved && store && store->getInt("TotalCoinsEarned", 0) != 7) __builtin_trap();
}

void gltfModel(const std::uint8_t* data, std::size_t size) {
  quietOnce();
  // The size test comes first because the view reads four bytes; a three-byte input counts as
  // .gltf.
  const bool binary =
      size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == "glTF";
  const fs::path file = scratch() / (binary ? "model.glb" : "model.gltf");
  writeFile(file, data, size);
  ModelData model;
  std::string error;
  loadModel(file, model, error);
}

Target targetNamed(std::string_view name) {
  if (name == "content_file") return contentFile;
  if (name == "input_script") return inputScript;
  if (name == "pref_store") return prefStore;
  if (name == "gltf_model") return gltfModel;
  return nullptr;
}

}  // namespace wf::fuzz
