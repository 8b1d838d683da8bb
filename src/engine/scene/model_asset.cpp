// The one place the glTF and image libraries are compiled.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>

#include "engine/scene/model_asset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <stdexcept>

#include "engine/content/file_cache.h"
#include "engine/content/json_file.h"
#include "engine/core/affine.h"

namespace wf {
namespace {

// Column-major, as glTF stores node matrices.
using Mat4 = std::array<double, 16>;

// The starting value for whatever transform a node leaves out, and the parent matrix that
// loadModel hands to walk for a root node.
Mat4 identity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The product applies b first and a second: with a moving by 5 along x and b scaling by 2, the
// point x = 1 goes to 2 and then to 7. Swapping the arguments would give 12.
Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      // Element (row, column) sits at column * 4 + row, so k runs along a row of a and down a
      // column of b.
      for (int k = 0; k < 4; ++k)
        sum += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = sum;
    }
  }
  return r;
}

// The node's transform relative to its parent. A full matrix wins over separate translation,
// rotation and scale; a part that is absent, or has the wrong length, stays the identity.
Mat4 nodeMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    Mat4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  Mat4 t = identity(), r = identity(), s = identity();
  if (node.translation.size() == 3) {
    // Elements 12 to 14 are the top of the fourth column, which holds the translation in
    // column-major order.
    t[12] = node.translation[0];
    t[13] = node.translation[1];
    t[14] = node.translation[2];
  }
  if (node.rotation.size() == 4) {
    double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    // The quaternion comes as x, y, z, w and is taken to have unit length. The entries are listed
    // column by column: a quarter turn about z (0, 0, 0.7071, 0.7071) gives the first column (0,
    // 1, 0), so the x axis turns into the y axis.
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
  // Scale acts first, then rotation, then translation, the order glTF defines. Any other order
  // would scale or turn the offset too.
  return multiply(t, multiply(r, s));
}

// With w = 1 a point takes the translation in elements 12 to 14; with w = 0 a direction such as a
// normal leaves it out. The sums run in double and narrow to float at the end.
Vec3 transformPoint(const Mat4& m, Vec3 p, double w) {
  return {static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] * w),
          static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] * w),
          static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] * w)};
}

// Reads accessor data element by element, refusing anything that reaches past its buffer.
class AccessorReader {
 public:
  // Both arguments are kept as references, so they must outlive the reader. A failing read writes
  // its message straight into the caller's string.
  AccessorReader(const tinygltf::Model& model, std::string& error) : model_(model), error_(error) {}

  // Float vectors of `components` (2 or 3) per element.
  bool floats(int index, int components, std::vector<float>& out) {
    const tinygltf::Accessor* a = accessor(index);
    if (!a) return false;
    // Nothing is converted here: integer components are refused, and so is a vector of another
    // width, which would shift the values of the elements after the first.
    if (a->componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a->type)) != components) {
      return fail("accessor " + std::to_string(index) + " is not a float vector of " +
                  std::to_string(components));
    }
    const unsigned char* base = nullptr;
    std::size_t stride = 0;
    if (!locate(*a, index, sizeof(float) * components, base, stride)) return false;
    // An accessor with a count of 0 gives an empty `out` and still succeeds, so callers that need
    // data have to check the size themselves.
    out.resize(a->count * components);
    // Source elements lie `stride` bytes apart while `out` is packed tight. The copy goes through
    // memcpy because the bytes need not be aligned for a float.
    for (std::size_t i = 0; i < a->count; ++i)
      std::memcpy(&out[i * components], base + i * stride, sizeof(float) * components);
    return true;
  }

  // Float vectors, or normalized integers read as 0..1 (signed ones as -1..1), of any of
  // `allowed` component counts; `components` says which one the accessor has.
  bool unitFloats(int index, std::initializer_list<int> allowed, int& components,
                  std::vector<float>& out) {
    const tinygltf::Accessor* a = accessor(index);
    if (!a) return false;
    // Set before the checks, so the caller's `components` changes even when the read then fails.
    components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a->type));
    if (std::find(allowed.begin(), allowed.end(), components) == allowed.end())
      return fail("accessor " + std::to_string(index) + " has the wrong number of components");
    std::size_t size = componentSize(a->componentType);
    // Size 0 covers the types componentSize does not know. Unsigned int does have a size, 4, but
    // `unit` has no scale for it and would turn it into 0, so it is refused by name.
    if (size == 0 || a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
      return fail("accessor " + std::to_string(index) + " is neither float nor normalized");
    const unsigned char* base = nullptr;
    std::size_t stride = 0;
    if (!locate(*a, index, size * components, base, stride)) return false;
    out.resize(a->count * components);
    for (std::size_t i = 0; i < a->count; ++i) {
      // Each component is converted on its own, at its own byte size: for unsigned shorts the
      // third component of element i starts at i * stride + 4.
      for (int c = 0; c < components; ++c)
        out[i * components + c] = unit(a->componentType, base + i * stride + c * size);
    }
    return true;
  }

  // Unsigned byte or short vectors of `components` (joint indices).
  bool unsignedInts(int index, int components, std::vector<std::uint32_t>& out) {
    const tinygltf::Accessor* a = accessor(index);
    if (!a) return false;
    // Joint indices stay whole numbers, unlike the values of unitFloats; both widths are widened
    // to 32 bits so that readPrimitive handles one type.
    bool small = a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                 a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    if (!small ||
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a->type)) != components) {
      return fail("accessor " + std::to_string(index) +
                  " is not an unsigned byte or short vector of " + std::to_string(components));
    }
    std::size_t size = componentSize(a->componentType);
    const unsigned char* base = nullptr;
    std::size_t stride = 0;
    if (!locate(*a, index, size * components, base, stride)) return false;
    out.resize(a->count * components);
    for (std::size_t i = 0; i < a->count; ++i) {
      for (int c = 0; c < components; ++c) {
        const unsigned char* p = base + i * stride + c * size;
        // One byte is the whole value for a byte accessor. For a short it is half of it, and the
        // copy below replaces v with both bytes.
        std::uint16_t v = *p;
        if (size == 2) std::memcpy(&v, p, 2);
        out[i * components + c] = v;
      }
    }
    return true;
  }

  std::size_t count(int index) {
    const tinygltf::Accessor* a = accessor(index);
    return a ? a->count : 0;
  }

  // Widens indices of 1, 2 or 4 bytes to 32 bits. Whether an index names an existing vertex is not
  // known here; readPrimitive compares it with the vertex count.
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
  // Bytes per component, with 0 for a type this reader does not handle. Callers must turn 0 away
  // first, or the element size handed to `locate` would be 0 as well.
  static std::size_t componentSize(int type) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_BYTE:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
      case TINYGLTF_COMPONENT_TYPE_SHORT:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
      default:
        return 0;
    }
  }

  // One component as a float. Unsigned integers divide by their largest value, so the byte 255
  // gives 1 and 51 gives 0.2; floats pass through without being clamped.
  static float unit(int type, const unsigned char* p) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *p / 255.0f;
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        std::int8_t v;
        std::memcpy(&v, p, 1);
        // Signed bytes reach one step further down than up: -128 / 127 is about -1.008, which is
        // clamped to -1. Signed shorts need the same for -32768.
        return std::max(v / 127.0f, -1.0f);
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v / 65535.0f;
      }
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return std::max(v / 32767.0f, -1.0f);
      }
      default:
        return 0;
    }
  }

  // Returns false so that a caller can set the message and leave in one statement.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Null, with the message already set, when the index names no accessor. The test for a negative
  // index comes first because the cast would turn it into a huge number.
  const tinygltf::Accessor* accessor(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size()) {
      fail("accessor " + std::to_string(index) + " does not exist");
      return nullptr;
    }
    return &model_.accessors[index];
  }

  // Follows accessor to buffer view to buffer and gives the address of the first element and the
  // distance between elements. The outputs are meant for use only when it returns true.
  bool locate(const tinygltf::Accessor& a, int index, std::size_t elementSize,
              const unsigned char*& base, std::size_t& stride) {
    std::string name = "accessor " + std::to_string(index);
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model_.bufferViews.size())
      return fail(name + " has no buffer view");
    const tinygltf::BufferView& view = model_.bufferViews[a.bufferView];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size())
      return fail(name + " names a missing buffer");
    const auto& data = model_.buffers[view.buffer].data;
    // A view stride of 0 means the elements are packed, so the distance is the element's own size.
    stride = view.byteStride ? view.byteStride : elementSize;
    std::size_t start = view.byteOffset + a.byteOffset;
    // The last element needs no padding after it. Three float vectors of 3 in a view with stride
    // 20 span 20 * 2 + 12 = 52 bytes, not 60; counting 60 would refuse a valid interleaved view
    // that ends right after its last value. The zero case keeps count - 1 from wrapping around.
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

// Reads one triangle list into `part`. A rigid part's vertices are carried into model space by
// `world`; a skinned part (skinJoints > 0) stays in its skin's bind space with its joints and
// weights.
bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& prim, const Mat4& world,
                   std::size_t skinJoints, ModelPart& part, std::string& error) {
  // The reader shares `error`, so a failed read below can return at once with its message in
  // place.
  AccessorReader read(model, error);
  auto pos = prim.attributes.find("POSITION");
  if (pos == prim.attributes.end()) {
    error = "a primitive has no POSITION";
    return false;
  }
  std::vector<float> p, n, uv, colors, weights;
  std::vector<std::uint32_t> joints;
  int colorComponents = 4, weightComponents = 4;
  if (!read.floats(pos->second, 3, p)) return false;
  // The number of positions sets the vertex count. Normals, colors, joints and weights have to
  // match it, since the loops below index them by vertex.
  const std::size_t count = p.size() / 3;
  // The accessor index of an attribute, or -1 when the primitive has none, which lets the optional
  // ones be skipped.
  auto attribute = [&](const char* name) {
    auto it = prim.attributes.find(name);
    return it == prim.attributes.end() ? -1 : it->second;
  };
  auto sameCount = [&](const char* name, std::size_t got) {
    if (got == count) return true;
    error = std::string(name) + " and POSITION counts differ";
    return false;
  };
  if (int a = attribute("NORMAL"); a >= 0) {
    if (!read.floats(a, 3, n) || !sameCount("NORMAL", n.size() / 3)) return false;
  }
  if (int a = attribute("TEXCOORD_0"); a >= 0) {
    // Only float texture coordinates; quantized ones read as zero.
    std::string ignored;
    // A separate reader with a throwaway message: a failed read of texture coordinates is not an
    // error of the model, so it must not leave text in `error`.
    AccessorReader uvRead(model, ignored);
    if (!uvRead.floats(a, 2, uv) || uv.size() / 2 != count) uv.clear();
  }
  if (int a = attribute("COLOR_0"); a >= 0) {
    // Colors may have three or four components; `colorComponents` records which, and both the
    // count check and the copy further down step by it.
    if (!read.unitFloats(a, {3, 4}, colorComponents, colors) ||
        !sameCount("COLOR_0", colors.size() / colorComponents)) {
      return false;
    }
  }
  if (skinJoints > 0) {
    // Skinning needs both attributes, four joints and four weights per vertex; one without the
    // other is refused.
    int j = attribute("JOINTS_0"), w = attribute("WEIGHTS_0");
    if (j < 0 || w < 0) {
      error = "a skinned primitive has no JOINTS_0 and WEIGHTS_0";
      return false;
    }
    if (!read.unsignedInts(j, 4, joints) || !sameCount("JOINTS_0", joints.size() / 4) ||
        !read.unitFloats(w, {4}, weightComponents, weights) ||
        !sameCount("WEIGHTS_0", weights.size() / 4)) {
      return false;
    }
  }
  std::vector<std::uint32_t> idx;
  if (prim.indices >= 0) {
    if (!read.indices(prim.indices, idx)) return false;
  } else {
    // Without an index list the vertices are used in order, as if the indices were 0, 1, 2 and so
    // on.
    for (std::uint32_t i = 0; i < count; ++i)
      idx.push_back(i);
  }
  // Three indices make a triangle, so a remainder means a cut-off list. It is refused before
  // anything is added to the mesh.
  if (idx.size() % 3 != 0) {
    error = "a triangle list has " + std::to_string(idx.size()) + " indices";
    return false;
  }
  MeshData& mesh = part.mesh;
  // The number of vertices the part already holds. Indices in the file count from 0 within the
  // primitive, so they are raised by this much when stored.
  auto first = static_cast<std::uint32_t>(mesh.positions.size());
  // A skinned mesh is placed by its joints alone, as glTF asks; applying the node's own transform
  // too would move it twice.
  const Mat4 place = skinJoints > 0 ? identity() : world;
  for (std::size_t i = 0; i < count; ++i) {
    mesh.positions.push_back(transformPoint(place, {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}, 1));
    Vec3 normal = n.empty() ? Vec3{0, 1, 0} : Vec3{n[i * 3], n[i * 3 + 1], n[i * 3 + 2]};
    mesh.normals.push_back(transformPoint(place, normal, 0).normalized());
    mesh.uvs.push_back(uv.empty() ? Vec2{} : Vec2{uv[i * 2], uv[i * 2 + 1]});
  }
  // A part's optional channels are all or nothing: primitives without them fill in neutrals.
  if (!colors.empty() || !mesh.colors.empty()) {
    // When this is the first primitive of the part with colors, the vertices before it are filled
    // in, so that color i still belongs to vertex i.
    mesh.colors.resize(first, Color{});
    for (std::size_t i = 0; i < count; ++i) {
      if (colors.empty()) {
        mesh.colors.push_back(Color{});
        continue;
      }
      const float* c = &colors[i * colorComponents];
      // Three-component colors have no alpha and are made opaque.
      mesh.colors.push_back({c[0], c[1], c[2], colorComponents == 4 ? c[3] : 1.0f});
    }
  }
  // `joints` stays empty for a rigid primitive, so this loop does nothing then.
  for (std::size_t i = 0; i < joints.size() / 4; ++i) {
    std::array<std::uint16_t, 4> ji{};
    std::array<float, 4> wi{};
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      wi[k] = std::max(0.0f, weights[i * 4 + k]);
      // Negative weights have become 0 already; an infinite one is dropped here, as it would make
      // the sum infinite and spoil the other three.
      if (!std::isfinite(wi[k])) wi[k] = 0;
      // A joint without weight may carry any index; it is never read, so it is made 0.
      if (wi[k] > 0 && joints[i * 4 + k] >= skinJoints) {
        error = "vertex " + std::to_string(i) + " names joint " +
                std::to_string(joints[i * 4 + k]) + " of a skin with " + std::to_string(skinJoints);
        return false;
      }
      ji[k] = wi[k] > 0 ? static_cast<std::uint16_t>(joints[i * 4 + k]) : 0;
      sum += wi[k];
    }
    // With no usable weight each joint index above was set to 0, so the vertex follows joint 0
    // entirely. This also avoids dividing by zero.
    if (sum <= 0) {
      wi = {1, 0, 0, 0};
    } else {
      // Weights are scaled to add up to 1: 2, 1, 1, 0 has the sum 4 and becomes 0.5, 0.25, 0.25,
      // 0.
      for (float& v : wi)
        v /= sum;
    }
    mesh.joints.push_back(ji);
    mesh.weights.push_back(wi);
  }
  for (std::uint32_t i : idx) {
    // Compared with this primitive's own count, before `first` is added; afterwards a bad index
    // could no longer be told from one of another primitive.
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
      // The order of the corners decides which way the normal points: (0,0,0), (1,0,0), (0,1,0)
      // gives (0,0,1), towards a viewer who sees them run counter-clockwise.
      Vec3 face = (mesh.positions[b] - mesh.positions[a])
                      .cross(mesh.positions[c] - mesh.positions[a])
                      .normalized();
      mesh.normals[a] = mesh.normals[b] = mesh.normals[c] = face;
    }
  }
  return true;
}

// What the loader knows about the file as a whole while it walks the node tree.
struct LoadState {
  // The model and the result are references and must outlive this state. Through the reference,
  // functions that take a const LoadState can still add to `out`.
  const tinygltf::Model& model;
  ModelData& out;
  std::vector<int> imageSlot;  // glTF image -> index into out.images, -1 for an external one
};

// Copies the drawing properties of a material into the part. A material index of -1, or one past
// the list, leaves the part with its defaults.
void applyMaterial(const LoadState& load, int material, ModelPart& part) {
  const tinygltf::Model& model = load.model;
  if (material < 0 || static_cast<std::size_t>(material) >= model.materials.size()) return;
  const tinygltf::Material& m = model.materials[material];
  const auto& pbr = m.pbrMetallicRoughness;
  if (pbr.baseColorFactor.size() == 4) {
    part.baseColor = {
        static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
        static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
  }
  // Any other mode, glTF's OPAQUE among them, keeps the part's default alpha mode.
  if (m.alphaMode == "MASK") {
    part.alphaMode = AlphaMode::Mask;
  } else if (m.alphaMode == "BLEND") {
    part.alphaMode = AlphaMode::Blend;
  }
  part.alphaCutoff = static_cast<float>(m.alphaCutoff);
  part.doubleSided = m.doubleSided;
  // The material names a texture and the texture names an image, and either link may be absent.
  // The part gets the image's URI and its slot; a slot of -1 tells that the pixels are not in
  // ModelData, so decodeImages must have filled the slots before.
  int tex = pbr.baseColorTexture.index;
  if (tex >= 0 && static_cast<std::size_t>(tex) < model.textures.size()) {
    int image = model.textures[tex].source;
    if (image >= 0 && static_cast<std::size_t>(image) < model.images.size()) {
      part.baseColorTexture = model.images[image].uri;
      part.baseColorImage = load.imageSlot[image];
    }
  }
}

// A rigid part below a joint becomes a skinned part of that joint: weighted wholly to it and
// carried from model space into the skin's bind space (through the joint's rest pose).
void bindToBone(const ModelData& data, int node, ModelPart& part) {
  // Climbs from the node itself towards the root, so the nearest joint wins; if several skins list
  // that joint, the first one does. With no joint on the way up the part stays rigid, in model
  // space.
  for (int n = node; n >= 0; n = data.nodes[n].parent) {
    for (std::size_t s = 0; s < data.skins.size(); ++s) {
      const std::vector<int>& joints = data.skins[s].joints;
      auto it = std::find(joints.begin(), joints.end(), n);
      if (it == joints.end()) continue;
      auto joint = static_cast<std::size_t>(it - joints.begin());
      // Read from right to left: the inverse rest pose takes a model-space point into the joint's
      // space, and the undone inverse bind matrix takes it on into bind space. With the joint
      // resting at x = 5 but bound at x = 3, a vertex at 6 becomes 1 and then 4; skinning in the
      // rest pose carries 4 back to 1 and then to 6, where it was.
      Affine toBind = Affine::fromColumnMajor(data.skins[s].inverseBind[joint]).inverse() *
                      nodeRestInModel(data, n).inverse();
      MeshData& mesh = part.mesh;
      for (Vec3& p : mesh.positions)
        p = toBind.transformPoint(p);
      for (Vec3& v : mesh.normals)
        v = toBind.transformVector(v).normalized();
      // One entry per vertex, since readPrimitive left these arrays empty for a rigid part. Full
      // weight on one joint makes the part move as a rigid body.
      mesh.joints.assign(mesh.positions.size(), {static_cast<std::uint16_t>(joint), 0, 0, 0});
      mesh.weights.assign(mesh.positions.size(), {1, 0, 0, 0});
      part.skin = static_cast<int>(s);
      return;
    }
  }
}

// Adds the parts of a node and then those of its children, carrying the product of the transforms
// down. It relies on images, nodes and skins having been read. Roots have depth 0, so 65 levels
// are accepted and a deeper tree is refused even when it does not loop.
bool walk(const LoadState& load, int nodeIndex, const Mat4& parent, int depth, std::string& error) {
  const tinygltf::Model& model = load.model;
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
    // The size is cast to int so that -1, a node without a skin, passes. Compared as unsigned, -1
    // would be larger than every size and be refused.
    if (node.skin >= static_cast<int>(load.out.skins.size())) {
      error = "node '" + node.name + "' names a missing skin";
      return false;
    }
    // More than 0 exactly when the node has a skin, because readSkins refuses one without joints.
    // readPrimitive takes 0 to mean a rigid part.
    const std::size_t skinJoints = node.skin >= 0 ? load.out.skins[node.skin].joints.size() : 0;
    const tinygltf::Mesh& mesh = model.meshes[node.mesh];
    for (const tinygltf::Primitive& prim : mesh.primitives) {
      // Only triangle lists are drawn; points and lines are editor helpers.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
      // Each primitive becomes a part of its own, since material and skin belong to a part. Parts
      // from one mesh therefore share a name.
      ModelPart part;
      part.name = mesh.name.empty() ? node.name : mesh.name;
      part.skin = skinJoints > 0 ? node.skin : -1;
      applyMaterial(load, prim.material, part);
      if (!readPrimitive(model, prim, world, skinJoints, part, error)) {
        error = "mesh '" + part.name + "': " + error;
        return false;
      }
      // Must follow readPrimitive, which leaves rigid vertices in model space, the space
      // bindToBone starts from.
      if (part.skin < 0) bindToBone(load.out, nodeIndex, part);
      load.out.parts.push_back(std::move(part));
    }
  }
  for (int child : node.children) {
    if (!walk(load, child, world, depth + 1, error)) return false;
  }
  return true;
}

// A node as messages show it, its name in quotes or else its number. The index is not checked, so
// callers test it first.
std::string nodeName(const tinygltf::Model& model, int index) {
  const std::string& name = model.nodes[index].name;
  return name.empty() ? "node " + std::to_string(index) : "'" + name + "'";
}

// Every node with its rest pose and its parent; a node claimed by two parents is an error.
bool readNodes(const tinygltf::Model& model, ModelData& out, std::string& error) {
  // Sized in one go because a node's children may come later in the list than the node itself, and
  // the second loop writes into them.
  out.nodes.resize(model.nodes.size());
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    const tinygltf::Node& node = model.nodes[i];
    ModelNode& n = out.nodes[i];
    n.name = node.name.empty() ? "node " + std::to_string(i) : node.name;
    Mat4 m = nodeMatrix(node);
    std::array<float, 16> f;
    for (int k = 0; k < 16; ++k)
      f[k] = static_cast<float>(m[k]);
    // The pose is kept as position, rotation and scale, even for a node given as a matrix, because
    // clips animate the three separately.
    Affine::fromColumnMajor(f).decompose(n.position, n.rotation, n.scale);
  }
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    for (int child : model.nodes[i].children) {
      if (child < 0 || static_cast<std::size_t>(child) >= out.nodes.size()) {
        error = "node " + nodeName(model, static_cast<int>(i)) + " names a missing child";
        return false;
      }
      // A parent that is already set means a second claim, be it from another node or from the
      // same child listed twice. A node that lists itself is caught here too.
      if (out.nodes[child].parent >= 0 || child == static_cast<int>(i)) {
        error = "node " + nodeName(model, child) + " has more than one parent";
        return false;
      }
      out.nodes[child].parent = static_cast<int>(i);
    }
  }
  // A loop of parents has no root to reach.
  for (std::size_t i = 0; i < out.nodes.size(); ++i) {
    int at = static_cast<int>(i);
    // A chain without a loop visits a node once at most: with 3 nodes it ends within 3 steps,
    // while a loop goes on until `steps` is 4. The check has to pass before nodeRestInModel and
    // bindToBone run, as they climb parents with no limit.
    for (std::size_t steps = 0; at >= 0; ++steps, at = out.nodes[at].parent) {
      if (steps > out.nodes.size()) {
        error = "the parents of node " + nodeName(model, static_cast<int>(i)) + " loop";
        return false;
      }
    }
  }
  return true;
}

// Runs after readNodes, because joints are checked against out.nodes. Skins keep their order from
// the file, so a node's skin number is also the index in out.skins.
bool readSkins(const tinygltf::Model& model, ModelData& out, std::string& error) {
  AccessorReader read(model, error);
  for (std::size_t s = 0; s < model.skins.size(); ++s) {
    const tinygltf::Skin& skin = model.skins[s];
    std::string where = "skin " + (skin.name.empty() ? std::to_string(s) : "'" + skin.name + "'");
    ModelSkin out_skin;
    if (skin.joints.empty() || skin.joints.size() > kMaxSkinJoints) {
      error = where + " has " + std::to_string(skin.joints.size()) + " joints (1 to " +
              std::to_string(kMaxSkinJoints) + " are drawn)";
      return false;
    }
    for (int joint : skin.joints) {
      if (joint < 0 || static_cast<std::size_t>(joint) >= out.nodes.size()) {
        error = where + " names a missing joint node";
        return false;
      }
      out_skin.joints.push_back(joint);
    }
    if (skin.inverseBindMatrices >= 0) {
      std::vector<float> m;
      // A 4 by 4 matrix counts as a float vector of 16 components, so the plain float reader
      // serves here.
      if (!read.floats(skin.inverseBindMatrices, 16, m)) {
        error = where + ": " + error;
        return false;
      }
      // Matrices pair with joints by position. Extra ones are ignored, but too few would make the
      // loop below read past the end of m.
      if (m.size() / 16 < skin.joints.size()) {
        error = where + " has fewer inverse bind matrices than joints";
        return false;
      }
      for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        std::array<float, 16> one;
        std::copy(m.begin() + j * 16, m.begin() + (j + 1) * 16, one.begin());
        out_skin.inverseBind.push_back(one);
      }
    } else {
      // glTF lets a skin leave the matrices out, which means identities. Storing one per joint
      // lets bindToBone index the list without a special case.
      out_skin.inverseBind.assign(skin.joints.size(), Affine::identity().columnMajor());
    }
    out.skins.push_back(std::move(out_skin));
  }
  return true;
}

// Cubic-spline keys carry an in-tangent, the value and an out-tangent each: the values are kept
// and played linearly.
template <typename Value, typename Make>
bool readChannel(AccessorReader& read, const tinygltf::AnimationSampler& sampler, int components,
                 Make make, std::vector<float>& times, std::vector<Value>& values,
                 KeyInterpolation& interpolation, std::string& error) {
  std::vector<float> in, raw;
  int got = 0;
  if (!read.floats(sampler.input, 1, in) ||
      !read.unitFloats(sampler.output, {components}, got, raw))
    return false;
  // Cubic keys store three values each, so the output holds three times as many elements as there
  // are key times.
  bool cubic = sampler.interpolation == "CUBICSPLINE";
  std::size_t perKey = cubic ? 3 : 1;
  // Four cubic rotation keys need 4 * 3 * 4 = 48 floats, four linear ones 16. An exact match keeps
  // the pointer v below inside `raw`.
  if (in.empty() || raw.size() != in.size() * perKey * components) {
    error = "the key times and values do not pair up";
    return false;
  }
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Times may repeat but not fall, so the last key is the latest one; readClips uses that to
    // find the clip's length.
    if (!std::isfinite(in[i]) || in[i] < 0 || (i > 0 && in[i] < in[i - 1])) {
      error = "key " + std::to_string(i) + " has a time that is negative, not finite or falls";
      return false;
    }
    // For cubic keys the 1 skips the in-tangent. Key 2 of a translation starts at (2 * 3 + 1) * 3
    // = 21, a linear one at 2 * 3 = 6.
    const float* v = &raw[(i * perKey + (cubic ? 1 : 0)) * components];
    for (int c = 0; c < components; ++c) {
      if (!std::isfinite(v[c])) {
        error = "key " + std::to_string(i) + " has a value that is not finite";
        return false;
      }
    }
    values.push_back(make(v));
  }
  times = std::move(in);
  interpolation =
      sampler.interpolation == "STEP" ? KeyInterpolation::Step : KeyInterpolation::Linear;
  return true;
}

bool readClips(const tinygltf::Model& model, ModelData& out, std::string& error) {
  AccessorReader read(model, error);
  for (std::size_t a = 0; a < model.animations.size(); ++a) {
    const tinygltf::Animation& anim = model.animations[a];
    ModelClip clip;
    clip.name = anim.name.empty() ? "clip " + std::to_string(a) : anim.name;
    // From a node to its place in clip.tracks, so that the translation, rotation and scale
    // channels of one node share a track. Indexes are kept, not pointers, because the vector moves
    // its tracks as it grows.
    std::map<int, std::size_t> trackOf;
    for (std::size_t c = 0; c < anim.channels.size(); ++c) {
      const tinygltf::AnimationChannel& ch = anim.channels[c];
      auto fail = [&](const std::string& what) {
        error = "clip '" + clip.name + "', channel " + std::to_string(c) + ": " + what;
        return false;
      };
      // Morph target weights are not played.
      if (ch.target_path == "weights") continue;
      if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= out.nodes.size())
        return fail("names a missing node");
      if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= anim.samplers.size())
        return fail("names a missing sampler");
      // emplace changes nothing when the node is already known. Channels for nodes 7, 7 and 9 get
      // tracks 0, 0 and 1, and a track is added for the first and the third.
      auto [it, added] = trackOf.emplace(ch.target_node, clip.tracks.size());
      if (added) clip.tracks.push_back(NodeTrack{ch.target_node});
      // Taken after the push above, which may have moved the tracks; the reference holds until the
      // next track is added.
      NodeTrack& track = clip.tracks[it->second];
      const tinygltf::AnimationSampler& sampler = anim.samplers[ch.sampler];
      bool ok = false;
      if (ch.target_path == "translation") {
        ok = readChannel<Vec3>(
            read, sampler, 3,
            [](const float* v) {
              return Vec3{v[0], v[1], v[2]};
            },
            track.positionTimes, track.positions, track.positionInterpolation, error);
      } else if (ch.target_path == "rotation") {
        ok = readChannel<Quat>(
            read, sampler, 4,
            [](const float* v) {
              // Normalized because stored rotations can be slightly off unit length, above all
              // those kept as integers.
              return Quat{v[0], v[1], v[2], v[3]}.normalized();
            },
            track.rotationTimes, track.rotations, track.rotationInterpolation, error);
      } else if (ch.target_path == "scale") {
        ok = readChannel<Vec3>(
            read, sampler, 3,
            [](const float* v) {
              return Vec3{v[0], v[1], v[2]};
            },
            track.scaleTimes, track.scales, track.scaleInterpolation, error);
      } else {
        return fail("animates an unknown property '" + ch.target_path + "'");
      }
      // `what` refers to `error` itself here. The longer message is built in full before it is
      // assigned, so the original text survives inside it.
      if (!ok) return fail(error);
      for (const std::vector<float>* times :
           {&track.positionTimes, &track.rotationTimes, &track.scaleTimes}) {
        // The clip lasts until its latest key: with translation ending at 1.5 and rotation at 2.0
        // the length is 2.0. Times do not fall, so back() is the largest of a list.
        if (!times->empty()) clip.length = std::max(clip.length, times->back());
      }
    }
    out.clips.push_back(std::move(clip));
  }
  return true;
}

// Embedded images arrive here already out of their data URIs; those in buffer views are decoded
// after loading, once the views can be checked against their buffers.
bool decodeDataUriImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                        const unsigned char* bytes, int size, void*) {
  // Returning true without pixels lets loading go on; decodeImages does the work for these later.
  if (image->bufferView >= 0) return true;
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels, so an RGB or gray image also arrives as RGBA.
  // `channels` gets the count in the file and is not used.
  stbi_uc* pixels = stbi_load_from_memory(bytes, size, &w, &h, &channels, 4);
  // A failure is reported after loading, where the file's name is known.
  if (!pixels) return true;
  image->width = w;
  image->height = h;
  image->component = 4;
  image->bits = 8;
  // Four bytes per pixel, so a 2 by 2 image takes 16. The cast makes the whole product run in
  // size_t and not in int.
  image->image.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

// Fills out.images with the embedded pictures and notes the slot of each. An image in a buffer
// view is decoded here, one with a URI is left out, and one from a data URI already has its
// pixels.
bool decodeImages(const tinygltf::Model& model, LoadState& load, std::string& error) {
  // Slots have gaps for external files: an external image followed by two embedded ones gives -1,
  // 0, 1. applyMaterial copies these numbers into the parts.
  load.imageSlot.assign(model.images.size(), -1);
  for (std::size_t i = 0; i < model.images.size(); ++i) {
    const tinygltf::Image& image = model.images[i];
    std::string where =
        "image " + (image.name.empty() ? std::to_string(i) : "'" + image.name + "'");
    ImageData data;
    if (image.bufferView >= 0) {
      if (static_cast<std::size_t>(image.bufferView) >= model.bufferViews.size() ||
          model.bufferViews[image.bufferView].buffer < 0 ||
          static_cast<std::size_t>(model.bufferViews[image.bufferView].buffer) >=
              model.buffers.size()) {
        error = where + " names a missing buffer view";
        return false;
      }
      const tinygltf::BufferView& view = model.bufferViews[image.bufferView];
      const auto& buffer = model.buffers[view.buffer].data;
      // The offset is tested first, so the subtraction after it cannot wrap below zero, and no sum
      // is formed that could overflow. The int limit is there because stb_image takes the length
      // as an int.
      if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset ||
          view.byteLength > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = where + " reaches past the end of its buffer";
        return false;
      }
      int w = 0, h = 0, channels = 0;
      stbi_uc* pixels = stbi_load_from_memory(
          buffer.data() + view.byteOffset, static_cast<int>(view.byteLength), &w, &h, &channels, 4);
      if (!pixels) {
        error = where + " is not a readable PNG or JPEG";
        return false;
      }
      data.width = w;
      data.height = h;
      data.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
      stbi_image_free(pixels);
    } else if (!image.uri.empty()) {
      continue;  // a file beside the model: textures load on their own
    } else if (image.image.empty()) {
      // Neither a buffer view, a URI nor pixels: decodeDataUriImage could not read the bytes and
      // left this for now, when the image can be named.
      error = where + " is not a readable PNG or JPEG";
      return false;
    } else {
      data.width = image.width;
      data.height = image.height;
      data.rgba = image.image;
    }
    // The slot is the size before the push, which is the index the new image is about to get.
    load.imageSlot[i] = static_cast<int>(load.out.images.size());
    load.out.images.push_back(std::move(data));
  }
  return true;
}

// Gives loadModel the form that cachedModel passes to its cache: the model as the return value and
// a failure as an exception that carries the message.
ModelData loadModelOrThrow(const std::filesystem::path& file) {
  ModelData data;
  std::string error;
  if (!loadModel(file, data, error)) throw std::runtime_error(error);
  return data;
}

// A linear search for an exact name. The first match wins when names repeat, and -1 means there is
// none.
template <typename Item>
int findByName(const std::vector<Item>& items, std::string_view name) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// The node's rest pose in model space. Each ancestor is multiplied on the left, so it acts after
// what lies below it: a child at x = 1 under a parent at x = 5 scaled by 2 ends up at 5 + 2 * 1 =
// 7. The parents must not loop, which readNodes has checked for a loaded model.
Affine nodeRestInModel(const ModelData& model, int node) {
  Affine m;
  for (int n = node; n >= 0; n = model.nodes[n].parent) {
    const ModelNode& at = model.nodes[n];
    m = Affine::trs(at.position, at.rotation, at.scale) * m;
  }
  return m;
}

// A node without a name in the file is found under the one readNodes gave it, such as "node 3".
int ModelData::findNode(std::string_view name) const {
  return findByName(nodes, name);
}

// Clips without a name are found by number as well, the first in the file being "clip 0".
int ModelData::findClip(std::string_view name) const {
  return findByName(clips, name);
}

// The skin of the first skinned part in the order walk added them, which includes rigid parts that
// bindToBone attached to a joint; -1 when each part is rigid.
int ModelData::primarySkin() const {
  for (const ModelPart& p : parts)
    if (p.skin >= 0) return p.skin;
  return -1;
}

namespace {
// The model and the buffers it names are read within a limit, regular files only: a buffer URI
// that names a folder (or a device) made the default reader allocate without bound.
constexpr std::size_t kMaxModelFileBytes = 256u << 20;
// The reader that loadModel gives to tinygltf. The limit, 256 * 1,048,576 = 268,435,456 bytes,
// holds per file and not for a model and its buffers together.
bool readModelFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                   void*) {
  // `why` starts with the reason for the first test. A path with a NUL byte skips readFileLimited,
  // so that text is what gets reported.
  std::string bytes, why = "the path holds a NUL byte";
  if (path.find('\0') != std::string::npos ||
      !readFileLimited(path, kMaxModelFileBytes, bytes, why)) {
    // Appended, not assigned, because the string may already hold messages; the newline keeps them
    // apart.
    if (err) *err += path + ": " + why + "\n";
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}
}  // namespace

// Parses the file and then builds `out` in stages that depend on each other. `out` is emptied at
// the start and again on failure, so a caller does not get half a model.
bool loadModel(const std::filesystem::path& file, ModelData& out, std::string& error) {
  out = {};
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(decodeDataUriImage, nullptr);
  // Only reading is replaced; the other callbacks are tinygltf's own.
  loader.SetFsCallbacks({&tinygltf::FileExists, &tinygltf::ExpandFilePath, &readModelFile,
                         &tinygltf::WriteWholeFile, nullptr});
  tinygltf::Model model;
  std::string err, warn;
  bool binary = file.extension() == ".glb";
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                   : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
  if (!ok) {
    // Messages end in a newline, as in readModelFile, which would otherwise land before the
    // closing bracket.
    while (!err.empty() && (err.back() == '\n' || err.back() == ' '))
      err.pop_back();
    error = file.string() + ": not a readable glTF model" + (err.empty() ? "" : " (" + err + ")");
    return false;
  }
  LoadState load{model, out, {}};
  std::vector<int> roots;
  // The default scene if it exists, else the first. A file without scenes gives no roots, so it
  // ends in the "no triangles" error below.
  if (model.defaultScene >= 0 &&
      static_cast<std::size_t>(model.defaultScene) < model.scenes.size()) {
    roots = model.scenes[model.defaultScene].nodes;
  } else if (!model.scenes.empty()) {
    roots = model.scenes[0].nodes;
  }
  // The order matters: skins check their joints against the nodes, and walk needs image slots,
  // nodes and skins. && stops at the first failure, so its message is not overwritten by a later
  // stage.
  bool read = decodeImages(model, load, error) && readNodes(model, out, error) &&
              readSkins(model, out, error);
  for (std::size_t i = 0; read && i < roots.size(); ++i)
    read = walk(load, roots[i], identity(), 0, error);
  read = read && readClips(model, out, error);
  if (!read) {
    error = file.string() + ": " + error;
    out = {};
    return false;
  }
  // Reached when each stage succeeded but no triangle list was found, for example in a file that
  // holds only points, lines or animations.
  if (out.parts.empty()) {
    error = file.string() + ": the model has no triangles";
    out = {};
    return false;
  }
  return true;
}

// One cache serves the whole program and is built on the first call. Callers share the model, so
// it is handed out as const.
std::shared_ptr<const ModelData> cachedModel(const std::filesystem::path& file,
                                             std::string* error) {
  static FileCache<ModelData> cache;
  return cache.get(file, loadModelOrThrow, error);
}

// Decodes an image file to RGBA. `out` is emptied first and stays empty when decoding fails.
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
  // Takes over the pixels before the copy, so they are freed even if assign throws for lack of
  // memory.
  std::unique_ptr<stbi_uc, void (*)(void*)> owned(pixels, stbi_image_free);
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  return true;
}

// Loads the whole model and throws it away, so a file passes under the same rules as in loadModel.
// An empty string means it passed.
std::string checkModelFile(const std::filesystem::path& file) {
  ModelData model;
  std::string error;
  return loadModel(file, model, error) ? std::string() : error;
}

// The same for a texture: the pixels are decoded in full, not just the header, and an empty string
// means success.
std::string checkTextureFile(const std::filesystem::path& file) {
  ImageData image;
  std::string error;
  return loadImage(file, image, error) ? std::string() : error;
}

}  // namespace wf
