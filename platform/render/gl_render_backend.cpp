// The GL backend: one code path for OpenGL 3.3 core and OpenGL ES 3.0 (and so WebGL2).
// Functions are loaded through SDL from the current context (in the browser, emscripten links
// them directly and the host makes the WebGL2 context first); nothing beyond ES 3.0 is used.
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
// The header then gives only the types, constants and PFN pointer types. The entry points are
// members of Gl below, so no global GL function is declared in this build.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>
#include <SDL.h>
#endif

#include "platform/core/log.h"
#include "platform/render/render_backend.h"

namespace engine {
namespace {

// Each entry pairs a GL function with its pointer type. The list is expanded twice in Gl, once to
// declare the members and once to load them, so a new function needs just one new line here.
#define SIEGELINE_GL_FUNCTIONS(X)                                          \
  X(glGetString, PFNGLGETSTRINGPROC)                                       \
  X(glGetError, PFNGLGETERRORPROC)                                         \
  X(glViewport, PFNGLVIEWPORTPROC)                                         \
  X(glScissor, PFNGLSCISSORPROC)                                           \
  X(glEnable, PFNGLENABLEPROC)                                             \
  X(glDisable, PFNGLDISABLEPROC)                                           \
  X(glClearColor, PFNGLCLEARCOLORPROC)                                     \
  X(glClear, PFNGLCLEARPROC)                                               \
  X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                       \
  X(glDepthMask, PFNGLDEPTHMASKPROC)                                       \
  X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                       \
  X(glCullFace, PFNGLCULLFACEPROC)                                         \
  X(glFrontFace, PFNGLFRONTFACEPROC)                                       \
  X(glCreateShader, PFNGLCREATESHADERPROC)                                 \
  X(glShaderSource, PFNGLSHADERSOURCEPROC)                                 \
  X(glCompileShader, PFNGLCOMPILESHADERPROC)                               \
  X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                   \
  X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                         \
  X(glDeleteShader, PFNGLDELETESHADERPROC)                                 \
  X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                               \
  X(glAttachShader, PFNGLATTACHSHADERPROC)                                 \
  X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                   \
  X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                 \
  X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                       \
  X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                               \
  X(glUseProgram, PFNGLUSEPROGRAMPROC)                                     \
  X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                     \
  X(glUniform1i, PFNGLUNIFORM1IPROC)                                       \
  X(glUniform2f, PFNGLUNIFORM2FPROC)                                       \
  X(glUniform3f, PFNGLUNIFORM3FPROC)                                       \
  X(glUniform4f, PFNGLUNIFORM4FPROC)                                       \
  X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                         \
  X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                           \
  X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                           \
  X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                     \
  X(glGenBuffers, PFNGLGENBUFFERSPROC)                                     \
  X(glBindBuffer, PFNGLBINDBUFFERPROC)                                     \
  X(glBufferData, PFNGLBUFFERDATAPROC)                                     \
  X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                               \
  X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)           \
  X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                   \
  X(glVertexAttribDivisor, PFNGLVERTEXATTRIBDIVISORPROC)                   \
  X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                     \
  X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)               \
  X(glGenTextures, PFNGLGENTEXTURESPROC)                                   \
  X(glBindTexture, PFNGLBINDTEXTUREPROC)                                   \
  X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                             \
  X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                     \
  X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                               \
  X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                             \
  X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                               \
  X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                   \
  X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                           \
  X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                           \
  X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                     \
  X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)           \
  X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)             \
  X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                         \
  X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                         \
  X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                   \
  X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                   \
  X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                           \
  X(glReadPixels, PFNGLREADPIXELSPROC)

// A table of function pointers that bear the GL names, so calls read as gl_.glClear(...). They are
// null until Load runs, and Release relies on that to tell whether GL was ever reached.
struct Gl {
#define SIEGELINE_DECLARE(name, type) type name = nullptr;
  SIEGELINE_GL_FUNCTIONS(SIEGELINE_DECLARE)
#undef SIEGELINE_DECLARE

  bool Load(std::string& missing) {
#ifdef __EMSCRIPTEN__
// The leading :: matters: inside Gl the plain name means the member pointer, while this takes the
// address of the function declared globally by the header.
#define SIEGELINE_PROC(name) &::name
#else
#define SIEGELINE_PROC(name) SDL_GL_GetProcAddress(#name)
#endif
// Loading goes on after a failure, so the message names every absent function at once, as in
// "glClear, glReadPixels". The caller must pass an empty string, since an empty string at the end
// is what counts as success.
#define SIEGELINE_LOAD(name, type)                                          \
  name = reinterpret_cast<type>(SIEGELINE_PROC(name));                      \
  if (!name) missing += std::string(missing.empty() ? "" : ", ") + #name;
    SIEGELINE_GL_FUNCTIONS(SIEGELINE_LOAD)
#undef SIEGELINE_LOAD
#undef SIEGELINE_PROC
    return missing.empty();
  }
};

// iM0 to iM3 are the columns of the instance's world matrix, and locations 4 to 8 must agree with
// the loop in DrawMeshes. The sources carry no version line, because Compile puts one in front for
// the context in use.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec4 uTiling;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vUv = aUv * uTiling.xy + uTiling.zw;
  vColor = aColor * iColor;
  gl_Position = uViewProj * w;
}
)";

// The slope-based normal may point either way, so it is turned towards the camera. uLightDir is
// the way the light travels, hence the minus: light going (0,-1,0) on a face with normal (0,1,0)
// gives d = 1, and with ambient 0.2 and light 0.8 the colour is multiplied by 1.0. Alpha is left
// alone, and any uLit other than 1 skips the lighting.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
out vec4 oColor;
void main() {
  vec4 c = texture(uTex, vUv) * vColor;
  if (uLit == 1) {
    // Flat shading: the face normal from the screen-space slopes of the position.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, uCamPos - vWorld) < 0.0) n = -n;
    float d = max(dot(n, -uLightDir), 0.0);
    c.rgb *= uAmbient + uLightColor * d;
  }
  oColor = c;
}
)";

// Positions arrive already in world space, so there is no model matrix. The locations match
// SetupWorldVao.
const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kWorldFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * vColor; }
)";

// The interface's vertex stage without its position, shared by screen and world vertices.
const char* kUiAttributes = R"(
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aFlash;
layout(location = 5) in vec3 aParams;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
out vec4 vFlash;
out vec3 vParams;
void PassAttributes() {
  vUv = aUv;
  vLocal = aLocal;
  vColor = aColor;
  vFlash = aFlash;
  vParams = aParams;
}
)";

// Positions are pixels of the target with the origin at the bottom left. On a 1280 wide target x =
// 640 gives 640 / 1280 * 2 - 1 = 0, the middle, and y = 0 gives -1, the bottom edge.
const std::string kUiVertex = std::string(kUiAttributes) + R"(
layout(location = 0) in vec2 aPos;
uniform vec2 uScreen;
void main() {
  PassAttributes();
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// World-space canvases: the same attributes placed in the world, the same fragment stage.
const std::string kWorldUiVertex = std::string(kUiAttributes) + R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main() {
  PassAttributes();
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Icon properties: vParams = (cooldown, colorOn, flashAmount). The cooldown share fills the
// picture from the bottom; above it the picture is dimmed. colorOn 0 greys the picture;
// the flash colour covers it by flashAmount.
const char* kUiFragment = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
in vec4 vFlash;
in vec3 vParams;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
  vec4 c = texture(uTex, vUv) * vColor;
  if (vParams.x >= 0.0 && vLocal.y > vParams.x) c.rgb *= 0.35;
  if (vParams.y <= 0.0) {
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = vec3(g * 0.8);
  }
  c.rgb = mix(c.rgb, vFlash.rgb, clamp(vParams.z * vFlash.a, 0.0, 1.0));
  oColor = c;
}
)";

// Draws into an offscreen framebuffer and, if asked, copies it to the window at the end of the
// frame. A frame runs BeginFrame, then BeginView before the world draws that use its matrix and
// light, then EndFrame. Each draw sets the depth, cull and blend state it depends on, so draws
// need not restore what they changed.
class GlRenderBackend : public RenderBackend {
 public:
  // Makes no GL call. Init must succeed before anything else is used.
  GlRenderBackend(int width, int height, bool present) : width_(width), height_(height), present_(present) {}
  // Deletes GL objects, so the context they were made in must still be current here.
  ~GlRenderBackend() override { Release(); }

  // The order matters: functions are loaded before any call, es_ is known before the shaders are
  // compiled, and the buffers exist before the vertex arrays record them. On false the caller
  // drops the object.
  bool Init() {
    std::string missing;
    if (!gl_.Load(missing)) {
      Log::Error("Renderer: GL functions missing (" + missing + ")");
      return false;
    }
    // glGetString gives null when no context is current. In the browser this is the check that
    // catches it, since the factory's SDL check is not built there.
    const char* version = reinterpret_cast<const char*>(gl_.glGetString(GL_VERSION));
    if (!version) {
      Log::Error("Renderer: no current GL context");
      return false;
    }
    // ES contexts, WebGL2 under emscripten among them, begin their version string with "OpenGL
    // ES"; desktop ones do not. Compile picks the shader header from this.
    es_ = std::strstr(version, "OpenGL ES") != nullptr;
    const char* renderer = reinterpret_cast<const char*>(gl_.glGetString(GL_RENDERER));
    Log::Info(std::string("Renderer: ") + version + " on " + (renderer ? renderer : "?"));
    meshProgram_ = Program(kMeshVertex, kMeshFragment, "mesh");
    worldProgram_ = Program(kWorldVertex, kWorldFragment, "world");
    uiProgram_ = Program(kUiVertex.c_str(), kUiFragment, "interface");
    worldUiProgram_ = Program(kWorldUiVertex.c_str(), kUiFragment, "world interface");
    // All four programs are built before the test, so one run logs the compile errors of each
    // broken one.
    if (!meshProgram_ || !worldProgram_ || !uiProgram_ || !worldUiProgram_) return false;
    gl_.glGenVertexArrays(1, &worldVao_);
    gl_.glGenBuffers(1, &worldVbo_);
    gl_.glGenVertexArrays(1, &uiVao_);
    gl_.glGenBuffers(1, &uiVbo_);
    gl_.glGenVertexArrays(1, &worldUiVao_);
    gl_.glGenBuffers(1, &worldUiVbo_);
    gl_.glGenBuffers(1, &instanceVbo_);
    SetupWorldVao();
    // The last argument is the number of position floats: 2 for screen vertices and 3 for vertices
    // in the world, matching the vec2 and vec3 aPos of the two vertex shaders.
    SetupInterfaceVao<InterfaceVertex>(uiVao_, uiVbo_, 2);
    SetupInterfaceVao<WorldInterfaceVertex>(worldUiVao_, worldUiVbo_, 3);
    // Stands in wherever a batch has no texture: sampling white leaves the vertex colour
    // unchanged, so the shaders need no untextured variant.
    white_ = Texture::White();
    if (!MakeTarget()) return false;
    return gl_.glGetError() == GL_NO_ERROR || true;
  }

  const char* Name() const override { return "GL"; }
  void SetTargetSize(int width, int height) override {
    // A zero or negative size, such as a minimised window may report, keeps the old target. An
    // unchanged size returns early too, so this may be called every frame without rebuilding the
    // target.
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    MakeTarget();
  }
  int TargetWidth() const override { return width_; }
  int TargetHeight() const override { return height_; }

  void BeginFrame() override {
    // Counts from 1 on the first frame. MeshFor and BindTexture stamp their entries with this
    // number and PruneCaches measures age by it.
    ++frame_;
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // glClear obeys both the scissor box and the depth mask. An interface draw of the last frame
    // may have left a small clip box and depth writes off, so both are reset before clearing the
    // whole target.
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glViewport(0, 0, width_, height_);
    gl_.glClearColor(0, 0, 0, 1);
    gl_.glDepthMask(GL_TRUE);
    gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Keeps the camera, light and matrix for the draws that follow, until the next BeginView. The
  // scissor box equals the viewport, because a viewport alone does not confine glClear: without
  // it, clearing one view would wipe the others on the same target.
  void BeginView(const RenderView& v) override {
    view_ = v;
    // Applied right to left: world to view space first, then to clip space. Swapping the factors
    // would give a wrong picture.
    viewProj_ = v.projection * v.view;
    gl_.glViewport(v.x, v.y, v.width, v.height);
    gl_.glScissor(v.x, v.y, v.width, v.height);
    gl_.glEnable(GL_SCISSOR_TEST);
    GLbitfield bits = 0;
    if (v.clearColor) {
      gl_.glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (v.clearDepth) bits |= GL_DEPTH_BUFFER_BIT;
    // A transparent mesh or an interface batch may have left depth writes off, and the depth clear
    // would then do nothing.
    gl_.glDepthMask(GL_TRUE);
    if (bits) gl_.glClear(bits);
  }

  // Draws all instances of one mesh and material in a single call. The mesh comes from the cache
  // through MeshFor, while the instance data is uploaded anew each time into one buffer shared by
  // all meshes. Without a mesh, a material or instances it does nothing.
  void DrawMeshes(const MeshBatch& b) override {
    if (!b.mesh || !b.material || b.instanceCount <= 0) return;
    MeshEntry& m = MeshFor(*b.mesh);
    // The entry may exist with no indices, when the mesh is empty.
    if (m.count == 0) return;
    const Material& mat = *b.material;
    const bool blended = mat.IsTransparent();
    gl_.glEnable(GL_DEPTH_TEST);
    gl_.glDepthFunc(GL_LEQUAL);
    // Transparent surfaces are still hidden by nearer solid ones but write no depth, so they do
    // not block what is drawn behind them later. Their order among themselves is therefore up to
    // the caller.
    gl_.glDepthMask(blended ? GL_FALSE : GL_TRUE);
    if (blended) EnableBlend();
    else gl_.glDisable(GL_BLEND);
    gl_.glEnable(GL_CULL_FACE);
    gl_.glCullFace(GL_BACK);
    // The view mirrors z (the world is left-handed), which turns front faces clockwise.
    gl_.glFrontFace(GL_CW);
    gl_.glUseProgram(meshProgram_);
    gl_.glUniformMatrix4fv(Uniform(meshProgram_, "uViewProj"), 1, GL_FALSE, viewProj_.m);
    // The shader computes uv * tiling + offset: with tiling 2 and offset 0.5, a coordinate of 0.25
    // becomes 1.0.
    Vec2 t = mat.GetTextureTiling(Material::MainTexId()), o = mat.GetTextureOffset(Material::MainTexId());
    gl_.glUniform4f(Uniform(meshProgram_, "uTiling"), t.x, t.y, o.x, o.y);
    gl_.glUniform1i(Uniform(meshProgram_, "uLit"), mat.Shader() == ShaderKind::Lit ? 1 : 0);
    Vec3 l = view_.lightDirection;
    gl_.glUniform3f(Uniform(meshProgram_, "uLightDir"), l.x, l.y, l.z);
    gl_.glUniform3f(Uniform(meshProgram_, "uLightColor"), view_.lightColor.r, view_.lightColor.g, view_.lightColor.b);
    gl_.glUniform3f(Uniform(meshProgram_, "uAmbient"), view_.ambient.r, view_.ambient.g, view_.ambient.b);
    gl_.glUniform3f(Uniform(meshProgram_, "uCamPos"), view_.cameraPosition.x, view_.cameraPosition.y,
                    view_.cameraPosition.z);
    BindTexture(mat.MainTexture() ? mat.MainTexture().get() : nullptr, meshProgram_);
    gl_.glBindVertexArray(m.vao);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Giving the buffer new storage on each draw lets the driver keep the old data for draws still
    // in flight, instead of waiting for them.
    gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(MeshInstance) * b.instanceCount), b.instances,
                     GL_STREAM_DRAW);
    // Five vec4s at 16 byte steps fill locations 4 to 8: the matrix columns at bytes 0, 16, 32 and
    // 48, the colour at 64. MeshInstance must keep that layout. The pointers are recorded in the
    // mesh's own vertex array, which MeshFor sets up only for locations 0 to 3.
    for (int i = 0; i < 5; ++i) {
      gl_.glEnableVertexAttribArray(4 + i);
      gl_.glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                reinterpret_cast<void*>(static_cast<uintptr_t>(i * 16)));
      // A divisor of 1 moves to the next value once per instance rather than once per vertex.
      gl_.glVertexAttribDivisor(4 + i, 1);
    }
    // The null pointer means offset 0 in the index buffer, whose binding was recorded in the
    // vertex array by MeshFor.
    gl_.glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, b.instanceCount);
    gl_.glBindVertexArray(0);
  }

  // Draws one run of the shared vertex list with the matrix of the current view. Blending is on
  // for every batch, and depthWrite decides whether it hides later draws behind it.
  void DrawWorld(const std::vector<WorldVertex>& vertices, const WorldBatch& b) override {
    // An empty batch, or one that reaches past the end of the list, is dropped whole rather than
    // cut short.
    if (b.vertexCount == 0 || b.firstVertex + b.vertexCount > vertices.size()) return;
    gl_.glEnable(GL_DEPTH_TEST);
    gl_.glDepthFunc(GL_LEQUAL);
    gl_.glDepthMask(b.depthWrite ? GL_TRUE : GL_FALSE);
    // Both sides of a triangle are drawn, so the winding of these vertices does not matter.
    gl_.glDisable(GL_CULL_FACE);
    EnableBlend();
    gl_.glUseProgram(worldProgram_);
    gl_.glUniformMatrix4fv(Uniform(worldProgram_, "uViewProj"), 1, GL_FALSE, viewProj_.m);
    BindTexture(b.texture, worldProgram_);
    StreamTriangles(worldVao_, worldVbo_, vertices, b.firstVertex, b.vertexCount);
  }

  void DrawWorldInterface(const std::vector<WorldInterfaceVertex>& vertices, const InterfaceBatch& b) override {
    if (b.vertexCount == 0 || b.firstVertex + b.vertexCount > vertices.size()) return;
    gl_.glEnable(GL_DEPTH_TEST);
    gl_.glDepthFunc(GL_LEQUAL);
    // Canvases are hidden by nearer geometry but write no depth, so pieces lying in the same plane
    // layer by draw order.
    gl_.glDepthMask(GL_FALSE);
    gl_.glDisable(GL_CULL_FACE);
    EnableBlend();
    gl_.glUseProgram(worldUiProgram_);
    gl_.glUniformMatrix4fv(Uniform(worldUiProgram_, "uViewProj"), 1, GL_FALSE, viewProj_.m);
    BindTexture(b.texture, worldUiProgram_);
    StreamTriangles(worldUiVao_, worldUiVbo_, vertices, b.firstVertex, b.vertexCount);
  }

  // Positions refer to the whole target, so this leaves the current view's viewport and changes
  // its scissor box. World draws after it need a new BeginView.
  void DrawInterface(const std::vector<InterfaceVertex>& vertices, const InterfaceBatch& b) override {
    if (b.vertexCount == 0 || b.firstVertex + b.vertexCount > vertices.size()) return;
    gl_.glViewport(0, 0, width_, height_);
    if (b.clip) {
      gl_.glEnable(GL_SCISSOR_TEST);
      // The box is in target pixels from the bottom left. GL rejects a negative size and would
      // keep the previous box, so an inverted clip becomes 0, which draws nothing.
      gl_.glScissor(b.clipX, b.clipY, b.clipWidth > 0 ? b.clipWidth : 0, b.clipHeight > 0 ? b.clipHeight : 0);
    } else {
      gl_.glDisable(GL_SCISSOR_TEST);
    }
    gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDepthMask(GL_FALSE);
    gl_.glDisable(GL_CULL_FACE);
    EnableBlend();
    gl_.glUseProgram(uiProgram_);
    gl_.glUniform2f(Uniform(uiProgram_, "uScreen"), static_cast<float>(width_), static_cast<float>(height_));
    BindTexture(b.texture, uiProgram_);
    StreamTriangles(uiVao_, uiVbo_, vertices, b.firstVertex, b.vertexCount);
  }

  void EndFrame() override {
    // A blit is cut by the scissor test too, so a leftover clip box would copy only part of the
    // picture.
    gl_.glDisable(GL_SCISSOR_TEST);
    if (present_) {
      // Framebuffer 0 is the window. Source and destination are the same size, so pixels are
      // copied one to one and nearest filtering loses nothing. Afterwards both bindings go back to
      // the offscreen target.
      gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
      gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      gl_.glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    PruneCaches();
    // Asking for the error waits for the GPU to catch up (in a browser, a round trip to its GPU
    // process that took most of a frame); GL keeps an error until it is asked for, so asking
    // once a second still reports it.
    if (++framesSinceErrorCheck_ < kFramesPerErrorCheck) return;
    framesSinceErrorCheck_ = 0;
    GLenum err = gl_.glGetError();
    // Only the first error found is logged. One that recurs every frame would otherwise fill the
    // log.
    if (err != GL_NO_ERROR && !reportedError_) {
      reportedError_ = true;
      Log::Error("Renderer: GL error " + std::to_string(err) + " during a frame");
    }
  }

  // Returns the offscreen picture as tightly packed RGBA with the top row first. It stalls until
  // the GPU has finished drawing.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
    if (!fbo_) return false;
    w = width_;
    h = height_;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first, so rows are mirrored: with h = 4, row 0 goes to row 3 and
    // row 1 to row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[static_cast<size_t>(h - 1 - y) * row], &raw[static_cast<size_t>(y) * row], row);
    return gl_.glGetError() == GL_NO_ERROR;
  }

 private:
  // The GPU copy of one mesh. version is the mesh version last uploaded, and lastFrame is the
  // frame that last drew it.
  struct MeshEntry {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    uint32_t version = 0;
    uint64_t lastFrame = 0;
  };
  struct TextureEntry {
    GLuint id = 0;
    uint32_t version = 0;
    uint64_t lastFrame = 0;
  };

  // Returns 0 after logging if the source does not compile. ES needs the precision lines because
  // its fragment shaders have no default precision for float. The version line must come before
  // all else, so it is prepended here rather than kept in the bodies.
  GLuint Compile(GLenum type, const char* body, const char* name) {
    std::string source = es_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    source += body;
    GLuint s = gl_.glCreateShader(type);
    const char* src = source.c_str();
    gl_.glShaderSource(s, 1, &src, nullptr);
    gl_.glCompileShader(s);
    GLint ok = 0;
    gl_.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl_.glGetShaderInfoLog(s, sizeof log, nullptr, log);
      Log::Error(std::string("Renderer: ") + name + " shader does not compile: " + log);
      gl_.glDeleteShader(s);
      return 0;
    }
    return s;
  }

  GLuint Program(const char* vs, const char* fs, const char* name) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name), f = Compile(GL_FRAGMENT_SHADER, fs, name);
    if (!v || !f) return 0;
    GLuint p = gl_.glCreateProgram();
    gl_.glAttachShader(p, v);
    gl_.glAttachShader(p, f);
    gl_.glLinkProgram(p);
    // Deleting an attached shader only marks it: GL frees it once the program that holds it is
    // deleted.
    gl_.glDeleteShader(v);
    gl_.glDeleteShader(f);
    GLint ok = 0;
    gl_.glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl_.glGetProgramInfoLog(p, sizeof log, nullptr, log);
      Log::Error(std::string("Renderer: ") + name + " program does not link: " + log);
      gl_.glDeleteProgram(p);
      return 0;
    }
    gl_.glUseProgram(p);
    // The sampler setting is stored in the program, so setting it once is enough. Unit 0 is the
    // one BindTexture makes active.
    gl_.glUniform1i(gl_.glGetUniformLocation(p, "uTex"), 0);
    return p;
  }

  // Caches the lookup, which would otherwise be a call into GL for every uniform of every draw.
  // The key holds the address of the name and not its text, so pass string literals, never a
  // temporary buffer. A location of -1 is cached too, and GL ignores writes to it.
  GLint Uniform(GLuint program, const char* name) {
    auto key = std::make_pair(program, name);
    auto it = uniforms_.find(key);
    if (it != uniforms_.end()) return it->second;
    GLint loc = gl_.glGetUniformLocation(program, name);
    uniforms_[key] = loc;
    return loc;
  }

  // Records into whichever vertex array and array buffer are bound now, so both must be bound
  // first.
  void Attrib(GLuint index, GLint size, GLenum type, GLboolean norm, GLsizei stride, size_t offset) {
    gl_.glEnableVertexAttribArray(index);
    gl_.glVertexAttribPointer(index, size, type, norm, stride, reinterpret_cast<void*>(offset));
  }

  void SetupWorldVao() {
    gl_.glBindVertexArray(worldVao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, worldVbo_);
    Attrib(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), offsetof(WorldVertex, position));
    Attrib(1, 2, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), offsetof(WorldVertex, uv));
    Attrib(2, 4, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), offsetof(WorldVertex, color));
    gl_.glBindVertexArray(0);
  }

  // Uploads just the batch's slice, so the draw starts at 0: with first = 600 and count = 6,
  // vertices 600 to 605 become 0 to 5 in the buffer. Callers must have checked the range. The
  // attribute pointers recorded at setup stay valid, because the buffer keeps its name when its
  // storage is replaced.
  template <class V>
  void StreamTriangles(GLuint vao, GLuint vbo, const std::vector<V>& vertices, uint32_t first, uint32_t count) {
    gl_.glBindVertexArray(vao);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V) * count), vertices.data() + first,
                     GL_STREAM_DRAW);
    gl_.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    gl_.glBindVertexArray(0);
  }

  // Screen and world interface vertices differ only in the size of their position.
  template <class V>
  void SetupInterfaceVao(GLuint vao, GLuint vbo, GLint positionSize) {
    gl_.glBindVertexArray(vao);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei s = sizeof(V);
    Attrib(0, positionSize, GL_FLOAT, GL_FALSE, s, offsetof(V, position));
    Attrib(1, 2, GL_FLOAT, GL_FALSE, s, offsetof(V, uv));
    Attrib(2, 2, GL_FLOAT, GL_FALSE, s, offsetof(V, local));
    Attrib(3, 4, GL_FLOAT, GL_FALSE, s, offsetof(V, color));
    Attrib(4, 4, GL_FLOAT, GL_FALSE, s, offsetof(V, flashColor));
    // Reads three floats starting at cooldown, so the two fields after it must follow without a
    // gap; they reach the shader as vParams.y and vParams.z. A negative cooldown leaves the
    // picture undimmed.
    Attrib(5, 3, GL_FLOAT, GL_FALSE, s, offsetof(V, cooldown));
    gl_.glBindVertexArray(0);
  }

  // Returns the GPU copy of a mesh, uploading when it is new or its version has changed. Stamping
  // lastFrame first keeps an entry in use from being pruned. The reference stays good while other
  // entries are added, since unordered_map does not move its elements.
  MeshEntry& MeshFor(const Mesh& mesh) {
    MeshEntry& e = meshes_[mesh.Id()];
    e.lastFrame = frame_;
    if (e.vao && e.version == mesh.Version()) return e;
    if (!e.vao) {
      gl_.glGenVertexArrays(1, &e.vao);
      gl_.glGenBuffers(1, &e.vbo);
      gl_.glGenBuffers(1, &e.ibo);
    }
    // The vertex array is bound before the index buffer because that binding is part of its state.
    // Otherwise the indices would attach to whatever array was bound before.
    gl_.glBindVertexArray(e.vao);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(MeshVertex) * mesh.Vertices().size()),
                     mesh.Vertices().data(), GL_STATIC_DRAW);
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint32_t) * mesh.Indices().size()),
                     mesh.Indices().data(), GL_STATIC_DRAW);
    const GLsizei s = sizeof(MeshVertex);
    Attrib(0, 3, GL_FLOAT, GL_FALSE, s, offsetof(MeshVertex, position));
    Attrib(1, 3, GL_FLOAT, GL_FALSE, s, offsetof(MeshVertex, normal));
    Attrib(2, 2, GL_FLOAT, GL_FALSE, s, offsetof(MeshVertex, uv));
    Attrib(3, 4, GL_FLOAT, GL_FALSE, s, offsetof(MeshVertex, color));
    gl_.glBindVertexArray(0);
    e.count = static_cast<GLsizei>(mesh.Indices().size());
    e.version = mesh.Version();
    return e;
  }

  // Binds to unit 0 and uploads only when the version differs from the one last sent. Filter and
  // wrap are applied in that same step, so a change to them shows only together with a new
  // version. A null texture means white_.
  void BindTexture(const Texture* t, GLuint) {
    if (!t) t = white_.get();
    TextureEntry& e = textures_[t->Id()];
    e.lastFrame = frame_;
    gl_.glActiveTexture(GL_TEXTURE0);
    if (!e.id) gl_.glGenTextures(1, &e.id);
    gl_.glBindTexture(GL_TEXTURE_2D, e.id);
    if (e.version == t->Version()) return;
    // Rows are taken as packed without gaps, whatever alignment was set before.
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->Pixels().data());
    const bool linear = t->Filter() == TextureFilter::Bilinear;
    // The trilinear filter below needs the full mip chain; without it GL treats the texture as
    // incomplete and samples it as black.
    if (linear) gl_.glGenerateMipmap(GL_TEXTURE_2D);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t->Wrap() == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    e.version = t->Version();
  }

  void EnableBlend() {
    gl_.glEnable(GL_BLEND);
    // Colour is blended by source alpha, but alpha itself uses a factor of one, so drawing over an
    // opaque target keeps it opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors
    // would give 0.25 + 0.5 = 0.75.
    gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }

  // Replaces the target with one of the current size, losing the old picture, and leaves it bound.
  // Renderbuffers suffice because the result is only blitted or read back, never sampled.
  bool MakeTarget() {
    if (fbo_) {
      gl_.glDeleteFramebuffers(1, &fbo_);
      gl_.glDeleteRenderbuffers(1, &colorRb_);
      gl_.glDeleteRenderbuffers(1, &depthRb_);
      fbo_ = colorRb_ = depthRb_ = 0;
    }
    gl_.glGenFramebuffers(1, &fbo_);
    gl_.glGenRenderbuffers(1, &colorRb_);
    gl_.glGenRenderbuffers(1, &depthRb_);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    if (gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("Renderer: offscreen target " + std::to_string(width_) + " x " + std::to_string(height_) +
                 " could not be made");
      return false;
    }
    return true;
  }

  // GL objects of meshes and textures not drawn for a while are let go: their owners may be gone.
  void PruneCaches() {
    // Runs every 300 frames and drops what was last used more than 600 frames ago. An entry last
    // used in frame 10 is 590 old at frame 600 and stays, then goes at frame 900. A mesh or
    // texture drawn again later is simply uploaded anew.
    if (frame_ % 300 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      if (frame_ - it->second.lastFrame > 600) {
        gl_.glDeleteVertexArrays(1, &it->second.vao);
        gl_.glDeleteBuffers(1, &it->second.vbo);
        gl_.glDeleteBuffers(1, &it->second.ibo);
        it = meshes_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
      if (frame_ - it->second.lastFrame > 600) {
        gl_.glDeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Release() {
    // With no functions loaded there can be no GL objects, and calling through the null pointers
    // would crash.
    if (!gl_.glDeleteBuffers) return;
    for (auto& [id, e] : meshes_) {
      gl_.glDeleteVertexArrays(1, &e.vao);
      gl_.glDeleteBuffers(1, &e.vbo);
      gl_.glDeleteBuffers(1, &e.ibo);
    }
    for (auto& [id, e] : textures_) gl_.glDeleteTextures(1, &e.id);
    if (fbo_) gl_.glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) gl_.glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) gl_.glDeleteRenderbuffers(1, &depthRb_);
  }

  // Hashes the address of the name, in step with the pair's own equality, which also compares the
  // pointers.
  struct PairHash {
    size_t operator()(const std::pair<GLuint, const char*>& p) const {
      return std::hash<const void*>()(p.second) ^ (static_cast<size_t>(p.first) << 1);
    }
  };

  Gl gl_;
  int width_, height_;
  bool present_;
  bool es_ = false;
  bool reportedError_ = false;
  static constexpr int kFramesPerErrorCheck = 60;
  int framesSinceErrorCheck_ = 0;
  // 64 bits wide, so it will not wrap and the age subtraction in PruneCaches stays valid.
  uint64_t frame_ = 0;
  GLuint meshProgram_ = 0, worldProgram_ = 0, uiProgram_ = 0, worldUiProgram_ = 0;
  GLuint worldVao_ = 0, worldVbo_ = 0, uiVao_ = 0, uiVbo_ = 0, worldUiVao_ = 0, worldUiVbo_ = 0, instanceVbo_ = 0;
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  RenderView view_;
  Mat4 viewProj_;
  std::shared_ptr<Texture> white_;
  // Keyed by the object's Id rather than its address, as is textures_, so the cache holds no
  // pointer to objects that may be gone.
  std::unordered_map<uint64_t, MeshEntry> meshes_;
  std::unordered_map<uint64_t, TextureEntry> textures_;
  std::unordered_map<std::pair<GLuint, const char*>, GLint, PairHash> uniforms_;
};

}  // namespace

// Returns null after logging if the size is not positive, no context is current or Init fails. The
// caller makes the context and must keep it current for as long as the backend is used and while
// it is destroyed.
std::unique_ptr<RenderBackend> CreateGlRenderBackend(int width, int height, bool presentToWindow) {
  if (width <= 0 || height <= 0) {
    Log::Error("Renderer: GL target size must be positive");
    return nullptr;
  }
#ifndef __EMSCRIPTEN__
  if (!SDL_GL_GetCurrentContext()) {
    Log::Error("Renderer: no current GL context");
    return nullptr;
  }
#endif
  auto backend = std::make_unique<GlRenderBackend>(width, height, presentToWindow);
  if (!backend->Init()) return nullptr;
  return backend;
}

}  // namespace engine
