// The behaviour component that looks at the scene: view and projection
// settings, its place in the render manager's depth-sorted lists, its
// render target, and the set-up and clearing done before anything of the
// camera is drawn.  Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializedTypes.h"

class IVRDevice;
class RenderTexture;
class Shader;
class CameraStackRenderingState;
class Material;
struct CullingParameters;
class Texture;
struct RenderSurfaceBase;

// The streamed shapes of the camera's composite fields.
struct CameraColorField
{
    float r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
struct CameraVector2Field
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
struct CameraRectField
{
    float x = 0, y = 0, width = 1, height = 1;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
struct CameraBitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct RenderLoop;

struct CameraRenderMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f cameraToWorld;  // the inverse of world-to-camera
    Vector3f position;
    float stereoSeparation = 0.0f;
};

class Camera : public Behaviour
{
    ZERUZ_OBJECT_TYPE(Camera)
    ZERUZ_DECLARE_TRANSFER(Camera)
public:
    enum ClearFlags : uint32_t { kSkybox = 1, kSolidColor = 2, kDepthOnly = 3, kDontClear = 4 };
    enum RenderFlags : uint32_t { kRenderFlagStandalone = 0x1, kRenderFlagSetRenderTarget = 0x4, kRenderFlagReplacementShader = 0x40 };

    explicit Camera(MemLabelId label);
    ~Camera() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Properties.
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    void SetNear(float v) { m_NearClip = v; m_DirtyProjection = true; }
    void SetFar(float v) { m_FarClip = v; m_DirtyProjection = true; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool v);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float v) { m_OrthographicSize = v; m_DirtyProjection = true; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    GfxColor GetBackgroundColor() const { return GfxColor(m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a); }
    void SetBackgroundColor(const GfxColor& c) { m_BackGroundColor = {c.r, c.g, c.b, c.a}; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode);
    const CameraRectField& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const CameraRectField& rect);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    int GetProjectionMatrixMode() const { return m_ProjectionMatrixMode; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool v) { m_OcclusionCulling = v; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool v) { m_HDR = v; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool v) { m_AllowMSAA = v; }
    bool GetForceIntoRT() const { return m_ForceIntoRT; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    // The path used: forward for the tier default until graphics tiers
    // exist; deferred paths need support this device does not offer.
    int CalculateRenderingPath() const;
    // Behaviours with an image-effect method on the camera's game object.
    void AddImageFilter(int32_t behaviourID);
    void RemoveImageFilter(int32_t behaviourID);
    bool HasImageFilters() const { return !m_ImageFilters.empty(); }
    // Physical camera: sensor in millimetres, gate fit 0..4.
    void SetUsePhysicalProperties(bool physical);
    float GetFocalLength() const { return m_FocalLength; }
    void SetFocalLength(float focalLength);
    void SetSensorSize(float width, float height);
    const CameraVector2Field& GetSensorSize() const { return m_SensorSize; }
    void SetGateFitMode(int mode);
    int GetGateFitMode() const { return m_GateFitMode; }
    // The lens shift in fractions of the sensor.
    const CameraVector2Field& GetLensShift() const { return m_LensShift; }
    void SetLensShift(float x, float y)
    {
        m_LensShift = {x, y};
        m_DirtyProjection = true;
    }
    // Per-layer culling distances (0: the far clip, or no limit when they
    // are radii around the camera).
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32])
    {
        for (int i = 0; i < 32; ++i)
            m_LayerCullDistances[i] = distances[i];
    }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    // The field of view the projection uses (the fitted one in physical mode).
    float GetEffectiveFieldOfView() const;
    void SetProjectionMatrix(const Matrix4x4f& projection);
    void ResetProjectionMatrix();
    // The projection without sub-pixel jitter, for motion vectors: the one
    // the camera makes itself, or an explicit projection set without an
    // oblique near plane (row 2 columns 0 and 1 zero), which it takes as is.
    Matrix4x4f GetNonJitteredProjectionMatrix() const;
    bool HasImplicitNonJitteredProjection() const { return m_ImplicitNonJitteredProjection; }
    // The view and projection a caller replaces for a while (a stereo
    // cull, a shadow pass) and puts back; restoring marks the projection
    // dirty.
    struct MatrixState
    {
        Matrix4x4f worldToCameraOverride;
        Matrix4x4f explicitProjection;
        Matrix4x4f nonJitteredProjection;
        bool implicitWorldToCamera = true;
        bool hasExplicitProjection = false;
        bool implicitNonJitteredProjection = true;
        int32_t projectionMatrixMode = 1;
    };
    MatrixState SaveMatrixState() const;
    void RestoreMatrixState(const MatrixState& state);
    // (aspect x lens shift x x 2t, 2t x lens shift y, 1) with t the tangent
    // of half the effective field of view in physical mode, else (0, 0, 1).
    Vector3f GetPhysicalLensShiftOffset() const;
    // The scenes the camera culls: bit 63 only, no camera having a scene
    // culling record of its own here.
    uint64_t GetSceneCullingMask() const { return 1ull << 63; }

    // Targets.
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // When set, a render leaves the current target as it is afterwards.
    bool GetKeepCurrentTarget() const { return m_KeepCurrentTarget; }
    void SetKeepCurrentTarget(bool keep) { m_KeepCurrentTarget = keep; }
    // 1 by default; 4 runs on-demand renders without the player's
    // before-render hooks, 8 lets a camera outside play mode render in
    // stereo into its target.
    int GetCameraType() const { return m_CameraType; }
    void SetCameraType(int type) { m_CameraType = type; }
    // How transparent objects are ordered (0 by the projection, 1
    // perspective, 2 orthographic, 3 along the axis): the graphics
    // settings' choice when the camera is made or reset.
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySortMode(int32_t mode) { m_TransparencySortMode = mode; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }
    static void OnRenderTextureReleased(RenderTexture* texture);
    // A colour or depth surface of the texture is about to go: cameras
    // drawing into it through their target buffers lose them.
    static void OnRenderSurfaceReleased(RenderSurfaceBase* surface, RenderTexture* texture);

    // Surfaces the camera draws into when given directly rather than
    // through a target texture; none means the back buffer.
    static constexpr int kMaxTargetBuffers = 8;
    struct TargetBuffers
    {
        RenderSurfaceBase* color[kMaxTargetBuffers] = {};
        int colorCount = 1;
        RenderSurfaceBase* depth = nullptr;
        RenderTexture* colorTextures[kMaxTargetBuffers] = {};
    };
    void SetTargetBuffers(RenderSurfaceBase* const* color, int colorCount, RenderSurfaceBase* depth, RenderTexture* const* colorTextures);
    const TargetBuffers& GetTargetBuffers() const { return m_TargetBuffers; }
    bool HasExplicitTargetBuffers() const { return m_ExplicitTargetBuffers; }

    // Matrices, the pixel rectangle and point conversions.
    Matrix4x4f GetWorldToCameraMatrix() const;
    // A view the transform cannot express (cube faces mirror one axis);
    // null returns to the transform's view.
    void SetWorldToCameraOverride(const Matrix4x4f* view);
    bool HasWorldToCameraOverride() const { return !m_ImplicitWorldToCamera; }
    void SetWorldToCameraMatrix(const Matrix4x4f& view) { SetWorldToCameraOverride(&view); }
    void ResetWorldToCameraMatrix() { SetWorldToCameraOverride(nullptr); }
    // The full inverse of world-to-camera.
    Matrix4x4f GetCameraToWorldMatrix() const;
    // Projection times world-to-camera; the camera culls with the same.
    Matrix4x4f GetWorldToClipMatrix() const;
    Matrix4x4f GetCullingMatrix() const { return GetWorldToClipMatrix(); }
    // The pixel rectangle of the unscaled target, rounded to whole pixels.
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    // Renders the faces of faceMask into a cube render texture or a readable
    // cubemap from the camera's position.
    bool RenderToCubemap(Texture* target, int faceMask, int sizeMultiplier = 1, int stereoEye = 2);
    // The world position of every opaque pixel, drawn before a stereo cube
    // face (the depth-texture code defines it); released after the render.
    void RenderODSWorldTexture(struct RenderNodeQueue& nodes);
    RenderTexture* GetODSWorldTexture() const { return m_ODSWorldTexture; }
    void ReleaseODSWorldTexture();
    Matrix4x4f GetProjectionMatrix() const;
    RectInt GetTargetSize() const;
    // The viewport in pixels of the current target, not rounded.
    void GetScreenViewportRect(float out[4]) const;
    // What the camera draws into: the whole target texture when it renders
    // into one, else its viewport in pixels.
    void GetCurrentTargetRect(float out[4]) const;
    Vector3f ScreenToWorldPoint(const Vector3f& screen) const;
    Vector3f WorldToScreenPoint(const Vector3f& world) const;
    // Width (x) and height (y) of the view frustum at a distance in front.
    CameraVector2Field GetFrustumSizeAtDistance(float distance) const;
    float GetFarPlaneWidth() const;
    // A viewport point whose z is a distance in front, into camera space.
    Vector3f ViewportToCameraPoint(const Vector3f& viewport) const;
    // The camera-space corners of a viewport rectangle (x, y, w, h) at a
    // distance: (x, y), (x, y + h), (x + w, y + h), (x + w, y).
    void CalculateFrustumCorners(const CameraRectField& viewport, float distance, Vector3f out[4]) const;
    bool IsValidToRender() const;

    // The render path.
    void Cull(CullResults& results, uint32_t cullingFlags);
    void CustomCull(CullResults& results, uint32_t cullingFlags, bool sendPreCull);
    void Render(CullResults& results, uint32_t renderFlags);
    // On demand; with a shader every object draws with the shader's
    // subshader whose value of the tag matches its own (flag 0x40 added).
    void StandaloneRender(uint32_t renderFlags, Shader* replacementShader = nullptr, const char* replacementTag = nullptr);
    // Culls as an on-demand render does (flags 0xD, 0xF with occlusion
    // culling), the results carrying the replacement shader and tag.
    void StandaloneCull(Shader* replacementShader, const char* replacementTag, CullResults& results);
    // With a custom render pipeline active: this one camera is handed to the
    // pipeline, which may call back to have the engine draw it.
    void RenderWithScriptableRenderPipeline(uint32_t renderFlags, void (*callback)(Camera& camera, void* value), void* value);
    // The camera's own replacement shader: no camera here carries one.
    Shader* GetReplacementShader() const { return nullptr; }
    // True while a replacement-shader render runs: its callbacks, flares,
    // halos and GUI layer stay out.
    bool IsRenderingWithReplacement() const { return m_RenderingReplacement; }
    CameraRenderMatrices GetRenderMatrices() const;
    // Projection times world-to-camera, taken when the camera joins the
    // render manager (motion-vector passes may replace it), and last
    // frame's, for motion vectors.
    const Matrix4x4f& GetViewProjection() const { return m_ViewProjection; }
    void SetViewProjection(const Matrix4x4f& m) { m_ViewProjection = m; }
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjection; }
    void UpdatePreviousViewProjection() { m_PreviousViewProjection = m_ViewProjection; }
    void SetPreviousViewProjection(const Matrix4x4f& m) { m_PreviousViewProjection = m; }
    // The camera's movement a second since its previous culling, which
    // stretched particles take off their own motion.
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void UpdateVelocity();
    void SetupRender(const CameraRenderMatrices& matrices, uint32_t renderFlags);
    void ApplyViewport();
    // Camera events 23 and 24, then the render manager's "OnRenderObject"
    // behaviours (no flare layer draws here).
    void RenderFlaresAndRenderObjects(RenderNodeQueue* nodes);
    // Whether this camera draws into its stack's texture (the filter stage
    // then brings it to the final target).
    bool DrawsThroughStackTexture(CameraStackRenderingState* stack) const;
    // The final target's contents into the stack texture, for a first
    // camera that clears depth only or nothing.
    void CopyFinalTargetIntoIntermediate();
    void Clear(bool colorOnly);
    // The sky drawn after the opaque objects when the camera clears with it.
    void RenderSkybox();
    // No sky component type exists: the render settings' sky material.
    Material* GetSkyboxMaterial() const;
    void CopyFrom(const Camera* other);
    bool IsRendering() const { return m_IsRendering; }

    // Stereo.  A camera renders per eye only with an active stereo device,
    // which this platform never has: these then answer for mono.
    int GetTargetEye() const { return m_TargetEye; }
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetEye(int eyes) { m_TargetEye = eyes; }
    // The shadow maps rendered so far in this camera's render.
    struct ShadowMapCache* GetShadowMapCache();
    bool IsStereoEnabled() const;
    bool IsStereoActive() const;
    // 0 none, 1 side by side, 2 instancing, 3 multiview.
    int GetStereoEyeTextureMode() const;
    float GetStereoSeparation() const;
    // The render flag of a single-pass eye-texture mode (0 for none).
    static uint32_t GetStereoRenderFlags(int eyeTextureMode);
    // The per-eye branch of the frame's walk (mono cameras never take it).
    void RenderStereo(IVRDevice& device, uint32_t renderFlags, uint32_t cullingFlags);

    // Native draws hooked into the camera's events (the video player's):
    // kind 0 runs at event 16, kind 1 at event 10, kind 2 at event 17.
    typedef void (*RenderEventCallback)(Camera& camera, void* userData);
    void AddRenderEventCallback(RenderEventCallback callback, void* userData, int kind);
    void RemoveRenderEventCallback(RenderEventCallback callback, void* userData, int kind);
    // Runs the command buffers attached to one camera event slot (0..24),
    // then the render-event callbacks of that slot in the order they were
    // added.  nodes is the render loop's queue, when there is one.
    void InvokeCameraEvent(int slot, struct RenderNodeQueue* nodes = nullptr);
    // Where the attached command buffers run and are forgotten with the
    // camera (installed by the command buffer code).
    typedef void (*CommandBufferEventHook)(Camera& camera, int slot, struct RenderNodeQueue* nodes);
    typedef void (*CommandBufferCleanupHook)(Camera& camera);
    static void SetCommandBufferHooks(CommandBufferEventHook run, CommandBufferCleanupHook cleanup);
    // The camera's final image filters, run between events 18 and 19.
    typedef void (*FinalImageFilterHook)(Camera& camera);
    static void SetFinalImageFilterHook(FinalImageFilterHook hook);
    // Copies a target (null: the back buffer) into a texture, for a stack
    // texture that starts from the final target's contents: the whole
    // target, or the pixel rectangle given (x, y, width, height) when the
    // stack texture holds only the camera's part of it.
    typedef void (*TargetCopyHook)(RenderTexture* from, RenderTexture* to, const int* rect);
    static void SetTargetCopyHook(TargetCopyHook hook);
    // The depth textures the camera needs, drawn before its main image (the
    // lighting code installs it).
    typedef void (*DepthTexturesHook)(Camera& camera, struct CullResults& results, uint32_t renderFlags);
    static void SetDepthTexturesHook(DepthTexturesHook hook);
    // A diagnostic view drawn over each camera's finished image (the realtime
    // GI module installs it).
    typedef void (*DebugViewHook)(Camera& camera);
    static void SetDebugViewHook(DebugViewHook hook);
    // The camera's GUI layer, drawn over its finished image before its last
    // event (the GUI layer code installs it).
    typedef void (*GUILayerHook)(Camera& camera);
    static void SetGUILayerHook(GUILayerHook hook);

    // The clear colour after the colour-space rule of the active device.
    GfxColor GetClearColor() const;

    // The viewport rounded to whole pixels.
    void ComputeViewportPixels(int out[4]) const;

private:
    struct PhysicalFit
    {
        float fieldOfView = 60.0f, aspect = 1.0f, lensShiftX = 0.0f, lensShiftY = 0.0f;
    };
    PhysicalFit ComputePhysicalFit() const;
    // The projection of the camera's own settings (mode 1 or 2).
    Matrix4x4f ComputeImplicitProjection() const;
    void SetCameraShaderProps(const CameraRenderMatrices& matrices);

    uint32_t m_ClearFlags = kSkybox;
    CameraColorField m_BackGroundColor = {0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    int32_t m_ProjectionMatrixMode = 1;
    CameraVector2Field m_SensorSize = {36.0f, 24.0f};
    CameraVector2Field m_LensShift;
    int32_t m_GateFitMode = 2;
    float m_FocalLength = 50.0f;
    CameraRectField m_NormalizedViewPortRect;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    CameraBitField m_CullingMask;
    int32_t m_RenderingPath = -1;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    bool m_HDR = true;
    bool m_AllowMSAA = true;
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRT = false;
    bool m_OcclusionCulling = true;
    // Which layers mouse events reach through this camera; not stored.
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;
    // 0 from the device, 1 explicit, 2 both eyes culled with one frustum.
    int32_t m_StereoViewMode = 0;
    bool m_ImplicitStereoProjection = true;
    bool m_StereoNonJitteredProjection[2] = {false, false};
    // While an eye renders: its view and projection replace the camera's.
    int m_StereoEye = -1;
    Matrix4x4f m_StereoEyeView;
    Matrix4x4f m_StereoEyeProjection;

    int m_DepthTextureMode = 0;
    float m_Aspect = 1.0f;
    bool m_ImplicitAspect = true;
    bool m_DirtyProjection = true;
    bool m_IsRendering = false;
    RenderLoop* m_RenderLoop = nullptr;  // made at the first render
    // The shadow maps of the current render, by light; emptied after it.
    struct ShadowMapCache* m_ShadowMapCache = nullptr;
    bool m_IsCulling = false;
    // The id the LOD manager keeps this camera's state under; the object's
    // own id is gone by the time its clean-up runs.
    int32_t m_LODStateInstanceId = 0;
    bool m_IsStandaloneRender = false;
    bool m_RenderingReplacement = false;
    // Set while the faces of a cube capture render: the capture runs the
    // before-render hooks itself (per face, for stereo faces only).
    bool m_InCubemapCapture = false;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    bool m_KeepCurrentTarget = false;
    TargetBuffers m_TargetBuffers;
    bool m_ExplicitTargetBuffers = false;
    void AssignTargetBuffers(RenderSurfaceBase* const* color, int colorCount, RenderSurfaceBase* depth, RenderTexture* const* colorTextures);
    // The is-rendering mark set and a device frame open; false, warned, when
    // the camera is already rendering (each render path has its own text).
    bool BeginRendering(bool throughPipeline);
    int m_CameraType = 1;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = Vector3f(0, 0, 1);
    // The world-position pass: its temporary texture and the shader, sought
    // on first use (0 when neither it nor its fallback was found).
    RenderTexture* m_ODSWorldTexture = nullptr;
    int32_t m_ODSWorldShaderID = 0;
    bool m_ODSWorldShaderSought = false;
    // The resolved target, compared (never used) when a texture goes away
    // after its instance id was already withdrawn.
    mutable RenderTexture* m_TargetTexturePointer = nullptr;
    std::vector<int32_t> m_ImageFilters;
    struct RenderEventEntry
    {
        RenderEventCallback callback;
        void* userData;
        int kind;
        bool operator==(const RenderEventEntry& o) const { return callback == o.callback && userData == o.userData && kind == o.kind; }
    };
    std::vector<RenderEventEntry> m_RenderEventCallbacks;
    Matrix4x4f m_ExplicitProjection;
    Matrix4x4f m_NonJitteredProjection;
    Matrix4x4f m_ViewProjection;
    Matrix4x4f m_PreviousViewProjection;
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_LastPosition{0, 0, 0};
    bool m_HasExplicitProjection = false;
    bool m_ImplicitNonJitteredProjection = true;
    bool m_ImplicitWorldToCamera = true;
    Matrix4x4f m_WorldToCameraOverride;
    // Set by scripts, not stored.
    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
};

void RegisterCameraClass();
// The player settings' stereo rendering path (1 single pass, 2 instancing).
int GetCameraStereoRenderingPath();
// The managed camera events (before culling, before and after rendering),
// installed by the scripting bindings; without them cameras send only their
// native messages.
struct CameraScriptingHooks
{
    void (*preCull)(Camera& camera) = nullptr;
    void (*preRender)(Camera& camera) = nullptr;
    void (*postRender)(Camera& camera) = nullptr;
};
void SetCameraScriptingHooks(const CameraScriptingHooks& hooks);
// Run as every camera culling starts, before the render nodes are built
// (the reflection probe anchors catch up there).
typedef void (*CameraCullStartFunction)();
void SetCameraCullStartHook(CameraCullStartFunction hook);
// The graphics tier in force (the device's active shader tier, 0..2) and
// its rendering path, for cameras that use the tier's.
int GetCameraActiveTier();
int GetCameraTierRenderingPath();
// Lets render textures ask for the current camera and tell cameras when a
// target texture is released.
void InstallCameraRenderTextureHooks();

// The sky comes from the lighting code, which builds on the cameras: it
// installs where the sky material is found and how it is drawn.
struct CameraSkyboxHooks
{
    Material* (*settingsMaterial)() = nullptr;
    void (*draw)(Material* material, Camera& camera) = nullptr;
};
void SetCameraSkyboxHooks(const CameraSkyboxHooks& hooks);
// Script-owned sphere sets tested against the camera's culling parameters
// before the scene is culled; installed by the culling groups.
typedef void (*CameraCullingGroupsHook)(const CullingParameters& parameters, int32_t cameraInstanceID);
void SetCameraCullingGroupsHook(CameraCullingGroupsHook hook);
// Drawing after the camera's scene (the GUI layer, halos): up to four, in
// the order added; adding one twice keeps one.
typedef void (*CameraAfterSceneHook)(Camera& camera);
void AddCameraAfterSceneHook(CameraAfterSceneHook hook);
void RemoveCameraAfterSceneHook(CameraAfterSceneHook hook);
// The player's two before-render hooks (first, then second) and the
// per-frame camera callbacks (the registry's on-demand camera list, in the
// order added), run before a camera renders on demand and after each stereo
// face of a cube capture.  The player's frame steps install the scripts'
// before-render callbacks as the first and the canvases' update as the
// second.
typedef void (*CameraBeforeRenderHook)();
typedef void (*CameraPerFrameCallback)(Camera* camera);
void SetCameraBeforeRenderHooks(CameraBeforeRenderHook first, CameraBeforeRenderHook second);
void AddCameraPerFrameCallback(CameraPerFrameCallback callback);
void RemoveCameraPerFrameCallback(CameraPerFrameCallback callback);
void InvokeBeforeRenderHooks();
void InvokeCameraPerFrameCallbacks(Camera& camera);
// The frame delta that advances animated LOD cross-fades; the time manager
// sits above the cameras and installs it (without one, fades jump).
typedef float (*CameraLODFrameDeltaFunction)();
void SetCameraLODFrameDeltaSource(CameraLODFrameDeltaFunction source);
// The delta the next cull advances them by (0 without a source).
float GetCameraLODFrameDelta();
