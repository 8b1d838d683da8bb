/*
 * Turns the JSON files of a content folder into world objects, and reports what is wrong in them
 * with file, object and field. The constructor reads the manifest, lists the scenes and collects
 * the template files; validate then builds each of those as a trial and searches the templates for
 * cycles. Trial and real creation share build: a FileReader stages objects and components first,
 * reads component fields second, and the staged result is either placed or discarded as a whole.
 * Parsed documents are cached and shared by these steps, and the reader keeps pointers into them
 * while it works.
 */
#include "engine/content/content_library.h"

#include <map>
#include <set>
#include <utility>

#include "engine/content/json_file.h"
#include "engine/core/log.h"

namespace wf {
namespace fs = std::filesystem;

// Empty parts are left out together with their separator: file "a.json", object "Ship/Gun", no
// field and message "m" give "a.json: Ship/Gun: m".
std::string ContentError::text() const {
  std::string s = file;
  if (!objectPath.empty()) s += ": " + objectPath;
  if (!field.empty()) s += ": " + field;
  return s + ": " + message;
}

namespace {
// The map lives inside the function so that it is constructed on first use; a checker can then be
// registered even while other static objects are being initialised.
std::map<std::string, AssetChecker>& assetCheckers() {
  static std::map<std::string, AssetChecker> checkers;
  return checkers;
}
// Each asset file is checked once per run, however many fields name it.
std::map<std::string, std::string>& checkedAssets() {
  static std::map<std::string, std::string> results;
  return results;
}
// Holds the content root only while a checker runs; checkAsset sets it before the call and
// restores it after. This is how a checker, which is passed just the file's path, can find other
// files under the same root through assetRootBeingChecked.
fs::path& checkingRoot() {
  static fs::path root;
  return root;
}
}  // namespace

const fs::path& assetRootBeingChecked() {
  return checkingRoot();
}

// Follows the same rule as the constructor: an existing .json file stands for the folder that
// holds it, and any other argument is returned unchanged. The error_code overload keeps a failed
// lookup from throwing.
fs::path contentRootOf(const fs::path& contentArgument) {
  std::error_code ec;
  if (contentArgument.extension() == ".json" && fs::is_regular_file(contentArgument, ec)) {
    return contentArgument.parent_path();
  }
  return contentArgument;
}

// A second checker for the same kind replaces the first, but results already kept in checkedAssets
// are not worked out again.
void registerAssetChecker(std::string kind, AssetChecker checker) {
  assetCheckers()[std::move(kind)] = std::move(checker);
}

namespace {

// Reads one file's objects: resolves references inside the file and names every error.
class FileReader final : public ReadContext {
 public:
  // Every template the file names goes into `templateRefs`, for the cycle check.
  FileReader(std::string file, const fs::path& root, std::vector<ContentError>& errors,
             std::function<bool(const std::string&)> isTemplate,
             std::vector<TemplateUse>* templateRefs)
      : file_(std::move(file)),
        root_(root),
        errors_(errors),
        isTemplate_(std::move(isTemplate)),
        templateRefs_(templateRefs) {}

  // Resolves "#id" through the ids of this file and anything else as a path from one of its top
  // objects. For "Ship/Wing/Gun" the head is "Ship" and "Wing/Gun" is looked up below it. When
  // several top objects share the head's name, the search moves on to the next one if the rest of
  // the path is not found. A miss gives an empty handle and records no error here.
  ObjectHandle findObject(std::string_view ref) override {
    if (ref.empty()) return {};
    if (ref.front() == '#') {
      auto it = ids_.find(std::string(ref.substr(1)));
      return it == ids_.end() ? ObjectHandle() : it->second->handle();
    }
    auto slash = ref.find('/');
    std::string_view head = ref.substr(0, slash);
    for (SceneObject* r : roots_) {
      if (r->name() != head) continue;
      if (slash == std::string_view::npos) return r->handle();
      if (SceneObject* o = r->transform().find(ref.substr(slash + 1))) return o->handle();
    }
    return {};
  }

  bool checkAsset(std::string_view kind, std::string_view path) override {
    std::error_code ec;
    // The path is tested as text before the disk is touched, so a reference that points out of the
    // content folder is reported as such and not as a missing file.
    if (path.find("..") != std::string_view::npos || (!path.empty() && path.front() == '/')) {
      error(std::string(kind) + " path \"" + std::string(path) + "\" must stay inside content/");
      return false;
    }
    if (!fs::is_regular_file(root_ / path, ec)) {
      error("missing " + std::string(kind) + " file \"" + std::string(path) + "\"");
      return false;
    }
    auto checker = assetCheckers().find(std::string(kind));
    // A kind without a registered checker only has to exist as a file.
    if (checker == assetCheckers().end()) return true;
    std::string key = (root_ / path).string();
    auto done = checkedAssets().find(key);
    if (done == checkedAssets().end()) {
      // The previous root is put back afterwards rather than cleared, so a check started from
      // within another checker leaves the outer one with its own root.
      fs::path outer = std::exchange(checkingRoot(), root_);
      std::string result = checker->second(root_ / path);
      checkingRoot() = std::move(outer);
      done = checkedAssets().emplace(key, std::move(result)).first;
    }
    // An empty result means the file passed. A failure is kept as well, so each field that names
    // the broken file gets its own error without another run of the checker.
    if (!done->second.empty()) {
      error(std::string(kind) + " file \"" + std::string(path) + "\": " + done->second);
      return false;
    }
    return true;
  }

  bool checkTemplate(std::string_view path) override {
    if (!isTemplate_(std::string(path))) {
      error("\"" + std::string(path) + "\" is not a template file");
      return false;
    }
    // The current object and field are stored with the path so that a cycle found later can be
    // reported at the reference that closes it.
    if (templateRefs_) templateRefs_->push_back({std::string(path), objectPath_, field_});
    return true;
  }

  // The location comes from objectPath_ and field_, not from the caller. Code that reads a value
  // must set both first, or the error is filed under the place visited before.
  void error(const std::string& message) override {
    errors_.push_back({file_, objectPath_, field_, message});
  }

  // Stages one object and, by recursion, its children; component fields are only queued. It
  // carries on after most errors so that one pass reports as many as possible, and relies on build
  // to discard everything if any were added. `position` and `rotation` replace the file's values
  // for a template's root and are null for other objects.
  void stage(World& world, const Json& j, SceneObject* parent, const std::string& parentPath,
             const Vec3* position, const Quat* rotation) {
    std::string where = parentPath.empty() ? "" : parentPath + "/";
    if (!j.is_object()) {
      objectPath_ = parentPath;
      field_.clear();
      error("an object must be a JSON object");
      return;
    }
    std::string name =
        j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : std::string();
    // A nameless object goes on as "?" so that its contents are still checked; the error recorded
    // below keeps it from being placed.
    objectPath_ = where + (name.empty() ? "?" : name);
    field_.clear();
    if (name.empty()) error("every object needs a \"name\"");
    static const std::set<std::string> kKeys = {"name",       "id",       "tag",      "layer",
                                                "active",     "position", "rotation", "scale",
                                                "components", "children", "comment"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!kKeys.count(it.key())) error("unknown key \"" + it.key() + "\"");
    }
    SceneObject& o = world.stageObject(name.empty() ? "?" : name, parent);
    // The file's top objects, also a template's root created under a parent: its handle is what
    // instantiate returns and its name starts the file's inner paths.
    if (parentPath.empty()) roots_.push_back(&o);
    // Kept as a local copy because the recursion into children overwrites objectPath_.
    std::string path = objectPath_;
    FieldInfo any;
    if (j.contains("id")) {
      // The first object with an id keeps it; a duplicate is reported and does not replace the
      // entry, so references already mean the same object.
      if (!j["id"].is_string() || ids_.count(j["id"].get<std::string>())) {
        error("\"id\" must be a text unique in the file");
      } else {
        ids_[j["id"].get<std::string>()] = &o;
      }
    }
    if (j.contains("tag")) {
      std::string tag;
      field_ = "tag";
      if (FieldCodec<std::string>::read(j["tag"], tag, *this, any)) o.setTag(tag);
    }
    if (j.contains("layer")) {
      // The layer needs its own FieldInfo to carry the limits 0 to 31; the shared `any` is left at
      // its defaults.
      FieldInfo layerInfo;
      layerInfo.min = 0;
      layerInfo.max = 31;
      int layer = 0;
      field_ = "layer";
      if (FieldCodec<int>::read(j["layer"], layer, *this, layerInfo)) o.setLayer(layer);
    }
    if (j.contains("active")) {
      bool active = true;
      field_ = "active";
      if (FieldCodec<bool>::read(j["active"], active, *this, any)) o.setActive(active);
    }
    Vec3 p;
    Quat r;
    Vec3 s = Vec3::one();
    field_ = "position";
    if (j.contains("position")) FieldCodec<Vec3>::read(j["position"], p, *this, any);
    field_ = "rotation";
    if (j.contains("rotation")) FieldCodec<Quat>::read(j["rotation"], r, *this, any);
    field_ = "scale";
    if (j.contains("scale")) FieldCodec<Vec3>::read(j["scale"], s, *this, any);
    field_.clear();
    // The file's position and rotation were read even when they are replaced here, so mistakes in
    // them are still reported. The scale always comes from the file.
    o.transform().setLocalPosition(position ? *position : p);
    o.transform().setLocalRotation(rotation ? *rotation : r);
    o.transform().setLocalScale(s);

    if (j.contains("components")) {
      if (!j["components"].is_array()) {
        error("\"components\" must be a list");
      } else {
        for (const Json& cj : j["components"]) {
          // Restored for each component, since errors and optional values of the one before may
          // have left another location behind.
          objectPath_ = path;
          field_.clear();
          if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            error("a component needs a \"type\"");
            continue;
          }
          std::string type = cj["type"].get<std::string>();
          const ClassInfo* info = ClassRegistry::global().find(type);
          if (!info) {
            error("unknown component class \"" + type + "\"");
            // Without class information there is nothing to create, so the component's other keys
            // are not checked either.
            continue;
          }
          for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields" &&
                it.key() != "comment") {
              error(type + ": unknown key \"" + it.key() + "\"");
            }
          }
          Component& c = world.stageComponent(o, *info);
          if (cj.contains("enabled")) {
            bool enabled = true;
            field_ = type + ".enabled";
            if (FieldCodec<bool>::read(cj["enabled"], enabled, *this, any)) c.setEnabled(enabled);
            field_.clear();
          }
          if (cj.contains("fields")) {
            if (!cj["fields"].is_object()) {
              error(type + ": \"fields\" must be an object");
            } else {
              // Stores a pointer into the cached document, not a copy. The document must stay
              // where it is until readFields has run.
              pending_.push_back({&c, &cj["fields"], path});
            }
          }
        }
      }
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) {
        objectPath_ = path;
        error("\"children\" must be a list");
      } else {
        for (const Json& child : j["children"])
          stage(world, child, &o, path, nullptr, nullptr);
      }
    }
  }

  // Fields are read once every object of the file exists, so references can point anywhere.
  void readFields() {
    for (const auto& p : pending_) {
      objectPath_ = p.path;
      const ClassInfo& info = p.component->classInfo();
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        field_ = info.name + "." + it.key();
        const FieldInfo* f = info.findField(it.key());
        if (!f) {
          error(info.name + " has no field \"" + it.key() + "\"");
          continue;
        }
        // Fields that exist but hold run-time state get a message of their own, so that a
        // correctly spelled name is not reported as unknown.
        if (!f->designer) {
          error("\"" + it.key() + "\" is run-time state of " + info.name +
                ", not a designer field");
          continue;
        }
        // The reader passes itself as the context, so references, assets and templates met in the
        // value come back to findObject, checkAsset and checkTemplate with the location already
        // set.
        f->read(*p.component, it.value(), *this, *f);
      }
    }
    field_.clear();
  }

  SceneObject* firstRoot() const { return roots_.empty() ? nullptr : roots_.front(); }

 private:
  struct PendingFields {
    Component* component;
    const Json* fields;
    std::string path;
  };
  std::string file_;
  fs::path root_;
  // Borrowed from build, like templateRefs_; both must outlive the reader. templateRefs_ is null
  // when the objects are to be placed, and then no uses are recorded.
  std::vector<ContentError>& errors_;
  std::function<bool(const std::string&)> isTemplate_;
  std::vector<TemplateUse>* templateRefs_;
  std::map<std::string, SceneObject*> ids_;
  std::vector<SceneObject*> roots_;
  std::vector<PendingFields> pending_;
  std::string objectPath_;
  std::string field_;
};

}  // namespace

ContentLibrary::ContentLibrary(fs::path root) : root_(std::move(root)) {
  // A path to a .json file names another scene list in the same content folder (a test bed).
  std::string manifestFile = "game.json";
  std::error_code ec;
  // For "content/test.json" the root becomes "content" and the manifest "test.json". If no such
  // file exists, the path is kept as a folder and game.json is looked for inside it.
  if (root_.extension() == ".json" && fs::is_regular_file(root_, ec)) {
    manifestFile = root_.filename().string();
    root_ = root_.parent_path();
  }
  const Json* manifest = document(manifestFile, errors_);
  if (!manifest) return;
  manifest_ = *manifest;
  if (!manifest_.is_object() || !manifest_.contains("scenes") || !manifest_["scenes"].is_array() ||
      manifest_["scenes"].empty()) {
    errors_.push_back({manifestFile, "", "scenes", "expected a list of scene files"});
    return;
  }
  if (manifest_.contains("physicsStep")) {
    const Json& step = manifest_["physicsStep"];
    // The upper limit is included: 0.1 is accepted, while 0 and 0.2 are errors that leave
    // physicsStep_ as it was.
    if (!step.is_number() || step.get<double>() <= 0 || step.get<double>() > 0.1) {
      errors_.push_back({manifestFile, "", "physicsStep", "expected a step in (0, 0.1] seconds"});
    } else {
      physicsStep_ = step.get<float>();
    }
  }
  if (manifest_.contains("controls")) checkControls(manifestFile);
  for (const Json& entry : manifest_["scenes"]) {
    if (!entry.is_string()) {
      errors_.push_back({manifestFile, "", "scenes", "a scene entry must be a file path"});
      continue;
    }
    std::string file = entry.get<std::string>();
    const Json* doc = document(file, errors_);
    if (!doc) continue;
    if (!doc->is_object() || !doc->contains("scene") || !(*doc)["scene"].is_string()) {
      errors_.push_back({file, "", "scene", "a scene file needs a \"scene\" name"});
      continue;
    }
    // The build index is the position in this list, not in the manifest. If the second of three
    // entries is rejected, the third gets index 1; the recorded error then makes validate fail.
    scenes_.push_back({file, (*doc)["scene"].get<std::string>()});
  }
  // Every template and level on disk is checked, used or not, so a broken file never waits for
  // the one mission that creates it.
  for (const char* dir : {"templates", "levels"}) {
    if (!fs::is_directory(root_ / dir, ec)) continue;
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root_ / dir, ec)) {
      if (e.is_regular_file() && e.path().extension() == ".json") {
        found.push_back(fs::relative(e.path(), root_).generic_string());
      }
    }
    // Directory iteration has no fixed order; sorting each folder's list keeps the order of checks
    // and errors the same from run to run.
    std::sort(found.begin(), found.end());
    templateFiles_.insert(templateFiles_.end(), found.begin(), found.end());
  }
}

ContentLibrary::~ContentLibrary() = default;

// Only the shape is checked here, and each bad entry is reported by its index, as in
// "controls.buttons[2]". The names themselves stay in manifest_.
void ContentLibrary::checkControls(const std::string& manifestFile) {
  const Json& controls = manifest_["controls"];
  auto fail = [&](const std::string& field, const std::string& message) {
    errors_.push_back({manifestFile, "", field, message});
  };
  if (!controls.is_object()) {
    fail("controls", "expected {\"buttons\": [names], \"axes\": [names]}, found " +
                         std::string(controls.type_name()));
    return;
  }
  for (auto it = controls.begin(); it != controls.end(); ++it) {
    const std::string field = "controls." + it.key();
    if (it.key() == "comment") continue;
    if (it.key() != "buttons" && it.key() != "axes") {
      fail(field, "unknown key \"" + it.key() + "\"");
      continue;
    }
    if (!it->is_array()) {
      fail(field, "expected a list of names, found " + std::string(it->type_name()));
      continue;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_string() || (*it)[i].get<std::string>().empty()) {
        fail(field + "[" + std::to_string(i) + "]", "expected a non-empty name");
      }
    }
  }
}

// Returns the cached document or reads it now. Callers hold the pointer while other documents are
// loaded, so documents_ must be a container that does not move its elements on insertion. A failed
// read is not cached: the next call tries the disk again and reports again.
const Json* ContentLibrary::document(const std::string& file, std::vector<ContentError>& errors) {
  if (auto it = documents_.find(file); it != documents_.end()) return &it->second;
  Json doc;
  std::string why;
  if (!readJsonFile(root_ / file, doc, why)) {
    errors.push_back({file, "", "", why});
    return nullptr;
  }
  return &documents_.emplace(file, std::move(doc)).first->second;
}

std::string ContentLibrary::sceneName(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= sceneCount()) return {};
  return scenes_[static_cast<std::size_t>(buildIndex)].name;
}

// When two scenes share a name, the one with the lower build index is found; -1 means none has it.
int ContentLibrary::sceneIndex(std::string_view name) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i) {
    if (scenes_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// With `place` false this is a trial run that records template uses and leaves nothing behind.
// With `place` true the objects are kept only if the file added no error. `errors` may already
// hold entries from other files, so success is judged by whether it grew.
bool ContentLibrary::build(World& world, const std::string& file, bool isTemplate, bool place,
                           std::vector<ContentError>& errors, SceneObject* parent,
                           const Vec3* position, const Quat* rotation, ObjectHandle* rootOut) {
  const std::size_t before = errors.size();
  const Json* doc = document(file, errors);
  if (!doc) return false;
  std::vector<TemplateUse>* uses = place ? nullptr : &templateUses_[file];
  // Emptied first so that building the same file again does not list its uses twice.
  if (uses) uses->clear();
  FileReader reader(
      file, root_, errors,
      [this](const std::string& f) {
        // Read errors are dropped here because checkTemplate reports the reference itself as not
        // being a template file.
        std::vector<ContentError> ignored;
        const Json* d = document(f, ignored);
        return d && d->is_object() && d->contains("template");
      },
      uses);
  if (isTemplate) {
    if (!doc->is_object() || !doc->contains("root")) {
      errors.push_back({file, "", "", "a template file needs a \"root\" object"});
      return false;
    }
    reader.stage(world, (*doc)["root"], parent, "", position, rotation);
  } else {
    if (!doc->contains("objects") || !(*doc)["objects"].is_array()) {
      errors.push_back({file, "", "objects", "a scene file needs a list of \"objects\""});
      return false;
    }
    for (const Json& o : (*doc)["objects"])
      reader.stage(world, o, nullptr, "", nullptr, nullptr);
  }
  reader.readFields();
  SceneObject* root = reader.firstRoot();
  if (errors.size() != before || !place) {
    world.discardStaged();
    return errors.size() == before;
  }
  // The handle is taken while the root is still staged; the raw pointer is not used once
  // placeStaged has run.
  if (rootOut && root) *rootOut = root->handle();
  world.placeStaged();
  return true;
}

bool ContentLibrary::validate(World& world) {
  std::vector<ContentError> found;
  for (const auto& scene : scenes_)
    build(world, scene.file, false, false, found, nullptr, nullptr, nullptr, nullptr);
  for (const auto& file : templateFiles_) {
    build(world, file, true, false, found, nullptr, nullptr, nullptr, nullptr);
  }
  // Has to come after the trial builds, because they fill templateUses_.
  findTemplateCycles(found);
  errors_.insert(errors_.end(), found.begin(), found.end());
  // Errors recorded by the constructor count too, so a bad manifest fails validation even if every
  // listed file builds.
  return errors_.empty();
}

void ContentLibrary::findTemplateCycles(std::vector<ContentError>& errors) const {
  // Depth-first over the templates each template names; a template reached again while it is
  // still on the path would create itself without end. Iterative: chains can be long.
  enum class Mark { kNew, kOnPath, kDone };
  std::map<std::string, Mark, std::less<>> marks;
  // `next` is the use to follow when the search returns to this file, which replaces the local
  // state a recursive call would keep.
  struct Step {
    const std::string* file;
    std::size_t next;
  };
  // Scene files have entries here as well, from their trial builds, so they also serve as starting
  // points.
  for (const auto& [start, ignored] : templateUses_) {
    if (marks[start] != Mark::kNew) continue;
    std::vector<Step> path{{&start, 0}};
    marks[start] = Mark::kOnPath;
    while (!path.empty()) {
      Step& top = path.back();
      auto uses = templateUses_.find(*top.file);
      if (uses == templateUses_.end() || top.next >= uses->second.size()) {
        marks[*top.file] = Mark::kDone;
        path.pop_back();
        continue;
      }
      const TemplateUse& use = uses->second[top.next++];
      Mark& mark = marks[use.templateFile];
      if (mark == Mark::kNew) {
        mark = Mark::kOnPath;
        auto key = templateUses_.find(use.templateFile);
        // A template without recorded uses leads nowhere and is finished at once. After the push
        // `top` may dangle, since the vector can reallocate, and so the loop starts over.
        if (key != templateUses_.end())
          path.push_back({&key->first, 0});
        else
          mark = Mark::kDone;
        continue;
      }
      // A finished template cannot lead back to the current path, so reaching it a second time is
      // sharing and not a cycle.
      if (mark != Mark::kOnPath) continue;
      std::string chain;
      bool inCycle = false;
      // The chain starts at the repeated template. With A, B and C on the path and C naming B, it
      // reads "B -> C -> B", without A, and the error is filed under C.
      for (const Step& s : path) {
        inCycle = inCycle || *s.file == use.templateFile;
        if (inCycle) chain += *s.file + " -> ";
      }
      chain += use.templateFile;
      errors.push_back({*top.file, use.objectPath, use.field,
                        "template cycle " + chain + ": creating it would create it again"});
    }
  }
}

// An index out of range returns false without a log entry; errors in the scene file are logged one
// by one and nothing is placed.
bool ContentLibrary::loadScene(World& world, int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) return false;
  std::vector<ContentError> errs;
  bool ok = build(world, scenes_[static_cast<std::size_t>(buildIndex)].file, false, true, errs,
                  nullptr, nullptr, nullptr, nullptr);
  for (const auto& e : errs)
    log::error(e.text());
  return ok;
}

// The given position and rotation replace those of the template's root. The result is an empty
// handle if the file has errors, because build sets `root` only on success.
ObjectHandle ContentLibrary::instantiate(World& world, const TemplateRef& ref, Vec3 position,
                                         Quat rotation, SceneObject* parent) {
  std::vector<ContentError> errs;
  ObjectHandle root;
  // Creation hooks run inside build; one that creates its own template again (from a reference
  // set in code, which the cycle check cannot see) would recurse until the stack ends.
  if (std::find(creating_.begin(), creating_.end(), ref.path) != creating_.end() ||
      creating_.size() >= kMaxNestedTemplates) {
    log::error(ref.path + ": template created again while it is being created; not created");
    return {};
  }
  // creating_ is a stack of the templates now being built. The push and pop must enclose build, so
  // that a nested call made from a creation hook sees every template around it.
  creating_.push_back(ref.path);
  // A template created while another file is being staged must not take that file's objects.
  build(world, ref.path, true, true, errs, parent, &position, &rotation, &root);
  creating_.pop_back();
  for (const auto& e : errs)
    log::error(e.text());
  return root;
}

}  // namespace wf
