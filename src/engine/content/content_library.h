// The game's content on disk: the scene list, scenes, templates and the assets they name.
// Every file is checked before the game runs on it; a file with errors is refused whole.
//
// content/game.json      {"scenes": ["scenes/a.json", ...], "physicsStep": 0.02}
// a scene file           {"scene": "Name", "objects": [object, ...]}
// a template file        {"template": "Name", "root": object}
// an object              {"name", "id"?, "tag"?, "layer"?, "active"?, "position"?, "rotation"?,
//                         "scale"?, "components"?: [{"type", "enabled"?, "fields"?}],
//                         "children"?: [object, ...]}
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace wf {

// Checks that an asset file of one kind can be used (a WAV that decodes, a model that parses);
// returns an empty text when it can, otherwise what is wrong. Modules register theirs at start.
using AssetChecker = std::function<std::string(const std::filesystem::path& file)>;
void registerAssetChecker(std::string kind, AssetChecker checker);

// While an asset checker runs, the content folder it checks in: an asset that names other assets
// (a controller naming models) finds them there. Empty at any other time.
const std::filesystem::path& assetRootBeingChecked();

// The content folder a --content argument names: the folder itself, or the folder of a scene
// list .json file inside it.
std::filesystem::path contentRootOf(const std::filesystem::path& contentArgument);

// A template named by a field of a content file.
struct TemplateUse {
  std::string templateFile;
  std::string objectPath;
  std::string field;
};

struct ContentError {
  std::string file;
  std::string objectPath;
  std::string field;
  std::string message;
  std::string text() const;
};

class ContentLibrary final : public SceneProvider {
 public:
  // Reads game.json (or the scene list `root` names when it is a .json file) and every file it
  // and the scenes reach; errors() tells what is wrong.
  explicit ContentLibrary(std::filesystem::path root);
  ~ContentLibrary() override;

  const std::filesystem::path& root() const { return root_; }
  float physicsStep() const { return physicsStep_; }
  const Json& settings() const { return manifest_; }

  // Loads every scene and template into the world's staging area and throws it away again,
  // collecting every error; no hook runs. True when the content is sound.
  bool validate(World& world);
  const std::vector<ContentError>& errors() const { return errors_; }

  // SceneProvider
  int sceneCount() const override { return static_cast<int>(scenes_.size()); }
  std::string sceneName(int buildIndex) const override;
  int sceneIndex(std::string_view name) const override;
  bool loadScene(World& world, int buildIndex) override;
  ObjectHandle instantiate(World& world, const TemplateRef& ref, Vec3 position, Quat rotation,
                           SceneObject* parent) override;

  std::filesystem::path assetPath(std::string_view relative) const { return root_ / relative; }
  const std::vector<std::string>& templateFiles() const { return templateFiles_; }

 private:
  struct SceneEntry {
    std::string file;
    std::string name;
  };
  static constexpr std::size_t kMaxNestedTemplates = 64;
  const Json* document(const std::string& file, std::vector<ContentError>& errors);
  // Stages, reads fields, then places or discards; the root (template) or nothing (scene).
  bool build(World& world, const std::string& file, bool isTemplate, bool place,
             std::vector<ContentError>& errors, SceneObject* parent, const Vec3* position,
             const Quat* rotation, ObjectHandle* rootOut);

  std::filesystem::path root_;
  Json manifest_;
  float physicsStep_ = 0.02f;
  std::vector<SceneEntry> scenes_;
  std::vector<std::string> templateFiles_;
  void findTemplateCycles(std::vector<ContentError>& errors) const;
  void checkControls(const std::string& manifestFile);

  std::map<std::string, Json, std::less<>> documents_;
  // The templates each checked file names, and where (for the cycle check).
  std::map<std::string, std::vector<TemplateUse>, std::less<>> templateUses_;
  std::vector<std::string> creating_;  // templates whose creation is under way, outermost first
  std::vector<ContentError> errors_;
};

}  // namespace wf
