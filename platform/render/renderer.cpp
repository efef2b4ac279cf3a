/*
 * Draws a world through the backend, one frame per Render call. Components and cameras register
 * here, and each camera, in order of depth, gets a view: meshes are culled and grouped into
 * instance buckets, camera-facing geometry is gathered by shader and texture, and world canvases
 * come last. The screen interface is drawn once, after the views. Buckets, lists and vertex
 * storage are kept between frames to save allocations, so they are emptied or reset before their
 * contents could be taken for current ones.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/frustum.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_writer.h"
#include "platform/render/ui_tessellator.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

// Each value is folded in and the whole avalanched (murmur3's finaliser), so keys that differ
// in a few low bits of one field, as neighbouring ids do, land far apart.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// Works on bits, so 0 and -0 give different keys although they compare equal; that only costs a
// separate batch.
uint64_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Everything about a material that needs its own draw; "_Color" travels per instance.
uint64_t BatchKey(const Mesh* mesh, const Material& m) {
  uint64_t h = Mix(mesh->Id(), static_cast<uint64_t>(m.Shader()));
  h = Mix(h, m.MainTexture() ? m.MainTexture()->Id() : 0);
  Vec2 t = m.GetTextureTiling(Material::MainTexId()), o = m.GetTextureOffset(Material::MainTexId());
  h = Mix(h, FloatBits(t.x) | FloatBits(t.y) << 32);
  h = Mix(h, FloatBits(o.x) | FloatBits(o.y) << 32);
  return h;
}

// Compares just what BatchKey hashes. A setting added to one belongs in the other, or materials
// that differ in it could share a draw.
bool SameBatch(const Mesh* meshA, const Material& a, const Mesh* meshB, const Material& b) {
  const int tex = Material::MainTexId();
  return meshA == meshB && a.Shader() == b.Shader() && a.MainTexture() == b.MainTexture() &&
         a.GetTextureTiling(tex) == b.GetTextureTiling(tex) && a.GetTextureOffset(tex) == b.GetTextureOffset(tex);
}

}  // namespace

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
  // The other methods use backend_ without a check, so it must never be null; SetBackend ignores
  // null for the same reason.
  if (!backend_) backend_ = std::make_unique<HeadlessRenderBackend>();
  const char* fontPath = std::getenv("SIEGELINE_FONT");
  LoadFont(fontPath && *fontPath ? fontPath : GlyphAtlas::kDefaultFontPath);
}

Renderer::~Renderer() {
  // Components and cameras may outlive the renderer; with the link cleared, a component's later
  // OnDisable does not call into it.
  for (RenderComponent* c : components_) c->renderer_ = nullptr, c->registryIndex_ = -1;
  for (Camera* c : cameras_) c->renderer_ = nullptr, c->registryIndex_ = -1;
  if (atlas_ && &TextMetrics::Current() == atlas_.get()) TextMetrics::SetCurrent(nullptr);
}

bool Renderer::LoadFont(const std::string& path) {
  auto atlas = GlyphAtlas::Load(path);
  if (!atlas) {
    Log::Warning("Renderer: no font, interface text will not be drawn");
    return false;
  }
  // The global metrics must let go of the old atlas before the next line frees it. Both interface
  // caches were built with that atlas, so they start afresh. A failed load returns earlier and
  // leaves the old font in use.
  if (atlas_ && &TextMetrics::Current() == atlas_.get()) TextMetrics::SetCurrent(nullptr);
  atlas_ = std::move(atlas);
  TextMetrics::SetCurrent(atlas_.get());
  worldUi_.Forget();
  screenUi_.Forget();
  return true;
}

void Renderer::SetBackend(std::unique_ptr<RenderBackend> backend) {
  if (backend) backend_ = std::move(backend);
}

void Renderer::SetLight(Vec3 direction, Color color, Color ambient) {
  if (direction.SqrLength() > 0) lightTemplate_.lightDirection = direction.Normalized();
  lightTemplate_.lightColor = color;
  lightTemplate_.ambient = ambient;
}

const std::shared_ptr<Material>& Renderer::DefaultMaterial(ShaderKind kind) {
  size_t i = static_cast<size_t>(kind);
  // Growing the vector moves its pointers, so a returned reference holds until a call for a higher
  // kind; the materials themselves stay put.
  if (defaults_.size() <= i) defaults_.resize(i + 1);
  if (!defaults_[i]) defaults_[i] = std::make_shared<Material>(kind);
  return defaults_[i];
}

// Components enabled before the renderer joined the world found none to register with, so the tree
// is walked here to collect them.
void Renderer::Attach(World& world) {
  if (!world.FindSystem<Renderer>()) world.AddSystem(this);
  for (SceneObject* root : world.RootObjects()) TakeUp(*root);
}

// Leaves the world first, then empties both lists from the back. The loops end because each
// entry's renderer_ is this renderer, so each Unregister call removes one.
void Renderer::Detach(World& world) {
  world.RemoveSystem(this);
  while (!components_.empty()) Unregister(components_.back());
  while (!cameras_.empty()) Unregister(cameras_.back());
}

void Renderer::TakeUp(SceneObject& object) {
  for (const auto& b : object.Behaviours()) {
    if (!b->IsActiveAndEnabled()) continue;
    if (auto* c = dynamic_cast<RenderComponent*>(b.get()); c && !c->renderer_) Register(c);
    if (auto* c = dynamic_cast<Camera*>(b.get()); c && !c->renderer_) Register(c);
  }
  for (SceneObject* child : object.Children()) TakeUp(*child);
}

void Renderer::Register(RenderComponent* c) {
  if (!c || c->renderer_) return;
  c->renderer_ = this;
  c->registryIndex_ = static_cast<int>(components_.size());
  c->asMesh_ = dynamic_cast<MeshRenderer*>(c);
  components_.push_back(c);
}

// Removes in constant time by moving the last entry into the gap: taking index 1 out of four puts
// the entry from index 3 there and corrects its registryIndex_. The order of components_ is
// therefore not kept.
void Renderer::Unregister(RenderComponent* c) {
  if (!c || c->renderer_ != this) return;
  const int i = c->registryIndex_;
  if (i >= 0 && i < static_cast<int>(components_.size()) && components_[i] == c) {
    components_[i] = components_.back();
    components_[i]->registryIndex_ = i;
    components_.pop_back();
  }
  // Must follow the swap: when c is itself the last entry, the swap has just written i back into
  // it.
  c->registryIndex_ = -1;
  c->renderer_ = nullptr;
}

void Renderer::Register(Camera* c) {
  if (!c || c->renderer_) return;
  c->renderer_ = this;
  c->registryIndex_ = static_cast<int>(cameras_.size());
  cameras_.push_back(c);
}

// The swap may also change the drawing order of cameras with equal depth, which follows their
// order in the list.
void Renderer::Unregister(Camera* c) {
  if (!c || c->renderer_ != this) return;
  const int i = c->registryIndex_;
  if (i >= 0 && i < static_cast<int>(cameras_.size()) && cameras_[i] == c) {
    cameras_[i] = cameras_.back();
    cameras_[i]->registryIndex_ = i;
    cameras_.pop_back();
  }
  c->registryIndex_ = -1;
  c->renderer_ = nullptr;
}

void Renderer::SetDrawsFrames(bool draws) {
  if (draws && !drawsFrames_) {
    // What was kept from the last drawn frame may name objects and materials long gone.
    buckets_.clear();
    // The index holds positions in buckets_, so the two are cleared together wherever either is.
    bucketIndex_.clear();
    worldUiList_.Clear();
    worldUi_.Forget();
    screenUiList_.Clear();
    screenUi_.Forget();
  }
  drawsFrames_ = draws;
}

void Renderer::Render(World& world) {
  stats_ = {};
  const int iw = Input::ScreenWidth(), ih = Input::ScreenHeight();
  // The target follows the screen size even while drawing is off; only the work below is skipped.
  if (iw > 0 && ih > 0 && (iw != backend_->TargetWidth() || ih != backend_->TargetHeight()))
    backend_->SetTargetSize(iw, ih);
  if (!drawsFrames_) return;
  const int sw = backend_->TargetWidth(), sh = backend_->TargetHeight();

  // A new scene brings new meshes and materials: the batches of the old one go at once, so
  // every reload starts from the same state instead of piling up until the cap below.
  if (world.Scenes().ActivationCount() != seenActivation_) {
    seenActivation_ = world.Scenes().ActivationCount();
    buckets_.clear();
    bucketIndex_.clear();
    screenUiList_.Clear();
    screenUi_.Clear();
  }
  backend_->BeginFrame();
  std::vector<Camera*>& order = cameraOrder_;
  // A copy is sorted, since reordering cameras_ itself would make each camera's registryIndex_
  // wrong.
  order.assign(cameras_.begin(), cameras_.end());
  auto deeper = [](Camera* a, Camera* b) { return a->Depth() < b->Depth(); };
  // Usually in order already; the sort's buffer would be an allocation a frame.
  if (!std::is_sorted(order.begin(), order.end(), deeper)) std::stable_sort(order.begin(), order.end(), deeper);
  if (order.empty()) {
    // Nothing looks at the world: a black screen under the interface.
    RenderView view = lightTemplate_;
    view.width = sw;
    view.height = sh;
    backend_->BeginView(view);
  }
  // Canvases are laid out once per frame, before the views; each view then builds its own vertices
  // from the prepared panels.
  PrepareWorldInterface(world);
  for (Camera* camera : order) DrawView(*camera, sw, sh);
  DrawInterface(world, sw, sh);
  backend_->EndFrame();
  stats_.drawCalls = stats_.meshBatches + stats_.worldBatches + stats_.worldInterfaceBatches + stats_.interfaceBatches;
}

void Renderer::DrawView(Camera& camera, int sw, int sh) {
  RenderView view = lightTemplate_;
  camera.PixelRect(sw, sh, view.x, view.y, view.width, view.height);
  if (view.width <= 0 || view.height <= 0) return;
  view.view = camera.ViewMatrix();
  view.projection = camera.ProjectionMatrix(static_cast<float>(view.width) / view.height);
  view.cameraPosition = camera.Object().Position();
  // SolidColor clears colour and depth, Nothing clears neither, and any other flag clears depth
  // alone.
  view.clearColor = camera.ClearFlags() == CameraClearFlags::SolidColor;
  view.clearDepth = camera.ClearFlags() != CameraClearFlags::Nothing;
  view.background = camera.BackgroundColor();
  backend_->BeginView(view);
  ++stats_.views;

  const Frustum frustum(view.projection * view.view);
  const uint32_t mask = camera.CullingMask();

  // Culling differs per camera, so buckets are refilled for each view. Clearing used also frees a
  // bucket for another mesh or material with the same key.
  for (auto& b : buckets_) b.instances.clear(), b.used = false;
  geometry_.Clear();
  const Quat rot = camera.Object().Rotation();
  CameraFrame frame{view.cameraPosition, rot * Vec3::Right(), rot * Vec3::Up(), rot * Vec3::Forward()};

  for (RenderComponent* c : components_) {
    SceneObject& o = c->Object();
    if (!((mask >> o.Layer()) & 1u)) continue;
    MeshRenderer* mr = c->asMesh_;
    if (!mr) {
      c->AppendGeometry(geometry_, frame);
      continue;
    }
    const Mesh* mesh = mr->GetMesh().get();
    if (!mesh || mesh->Indices().empty()) continue;
    const Mat4& m = o.LocalToWorld();
    Vec3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax();
    // The bounding sphere has half the box's diagonal as radius, times the largest axis scale, so
    // it covers the mesh at any rotation. A 2 x 2 x 2 box has radius 1.73; scaled by (1, 3, 1) it
    // is tested with 5.2.
    Vec3 centre = m.MultiplyPoint3x4((lo + hi) * 0.5f);
    Vec3 s = o.LossyScale();
    float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    if (!frustum.SphereVisible(centre, (hi - lo).Length() * 0.5f * scale)) {
      ++stats_.culledInstances;
      continue;
    }
    const Material& mat = c->SharedMaterial() ? *c->SharedMaterial() : *DefaultMaterial(ShaderKind::Lit);
    RenderComponent::BatchKeyCache& cached = c->batchKey_;
    // The key and colour are worked out again only when an id or the version differs, so a change
    // to a material, its "_Color" included, shows here only if it raises the version.
    if (cached.mesh != mesh->Id() || cached.material != mat.Id() || cached.version != mat.Version())
      cached = {mesh->Id(), mat.Id(), mat.Version(), BatchKey(mesh, mat), mat.MainColor()};
    // The index stored is the place the new bucket takes in the push_back that follows, so nothing
    // may be added to buckets_ in between.
    auto [it, inserted] = bucketIndex_.try_emplace(cached.key, buckets_.size());
    if (inserted) buckets_.push_back({mesh, &mat, {}, false, kNoBucket});
    // Buckets of one key form a chain: a hash collision keeps the two apart, each in its own
    // bucket, found again next frame rather than made anew.
    size_t at = it->second;
    // Stops at a bucket that is unused in this view, that has this very mesh and material, or
    // whose settings match. Two materials that differ only in "_Color" thus end in one bucket: the
    // first supplies the settings, and each instance brings its own colour.
    while (buckets_[at].used && (buckets_[at].mesh != mesh || buckets_[at].material != &mat) &&
           !SameBatch(buckets_[at].mesh, *buckets_[at].material, mesh, mat)) {
      if (buckets_[at].nextSameKey == kNoBucket) {
        buckets_[at].nextSameKey = buckets_.size();
        buckets_.push_back({mesh, &mat, {}, false, kNoBucket});
      }
      at = buckets_[at].nextSameKey;
    }
    // Taken after the chain walk, since a push_back there may move the buckets.
    InstanceBucket* bucket = &buckets_[at];
    // The first instance of a view sets both pointers again, because those from an earlier view
    // may no longer be valid.
    if (!bucket->used) bucket->mesh = mesh, bucket->material = &mat, bucket->used = true;
    MeshInstance inst;
    std::memcpy(inst.model, m.m, sizeof inst.model);
    const Color col = cached.color;
    inst.color[0] = col.r, inst.color[1] = col.g, inst.color[2] = col.b, inst.color[3] = col.a;
    bucket->instances.push_back(inst);
  }

  // Opaque meshes, then blended meshes, then the camera-facing geometry.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& b : buckets_) {
      if (!b.used || b.instances.empty() || b.material->IsTransparent() != (pass == 1)) continue;
      backend_->DrawMeshes({b.mesh, b.material, b.instances.data(), static_cast<int>(b.instances.size())});
      ++stats_.meshBatches;
      stats_.meshInstances += static_cast<int>(b.instances.size());
    }
  // Buckets whose mesh went away must not pile up: start afresh once most of them sit idle.
  // (A bucket's pointers are only followed while it is in use, so idle ones are harmless.)
  // A battlefield whose units each tint their own material keeps hundreds busy every frame;
  // clearing those would rebuild them, and allocate, each frame.
  if (buckets_.size() > 256) {
    size_t used = 0;
    for (const auto& b : buckets_) used += b.used ? 1 : 0;
    // With 300 buckets, 100 in use clears them and 200 in use keeps them. This must come after the
    // draws, which read the buckets.
    if (buckets_.size() > 2 * used) buckets_.clear(), bucketIndex_.clear();
  }

  for (auto& e : geometry_.Entries()) {
    if (e.vertices.empty()) continue;
    WorldBatch batch;
    batch.shader = e.shader;
    batch.texture = e.texture;
    // Each entry has its own vertex vector, so its batch starts at 0.
    batch.firstVertex = 0;
    batch.vertexCount = static_cast<uint32_t>(e.vertices.size());
    backend_->DrawWorld(e.vertices, batch);
    ++stats_.worldBatches;
    stats_.worldVertices += static_cast<int>(e.vertices.size());
  }

  // World-space canvases last: blended over the scene, hidden behind what stands in front.
  if (worldUi_.PreparedPanels() == 0) return;
  worldUi_.BuildView(frame, frustum, mask);
  for (const InterfaceBatch& b : worldUi_.Batches()) {
    backend_->DrawWorldInterface(worldUi_.Vertices(), b);
    ++stats_.worldInterfaceBatches;
  }
  // Added up over the views: a panel drawn by two cameras counts twice.
  stats_.worldPanels += worldUi_.DrawnPanels();
  stats_.culledWorldPanels += worldUi_.CulledPanels();
  stats_.worldInterfaceVertices += static_cast<int>(worldUi_.Vertices().size());
}

UiDrawSource* Renderer::InterfaceSource(World& world) {
  return interfaceSource_ ? interfaceSource_ : world.FindSystem<UiDrawSource>();
}

void Renderer::PrepareWorldInterface(World& world) {
  // With no camera nothing would show them: the canvases are not even laid out (and their
  // panels are dropped, to be made again when a camera comes).
  UiDrawSource* source = InterfaceSource(world);
  // The begin and end calls run even without a source or camera, so that panels not built this
  // frame are dropped.
  worldUiList_.BeginFrame(source);
  if (source && !cameras_.empty()) source->BuildWorldDrawList(worldUiList_);
  worldUiList_.EndFrame();
  worldUi_.Prepare(worldUiList_, atlas_.get());
  stats_.rebuiltWorldPanels = worldUi_.RebuiltPanels();
}

void Renderer::DrawInterface(World& world, int sw, int sh) {
  UiDrawSource* source = InterfaceSource(world);
  if (source) {
    screenUiList_.BeginFrame(source);
    const bool retained = source->BuildRetainedDrawList(screenUiList_, sw, sh);
    screenUiList_.EndFrame();
    // A source that keeps its canvases is drawn from the cached build, and the plain list is
    // emptied so that no old content stays in it. Otherwise the source fills uiList_, which is
    // tessellated anew each frame.
    if (retained) {
      uiList_.Clear();
      screenUi_.Build(screenUiList_, atlas_.get());
      stats_.rebuiltCanvases = screenUi_.RebuiltCanvases();
      stats_.repaintedCanvases = screenUi_.RepaintedCanvases();
      DrawInterfaceBatches(screenUi_.Vertices(), screenUi_.Batches());
      return;
    }
    uiList_.Clear();
    source->BuildDrawList(uiList_, sw, sh);
  }
  // With no source at all, uiList_ is drawn as it stands.
  if (uiList_.Empty()) return;
  uiVertices_.clear();
  uiBatches_.clear();
  UiTessellator tess(atlas_.get(), uiVertices_, uiBatches_);
  tess.Build(uiList_);
  DrawInterfaceBatches(uiVertices_, uiBatches_);
}

void Renderer::DrawInterfaceBatches(const std::vector<InterfaceVertex>& vertices, const std::vector<InterfaceBatch>& batches) {
  for (const InterfaceBatch& b : batches) {
    if (b.vertexCount == 0) continue;
    backend_->DrawInterface(vertices, b);
    ++stats_.interfaceBatches;
  }
  // Set rather than added, as the interface is drawn once per frame.
  stats_.interfaceVertices = static_cast<int>(vertices.size());
}

bool Renderer::SaveScreenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // The headless backend returns false here, so a screenshot needs a backend that really draws.
  // WritePng logs its own failures.
  if (!backend_->ReadPixels(rgba, w, h)) {
    Log::Error(std::string("Screenshot: the ") + backend_->Name() + " renderer has no pixels to save");
    return false;
  }
  return WritePng(path, w, h, rgba);
}

}  // namespace engine
