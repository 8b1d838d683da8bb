/*
 * Turns laid-out widgets and immediate-mode GUI calls into one set of vertices, indices and
 * commands, using Dear ImGui's draw lists and font atlas. buildCanvases() refills the canvas list;
 * beginGui(), guiRect() and guiText() fill the GUI list. drawData() joins the two, canvases first
 * so the GUI lies on top, and reuses the result until a list changes. Textures are made and
 * destroyed through the SpriteTextures given to setTextures(); lists begun before that call still
 * name the old font texture, so they must be begun again before drawing.
 */
#include "engine/ui/ui_draw.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

// Static, so another module's copy of the decoder cannot clash with ours at link time.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
// Debian's Dear ImGui is built against the system's stb font rasteriser and rectangle packer
// rather than its own copies. Their code lives here, in the file that builds the font atlas, so
// the linker has it before it reaches the ImGui archive.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace wf {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Text picks the smallest baked size at least as big as asked and scales it down.
constexpr std::array<float, 5> kBakedSizes{14, 20, 28, 40, 64};

// append() copies ImGui's vertices as raw bytes, so both structs must agree in size and field
// offsets.
static_assert(sizeof(UiVertex) == sizeof(ImDrawVert));
static_assert(offsetof(UiVertex, x) == offsetof(ImDrawVert, pos));
static_assert(offsetof(UiVertex, u) == offsetof(ImDrawVert, uv));
static_assert(offsetof(UiVertex, color) == offsetof(ImDrawVert, col));

// Red goes in the lowest byte and alpha in the highest: red 1 with alpha 0.5 packs to 0x800000FF.
ImU32 packColor(Color c) {
  auto byte = [](float v) { return static_cast<ImU32>(std::lround(clamp01(v) * 255.0f)); };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

ImTextureID toImGui(UiTextureId id) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}
UiTextureId fromImGui(ImTextureID id) {
  return static_cast<UiTextureId>(reinterpret_cast<std::uintptr_t>(id));
}

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

// The fan is the centre, the middle of the top edge, each corner the sweep has passed, then the
// end point, seven points at most. A 100 by 100 square at 0.25 sweeps 90 degrees and passes the
// corner at 45, giving four points: centre, top middle, top right, right middle.
FillFan radialFill(const ScreenRect& rect, float amount, bool clockwise) {
  FillFan fan;
  amount = clamp01(amount);
  if (amount <= 0 || rect.w <= 0 || rect.h <= 0) return fan;
  const Vec2 c = rect.centre();
  const float hw = rect.w * 0.5f, hh = rect.h * 0.5f;
  constexpr float kTurn = 2 * std::numbers::pi_v<float>;
  // Angles run clockwise from straight up; the point on the rectangle's edge in that direction.
  auto edge = [&](float a) {
    float dx = std::sin(a), dy = -std::cos(a);
    float t = FLT_MAX;
    // The nearer of the two side distances is where the ray leaves the rectangle. A ray parallel
    // to a pair of sides never meets them, so that division is skipped.
    if (std::abs(dx) > 1e-6f) t = std::min(t, hw / std::abs(dx));
    if (std::abs(dy) > 1e-6f) t = std::min(t, hh / std::abs(dy));
    return Vec2{c.x + dx * t, c.y + dy * t};
  };
  // The top right corner's angle from straight up; the others follow by symmetry. For a 200 by 100
  // rectangle it is about 63.4 degrees, and the rest lie at 116.6, 243.4 and 296.6.
  const float corner = std::atan2(hw, hh);
  const std::array<float, 4> corners{corner, kTurn / 2 - corner, kTurn / 2 + corner,
                                     kTurn - corner};
  const std::array<Vec2, 4> cornerPoints{Vec2{rect.right(), rect.y},
                                         Vec2{rect.right(), rect.bottom()},
                                         Vec2{rect.x, rect.bottom()}, Vec2{rect.x, rect.y}};
  const float end = amount * kTurn;
  fan.points[fan.count++] = c;
  fan.points[fan.count++] = edge(0);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // Strictly less, because a corner exactly at the end angle is added by the end point below.
    if (corners[i] < end) fan.points[fan.count++] = cornerPoints[i];
  }
  // A full turn reuses the start point, so the outline closes exactly whatever rounding did to the
  // angle.
  fan.points[fan.count++] = amount >= 1 ? edge(0) : edge(end);
  // Counter-clockwise is the same shape mirrored about the vertical centre line; the centre itself
  // lies on that line and is skipped.
  if (!clockwise) {
    for (int i = 1; i < fan.count; ++i)
      fan.points[i].x = 2 * c.x - fan.points[i].x;
  }
  return fan;
}

// Both draw lists keep a pointer to shared, so it must be declared before them and the struct must
// stay at one address.
struct UiDrawer::Impl {
  std::filesystem::path contentDir;
  ImFontAtlas atlas;
  ImDrawListSharedData shared;
  ImDrawList canvasList{&shared};
  ImDrawList guiList{&shared};
  std::array<ImFont*, kBakedSizes.size()> fonts{};
  SpriteTextures* textures = nullptr;
  UiTextureId fontTexture = 0;
  std::map<std::string, UiTextureId, std::less<>> sprites;  // 0: could not be loaded
  Vec2 screen = UiLayout::kVirtualScreen;
  // True while vertices, indices and commands match the two lists. Whatever changes a list has to
  // clear it, or drawData() returns the old geometry.
  bool flattened = false;
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiDrawCommand> commands;

  explicit Impl(std::filesystem::path dir) : contentDir(std::move(dir)) {
    bool haveFile = std::filesystem::exists(kFontFile);
    if (!haveFile)
      log::error(std::string("UI: font ") + kFontFile + " is missing; using the built-in one");
    for (std::size_t i = 0; i < kBakedSizes.size(); ++i) {
      if (haveFile) {
        fonts[i] = atlas.AddFontFromFileTTF(kFontFile, kBakedSizes[i]);
      } else {
        ImFontConfig config;
        config.SizePixels = kBakedSizes[i];
        fonts[i] = atlas.AddFontDefault(&config);
      }
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asked for here to make the atlas build itself, even with no textures set; the white pixel
    // and line coordinates copied below exist only after that.
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    shared.TexUvWhitePixel = atlas.TexUvWhitePixel;
    shared.TexUvLines = atlas.TexUvLines;
    shared.Font = fonts[0];
    shared.FontSize = kBakedSizes[0];
    shared.SetCircleTessellationMaxError(0.3f);
    // Plain edges: UI rectangles are axis-aligned and fills must cover exactly their area.
    shared.InitialFlags = ImDrawListFlags_AllowVtxOffset;
  }

  // The SpriteTextures must outlive the drawer, unless setTextures(nullptr) was called first.
  ~Impl() {
    if (textures) dropTextures();
  }

  // Needs a non-null textures. Clearing the map also forgets failed loads, so those sprites are
  // tried again with the next textures.
  void dropTextures() {
    for (auto& [path, id] : sprites) {
      if (id) textures->destroyTexture(id);
    }
    sprites.clear();
    if (fontTexture) textures->destroyTexture(fontTexture);
    fontTexture = 0;
    atlas.SetTexID(toImGui(0));
  }

  void uploadFont() {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    fontTexture = textures->createTexture(pixels, w, h);
    // begin() pushes this same id onto the list; ImGui expects text to be drawn with its own
    // atlas's texture on top.
    atlas.SetTexID(toImGui(fontTexture));
  }

  UiTextureId sprite(const SpriteRef& ref) {
    if (!textures || ref.empty()) return 0;
    if (auto it = sprites.find(ref.path); it != sprites.end()) return it->second;
    UiTextureId id = 0;
    std::string file = (contentDir / ref.path).string();
    int w = 0, h = 0, channels = 0;
    // The final 4 forces four channels, whatever the PNG holds.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load(file.c_str(), &w, &h, &channels, 4));
    if (pixels) {
      id = textures->createTexture(pixels.get(), w, h);
    } else {
      log::error("UI: cannot read the sprite " + file + " (" + stbi_failure_reason() +
                 "); drawing it as plain colour");
    }
    // A failure is stored as 0 too, so a missing file is read and logged once, not on every draw.
    sprites.emplace(ref.path, id);
    return id;
  }

  void begin(ImDrawList& list) {
    // The reset empties the clip and texture stacks, so both need a fresh base entry before
    // anything is drawn.
    list._ResetForNewFrame();
    list.PushClipRect({0, 0}, {screen.x, screen.y});
    list.PushTextureID(toImGui(fontTexture));
    flattened = false;
  }

  // Size 22 uses the 28 font scaled down. Past the largest there is nothing bigger, so size 80
  // scales the 64 font up by 1.25.
  ImFont* fontFor(float size) const {
    for (std::size_t i = 0; i < kBakedSizes.size(); ++i) {
      if (kBakedSizes[i] >= size) return fonts[i];
    }
    return fonts.back();
  }

  // The text is not wrapped to the rectangle; only its own line breaks split it.
  void text(ImDrawList& list, const ScreenRect& r, std::string_view s, float size, Color color,
            int alignment) {
    if (s.empty() || size <= 0 || color.a <= 0) return;
    ImFont* font = fontFor(size);
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, begin, end);
    // Alignment 5 gives column 2 and row 1, so right and middle. Each step moves the text by half
    // the spare space, and centred text wider than the rectangle sticks out equally on both sides.
    int column = std::clamp(alignment, 0, 8) % 3, row = std::clamp(alignment, 0, 8) / 3;
    float x = r.x + (r.w - extent.x) * 0.5f * static_cast<float>(column);
    float y = r.y + (r.h - extent.y) * 0.5f * static_cast<float>(row);
    // Whole pixels keep the text from starting between two pixels.
    list.AddText(font, size, {std::floor(x), std::floor(y)}, packColor(color), begin, end);
  }

  void quad(ImDrawList& list, const ScreenRect& r, ImVec2 uvMin, ImVec2 uvMax, ImU32 col) {
    list.PrimReserve(6, 4);
    list.PrimRectUV({r.x, r.y}, {r.right(), r.bottom()}, uvMin, uvMax, col);
  }

  void image(ImDrawList& list, const Image& img, const ScreenRect& r, Color color) {
    if (color.a <= 0 || r.w <= 0 || r.h <= 0) return;
    UiTextureId tex = sprite(img.sprite);
    ImU32 col = packColor(color);
    if (tex) list.PushTextureID(toImGui(tex));
    // Untextured images sample the atlas's white pixel.
    auto uvAt = [&](Vec2 p) {
      if (!tex) return shared.TexUvWhitePixel;
      return ImVec2{(p.x - r.x) / r.w, (p.y - r.y) / r.h};
    };
    switch (img.fillMethod) {
      case Image::kFillHorizontal: {
        float amount = clamp01(img.fillAmount);
        if (amount <= 0) break;
        // Texture coordinates are measured against the full rectangle, so the sprite is cropped,
        // not squeezed: at 0.25 a 200 wide image draws 50 pixels showing u from 0 to 0.25.
        ScreenRect cut{r.x, r.y, r.w * amount, r.h};
        quad(list, cut, uvAt({cut.x, cut.y}), uvAt({cut.right(), cut.bottom()}), col);
        break;
      }
      case Image::kFillRadial: {
        FillFan fan = radialFill(r, img.fillAmount, img.fillClockwise);
        if (fan.count < 3) break;
        // Four points make two triangles, (0, 1, 2) and (0, 2, 3), all sharing the centre.
        int triangles = fan.count - 2;
        list.PrimReserve(triangles * 3, fan.count);
        // Read after PrimReserve(), which may start a new vertex offset and restart the numbering,
        // and before the vertex writes, which advance it.
        ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
        for (int i = 0; i < fan.count; ++i) {
          Vec2 p = fan.points[static_cast<std::size_t>(i)];
          list.PrimWriteVtx({p.x, p.y}, uvAt(p), col);
        }
        for (int i = 1; i <= triangles; ++i) {
          list.PrimWriteIdx(base);
          list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
          list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
        }
        break;
      }
      default:
        quad(list, r, uvAt({r.x, r.y}), uvAt({r.right(), r.bottom()}), col);
        break;
    }
    // Puts the font atlas back on top, which the text and untextured fills that follow sample.
    if (tex) list.PopTextureID();
  }

  // Indices are rebased onto the joined vertex array, so the output commands need no vertex
  // offset: with 100 vertices already there and a command offset of 0, index 3 becomes 103.
  void append(const ImDrawList& list) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const std::size_t n = static_cast<std::size_t>(list.VtxBuffer.Size);
    vertices.resize(vertices.size() + n);
    if (n) std::memcpy(&vertices[base], list.VtxBuffer.Data, n * sizeof(UiVertex));
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // ImGui can leave a command with no elements at the end of a list.
      if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
      // Built before its indices are appended, so indices.size() is still the command's first
      // index. ImGui's clip rectangle holds two corners and is turned into a position and a size.
      UiDrawCommand out{fromImGui(cmd.TextureId),
                        {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z - cmd.ClipRect.x,
                         cmd.ClipRect.w - cmd.ClipRect.y},
                        static_cast<std::uint32_t>(indices.size()),
                        cmd.ElemCount};
      for (unsigned i = 0; i < cmd.ElemCount; ++i)
        indices.push_back(base + cmd.VtxOffset +
                          list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]);
      commands.push_back(out);
    }
  }
};

UiDrawer::UiDrawer(std::filesystem::path contentDir)
    : impl_(std::make_unique<Impl>(std::move(contentDir))) {
  // Gives both lists their base clip and texture, so they can be drawn into or flattened before
  // the first real pass.
  impl_->begin(impl_->canvasList);
  impl_->begin(impl_->guiList);
}

UiDrawer::~UiDrawer() = default;

void UiDrawer::setTextures(SpriteTextures* textures) {
  // The old textures must be destroyed through the object that made them, so this comes before the
  // pointer is replaced.
  if (impl_->textures) impl_->dropTextures();
  impl_->textures = textures;
  if (textures) impl_->uploadFont();
}

// Reaches a list's clip rectangle only when that list is next begun; buildCanvases() replaces the
// size with the layout's own.
void UiDrawer::setScreenSize(Vec2 size) {
  impl_->screen = size;
}

// Disabled wins over pressed, and pressed over hovered. Disabled halves the alpha, pressed scales
// a 0.5 channel to 0.35, and hover moves a 0.2 channel a quarter of the way to white, to 0.4. A
// button with a targetGraphic leaves its own object's colour alone here.
Color shadeForState(const SceneObject& o, Color c) {
  auto darker = [](Color k) { return Color{k.r * 0.7f, k.g * 0.7f, k.b * 0.7f, k.a}; };
  if (const Button* b = o.getComponent<Button>(); b && !b->targetGraphic) {
    if (!b->interactable) return {c.r, c.g, c.b, c.a * 0.5f};
    if (b->pressed) return darker(c);
    if (b->hovered)
      return {c.r + (1 - c.r) * 0.25f, c.g + (1 - c.g) * 0.25f, c.b + (1 - c.b) * 0.25f, c.a};
    return c;
  }
  if (const TouchButton* t = o.getComponent<TouchButton>(); t && t->held) return darker(c);
  return c;
}

void UiDrawer::buildCanvases(const UiLayout& layout) {
  Impl& d = *impl_;
  // Set before begin(), which clips the list to this size.
  d.screen = layout.screenSize();
  d.begin(d.canvasList);
  for (const UiLayout::Node& n : layout.nodes()) {
    // The image goes in before the text, so an object's text lies over its own image; later nodes
    // cover earlier ones.
    if (const Image* img = n.object->getComponent<Image>(); img && img->isActiveAndEnabled()) {
      d.image(d.canvasList, *img, n.rect, shadeForState(*n.object, img->color));
    }
    if (const Text* t = n.object->getComponent<Text>(); t && t->isActiveAndEnabled())
      d.text(d.canvasList, n.rect, t->text, t->fontSize * n.scale, t->color, t->alignment);
  }
}

// Discards the previous pass's GUI, so only the latest pass reaches the screen; the canvas list is
// untouched.
void UiDrawer::beginGui() {
  impl_->begin(impl_->guiList);
}

void UiDrawer::guiRect(const ScreenRect& rect, Color color) {
  if (color.a <= 0 || rect.w <= 0 || rect.h <= 0) return;
  impl_->quad(impl_->guiList, rect, impl_->shared.TexUvWhitePixel, impl_->shared.TexUvWhitePixel,
              packColor(color));
  impl_->flattened = false;
}

void UiDrawer::guiText(const ScreenRect& rect, std::string_view text, float size, Color color,
                       int alignment) {
  impl_->text(impl_->guiList, rect, text, size, color, alignment);
  impl_->flattened = false;
}

UiDrawData UiDrawer::drawData() {
  Impl& d = *impl_;
  // Repeated calls without new drawing skip the joining.
  if (!d.flattened) {
    d.vertices.clear();
    d.indices.clear();
    d.commands.clear();
    d.append(d.canvasList);
    d.append(d.guiList);
    d.flattened = true;
  }
  return {d.vertices, d.indices, d.commands, d.screen};
}

}  // namespace wf
