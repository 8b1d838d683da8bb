// The one place the glTF and image libraries are compiled.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>

#include "engine/scene/model_asset.h"

#include <array>
#include <cstring>

namespace wf {
namespace {

// Column-major, as glTF stores node matrices.
using Mat4 = std::array<double, 16>;

Mat4 identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = sum;
    }
  }
  return r;
}

Mat4 nodeMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    Mat4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  Mat4 t = identity(), r = identity(), s = identity();
  if (node.translation.size() == 3) {
    t[12] = node.translation[0];
    t[13] = node.translation[1];
    t[14] = node.translation[2];
  }
  if (node.rotation.size() == 4) {
    double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    r = {1 - 2 * (y * y + z * z),
         2 * (x * y + z * w),
         2 * (x * z - y * w),
         0,
         2 * (x * y - z * w),
         1 - 2 * (x * x + z * z),
         2 * (y * z + x * w),
         0,
         2 * (x * z + y * w),
         2 * (y * z - x * w),
         1 - 2 * (x * x + y * y),
         0,
         0,
         0,
         0,
         1};
  }
  if (node.scale.size() == 3) {
    s[0] = node.scale[0];
    s[5] = node.scale[1];
    s[10] = node.scale[2];
  }
  return multiply(t, multiply(r, s));
}

Vec3 transformPoint(const Mat4& m, Vec3 p, double w) {
  return {static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] * w),
          static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] * w),
          static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] * w)};
}

// Reads accessor data element by element, refusing anything that reaches past its buffer.
class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& model, std::string& error) : model_(model), error_(error) {}

  // Float vectors of `components` (2 or 3) per element.
  bool floats(int index, int components, std::vector<float>& out) {
    const tinygltf::Accessor* a = accessor(index);
    if (!a) return false;
    if (a->componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a->type)) != components) {
      return fail("accessor " + std::to_string(index) + " is not a float vector of " +
                  std::to_string(components));
    }
    const unsigned char* base = nullptr;
    std::size_t stride = 0;
    if (!locate(*a, index, sizeof(float) * components, base, stride)) return false;
    out.resize(a->count * components);
    for (std::size_t i = 0; i < a->count; ++i)
      std::memcpy(&out[i * components], base + i * stride, sizeof(float) * components);
    return true;
  }

  bool indices(int index, std::vector<std::uint32_t>& out) {
    const tinygltf::Accessor* a = accessor(index);
    if (!a) return false;
    std::size_t size = 0;
    switch (a->componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        size = 1;
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        size = 2;
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        size = 4;
        break;
      default:
        return fail("index accessor " + std::to_string(index) + " has a non-integer type");
    }
    const unsigned char* base = nullptr;
    std::size_t stride = 0;
    if (!locate(*a, index, size, base, stride)) return false;
    out.resize(a->count);
    for (std::size_t i = 0; i < a->count; ++i) {
      const unsigned char* p = base + i * stride;
      if (size == 1) {
        out[i] = *p;
      } else if (size == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        out[i] = v;
      } else {
        std::memcpy(&out[i], p, 4);
      }
    }
    return true;
  }

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  const tinygltf::Accessor* accessor(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size()) {
      fail("accessor " + std::to_string(index) + " does not exist");
      return nullptr;
    }
    return &model_.accessors[index];
  }

  bool locate(const tinygltf::Accessor& a, int index, std::size_t elementSize,
              const unsigned char*& base, std::size_t& stride) {
    std::string name = "accessor " + std::to_string(index);
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model_.bufferViews.size())
      return fail(name + " has no buffer view");
    const tinygltf::BufferView& view = model_.bufferViews[a.bufferView];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size())
      return fail(name + " names a missing buffer");
    const auto& data = model_.buffers[view.buffer].data;
    stride = view.byteStride ? view.byteStride : elementSize;
    std::size_t start = view.byteOffset + a.byteOffset;
    std::size_t span = a.count == 0 ? 0 : stride * (a.count - 1) + elementSize;
    if (start + span > view.byteOffset + view.byteLength ||
        view.byteOffset + view.byteLength > data.size()) {
      return fail(name + " reaches past the end of its buffer");
    }
    base = data.data() + start;
    return true;
  }

  const tinygltf::Model& model_;
  std::string& error_;
};

bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& prim, const Mat4& world,
                   ModelPart& part, std::string& error) {
  AccessorReader read(model, error);
  auto pos = prim.attributes.find("POSITION");
  if (pos == prim.attributes.end()) {
    error = "a primitive has no POSITION";
    return false;
  }
  std::vector<float> p, n, uv;
  if (!read.floats(pos->second, 3, p)) return false;
  const std::size_t count = p.size() / 3;
  if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
    if (!read.floats(it->second, 3, n)) return false;
    if (n.size() != p.size()) {
      error = "NORMAL and POSITION counts differ";
      return false;
    }
  }
  if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end()) {
    // Only float texture coordinates; quantized ones read as zero.
    std::string ignored;
    AccessorReader uvRead(model, ignored);
    if (!uvRead.floats(it->second, 2, uv) || uv.size() / 2 != count) uv.clear();
  }
  std::vector<std::uint32_t> idx;
  if (prim.indices >= 0) {
    if (!read.indices(prim.indices, idx)) return false;
  } else {
    for (std::uint32_t i = 0; i < count; ++i)
      idx.push_back(i);
  }
  if (idx.size() % 3 != 0) {
    error = "a triangle list has " + std::to_string(idx.size()) + " indices";
    return false;
  }
  MeshData& mesh = part.mesh;
  auto first = static_cast<std::uint32_t>(mesh.positions.size());
  for (std::size_t i = 0; i < count; ++i) {
    mesh.positions.push_back(transformPoint(world, {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}, 1));
    Vec3 normal = n.empty() ? Vec3{0, 1, 0} : Vec3{n[i * 3], n[i * 3 + 1], n[i * 3 + 2]};
    mesh.normals.push_back(transformPoint(world, normal, 0).normalized());
    mesh.uvs.push_back(uv.empty() ? Vec2{} : Vec2{uv[i * 2], uv[i * 2 + 1]});
  }
  for (std::uint32_t i : idx) {
    if (i >= count) {
      error = "index " + std::to_string(i) + " is past the " + std::to_string(count) + " vertices";
      return false;
    }
    mesh.indices.push_back(first + i);
  }
  // Without normals, each vertex takes the normal of the last face that uses it.
  if (n.empty()) {
    for (std::size_t t = first; t + 2 < mesh.indices.size(); t += 3) {
      auto a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
      Vec3 face = (mesh.positions[b] - mesh.positions[a])
                      .cross(mesh.positions[c] - mesh.positions[a])
                      .normalized();
      mesh.normals[a] = mesh.normals[b] = mesh.normals[c] = face;
    }
  }
  return true;
}

void applyMaterial(const tinygltf::Model& model, int material, ModelPart& part) {
  if (material < 0 || static_cast<std::size_t>(material) >= model.materials.size()) return;
  const auto& pbr = model.materials[material].pbrMetallicRoughness;
  if (pbr.baseColorFactor.size() == 4) {
    part.baseColor = {
        static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
        static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
  }
  int tex = pbr.baseColorTexture.index;
  if (tex >= 0 && static_cast<std::size_t>(tex) < model.textures.size()) {
    int image = model.textures[tex].source;
    if (image >= 0 && static_cast<std::size_t>(image) < model.images.size()) {
      part.baseColorTexture = model.images[image].uri;
    }
  }
}

bool walk(const tinygltf::Model& model, int nodeIndex, const Mat4& parent, int depth,
          ModelData& out, std::string& error) {
  if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size() || depth > 64) {
    error = "node " + std::to_string(nodeIndex) + " does not exist or the node tree loops";
    return false;
  }
  const tinygltf::Node& node = model.nodes[nodeIndex];
  Mat4 world = multiply(parent, nodeMatrix(node));
  if (node.mesh >= 0) {
    if (static_cast<std::size_t>(node.mesh) >= model.meshes.size()) {
      error = "node '" + node.name + "' names a missing mesh";
      return false;
    }
    const tinygltf::Mesh& mesh = model.meshes[node.mesh];
    for (const tinygltf::Primitive& prim : mesh.primitives) {
      // Only triangle lists are drawn; points and lines are editor helpers.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
      ModelPart part;
      part.name = mesh.name.empty() ? node.name : mesh.name;
      applyMaterial(model, prim.material, part);
      if (!readPrimitive(model, prim, world, part, error)) {
        error = "mesh '" + part.name + "': " + error;
        return false;
      }
      out.parts.push_back(std::move(part));
    }
  }
  for (int child : node.children) {
    if (!walk(model, child, world, depth + 1, out, error)) return false;
  }
  return true;
}

// Images are not decoded while reading a model: the texture files are loaded on their own.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

}  // namespace

bool loadModel(const std::filesystem::path& file, ModelData& out, std::string& error) {
  out = {};
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(skipImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  bool binary = file.extension() == ".glb";
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                   : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' '))
      err.pop_back();
    error = file.string() + ": not a readable glTF model" + (err.empty() ? "" : " (" + err + ")");
    return false;
  }
  std::vector<int> roots;
  if (model.defaultScene >= 0 &&
      static_cast<std::size_t>(model.defaultScene) < model.scenes.size()) {
    roots = model.scenes[model.defaultScene].nodes;
  } else if (!model.scenes.empty()) {
    roots = model.scenes[0].nodes;
  }
  for (int root : roots) {
    if (!walk(model, root, identity(), 0, out, error)) {
      error = file.string() + ": " + error;
      return false;
    }
  }
  if (out.parts.empty()) {
    error = file.string() + ": the model has no triangles";
    return false;
  }
  return true;
}

bool loadImage(const std::filesystem::path& file, ImageData& out, std::string& error) {
  out = {};
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    error = file.string() + ": not a readable image" +
            (reason ? std::string(" (") + reason + ")" : std::string());
    return false;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> owned(pixels, stbi_image_free);
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  return true;
}

std::string checkModelFile(const std::filesystem::path& file) {
  ModelData model;
  std::string error;
  return loadModel(file, model, error) ? std::string() : error;
}

std::string checkTextureFile(const std::filesystem::path& file) {
  ImageData image;
  std::string error;
  return loadImage(file, image, error) ? std::string() : error;
}

}  // namespace wf
