/*
 * Camera state goes through setup, culling and drawing here, with each pass over the same matrices
 * and target. Culling fills a CullResults, and rendering then binds the target, writes the
 * built-in shader values, runs the render loop and fires the camera's events. Scripts and hooks
 * run between these steps and may destroy the camera, so the code keeps its instance id and checks
 * it is alive before touching members again. Target, aspect and projection mode are shared state
 * that setters, saved data and the two release callbacks all change. The list of constructed
 * cameras is guarded by a lock.
 */
#include "Runtime/Camera/Camera.h"

#include <cstring>

#include "Runtime/Camera/CameraAnimationBindings.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/CullingStages.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/RendererScene.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Camera/BillboardCameraParams.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/BaseClasses/ObjectUnregisterCount.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/StereoState.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// These hooks are process-wide and start out empty. The code below tests a hook for null before
// calling it, so a camera culls and renders with none of them installed.
CameraScriptingHooks g_CameraScriptingHooks;
CameraCullingGroupsHook g_CameraCullingGroupsHook = nullptr;
CameraAfterSceneHook g_CameraAfterSceneHooks[4] = {};
CameraCullStartFunction g_CameraCullStartHook = nullptr;
CameraLODFrameDeltaFunction g_CameraLODFrameDelta = nullptr;

// Asks the LOD manager, once per cull, for this camera's active LODs: the
// list has a slot per LOD manager id, this manager's at its id.
void CameraCullLODData(int32_t cameraInstanceId, CullResults& results)
{
    // The results may carry LOD data from an earlier cull. It is emptied first, so that the early
    // returns below leave a null list with a count of zero and not stale pointers.
    results.lodData.clear();
    CullingParameters& params = results.cullingParameters;
    params.lodData = nullptr;
    params.lodDataCount = 0;
    LODGroupManager* manager = GetLODGroupManager();
    if (manager == nullptr)
        return;
    // Pending group changes are applied before the masks are read, so the visibility asked for
    // below matches the current groups.
    manager->UpdateChangedGroups();
    const float delta = GetCameraLODFrameDelta();
    const uint32_t slots = GetLODManagerIdCount();
    const uint32_t index = static_cast<uint32_t>(manager->GetManagerId());
    // The manager's id is used as an index, so an id outside the slot count ends the function with
    // the list still empty.
    if (index >= slots)
        return;
    results.lodData.resize_initialized(slots);
    // The camera's state goes when the camera does or when it ages out in
    // any camera's cull, while these results may still be prepared from:
    // they keep a copy of this cull's masks and fades.
    const LODVisibilityData state = manager->GetCameraLODData(cameraInstanceId, params.lodParameters, delta);
    // Both arrays hold groupCount entries. The slot filled below points into these copies, which
    // ties the pointers to the life of the results: they hold until the copies are next assigned.
    results.lodMaskCopy.assign(state.lodMasks, state.lodMasks + state.groupCount);
    results.lodFadeCopy.assign(state.lodFades, state.lodFades + state.groupCount);
    LODVisibilityData& own = results.lodData[index];
    own.lodMasks = results.lodMaskCopy.data();
    own.lodFades = results.lodFadeCopy.data();
    own.groupCount = state.groupCount;
    // Expiry comes after the copies are made, because it can drop the per-camera state that the
    // masks and fades were read from.
    manager->ExpireCameraStates();
    // The parameters point at the vector's own storage, so the list must not grow or shrink
    // between here and the end of the cull that reads it.
    params.lodData = results.lodData.data();
    params.lodDataCount = slots;
}

// Whether the camera registered under its id is still this one: the object
// found at the id is this camera or none, so no cast is needed.  A camera
// found alive stays so while no object leaves the registry, which spares the
// locked look-up after each callback of a render that destroyed nothing.
bool CameraIsAlive(const Camera& camera, int32_t self)
{
    // The last camera found alive is remembered per thread, so no lock guards these three values.
    // Address, id and count must all match: a new camera built at a freed camera's address has
    // another id, and the count has moved by then.
    thread_local const Object* s_Known = nullptr;
    thread_local int32_t s_KnownId = 0;
    thread_local uint64_t s_KnownCount = 0;
    // The count is read before the look-up. Should an object unregister on another thread in
    // between, the older count is stored and the next call looks the camera up again.
    const uint64_t count = GetObjectUnregisterCount();
    if (s_Known == &camera && s_KnownId == self && s_KnownCount == count)
        return true;
    // Only the address of the camera is used here, not its members, so the test also works when
    // the camera has already been deleted.
    if (Object::IDToPointer(self) != static_cast<const Object*>(&camera))
        return false;
    s_Known = &camera;
    s_KnownId = self;
    s_KnownCount = count;
    return true;
}

// Runs one managed camera event; false when the camera did not survive it
// (or the native message before it).
bool CameraRunScriptingHook(void (*hook)(Camera&), Camera& camera, int32_t self)
{
    // The check runs on both sides of the hook. The first stops a destroyed camera from being
    // handed to managed code, the second tells the caller whether it may still use its members.
    if (!CameraIsAlive(camera, self))
        return false;
    if (hook == nullptr)
        return true;
    hook(camera);
    return CameraIsAlive(camera, self);
}

// The format attribute has the compiler check the arguments against the format string, which is
// the fifth parameter, with the values from the sixth on.
__attribute__((format(printf, 5, 6))) void CameraLogFormat(const char* file, int line, int mode, int32_t context, const char* format, ...)
{
    // Text longer than 1023 characters is cut off, since vsnprintf stops at the buffer's size and
    // still ends the text with a zero.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugStringToFile(text, 0, file, line, mode, context);
}

// Every constructed camera, enabled or not, for the release checks. Cameras
// are made on the loading thread too and deleted on the batch-delete
// thread, so the array is only touched under its lock.
std::vector<Camera*>& CameraAllCameras()
{
    // A function-local static is built on first use, so a camera constructed during static
    // initialisation finds the list ready. Callers take the lock below before they use the
    // reference.
    static std::vector<Camera*> s_All;
    return s_All;
}

// The mutex is allocated once and not deleted, so its own destruction cannot come before a late
// lock at process exit.
std::mutex& CameraAllCamerasLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// A copy taken under the lock: the release checks change cameras (and so
// may take the lock again) while they walk it.
std::vector<Camera*> SnapshotAllCameras()
{
    std::lock_guard<std::mutex> guard(CameraAllCamerasLock());
    return CameraAllCameras();
}

// Taking a camera off twice is harmless, because the second call finds nothing. That happens in
// normal use: the cleanup before destruction removes it and the destructor calls this again.
void RemoveFromAllCameras(Camera* camera)
{
    std::lock_guard<std::mutex> guard(CameraAllCamerasLock());
    std::vector<Camera*>& all = CameraAllCameras();
    auto it = std::find(all.begin(), all.end(), camera);
    if (it != all.end())
    {
        *it = all.back();
        // The last entry has taken the removed one's place, so nothing is shifted but the order is
        // not kept. Removing B from A, B, C, D leaves A, D, C.
        all.pop_back();
    }
}

// The sRGB curve up to 1, and a plain 2.2 power above it for colours brighter than white. An input
// of 0.5 gives about 0.214, and 2.0 gives about 4.59. The two lower pieces meet at 0.04045, where
// both give about 0.0031.
float CameraGammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

// The built-in slots are fixed for the process: looked up once per name.
enum CameraBuiltinName
{
    // The order matters: the vectors come first, then the matrices, each in the order of the name
    // arrays in the function below. kCameraProjection is 7, which is 5 + 2, so it reads the third
    // matrix name.
    kCameraPos, kCameraProjectionParams, kCameraScreenParams, kCameraZBufferParams, kCameraOrthoParams,
    kCameraWorldToCamera, kCameraToWorld, kCameraProjection, kCameraInvProjection, kCameraBuiltinNameCount
};

int CameraBuiltinSlot(CameraBuiltinName name)
{
    // The table is filled by the first caller. C++ makes that initialisation thread-safe, and
    // later calls only index the finished vector.
    static const std::vector<int> s_Slots = [] {
        const char* vectors[] = {"_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "zeruz_OrthoParams"};
        const char* matrices[] = {"zeruz_WorldToCamera", "zeruz_CameraToWorld", "zeruz_CameraProjection", "zeruz_CameraInvProjection"};
        std::vector<int> slots(kCameraBuiltinNameCount, -1);
        // A name that has no built-in slot gets -1, which the two setters below take as a reason
        // to write nothing. A new vector name must raise this bound and the offset of 5 used for
        // the matrices.
        for (int i = 0; i < 5; ++i)
            if (!FindBuiltinVector(vectors[i], &slots[size_t(i)]))
                slots[size_t(i)] = -1;
        for (int i = 0; i < 4; ++i)
            if (!FindBuiltinMatrix(matrices[i], &slots[size_t(5 + i)]))
                slots[size_t(5 + i)] = -1;
        return slots;
    }();
    return s_Slots[size_t(name)];
}

void CameraSetBuiltinVector(GfxDevice& device, CameraBuiltinName name, float x, float y, float z, float w)
{
    // An index below zero means the built-in was not found, and the value is dropped without a
    // message.
    const int index = CameraBuiltinSlot(name);
    if (index >= 0)
        device.GetBuiltinValues().GetVector(index) = ShaderVector4f{x, y, z, w};
}

void CameraSetBuiltinMatrix(GfxDevice& device, CameraBuiltinName name, const Matrix4x4f& m)
{
    const int index = CameraBuiltinSlot(name);
    if (index >= 0)
        device.GetBuiltinValues().GetMatrix(index) = m;
}

// Returns a times b and leaves both inputs alone. A point goes through b first, so projection
// comes first and view second in the calls below.
Matrix4x4f CameraMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out *= b;
    return out;
}
}

// The strings in these small transfers are the stored names of the fields. Renaming one makes
// existing data miss its field, whatever the member itself is called.
template<class TransferFunction>
void CameraColorField::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(r, "r");
    transfer.Transfer(g, "g");
    transfer.Transfer(b, "b");
    transfer.Transfer(a, "a");
}
template<class TransferFunction>
void CameraVector2Field::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}
template<class TransferFunction>
void CameraRectField::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
}
template<class TransferFunction>
void CameraBitField::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", 0x400001);
}
ZERUZ_INSTANTIATE_TRANSFER(CameraColorField)
ZERUZ_INSTANTIATE_TRANSFER(CameraVector2Field)
ZERUZ_INSTANTIATE_TRANSFER(CameraRectField)
ZERUZ_INSTANTIATE_TRANSFER(CameraBitField)

namespace
{
// The graphics settings' order, or the projection's before they exist.
void CopyGraphicsSettingsTransparencySort(int32_t& mode, Vector3f& axis)
{
    // Without settings the mode is 0 and the axis is positive z. Both the constructor and Reset
    // call this, so a reset camera sorts like a new one.
    const GraphicsSettings* settings = GetGraphicsSettings();
    mode = settings != nullptr ? settings->m_TransparencySortMode : 0;
    axis = settings != nullptr ? settings->m_TransparencySortAxis : Vector3f(0, 0, 1);
}
}  // namespace

// The sort order and the two view-projection matrices get usable values before the camera has been
// added to the manager, where AddToManager computes the real matrices.
Camera::Camera(MemLabelId label) : Behaviour(label)
{
    CopyGraphicsSettingsTransparencySort(m_TransparencySortMode, m_TransparencySortAxis);
    m_ViewProjection.SetIdentity();
    m_PreviousViewProjection.SetIdentity();
    std::lock_guard<std::mutex> guard(CameraAllCamerasLock());
    // Listing the camera is the last step, after the fields above are set, because from here on a
    // release callback can find it through the list.
    CameraAllCameras().push_back(this);
}

// The camera owns its render loop and its shadow map cache, both made on first use. The list
// removal covers a camera that is destroyed without CleanupBeforeDestroy having run.
Camera::~Camera()
{
    DeleteRenderLoop(m_RenderLoop);
    DestroyShadowMapCache(m_ShadowMapCache);
    RemoveFromAllCameras(this);
}

// Names and order here are the stored layout, including the ones with spaces, so neither can
// change freely. The aspect ratio, the explicit matrices and the depth texture mode are not
// stored. The aspect is worked out again when the camera awakes.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_ProjectionMatrixMode, "m_projectionMatrixMode");
    // Each align call pads the stream after narrow fields, so that the wider ones after it start
    // where a binary reader expects them. A field added before it must stay on the same side.
    transfer.Align();
    transfer.Transfer(m_SensorSize, "m_SensorSize", 0x200000);
    transfer.Transfer(m_LensShift, "m_LensShift", 0x200000);
    transfer.Transfer(m_GateFitMode, "m_GateFitMode");
    transfer.Transfer(m_FocalLength, "m_FocalLength", 0x800000);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800000);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath", 0x800000);
    // The target travels as a reference with its type spelled out. Loading sets just the instance
    // id, and GetTargetTexture turns that into a pointer when one is needed.
    transfer.TransferWithTypeString(m_TargetTexture, "m_TargetTexture", "PPtr<RenderTexture>");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 0x800000);
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_AllowDynamicResolution, "m_AllowDynamicResolution", 0x800000);
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}
RuntimeTypeRecord Camera::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(Camera)

void Camera::Reset()
{
    // The base class resets first, then the camera's own defaults follow. With a sensor of 36 by
    // 24 and a focal length of 50 the physical field of view would be about 27 degrees, but mode 1
    // makes the 60 degrees below count.
    Behaviour::Reset();
    m_ClearFlags = kSkybox;
    m_BackGroundColor = {0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    m_ProjectionMatrixMode = 1;
    m_SensorSize = {36.0f, 24.0f};
    m_LensShift = {0.0f, 0.0f};
    m_FocalLength = 50.0f;
    m_NormalizedViewPortRect = CameraRectField();
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 5.0f;
    m_Depth = 0.0f;
    // A path of -1 means no choice of the camera's own: CalculateRenderingPath then takes the one
    // set for the active graphics tier.
    m_RenderingPath = -1;
    m_TargetDisplay = 0;
    // The target eye is a bit mask with one bit per eye, so 3 selects both.
    m_TargetEye = 3;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    // The aspect of 1 is a placeholder while m_ImplicitAspect is set; ResetAspect replaces it with
    // the ratio of the real viewport.
    m_Aspect = 1.0f;
    m_ImplicitAspect = true;
    CopyGraphicsSettingsTransparencySort(m_TransparencySortMode, m_TransparencySortAxis);
    m_DirtyProjection = true;
}

// Brings loaded or edited values into the ranges the matrix code relies on. The order counts: the
// near plane is settled before the far plane is measured against it, and the field of view is
// clamped after the physical values may have replaced it.
void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // A perspective projection divides by the near distance, so it is kept at 0.01 or more. An
    // orthographic camera may have a near plane at or behind its position.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // The planes are kept at least 0.01 apart, since the projection divides by their distance.
    // Near 0.3 with far 0.1 gives a far plane of 0.31.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
    // Orthographic cameras use neither an explicit matrix nor the physical values, so the mode
    // falls back to 1 and the projection without jitter is computed again.
    if (m_Orthographic)
    {
        m_ProjectionMatrixMode = 1;
        m_ImplicitNonJitteredProjection = true;
    }
    else
    {
        if (m_ProjectionMatrixMode == 2)
        {
            // The sensor sizes are divisors in ComputePhysicalFit, so a zero or negative size is
            // raised to 0.1 before anything is derived from it.
            m_SensorSize.x = std::max(m_SensorSize.x, 0.1f);
            m_SensorSize.y = std::max(m_SensorSize.y, 0.1f);
            if (m_ImplicitAspect)
                ResetAspect();
            // The factor is two times 180 over pi: it doubles the half angle and turns it into
            // degrees. A sensor height of 24 and a focal length of 50 give atan(0.24), about 27
            // degrees.
            m_FieldOfView = std::atan(m_SensorSize.y * 0.5f / m_FocalLength) * 114.59156f;
        }
        // A stored projection without jitter has a meaning only beside an explicit projection,
        // which is mode 0. In the other modes it is computed from the camera's fields.
        if (m_ProjectionMatrixMode != 0)
            m_ImplicitNonJitteredProjection = true;
    }
    // At 180 degrees the tangent of the half angle has no finite value, and at 0 the frustum has
    // no width, so both ends are kept out.
    m_FieldOfView = std::clamp(m_FieldOfView, 1e-5f, 179.0f);
}

void Camera::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    // Taking the camera out and adding it again lets the manager place it by the loaded depth and
    // target, which may differ from those it was first added with.
    if (IsAddedToManager() && (awakeMode & 0x1) == 0)
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    m_DirtyProjection = true;
    // The aspect is not part of the stored data, so a camera without a fixed aspect works it out
    // from its viewport here.
    if (m_ImplicitAspect)
        ResetAspect();
}

// The aspect is refreshed before the matrices are built, because the projection is computed from
// it.
void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    m_ViewProjection = CameraMultiply(GetProjectionMatrix(), GetWorldToCameraMatrix());
    // The previous matrix starts equal to the current one, so a camera that has just been enabled
    // shows no movement between two frames.
    m_PreviousViewProjection = m_ViewProjection;
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* t = go->QueryComponent<Transform>())
            m_LastPosition = t->GetPosition();
    // With the position recorded above and a zero velocity, the time spent out of the manager does
    // not count as one large step.
    m_Velocity = Vector3f(0, 0, 0);
}

// Velocity is the step since the last call times the inverse frame time. A move of 0.5 units at an
// inverse delta of 60 gives 30 units per second. Without a time manager the factor is 0 and so is
// the velocity. Without a transform the old values stay.
void Camera::UpdateVelocity()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (t == nullptr)
        return;
    const Vector3f position = t->GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;
}

void Camera::RemoveFromManager()
{
    // The transient draws are filed under the camera's instance id and not in the camera, so they
    // have to be cleared separately when it leaves the manager.
    ClearCameraIntermediateRenderers(GetInstanceID());
    GetRenderManager().RemoveCamera(this);
}

namespace
{
// Static hooks shared by all cameras, set through the functions below and tested for null at each
// use. The final filter and target copy hooks also decide whether a camera may draw through a
// stack texture at all.
Camera::CommandBufferEventHook s_CameraCommandBufferRun = nullptr;
Camera::CommandBufferCleanupHook s_CameraCommandBufferCleanup = nullptr;
Camera::FinalImageFilterHook s_CameraFinalFilters = nullptr;
Camera::DebugViewHook s_CameraDebugView = nullptr;
Camera::DepthTexturesHook s_CameraDepthTextures = nullptr;
Camera::TargetCopyHook s_CameraTargetCopy = nullptr;
Camera::GUILayerHook s_CameraGUILayer = nullptr;
}

// The setters replace the previous hook, and passing null switches the feature off.
void Camera::SetGUILayerHook(GUILayerHook hook)
{
    s_CameraGUILayer = hook;
}

void Camera::SetTargetCopyHook(TargetCopyHook hook)
{
    s_CameraTargetCopy = hook;
}

void Camera::SetDebugViewHook(DebugViewHook hook)
{
    s_CameraDebugView = hook;
}

void Camera::SetFinalImageFilterHook(FinalImageFilterHook hook)
{
    s_CameraFinalFilters = hook;
}

void Camera::SetDepthTexturesHook(DepthTexturesHook hook)
{
    s_CameraDepthTextures = hook;
}

// Runs while the object is still complete, which the hooks need because they are handed the camera
// itself. It cuts the links others hold to it: the camera list, the LOD state, the command buffers
// and the manager's current camera.
void Camera::CleanupBeforeDestroy()
{
    Behaviour::CleanupBeforeDestroy();
    // Out of the release checks while the camera is whole: the rest of it
    // may be deleted later on another thread.
    RemoveFromAllCameras(this);
    LODGroupManager* lod = GetLODGroupManager();
    // The id noted by the last cull is used, and 0 means that no LOD state was requested. Setting
    // it back to 0 keeps a second cleanup from asking for the removal again.
    if (lod != nullptr && m_LODStateInstanceId != 0)
        lod->RemoveCamera(m_LODStateInstanceId);
    m_LODStateInstanceId = 0;
    if (s_CameraCommandBufferCleanup != nullptr)
        s_CameraCommandBufferCleanup(*this);
    // The manager holds a plain pointer to the current camera, which would dangle once this camera
    // is deleted.
    if (GetRenderManager().GetCurrentCamera() == this)
        GetRenderManager().SetCurrentCamera(nullptr);
}

// Sets the angle in degrees within the same limits as CheckConsistency. A refused call logs a
// warning and changes nothing.
void Camera::SetFieldOfView(float degrees)
{
    // A stereo device that imposes its own field of view owns it for the
    // cameras it drives: the stereo kind always, a game camera while stereo
    // output is switched on.
    const IVRDevice* device = GetVRDevice();
    if (device != nullptr && device->GetFieldOfViewOverride() > 0.0f && IsStereoEnabled() &&
        (m_CameraType == 8 || (m_CameraType == 1 && device->GetGlobalEnable())))
    {
        CameraLogFormat(__FILE__, __LINE__, kScriptingWarning, GetInstanceID(),
            "Cannot set field of view on camera with name '%s' while VR is enabled.", GetName());
        return;
    }
    m_FieldOfView = std::clamp(degrees, 1e-5f, 179.0f);
    m_DirtyProjection = true;
    // In physical mode the focal length is the value the fit reads, so it must follow the angle. A
    // sensor height of 24 at 60 degrees gives 12 / tan(30 degrees), about 20.8.
    if (m_ProjectionMatrixMode == 2)
        m_FocalLength = m_SensorSize.y * 0.5f / std::tan(m_FieldOfView * 0.017453292f * 0.5f);
}

// A real change drops an explicit or physical projection by going back to mode 1. Setting the
// value it already has keeps the mode, so an explicit matrix survives that.
void Camera::SetOrthographic(bool v)
{
    if (v != m_Orthographic)
        m_ProjectionMatrixMode = 1;
    m_Orthographic = v;
    m_DirtyProjection = true;
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // A camera outside the manager just stores the depth. One inside is added again so that it
    // takes its place by the new value.
    if (IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

void Camera::SetDepthTextureMode(int mode)
{
    // Bit 4 asks for motion vectors and bit 1 for the depth texture they need. A mode of 4 is
    // stored as 5, with a warning.
    if ((mode & 4) != 0 && (mode & 1) == 0)
    {
        CameraLogFormat(__FILE__, __LINE__, kScriptingWarning, GetInstanceID(),
            "Motion vectors require depth texture for camera with name '%s'. Adding this flag to depthTextureMode.", GetName());
        mode |= 1;
    }
    m_DepthTextureMode = mode;
}

// The rectangle is stored as given, even when it reaches outside 0..1. GetScreenViewportRect clips
// it on use and IsValidToRender turns down one that misses the target.
void Camera::SetNormalizedViewportRect(const CameraRectField& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

// A fixed aspect stays in force through viewport and target changes, because those call
// ResetAspect only while m_ImplicitAspect is set.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    m_DirtyProjection = true;
}

void Camera::ResetAspect()
{
    // Width over height of the clipped viewport: 1920 by 1080 gives about 1.78. A height of zero
    // gives 1 and avoids the division.
    float rect[4];
    GetScreenViewportRect(rect);
    m_Aspect = rect[3] != 0.0f ? rect[2] / rect[3] : 1.0f;
    m_ImplicitAspect = true;
    m_DirtyProjection = true;
}

// The instance id is the real reference and is resolved on each call, so a destroyed texture comes
// back as null. The pointer found is remembered for comparing with a released texture and keeps
// its last value when the look-up fails.
RenderTexture* Camera::GetTargetTexture() const
{
    RenderTexture* texture = m_TargetTexture.m_InstanceID != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(m_TargetTexture.m_InstanceID)) : nullptr;
    if (texture != nullptr)
        m_TargetTexturePointer = texture;
    return texture;
}

// Puts the texture, its surfaces, the aspect and the manager's lists in step. Passing null sends
// the camera to the back buffer.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
    // Both id and pointer must match to skip the work. After loading, the id may be set while the
    // surfaces have not been assigned yet.
    if (id == m_TargetTexture.m_InstanceID && texture == m_TargetTexturePointer)
        return;
    m_TargetTexture.m_InstanceID = id;
    m_TargetTexturePointer = texture;
    // The current target is changed before ResetAspect below, because GetTargetSize prefers it to
    // the target reference.
    m_CurrentTargetTexture = texture;
    // The texture's own surfaces (none: the back buffer) replace any given
    // directly.
    RenderSurfaceBase* color = texture != nullptr ? texture->GetColorSurface() : nullptr;
    RenderTexture* colorTexture = texture;
    AssignTargetBuffers(&color, 1, texture != nullptr ? texture->GetDepthSurface() : nullptr, &colorTexture);
    // Marks the surfaces as derived from the texture. ApplyViewport uses the stored surfaces only
    // when they were given directly.
    m_ExplicitTargetBuffers = false;
    if (m_ImplicitAspect)
        ResetAspect();
    // Moves between the on-screen and off-screen lists.
    if (IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

// Detaches the released texture from each camera that targets it, found by id or by last known
// address. Disabled cameras are detached as well, but the error is logged only for enabled ones.
void Camera::OnRenderTextureReleased(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The walk runs on a copy made under the lock, and the lock is free again while
    // SetTargetTexture does its work.
    for (Camera* camera : SnapshotAllCameras())
    {
        const int32_t id = camera->m_TargetTexture.m_InstanceID;
        if (id == 0 || (id != texture->GetInstanceID() && camera->m_TargetTexturePointer != texture))
            continue;
        camera->SetTargetTexture(nullptr);
        if (camera->GetEnabled())
            CameraLogFormat(__FILE__, __LINE__, kError, camera->GetInstanceID(), "Releasing render texture that is set as Camera.targetTexture!");
    }
}

// Overwrites the whole set, so slots of an earlier, longer list do not linger. A null array or
// entry stands for the back buffer. The flag for directly given surfaces is left to the callers.
void Camera::AssignTargetBuffers(RenderSurfaceBase* const* color, int colorCount, RenderSurfaceBase* depth, RenderTexture* const* colorTextures)
{
    m_TargetBuffers = TargetBuffers();
    // The count is held between 1 and the slot count, so a count of 0 still yields one empty
    // colour slot.
    const int count = std::clamp(colorCount, 1, kMaxTargetBuffers);
    for (int i = 0; i < count; ++i)
    {
        m_TargetBuffers.color[i] = color != nullptr ? color[i] : nullptr;
        m_TargetBuffers.colorTextures[i] = colorTextures != nullptr ? colorTextures[i] : nullptr;
    }
    m_TargetBuffers.colorCount = count;
    m_TargetBuffers.depth = depth;
}

void Camera::SetTargetBuffers(RenderSurfaceBase* const* color, int colorCount, RenderSurfaceBase* depth, RenderTexture* const* colorTextures)
{
    AssignTargetBuffers(color, colorCount, depth, colorTextures);
    // With the flag set, ApplyViewport binds these surfaces, provided that no target texture is
    // current.
    m_ExplicitTargetBuffers = true;
}

// A camera is affected when the surface is one of its buffers, or when the texture is its target.
// One match clears all of its buffers, so no half-valid set remains.
void Camera::OnRenderSurfaceReleased(RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (surface == nullptr)
        return;
    for (Camera* camera : SnapshotAllCameras())
    {
        const TargetBuffers& buffers = camera->m_TargetBuffers;
        bool surfaceMatched = buffers.depth == surface;
        for (int i = 0; i < buffers.colorCount && !surfaceMatched; ++i)
            surfaceMatched = buffers.color[i] == surface;
        const bool hasTargetTexture = camera->m_TargetTexture.m_InstanceID != 0;
        // The texture is compared by id and by remembered address, as in OnRenderTextureReleased,
        // but only for a camera that has a target reference.
        const bool textureMatched =
            texture != nullptr && hasTargetTexture &&
            (camera->m_TargetTexture.m_InstanceID == texture->GetInstanceID() || camera->m_TargetTexturePointer == texture);
        if (!surfaceMatched && !textureMatched)
            continue;
        camera->AssignTargetBuffers(nullptr, 1, nullptr, nullptr);
        if (texture != nullptr && camera->m_CurrentTargetTexture == texture)
            camera->m_CurrentTargetTexture = nullptr;
        // The warning is meant for surfaces given directly. A camera with a target texture is left
        // out of it, since OnRenderTextureReleased reports that case.
        if (surfaceMatched && !hasTargetTexture && camera->GetEnabled())
            CameraLogFormat(__FILE__, __LINE__, kScriptingWarning, camera->GetInstanceID(),
                            "Releasing a render texture which is being used as a camera target (via Camera.SetTargetBuffers) for camera with name '%s'.",
                            camera->GetName());
    }
}

// The current target counts first, since a stack texture can stand in for the real target during a
// render. Then comes the referenced texture, then the screen.
RectInt Camera::GetTargetSize() const
{
    RectInt size;
    if (RenderTexture* target = m_CurrentTargetTexture != nullptr ? m_CurrentTargetTexture : GetTargetTexture())
    {
        size.width = target->GetWidth();
        size.height = target->GetHeight();
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        size.width = screen->GetWidth();
        size.height = screen->GetHeight();
    }
    return size;
}

// Gives x, y, width and height in target pixels, not yet rounded. ResetAspect, the screen
// parameters and ComputeViewportPixels all start from it.
void Camera::GetScreenViewportRect(float out[4]) const
{
    const RectInt size = GetTargetSize();
    // A stack texture of the camera's own size is all the camera's.
    const CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    // The stack texture is already the size of the camera's rectangle, so applying the normalized
    // rectangle again would shrink the image twice.
    if (stack != nullptr && stack->IsCameraSizedStackTexture(m_CurrentTargetTexture))
    {
        out[0] = out[1] = 0.0f;
        out[2] = float(size.width);
        out[3] = float(size.height);
        return;
    }
    // The normalized rectangle clipped to 0..1, then scaled to the target.
    const CameraRectField& r = m_NormalizedViewPortRect;
    const float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    // The far edges are clipped, not the size, so a rectangle hanging over the left side loses
    // that part. With x -0.25 and width 0.75 on a 1920 pixel target, the result starts at 0 and is
    // 960 wide.
    const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
    out[0] = x0 * size.width;
    out[1] = y0 * size.height;
    out[2] = std::max(0.0f, (x1 - x0) * size.width);
    out[3] = std::max(0.0f, (y1 - y0) * size.height);
}

// For a texture this is the whole surface, without regard to the viewport rectangle. Without one
// it is the camera's part of the screen.
void Camera::GetCurrentTargetRect(float out[4]) const
{
    if (RenderTexture* target = m_CurrentTargetTexture != nullptr ? m_CurrentTargetTexture : GetTargetTexture())
    {
        out[0] = out[1] = 0.0f;
        out[2] = float(target->GetWidth());
        out[3] = float(target->GetHeight());
        return;
    }
    GetScreenViewportRect(out);
}

// The same rectangle in whole pixels. The viewport, the clear scissor and the screen point
// conversions take it from here, so they agree on the edges.
void Camera::ComputeViewportPixels(int out[4]) const
{
    float r[4];
    GetScreenViewportRect(r);
    const RectInt px = RoundRectToPixels(r[0], r[1], r[2], r[3]);
    out[0] = px.x;
    out[1] = px.y;
    out[2] = px.width;
    out[3] = px.height;
}

// An override is returned untouched. Otherwise the transform's scale is left out, so a scaled
// camera object does not distort the view. Without a transform the result is the identity with its
// third row negated.
Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    if (!m_ImplicitWorldToCamera)
        return m_WorldToCameraOverride;
    Matrix4x4f view;
    view.SetIdentity();
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* t = go->QueryComponent<Transform>())
            view = t->GetWorldToLocalMatrixNoScale();
    // Camera space looks down negative z: the third row is negated.
    for (int column = 0; column < 4; ++column)
        view.Get(2, column) = -view.Get(2, column);
    return view;
}

// Mode 0 alone is not enough, because the mode is stored with the camera but the matrix is not. A
// camera loaded in that mode gets the computed projection until a matrix is set.
Matrix4x4f Camera::GetProjectionMatrix() const
{
    if (m_ProjectionMatrixMode == 0 && m_HasExplicitProjection)
        return m_ExplicitProjection;
    return ComputeImplicitProjection();
}

// The projection without the small offsets that an explicit matrix may add. It is computed from
// the fields unless SetProjectionMatrix stored one.
Matrix4x4f Camera::GetNonJitteredProjectionMatrix() const
{
    if (!m_ImplicitNonJitteredProjection)
        return m_NonJitteredProjection;
    return ComputeImplicitProjection();
}

// Builds the matrix from the camera's fields, with the orthographic flag taking precedence over
// the physical mode. An orthographic size of 5 at aspect 1.5 spans -7.5..7.5 across and -5..5 up.
Matrix4x4f Camera::ComputeImplicitProjection() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
        projection.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
    else if (m_ProjectionMatrixMode == 2)
    {
        const PhysicalFit fit = ComputePhysicalFit();
        projection.SetPerspective(fit.fieldOfView, fit.aspect, m_NearClip, m_FarClip);
        // Clip space is 2 wide, so a shift given as a fraction of the image is doubled. A shift of
        // 0.5 gives a term of 1, which moves the picture by half its width.
        projection.Get(0, 2) = 2.0f * fit.lensShiftX;
        projection.Get(1, 2) = 2.0f * fit.lensShiftY;
    }
    else
        projection.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
    return projection;
}

// Fits the sensor's shape to the viewport's and returns the vertical angle, aspect and lens shift
// to use. It changes no camera state.
Camera::PhysicalFit Camera::ComputePhysicalFit() const
{
    const float sx = m_SensorSize.x, sy = m_SensorSize.y, a = m_Aspect, f = m_FocalLength;
    // The ratio of the viewport's aspect to the sensor's. A 36 by 24 sensor at aspect 1.778 gives
    // about 1.185, so the viewport is wider than the sensor. A ratio of 1 means they match and
    // needs no fitting.
    const float g = sy * a / sx;
    PhysicalFit fit;
    fit.lensShiftX = m_LensShift.x;
    fit.lensShiftY = m_LensShift.y;
    fit.aspect = a;
    // 0 none, 1 vertical, 2 horizontal.
    int mode = 0;
    if (g != 1.0f)
    {
        switch (m_GateFitMode)
        {
            case 1: mode = 1; break;
            case 2: mode = 2; break;
            // Modes 3 and 4 choose by the ratio and always choose oppositely. At 1.185 mode 3 fits
            // horizontally and mode 4 vertically.
            case 3: mode = g > 1.0f ? 2 : 1; break;
            case 4: mode = g < 1.0f ? 2 : 1; break;
            default: mode = 0; break;
        }
    }
    if (mode == 2)
    {
        // The horizontal fit keeps the sensor's width and uses the height that goes with the
        // viewport. For 36 wide at 1.778 that is 20.25, so a focal length of 50 gives about 22.9
        // degrees.
        fit.fieldOfView = std::atan(sx / a * 0.5f / f) * 114.59156f;
        // The vertical shift is a fraction of the sensor's height. The visible height is smaller
        // by the ratio here, so the same shift is a larger fraction of it.
        fit.lensShiftY *= g;
    }
    else if (mode == 1)
    {
        fit.fieldOfView = std::atan(sy * 0.5f / f) * 114.59156f;
        // The vertical fit makes the visible width differ from the sensor's by the ratio, so the
        // horizontal shift is scaled back by it.
        fit.lensShiftX /= g;
    }
    else
    {
        fit.fieldOfView = std::atan(sy * 0.5f / f) * 114.59156f;
        // With no fit the sensor's own aspect is kept, 1.5 for 36 by 24, and the image is
        // stretched to the viewport.
        if (g != 1.0f)
            fit.aspect = sx / sy;
    }
    return fit;
}

// In physical mode the fit can narrow or widen the angle, so the stored field of view is not what
// gets drawn. The other modes return it directly.
float Camera::GetEffectiveFieldOfView() const
{
    return m_ProjectionMatrixMode == 2 && !m_Orthographic ? ComputePhysicalFit().fieldOfView : m_FieldOfView;
}

// Turning physical mode on derives the angle from the focal length and ends orthographic
// projection. Turning it off leaves an explicit projection alone, since only mode 2 goes back to
// 1.
void Camera::SetUsePhysicalProperties(bool physical)
{
    if (physical)
    {
        m_ProjectionMatrixMode = 2;
        m_Orthographic = false;
        m_FieldOfView = std::clamp(std::atan(m_SensorSize.y * 0.5f / m_FocalLength) * 114.59156f, 1e-5f, 179.0f);
    }
    else if (m_ProjectionMatrixMode == 2)
        m_ProjectionMatrixMode = 1;
    m_DirtyProjection = true;
}

void Camera::SetFocalLength(float focalLength)
{
    if (m_ProjectionMatrixMode == 2)
    {
        const float h = m_SensorSize.y * 0.5f;
        // These limits match the angle limits of 179 and 0.00001 degrees. For a sensor height of
        // 24 the focal length stays between about 0.105 and 1.4e8.
        focalLength = std::clamp(focalLength, h / 114.58831f, h / 8.7266457e-8f);
        m_FocalLength = focalLength;
        m_FieldOfView = std::atan(h / focalLength) * 114.59156f;
    }
    else
        m_FocalLength = focalLength;
    m_DirtyProjection = true;
}

// The field of view is not updated here. In physical mode the projection reads the sensor size
// directly through ComputePhysicalFit.
void Camera::SetSensorSize(float width, float height)
{
    m_SensorSize = {width, height};
    m_DirtyProjection = true;
}

void Camera::SetGateFitMode(int mode)
{
    m_GateFitMode = mode;
    m_DirtyProjection = true;
}

// Setting a matrix switches to mode 0, which GetProjectionMatrix checks before the orthographic
// and physical fields.
void Camera::SetProjectionMatrix(const Matrix4x4f& projection)
{
    m_ExplicitProjection = projection;
    m_HasExplicitProjection = true;
    m_ProjectionMatrixMode = 0;
    // An oblique near plane is no jitter: motion vectors keep the camera's
    // own projection for it.
    if (projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f)
    {
        m_NonJitteredProjection = projection;
        m_ImplicitNonJitteredProjection = false;
    }
}

// Goes back to the mode computed from angle and aspect. A camera that was physical before the
// explicit matrix does not return to physical mode by itself.
void Camera::ResetProjectionMatrix()
{
    m_HasExplicitProjection = false;
    m_ImplicitNonJitteredProjection = true;
    m_ProjectionMatrixMode = 1;
    m_DirtyProjection = true;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    // An override of the view matrix may have no inverse. The identity then stands in, so callers
    // get a usable matrix.
    if (!InvertMatrix4x4Full(GetWorldToCameraMatrix(), cameraToWorld))
        cameraToWorld.SetIdentity();
    return cameraToWorld;
}

// Projection times view, both with their overrides applied, so a world point is first moved into
// camera space.
Matrix4x4f Camera::GetWorldToClipMatrix() const
{
    Matrix4x4f worldToClip = GetProjectionMatrix();
    worldToClip *= GetWorldToCameraMatrix();
    return worldToClip;
}

int Camera::GetPixelWidth() const
{
    int pixels[4];
    ComputeViewportPixels(pixels);
    return pixels[2];
}

int Camera::GetPixelHeight() const
{
    int pixels[4];
    ComputeViewportPixels(pixels);
    return pixels[3];
}

// Takes the matrices together with the flags and mode that say which of them count. Restoring one
// without the other could bring an old matrix back into use.
Camera::MatrixState Camera::SaveMatrixState() const
{
    MatrixState state;
    state.worldToCameraOverride = m_WorldToCameraOverride;
    state.explicitProjection = m_ExplicitProjection;
    state.nonJitteredProjection = m_NonJitteredProjection;
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.hasExplicitProjection = m_HasExplicitProjection;
    state.implicitNonJitteredProjection = m_ImplicitNonJitteredProjection;
    state.projectionMatrixMode = m_ProjectionMatrixMode;
    return state;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_WorldToCameraOverride = state.worldToCameraOverride;
    m_ExplicitProjection = state.explicitProjection;
    m_NonJitteredProjection = state.nonJitteredProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_HasExplicitProjection = state.hasExplicitProjection;
    m_ImplicitNonJitteredProjection = state.implicitNonJitteredProjection;
    m_ProjectionMatrixMode = state.projectionMatrixMode;
    m_DirtyProjection = true;
}

// The direction, at one unit of depth, that the shifted lens centres on. With no physical
// projection it is straight ahead. Twice the half angle's tangent is the image height at that
// depth, so a vertical shift of 0.1 at 90 degrees moves it by 0.2.
Vector3f Camera::GetPhysicalLensShiftOffset() const
{
    if (m_ProjectionMatrixMode != 2 || m_Orthographic)
        return Vector3f(0, 0, 1);
    const PhysicalFit fit = ComputePhysicalFit();
    const float t = std::tan(fit.fieldOfView * 0.017453292f * 0.5f);
    return Vector3f(m_Aspect * fit.lensShiftX * 2.0f * t, 2.0f * t * fit.lensShiftY, 1.0f);
}

// Culling and rendering both ask this, and Render asks again after the callbacks, since a script
// may have changed the values in between.
bool Camera::IsValidToRender() const
{
    const CameraRectField& r = m_NormalizedViewPortRect;
    // A rectangle without area, or one lying wholly outside the target as tested next, covers no
    // pixels.
    if (r.width <= 1e-5f || r.height <= 1e-5f)
        return false;
    if (r.x >= 1.0f || r.x + r.width <= 0.0f || r.y >= 1.0f || r.y + r.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // An orthographic size may be negative, which mirrors the image, but not about zero. A
    // perspective camera needs a near plane in front of it.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// Works in the target's whole pixels. The camera-to-world matrix is passed along for the depth,
// since the clip matrix alone does not give the distance from the camera.
Vector3f Camera::WorldToScreenPoint(const Vector3f& world) const
{
    const Matrix4x4f clip = CameraMultiply(GetProjectionMatrix(), GetWorldToCameraMatrix());
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), cameraToWorld);
    int px[4];
    ComputeViewportPixels(px);
    const float rect[4] = {float(px[0]), float(px[1]), float(px[2]), float(px[3])};
    Vector3f out;
    ProjectPoint(world, cameraToWorld, clip, rect, out);
    return out;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen) const
{
    int px[4];
    ComputeViewportPixels(px);
    const float rect[4] = {float(px[0]), float(px[1]), float(px[2]), float(px[3])};
    const Matrix4x4f clip = CameraMultiply(GetProjectionMatrix(), GetWorldToCameraMatrix());
    Matrix4x4f inverse, cameraToWorld;
    InvertMatrix4x4Full(clip, inverse);
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), cameraToWorld);
    Vector3f out;
    // The viewport is tested before the unprojection, which has to divide by its size. In
    // perspective a depth of about zero is refused too, because all screen points meet at the
    // camera there.
    if (px[2] <= 0 || px[3] <= 0 || !UnprojectPoint(screen, cameraToWorld, inverse, rect, out) ||
        (!m_Orthographic && screen.z < 1e-6f))
    {
        CameraLogFormat(__FILE__, __LINE__, kError, GetInstanceID(), "Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)",
            screen.x, screen.y, screen.z, px[0], px[1], px[2], px[3]);
        // Failure is reported through the log and a zero vector, which a caller cannot tell from a
        // real point at the origin.
        return Vector3f(0, 0, 0);
    }
    return out;
}

namespace
{
// Looks at the upper 3 by 3 part only, so the translation column and the bottom row of a plain
// perspective matrix do not count.
bool HasOffAxisTerms(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

float CameraPointDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// (x, y, z, 1) through m, divided by w; false when w is about zero.
bool CameraUnprojectClip(const Matrix4x4f& m, float x, float y, float z, Vector3f& out)
{
    float p[4];
    // Full row times column products, with w kept, as an inverse projection yields a w other than
    // 1.
    for (int row = 0; row < 4; ++row)
        p[row] = m.Get(row, 0) * x + m.Get(row, 1) * y + m.Get(row, 2) * z + m.Get(row, 3);
    if (std::fabs(p[3]) <= 1e-7f)
        return false;
    out = Vector3f(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    return true;
}
}  // namespace

// Gives the width and height of the visible area at a distance in front of the camera. For 60
// degrees at distance 10 the height is 2 * 10 * tan(30 degrees), about 11.5. The orthographic size
// ignores the distance.
CameraVector2Field Camera::GetFrustumSizeAtDistance(float distance) const
{
    CameraVector2Field size;
    if (m_ProjectionMatrixMode == 0 && m_HasExplicitProjection)
    {
        const Matrix4x4f& m = m_ExplicitProjection;
        if (HasOffAxisTerms(m))
        {
            // A sheared frustum is measured where its edges meet the plane.
            int px[4];
            ComputeViewportPixels(px);
            const float x = float(px[0]), y = float(px[1]), w = float(px[2]), h = float(px[3]);
            const Vector3f origin = ScreenToWorldPoint(Vector3f(x, y, distance));
            size.x = CameraPointDistance(origin, ScreenToWorldPoint(Vector3f(x + w, y, distance)));
            size.y = CameraPointDistance(origin, ScreenToWorldPoint(Vector3f(x, y + h, distance)));
            return size;
        }
        // The diagonal terms are the inverse half sizes at one unit of depth. With 2 for the
        // height and 1.25 for the width, distance 10 gives 10 high and 16 wide.
        size.y = 2.0f * distance / m.Get(1, 1);
        size.x = size.y * m.Get(1, 1) / m.Get(0, 0);
        return size;
    }
    float aspect = m_Aspect;
    if (m_Orthographic)
        size.y = 2.0f * m_OrthographicSize;
    else if (m_ProjectionMatrixMode == 2)
    {
        size.y = float(2.0 * distance * std::tan(double(GetEffectiveFieldOfView()) * 0.017453292519943295 * 0.5));
        // Without gate fitting the projection keeps the sensor's aspect, so the width must use it
        // as well and not the viewport's.
        if (m_GateFitMode == 0)
            aspect = m_SensorSize.x / m_SensorSize.y;
    }
    else
        size.y = float(2.0 * distance * std::tan(double(m_FieldOfView) * 0.017453292519943295 * 0.5));
    size.x = size.y * aspect;
    return size;
}

float Camera::GetFarPlaneWidth() const
{
    // An explicit matrix may be sheared, so the width is measured between the two lower corners at
    // the far distance.
    if (m_ProjectionMatrixMode == 0 && m_HasExplicitProjection)
    {
        int px[4];
        ComputeViewportPixels(px);
        const float x = float(px[0]), y = float(px[1]), w = float(px[2]);
        return CameraPointDistance(ScreenToWorldPoint(Vector3f(x, y, m_FarClip)), ScreenToWorldPoint(Vector3f(x + w, y, m_FarClip)));
    }
    return GetFrustumSizeAtDistance(m_FarClip).x;
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& viewport) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetProjectionMatrix(), inverse);
    Vector3f p;
    // The viewport's 0..1 range is mapped to clip space's -1..1 before the inverse projection, so
    // 0.5 lands on the centre at 0. The given depth is returned as it came in.
    if (!CameraUnprojectClip(inverse, 2.0f * viewport.x - 1.0f, 2.0f * viewport.y - 1.0f, 2.0f * (viewport.z - m_NearClip) / m_FarClip - 1.0f, p))
        return Vector3f(0.0f, 0.0f, viewport.z);
    return Vector3f(p.x, p.y, viewport.z);
}

// Gives the corners in camera space with z forward, in the order lower left, upper left, upper
// right, lower right.
void Camera::CalculateFrustumCorners(const CameraRectField& viewport, float distance, Vector3f out[4]) const
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetProjectionMatrix(), inverse);
    const float corners[4][2] = {{viewport.x, viewport.y},
        {viewport.x, viewport.y + viewport.height},
        {viewport.x + viewport.width, viewport.y + viewport.height},
        {viewport.x + viewport.width, viewport.y}};
    for (int i = 0; i < 4; ++i)
    {
        Vector3f p;
        // Any depth inside the frustum would do, since the point only fixes the direction of the
        // corner's ray and is rescaled below.
        if (!CameraUnprojectClip(inverse, 2.0f * corners[i][0] - 1.0f, 2.0f * corners[i][1] - 1.0f, 0.95f, p))
        {
            out[i] = Vector3f(0.0f, 0.0f, 0.0f);
            continue;
        }
        // Camera space looks down negative z; the corners are given forward.
        p.z = -p.z;
        // Stretches the ray until its depth equals the distance. A point (-1, -0.5, 2) with
        // distance 10 is scaled by 5 to (-5, -2.5, 10). A depth of zero has no direction to
        // stretch and gives the origin.
        const float scale = p.z != 0.0f ? distance / p.z : 0.0f;
        out[i] = Vector3f(p.x * scale, p.y * scale, p.z * scale);
    }
}

void Camera::Cull(CullResults& results, uint32_t cullingFlags)
{
    // The two flag sets differ in bit 0x2, which follows the camera's occlusion setting.
    CustomCull(results, cullingFlags | (m_OcclusionCulling ? 0xEu : 0xCu), true);
}

// Fills the results for one view. They count as usable only once the culled flag is set at the
// end, so Render skips results from a cull that returned early.
void Camera::CustomCull(CullResults& results, uint32_t cullingFlags, bool sendPreCull)
{
    // The flag is set after the pre-cull callbacks and cleared at the end, so this catches a
    // second cull started from inside the culling stages.
    if (m_IsCulling)
    {
        CameraLogFormat(__FILE__, __LINE__, kError, GetInstanceID(),
            "Recursive culling with the same camera is not possible for camera with name '%s'.", GetName());
        return;
    }
    if (!IsValidToRender())
        return;
    if (sendPreCull)
    {
        // The current camera is kept by id: the callbacks may destroy it.
        RenderManager& manager = GetRenderManager();
        const Camera* current = manager.GetCurrentCamera();
        const int32_t currentId = current != nullptr ? current->GetInstanceID() : 0;
        const int32_t self = GetInstanceID();
        MessageData data;
        if (GameObject* go = GetGameObjectPtr())
            go->SendMessageAny(kOnPreCull, data);
        if (!CameraRunScriptingHook(g_CameraScriptingHooks.preCull, *this, self))
            return;
        GameObject* go = GetGameObjectPtr();
        // The callbacks may have switched the camera or its object off. Flag 0x1 lifts the test,
        // and StandaloneCull passes it so that disabled cameras can be rendered on demand.
        if ((go == nullptr || !go->IsActive() || !GetEnabled()) && (cullingFlags & 0x1) == 0)
            return;
        const Camera* now = manager.GetCurrentCamera();
        // A callback that rendered another camera may have left it current. The earlier one is
        // looked up by its id again, which gives null if it is gone.
        if ((now != nullptr ? now->GetInstanceID() : 0) != currentId)
            manager.SetCurrentCamera(currentId != 0 ? dynamic_cast<Camera*>(Object::IDToPointer(currentId)) : nullptr);
    }
    m_IsCulling = true;
    if (g_CameraCullStartHook != nullptr)
        g_CameraCullStartHook();
    // The path is fixed at cull time and kept in the results. Render hands this value to the
    // render loop and does not work it out again.
    results.renderingPath = CalculateRenderingPath();
    CameraCullingParameters cameraParameters;
    if (CalculateCameraCullingParameters(*this, (cullingFlags & kCullingFlagStereo) != 0, cameraParameters))
    {
        RendererScene& scene = GetRendererScene();
        // The scene is brought up to date before its node lists are taken as sources, so that the
        // culled nodes match the current renderers.
        scene.PrepareForRendering();
        SceneNodeSource sources[3];
        scene.GetNodeSources(sources);
        for (int g = 0; g < 3; ++g)
            results.groups[g].source = sources[g];
        // The camera's own transient draws (scripted draws and canvases
        // meant for this camera) are culled beside the scene's.
        if (const IntermediateRenderers* own = FindCameraIntermediateRenderers(GetInstanceID()))
        {
            results.groups[kSceneListExternal0].source = own->GetNodeSource();
            results.cameraIntermediateListID = GetInstanceID();
        }
        CullingParametersFromCamera(cameraParameters, results.cullingParameters);
        // The id is noted so that CleanupBeforeDestroy knows which LOD state to drop.
        m_LODStateInstanceId = GetInstanceID();
        CameraCullLODData(m_LODStateInstanceId, results);
        // The results point into themselves here, and the LOD list does the same, so they are to
        // be passed by reference and not copied after a cull.
        results.parameters = &results.cullingParameters;
        results.stereo = (cullingFlags & kCullingFlagStereo) != 0 ? 1 : 0;
        // Either the caller's flags or those worked out from the camera can ask for shadow
        // casters.
        results.cullShadowCasters = ((cullingFlags | cameraParameters.cullingFlags) & kCullingFlagCullShadowCasters) != 0 ? 1 : 0;
        results.cullLights = 1;
        results.cullReflectionProbes = 1;
        results.viewPosition = cameraParameters.position;
        results.viewDirection = cameraParameters.forward;
        results.nearClip = cameraParameters.nearClip;
        results.farClip = cameraParameters.farClip;
        results.shadowDistance = cameraParameters.shadowDistance;
        results.worldToCamera = cameraParameters.worldToCamera;
        results.projection = cameraParameters.projection;
        results.viewSet = 1;
        // This runs once the LOD and view parameters are complete and before the stages use them,
        // so the hook can still add to the culling parameters.
        if (g_CameraCullingGroupsHook != nullptr)
            g_CameraCullingGroupsHook(results.cullingParameters, GetInstanceID());
        // Without a replacement shader of the caller's, the camera's own.
        if (results.replacementShader == nullptr && GetReplacementShader() != nullptr)
            results.replacementShader = GetReplacementShader();
        // Shadow data is set up before the stages run, because they read it while they cull the
        // casters.
        if (results.cullShadowCasters != 0 && GetLightCullingHooks().setupShadowCullData != nullptr)
            GetLightCullingHooks().setupShadowCullData(cameraParameters, results);
        CullSceneStages(results);
    }
    // Set even when no parameters could be worked out. The results are then empty but valid, and
    // Render goes on to clear the target.
    results.culled = true;
    m_IsCulling = false;
}

// Created on first use and kept until the camera is destroyed. Render clears its contents between
// renders.
ShadowMapCache* Camera::GetShadowMapCache()
{
    if (m_ShadowMapCache == nullptr)
        m_ShadowMapCache = CreateShadowMapCache();
    return m_ShadowMapCache;
}

// Collects the matrices one render uses, so that the shader values, the device and the render loop
// agree. While an eye is being drawn, the eye's matrices replace the camera's, and position and
// inverse are worked out again from them.
CameraRenderMatrices Camera::GetRenderMatrices() const
{
    CameraRenderMatrices m;
    m.worldToCamera = GetWorldToCameraMatrix();
    m.projection = GetProjectionMatrix();
    // The view is a rigid motion with a z flip: its affine inverse is exact.
    Matrix4x4f::Invert3DAffine(m.worldToCamera, m.cameraToWorld);
    m.position = m.cameraToWorld.GetPosition();
    m.stereoSeparation = GetStereoSeparation();
    if (m_StereoEye >= 0)
    {
        m.worldToCamera = m_StereoEyeView;
        m.projection = m_StereoEyeProjection;
        Matrix4x4f::Invert3DAffine(m.worldToCamera, m.cameraToWorld);
        m.position = m.cameraToWorld.GetPosition();
    }
    return m;
}

bool Camera::IsStereoEnabled() const
{
    // The screen manager of this platform never reports stereo output.
    const IVRDevice* device = GetVRDevice();
    // A target eye mask of 0 takes the camera out of stereo, even with an active device.
    if (device == nullptr || !device->GetActive() || m_TargetEye == 0)
        return false;
    // A camera drawing into a texture stays mono unless it keeps its
    // current target, or is the stereo kind outside play mode.
    if (m_CameraType == 8 && !IsWorldPlaying())
        return true;
    return GetTargetTexture() == nullptr || m_KeepCurrentTarget;
}

bool Camera::IsStereoActive() const
{
    // The device may be used without a null check below, because IsStereoEnabled has already
    // returned false for a missing one.
    if (!IsStereoEnabled() || m_StereoViewMode == 1)
        return false;
    if (!m_ImplicitStereoProjection && !(m_StereoNonJitteredProjection[0] && m_StereoNonJitteredProjection[1]))
        return false;
    // Stereo is active when both eyes are wanted, or when the device draws both eyes in a single
    // pass. Otherwise each wanted eye is culled by itself.
    return m_TargetEye == 3 || GetVRDevice()->GetSinglePassStereo();
}

// Returns how both eyes share one pass, or 0 when they are drawn one after the other. The second
// path depends on instancing, and without it falls back to 0.
int Camera::GetStereoEyeTextureMode() const
{
    if (!IsStereoEnabled() || !IsStereoActive() || !GetVRDevice()->GetSinglePassStereo())
        return 0;
    const int path = GetCameraStereoRenderingPath();
    if (path == 1)
        return GetGraphicsCaps().singlePassStereoMethod;
    if (path == 2)
        return (GetInstancingCapsFlags() & kInstancingAvailable) != 0 ? 2 : 0;
    return 0;
}

// An active device knows the real distance between the eyes, so its value overrides the camera's
// own setting.
float Camera::GetStereoSeparation() const
{
    const IVRDevice* device = GetVRDevice();
    return device != nullptr && device->GetActive() ? device->GetStereoSeparation() : m_StereoSeparation;
}

uint32_t Camera::GetStereoRenderFlags(int eyeTextureMode)
{
    switch (eyeTextureMode)
    {
        case 1: return 0x2u;
        case 2: return 0x100u;
        case 3: return 0x200u;
        default: return 0u;
    }
}

// Draws the camera for each wanted eye, or once for both in a single pass. The aspect, eye
// matrices and rectangle are changed on the way and put back at the end. If the camera dies
// midway, nothing is put back, because no members remain to restore.
void Camera::RenderStereo(IVRDevice& device, uint32_t renderFlags, uint32_t cullingFlags)
{
    const int32_t self = GetInstanceID();
    const CameraRectField savedRect = m_NormalizedViewPortRect;
    auto alive = [&] { return CameraIsAlive(*this, self); };
    Matrix4x4f view, projection;
    if (m_StereoViewMode != 0 && device.GetCombinedCullingMatrices(view, projection))
        m_StereoViewMode = 2;
    const int mode = GetStereoEyeTextureMode();
    const float rect[4] = {m_NormalizedViewPortRect.x, m_NormalizedViewPortRect.y, m_NormalizedViewPortRect.width, m_NormalizedViewPortRect.height};
    // Fixing the aspect has a second use: it clears m_ImplicitAspect, so Render does not replace
    // the eye's aspect with the viewport's. The ResetAspect at the end makes it implicit again.
    SetAspect(device.GetEyeAspect(rect, mode));
    const bool active = IsStereoActive();
    device.NotifyStereoCameraStarted(active);
    // The eye index tells GetRenderMatrices to use the two matrices stored here. It has to be set
    // before Render, which asks for them.
    auto useEye = [&](int eye) {
        m_StereoEye = eye;
        m_StereoEyeView = device.GetEyeViewMatrix(eye);
        m_StereoEyeProjection = device.GetEyeProjectionMatrix(eye, m_NearClip, m_FarClip);
    };
    // Culling takes the camera's own frustum; with stereo active once for
    // both eyes.
    CullResults combined, perEye[2];
    if (active)
        Cull(combined, cullingFlags | kCullingFlagStereo);
    else
        for (int eye = 0; eye < 2 && alive(); ++eye)
            if ((m_TargetEye & (1 << eye)) != 0)
                Cull(perEye[eye], cullingFlags);
    if (!alive())
        return;
    // Velocity is updated once per stereo render, ahead of both eyes. Updating it per eye would
    // give the second eye a step of zero.
    UpdateVelocity();
    if (m_TargetEye == 3 && mode != 0 && active && device.GetSinglePassStereo())
    {
        device.BeginEye(0, mode);
        useEye(0);
        Render(combined, renderFlags | GetStereoRenderFlags(mode));
        if (!alive())
            return;
        device.EndEye(0);
    }
    else
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            if ((m_TargetEye & (1 << eye)) == 0)
                continue;
            device.BeginEye(eye, 0);
            useEye(eye);
            Render(active ? combined : perEye[eye], renderFlags);
            if (!alive())
                return;
            device.EndEye(eye);
            // Callbacks during the first eye may have changed the rectangle, so the second eye
            // starts from the saved one.
            m_NormalizedViewPortRect = savedRect;
        }
    }
    // Below zero means no eye, so later matrix requests get the camera's own again.
    m_StereoEye = -1;
    ClearCameraIntermediateRenderers(self);
    m_CurrentTargetTexture = GetTargetTexture();
    m_NormalizedViewPortRect = savedRect;
    ResetAspect();
}

// Marks the camera as rendering and opens a device frame if none is open. The caller clears the
// mark when it is done.
bool Camera::BeginRendering(bool throughPipeline)
{
    // A camera already rendering is not rendered again inside its render.
    if (m_IsRendering)
    {
        CameraLogFormat(__FILE__, __LINE__, kScriptingWarning, GetInstanceID(),
            throughPipeline ? "Attempting to render from camera '%s' that is current being used for rendering. Create a copy of the camera (Camera.CopyFrom) if you wish to do this."
                            : "Attempting to render from camera '%s' that is currently being used to render. Create a copy of the camera (Camera.CopyFrom) if you wish to do this.",
            GetName());
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = true;
    return true;
}

// Draws one culled view. The order is callbacks, target and matrices, device setup, render loop,
// image filters and last events, then cleanup. Scripts may run at several points, and after them a
// destroyed camera leads to an immediate return.
void Camera::Render(CullResults& results, uint32_t renderFlags)
{
    if (!IsValidToRender() || !results.culled)
        return;
    if (!BeginRendering(false))
        return;
    m_RenderingReplacement = results.replacementShader != nullptr;
    const int32_t self = GetInstanceID();
    GetEngineCallbackRegistry().cameraRenderStarting.Invoke(this);
    if (!CameraIsAlive(*this, self))
        return;
    if ((renderFlags & kRenderFlagReplacementShader) == 0)
    {
        // The camera is marked (hide flag 0x40) while its callbacks run; a
        // callback that changes the render target gets the viewport back.
        const uint32_t hideFlags = GetHideFlags();
        SetHideFlags(hideFlags | 0x40u);
        // The active target is noted before the callbacks. Comparing it afterwards shows whether a
        // script has changed it.
        RenderTexture* target = RenderTexture::GetActive(0);
        MessageData data;
        if (GameObject* go = GetGameObjectPtr())
            go->SendMessageAny(kOnPreRender, data);
        if (CameraIsAlive(*this, self) && RenderTexture::GetActive(0) != target)
            ApplyViewport();
        const bool alive = CameraRunScriptingHook(g_CameraScriptingHooks.preRender, *this, self);
        // The mark is removed only if this render set it. Flags are read again rather than
        // restored from the copy, so other changes made by the callbacks are kept.
        if (alive && (hideFlags & 0x40u) == 0)
            SetHideFlags(GetHideFlags() & ~0x40u);
        if (!alive)
            return;
    }
    if (!IsValidToRender())
    {
        CameraLogFormat(__FILE__, __LINE__, kScriptingWarning, GetInstanceID(),
            "After executing OnPreRender callback, Camera '%s' is no longer valid to use for rendering.", GetName());
        // Returning here must clear the marks set above, otherwise the camera would refuse its
        // next render.
        m_IsRendering = false;
        m_RenderingReplacement = false;
        return;
    }
    // Read again after the callbacks, since a script may have assigned another target, and the
    // aspect then follows its size.
    m_CurrentTargetTexture = GetTargetTexture();
    if (m_ImplicitAspect)
        ResetAspect();
    // Renderers that build their geometry per view read the matrices this
    // render draws with.
    {
        const CameraRenderMatrices view = GetRenderMatrices();
        // These replace the values stored at cull time. In stereo one combined cull serves both
        // eyes, so each render has to put its own eye's matrices in.
        results.worldToCamera = view.worldToCamera;
        results.projection = view.projection;
        results.viewSet = 1;
        results.velocity = m_Velocity;
    }
    if (s_CameraDepthTextures != nullptr)
    {
        s_CameraDepthTextures(*this, results, renderFlags);
        if (!CameraIsAlive(*this, self))
            return;
    }
    // The stack's target: its texture when the stack draws through one.
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    const bool throughStack = DrawsThroughStackTexture(stack);
    if (throughStack)
        m_CurrentTargetTexture = stack->GetCurrentTarget();
    // Taken again because the depth texture hook may have run scripts. This copy is the one used
    // for the rest of the render.
    const CameraRenderMatrices matrices = GetRenderMatrices();
    // Binds the target before anything is drawn. The copy that follows needs it too, as it sets
    // the viewport again when it is done.
    SetupRender(matrices, renderFlags);
    if (throughStack && stack->NeedsPreviousContents())
        CopyFinalTargetIntoIntermediate();
    // The render loop clears the target, then draws the visible nodes.
    if (m_RenderLoop == nullptr)
        m_RenderLoop = CreateRenderLoop();
    PrepareRenderLoopContext(*m_RenderLoop, this, GetSharedRenderSceneData(results));
    // Asking for the cache here also creates it, so the clearing of its maps after the loop has an
    // object to work on.
    DoRenderLoop(*m_RenderLoop, results.renderingPath, results, GetShadowMapCache(), &matrices);
    {
        // The final image filters, then the camera's last event.
        RenderNodeQueue* nodes = m_RenderLoop->context != nullptr ? m_RenderLoop->context->nodes : nullptr;
        // A camera disabled during the render skips this step, unless it was rendered on demand.
        // Replacement shader renders skip it as well.
        if (((renderFlags & kRenderFlagStandalone) != 0 || GetEnabled()) && results.replacementShader == nullptr)
        {
            RenderFlaresAndRenderObjects(nodes);
            if (!CameraIsAlive(*this, self))
                return;
        }
        {
            StereoCubemapKeywordOffScope flatImage;
            // Event 18 comes before the final filters and event 19 after them, so buffers attached
            // there see the image unfiltered or filtered.
            InvokeCameraEvent(18, nodes);
            if (s_CameraFinalFilters != nullptr && CameraIsAlive(*this, self))
                s_CameraFinalFilters(*this);
            if (CameraIsAlive(*this, self))
                InvokeCameraEvent(19, nodes);
        }
        // The GUI layer over the finished image, before the last event.
        if (s_CameraGUILayer != nullptr && ((renderFlags & kRenderFlagStandalone) != 0 || GetEnabled()) &&
            (renderFlags & kRenderFlagReplacementShader) == 0 && CameraIsAlive(*this, self))
            s_CameraGUILayer(*this);
        if (CameraIsAlive(*this, self))
            InvokeCameraEvent(20, nodes);
        if (!CameraIsAlive(*this, self))
            return;
        if (s_CameraDebugView != nullptr)
            s_CameraDebugView(*this);
    }
    ReleaseRenderLoopContext(*m_RenderLoop);
    // Named grabs are shared within one camera only.
    ReleaseGrabTextures();
    // The second eye of a stereo render reuses the first eye's maps.
    if (!IsStereoActive())
        ClearShadowMapCache(*m_ShadowMapCache);
    // These hooks run after the context and the grab textures are released, in the order of their
    // slots.
    for (CameraAfterSceneHook hook : g_CameraAfterSceneHooks)
        if (hook != nullptr)
            hook(*this);
    if ((renderFlags & kRenderFlagReplacementShader) == 0)
    {
        MessageData data;
        if (GameObject* go = GetGameObjectPtr())
            go->SendMessageAny(kOnPostRender, data);
        if (!CameraRunScriptingHook(g_CameraScriptingHooks.postRender, *this, self))
            return;
    }
    // A stack texture was only on loan for this render, so the camera goes back to its own target,
    // unless it was told to keep the current one.
    if (!m_KeepCurrentTarget)
        m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    m_RenderingReplacement = false;
    // The draws scripts made for this camera were for this render only.
    ClearCameraIntermediateRenderers(self);
}

// Culls for a render on demand. The tag matters only along with a replacement shader, and 0 stands
// for no tag.
void Camera::StandaloneCull(Shader* replacementShader, const char* replacementTag, CullResults& results)
{
    results.replacementShader = replacementShader;
    results.replacementTag = replacementShader != nullptr && replacementTag != nullptr ? GetShaderTagID(replacementTag) : 0;
    // Compared with Cull, bit 0x1 is added, which lets a disabled camera or one on an inactive
    // object pass.
    CustomCull(results, m_OcclusionCulling ? 0xFu : 0xDu, true);
}

// Renders the camera at once, outside the normal walk over cameras, and then puts the device state
// back.
void Camera::StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const char* replacementTag)
{
    // A callback that asks for the same camera again during this render is ignored silently.
    if (m_IsStandaloneRender)
        return;
    m_IsStandaloneRender = true;
    const int32_t self = GetInstanceID();
    // The per-frame work is left out for cubemap captures and for cameras of type 4.
    if (!m_InCubemapCapture && m_CameraType != 4)
    {
        InvokeBeforeRenderHooks();
        InvokeCameraPerFrameCallbacks(*this);
        if (!CameraIsAlive(*this, self))
            return;
    }
    // The render state of the walk this render interrupts comes back after
    // (the stack scope restores the current camera and stack).
    GfxDevice& device = GetGfxDevice();
    // Viewport, active target and sRGB write are saved by hand. Matrices and the camera stack are
    // covered by the two scope objects, which restore them at the end of the block.
    const RectInt viewport = device.GetViewport();
    RenderTexture* savedTarget = RenderTexture::GetActive(0);
    const bool savedSRGB = device.GetSRGBWrite();
    {
        DeviceMVPMatricesState matrices(device);
        CameraStackScope stack(*this);
        if (m_ImplicitAspect)
            ResetAspect();
        UpdateVelocity();
        if (RenderManagerPipelineIsActive())
        {
            // Should the pipeline have the engine draw the camera, it draws
            // as an on-demand render, with the replacement shader given.
            struct EngineDraw
            {
                Shader* shader;
                const char* tag;
                uint32_t flags;
            } draw{replacementShader, replacementTag, renderFlags | kRenderFlagStandalone | (replacementShader != nullptr ? kRenderFlagReplacementShader : 0u)};
            // The lambda captures nothing, so it converts to the plain function pointer expected.
            // What it needs travels through the address of the local request, which stays valid
            // because the call ends before the block does.
            RenderWithScriptableRenderPipeline(renderFlags | kRenderFlagStandalone, [](Camera& camera, void* value) {
                const EngineDraw& request = *static_cast<const EngineDraw*>(value);
                const int32_t id = camera.GetInstanceID();
                // The pipeline drawing its camera is no nested render of it:
                // the mark of the pipeline's render is lifted meanwhile.
                const bool marked = camera.m_IsRendering;
                // Without this, BeginRendering would take the draw for a nested render and refuse
                // it. The mark is put back so that the pipeline's own render ends normally.
                camera.m_IsRendering = false;
                CullResults results;
                camera.StandaloneCull(request.shader, request.tag, results);
                if (CameraIsAlive(camera, id))
                    camera.Render(results, request.flags);
                if (CameraIsAlive(camera, id))
                    camera.m_IsRendering = marked;
            }, &draw);
        }
        else
        {
            CullResults results;
            StandaloneCull(replacementShader, replacementTag, results);
            // The flag is added after culling and before drawing. It makes Render skip the script
            // callbacks before and after rendering.
            if (replacementShader != nullptr)
                renderFlags |= kRenderFlagReplacementShader;
            if (CameraIsAlive(*this, self))
                Render(results, renderFlags | kRenderFlagStandalone);
        }
    }
    // The target is restored before the viewport, so the viewport is set for the target it belongs
    // to. None of these three touch the camera, which may be gone.
    RenderTexture::SetActive(savedTarget);
    device.SetSRGBWrite(savedSRGB);
    device.SetViewport(viewport);
    if (CameraIsAlive(*this, self))
        m_IsStandaloneRender = false;
}

// Hands the camera to the active render pipeline. The callback and its value are passed on for the
// case that the pipeline asks the engine to draw the camera.
void Camera::RenderWithScriptableRenderPipeline(uint32_t renderFlags, void (*callback)(Camera& camera, void* value), void* value)
{
    if (!IsValidToRender())
        return;
    if (!BeginRendering(true))
        return;
    const int32_t self = GetInstanceID();
    GetEngineCallbackRegistry().cameraRenderStarting.Invoke(this);
    if (!CameraIsAlive(*this, self))
        return;
    if (!IsValidToRender())
    {
        CameraLogFormat(__FILE__, __LINE__, kScriptingWarning, GetInstanceID(),
            "After executing OnPreRender callback, camera '%s' is no longer valid to use for rendering.", GetName());
        m_IsRendering = false;
        return;
    }
    // The pipeline is given a list with just this camera in it.
    RenderManagerPipelineFrameFor(std::vector<Camera*>{this}, callback, value);
    if (!CameraIsAlive(*this, self))
        return;
    if (!m_KeepCurrentTarget)
        m_CurrentTargetTexture = GetTargetTexture();
    // The mark is cleared before the GUI layer and the last event, which come after the pipeline's
    // own drawing.
    m_IsRendering = false;
    // The GUI layer over what the pipeline drew, then the camera's last event.
    if (s_CameraGUILayer != nullptr && (renderFlags & kRenderFlagReplacementShader) == 0)
        s_CameraGUILayer(*this);
    if (CameraIsAlive(*this, self))
        InvokeCameraEvent(20, nullptr);
}

// All conditions must hold: this camera is the stack's current one, the stack's target is an
// intermediate texture, and both hooks that bring the image to the final target are installed.
bool Camera::DrawsThroughStackTexture(CameraStackRenderingState* stack) const
{
    // Only the final filter stage brings a stack texture's image to the
    // final target (into the camera's pixel rectangle when it draws part).
    if (stack == nullptr || stack->GetCurrentCamera() != this || stack->GetTargetType() != kCameraTargetIntermediate ||
        s_CameraFinalFilters == nullptr || s_CameraTargetCopy == nullptr)
        return false;
    // Cube and array targets (captures) are drawn straight as well.
    const RenderTexture* target = GetTargetTexture();
    return target == nullptr || target->GetDimension() == kTexDim2D;
}

// Brings the target's present image into the stack texture, so that a camera that does not clear
// draws over it. Nothing is done when both are the same.
void Camera::CopyFinalTargetIntoIntermediate()
{
    RenderTexture* final = GetTargetTexture();
    RenderTexture* intermediate = m_CurrentTargetTexture;
    if (intermediate == nullptr || intermediate == final)
        return;
    // The whole target, or the camera's rectangle of it when the stack
    // texture has the camera's size (measured against the final target).
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    if (s_CameraTargetCopy != nullptr && stack != nullptr && stack->IsCameraSizedStackTexture(intermediate))
    {
        int px[4];
        // The current target is swapped for a moment. With the camera-sized stack texture in
        // place, the rectangle would cover the whole texture and not the camera's part of the
        // final target.
        m_CurrentTargetTexture = final;
        ComputeViewportPixels(px);
        s_CameraTargetCopy(final, intermediate, px);
        m_CurrentTargetTexture = intermediate;
    }
    else if (s_CameraTargetCopy != nullptr)
        s_CameraTargetCopy(final, intermediate, nullptr);
    // The copy brings colour, and Clear does nothing for a camera that does not clear. Bits 6
    // therefore clear depth and stencil here and leave the copied colour.
    if (m_ClearFlags == kDontClear)
    {
        RenderTexture::SetActive(intermediate);
        GetGfxDevice().Clear(6, GfxColor{0, 0, 0, 0}, 1.0f, 0);
    }
    // Copying and clearing may have bound other targets, so the camera's own is bound again.
    ApplyViewport();
}

// Fires events 23 and 24 and then the manager's render object callbacks, and stops as soon as one
// of them destroys the camera.
void Camera::RenderFlaresAndRenderObjects(RenderNodeQueue* nodes)
{
    const int32_t self = GetInstanceID();
    InvokeCameraEvent(23, nodes);
    if (!CameraIsAlive(*this, self))
        return;
    InvokeCameraEvent(24, nodes);
    if (CameraIsAlive(*this, self))
        GetRenderManager().InvokeOnRenderObject();
}

// Binds the target and then sets the pixel rectangle. The order of choice is the current texture,
// the surfaces given directly, then the back buffer.
void Camera::ApplyViewport()
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = m_CurrentTargetTexture;
    if (target != nullptr && !target->IsCreated())
        target->Create();
    // A texture that still does not exist after the attempt counts as none, so drawing goes on
    // without it.
    if (target != nullptr && !target->IsCreated())
        target = nullptr;
    const TargetBuffers& buffers = m_TargetBuffers;
    if (target == nullptr && m_ExplicitTargetBuffers && (buffers.color[0] != nullptr || buffers.depth != nullptr))
    {
        // Surfaces given directly; an empty first colour or depth slot
        // draws into the back buffer's.
        RenderSurfaceBase* colors[kMaxTargetBuffers] = {};
        // The surfaces go into a local array because the first slot may be filled in below, and
        // the stored set has to keep its empty slot.
        for (int i = 0; i < buffers.colorCount; ++i)
            colors[i] = buffers.color[i];
        if (colors[0] == nullptr)
            colors[0] = GetBackBufferColorSurface();
        RenderSurfaceBase* depth = buffers.depth != nullptr ? buffers.depth : GetBackBufferDepthSurface();
        // When several surfaces are bound, the texture of the first colour slot stands for the
        // set.
        RenderTexture::SetActiveSurfaces(buffers.colorCount, colors, depth, buffers.colorTextures[0], 0, -1, 0, 0);
    }
    else
        RenderTexture::SetActive(target);
    int px[4];
    ComputeViewportPixels(px);
    device.SetViewport(RectInt{px[0], px[1], px[2], px[3]});
}

// Prepares the device for this camera. The target is bound before the shader values are written,
// because the projection sign among them depends on how the device treats the bound target.
void Camera::SetupRender(const CameraRenderMatrices& matrices, uint32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    // Passes drawing into a floating-point target know it by a keyword.
    static const ShaderKeyword hdrTarget = CreateShaderKeyword("ZERUZ_HDR_ON");
    if (m_CurrentTargetTexture != nullptr && IsHDRRenderTextureFormat(RenderTextureFormat(m_CurrentTargetTexture->GetColorFormat())))
        GetDefaultPassContext().keywords.Enable(hdrTarget);
    else
        GetDefaultPassContext().keywords.Disable(hdrTarget);
    device.SetSRGBWrite(GetActiveColorSpace() == 1);
    // Without this flag the caller has bound the target already, and it stays as it is.
    if ((renderFlags & kRenderFlagSetRenderTarget) != 0)
        ApplyViewport();
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderProps(matrices);
    const ::QualitySettings* quality = ::GetQualitySettingsPtr();
    const bool faceCameraPosition = quality != nullptr && !quality->m_QualitySettings.empty() && quality->GetCurrent().billboardsFaceCameraPosition;
    SetBillboardCameraParams(GetDefaultPassContext().keywords, device.GetBuiltinValues(), faceCameraPosition, matrices.worldToCamera, matrices.position);
}

// Writes the built-in values shaders read about the camera. They come from the matrices passed in,
// so an eye of a stereo render gets its own, while the size and default planes come from the
// camera's fields.
void Camera::SetCameraShaderProps(const CameraRenderMatrices& matrices)
{
    GfxDevice& device = GetGfxDevice();
    UpdateShaderTimeParameters(device.GetBuiltinValues());
    CameraSetBuiltinVector(device, kCameraPos, matrices.position.x, matrices.position.y, matrices.position.z, 0.0f);
    // Scale (1, 1, -1) times world-to-camera negates its third row; the
    // inverse is the camera-to-world matrix with its third column negated.
    Matrix4x4f worldToCamera = matrices.worldToCamera, cameraToWorld = matrices.cameraToWorld;
    for (int i = 0; i < 4; ++i)
    {
        worldToCamera.Get(2, i) = -worldToCamera.Get(2, i);
        cameraToWorld.Get(i, 2) = -cameraToWorld.Get(i, 2);
    }
    CameraSetBuiltinMatrix(device, kCameraWorldToCamera, worldToCamera);
    CameraSetBuiltinMatrix(device, kCameraToWorld, cameraToWorld);
    // The view mirrored upside down, for planar reflections.
    Matrix4x4f reflection = worldToCamera;
    for (int i = 0; i < 4; ++i)
        reflection.Get(i, 1) = -reflection.Get(i, 1);
    static const FastPropertyName reflectionName("_Reflection");
    GetGlobalShaderProperties().SetMatrix(reflectionName, reflection, 0);
    SetCameraWorldClipPlanes(device);
    const Matrix4x4f& p = matrices.projection;
    float nearPlane = m_NearClip, farPlane = m_FarClip;
    // A projection the camera did not make itself carries its own planes,
    // unless it is off-axis (its planes are no longer along the view).
    const bool offAxis = p.Get(0, 1) != 0.0f || p.Get(0, 2) != 0.0f || p.Get(1, 0) != 0.0f || p.Get(1, 2) != 0.0f ||
                         p.Get(2, 0) != 0.0f || p.Get(2, 1) != 0.0f;
    if (m_ProjectionMatrixMode != 1 && !offAxis)
    {
        // The near plane is the sum of the matrix's last and third rows, the far plane their
        // difference. Dividing by the length turns the offset into a distance.
        const Vector3f nearNormal(p.Get(3, 0) + p.Get(2, 0), p.Get(3, 1) + p.Get(2, 1), p.Get(3, 2) + p.Get(2, 2));
        const Vector3f farNormal(p.Get(3, 0) - p.Get(2, 0), p.Get(3, 1) - p.Get(2, 1), p.Get(3, 2) - p.Get(2, 2));
        const float nearLength = Magnitude(nearNormal), farLength = Magnitude(farNormal);
        if (nearLength > 0.0f && farLength > 0.0f)
        {
            // For near 1 and far 3 the third row ends in -2, -3 and the last row in -1, 0. The
            // near sum is -3, -3, which gives 1, and the far difference is 1, 3, which gives 3.
            nearPlane = -(p.Get(3, 3) + p.Get(2, 3)) / nearLength;
            farPlane = (p.Get(3, 3) - p.Get(2, 3)) / farLength;
        }
    }
    // Shaders flip their screen-space y where the device flips the projection
    // (render textures of a top-down device).
    const float projectionSign = device.GetInvertProjectionMatrix() ? -1.0f : 1.0f;
    CameraSetBuiltinVector(device, kCameraProjectionParams, projectionSign, nearPlane, farPlane, farPlane != 0.0f ? 1.0f / farPlane : 1.0f);
    float rect[4];
    GetScreenViewportRect(rect);
    // The last two values are 1 plus the size of a pixel, so a shader gets that size by
    // subtracting 1. A width of 1920 gives about 1.00052.
    CameraSetBuiltinVector(device, kCameraScreenParams, rect[2], rect[3], 1.0f + 1.0f / rect[2], 1.0f + 1.0f / rect[3]);
    // With near 0.3 and far 1000, r is about 3333.33, u is -3332.33, v is -3.33233 and w is
    // 3.33333. In the reversed case the second term becomes 1 and the fourth 0.001, the inverse of
    // the far distance.
    const double r = nearPlane != 0.0f ? double(farPlane) / nearPlane : double(farPlane);
    const double u = 1.0 - r;
    const double v = u / farPlane, w = r / farPlane;
    // A reversed depth buffer holds 1 - z: the same linearisation of it
    // needs the terms mirrored (summed in double, where they nearly cancel).
    if (GetGraphicsCaps().usesReverseZ)
        CameraSetBuiltinVector(device, kCameraZBufferParams, float(-u), float(r + u), float(-v), float(w + v));
    else
        CameraSetBuiltinVector(device, kCameraZBufferParams, float(u), float(r), float(v), float(w));
    // A last row of 0, 0, 0, 1 leaves w at 1, which marks an orthographic matrix. Testing the
    // matrix and not the camera's flag also covers explicit projections.
    const bool orthographicRow = p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f;
    CameraSetBuiltinVector(device, kCameraOrthoParams, m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographicRow ? 1.0f : 0.0f);
    // Cameras seldom change their projection: its inverse is kept.
    thread_local Matrix4x4f lastProjection, lastInverse;
    thread_local bool lastValid = false;
    if (!lastValid || std::memcmp(&lastProjection, &p, sizeof(p)) != 0)
    {
        lastProjection = p;
        InvertMatrix4x4Full(p, lastInverse);
        lastValid = true;
    }
    const Matrix4x4f inverseProjection = lastInverse;
    CameraSetBuiltinMatrix(device, kCameraProjection, p);
    CameraSetBuiltinMatrix(device, kCameraInvProjection, inverseProjection);
    // The mono eye's slots of the stereo constants hold the same camera, so
    // shaders built for either form read this camera.
    const int monoEye = 2;
    device.SetStereoMatrix(monoEye, kStereoKindCameraInverseProjection, inverseProjection);
    device.SetStereoMatrix(monoEye, kStereoKindWorldToCamera, worldToCamera);
    device.SetStereoMatrix(monoEye, kStereoKindCameraToWorld, cameraToWorld);
    // Stereo cube faces offset each eye by half the separation along its
    // own right axis.
    if (IsStereoCubemapRenderKeywordOn())
    {
        // The two slots are looked up once. If either name is missing, found stays false and
        // neither index is used.
        static int eyeIndex = -1, halfSeparation = -1;
        static const bool found =
            FindBuiltinVector("zeruz_StereoEyeIndex", &eyeIndex) && FindBuiltinVector("zeruz_HalfStereoSeparation", &halfSeparation);
        if (found)
        {
            BuiltinValueStore& builtins = device.GetBuiltinValues();
            const float half = matrices.stereoSeparation * 0.5f;
            // Eye 0 moves to the left by half the separation, the other to the right. A separation
            // of 0.064 gives -0.032 and 0.032.
            builtins.GetVector(halfSeparation) = ShaderVector4f{builtins.GetVector(eyeIndex).x == 0.0f ? -half : half, 0.0f, 0.0f, 0.0f};
            builtins.changed = 1;
        }
    }
}

// The background is stored as gamma values and is converted when the target works in linear light.
// Alpha is not a light value and stays as it is. The default red of 0.192 becomes about 0.031.
GfxColor Camera::GetClearColor() const
{
    GfxColor color = GetBackgroundColor();
    const bool linear = GetActiveColorSpace() == 1 || (IsGfxDeviceCreated() && GetGfxDevice().GetSRGBWrite());
    if (linear)
    {
        color.r = CameraGammaToLinear(color.r);
        color.g = CameraGammaToLinear(color.g);
        color.b = CameraGammaToLinear(color.b);
    }
    return color;
}

namespace
{
// The hooks sit in a function-local static, so they exist even when they are set during static
// initialisation.
CameraSkyboxHooks& SkyboxHooks()
{
    static CameraSkyboxHooks s_Hooks;
    return s_Hooks;
}
}

void SetCameraSkyboxHooks(const CameraSkyboxHooks& hooks) { SkyboxHooks() = hooks; }
void SetCameraCullingGroupsHook(CameraCullingGroupsHook hook) { g_CameraCullingGroupsHook = hook; }

// There are four slots, called in slot order. A hook already present is not added again, and when
// all four are taken the call changes nothing.
void AddCameraAfterSceneHook(CameraAfterSceneHook hook)
{
    for (CameraAfterSceneHook h : g_CameraAfterSceneHooks)
        if (h == hook)
            return;
    for (CameraAfterSceneHook& h : g_CameraAfterSceneHooks)
        if (h == nullptr)
        {
            h = hook;
            return;
        }
}

// The slot is emptied and the others stay where they are, so a hook added later may take this
// place and run before older ones.
void RemoveCameraAfterSceneHook(CameraAfterSceneHook hook)
{
    for (CameraAfterSceneHook& h : g_CameraAfterSceneHooks)
        if (h == hook)
            h = nullptr;
}
namespace
{
CameraBeforeRenderHook g_CameraBeforeRenderHooks[2] = {};
}  // namespace

// Both slots are replaced together. Passing null for one leaves that slot unused.
void SetCameraBeforeRenderHooks(CameraBeforeRenderHook first, CameraBeforeRenderHook second)
{
    g_CameraBeforeRenderHooks[0] = first;
    g_CameraBeforeRenderHooks[1] = second;
}

void AddCameraPerFrameCallback(CameraPerFrameCallback callback)
{
    // The callbacks are kept in the engine's registry and run when a camera is rendered on demand.
    // The check keeps a callback from being called twice per render.
    CallbackArray1<Camera*>& callbacks = GetEngineCallbackRegistry().cameraRenderedOnDemand;
    if (!callbacks.IsRegistered(callback))
        callbacks.Register(callback);
}

void RemoveCameraPerFrameCallback(CameraPerFrameCallback callback)
{
    GetEngineCallbackRegistry().cameraRenderedOnDemand.Unregister(callback);
}

void InvokeBeforeRenderHooks()
{
    for (CameraBeforeRenderHook hook : g_CameraBeforeRenderHooks)
        if (hook != nullptr)
            hook();
}

void InvokeCameraPerFrameCallbacks(Camera& camera)
{
    GetEngineCallbackRegistry().cameraRenderedOnDemand.Invoke(&camera);
}

void SetCameraLODFrameDeltaSource(CameraLODFrameDeltaFunction source) { g_CameraLODFrameDelta = source; }
// Without a source the LOD fades are asked for with a time step of 0.
float GetCameraLODFrameDelta() { return g_CameraLODFrameDelta != nullptr ? g_CameraLODFrameDelta() : 0.0f; }

Material* Camera::GetSkyboxMaterial() const
{
    return SkyboxHooks().settingsMaterial != nullptr ? SkyboxHooks().settingsMaterial() : nullptr;
}

// Draws only for a camera that clears to the skybox, and only with both a draw hook and a
// material. Clear makes the matching choice about the colour.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != kSkybox || SkyboxHooks().draw == nullptr)
        return;
    Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    SkyboxHooks().draw(material, *this);
}

void Camera::Clear(bool colorOnly)
{
    uint32_t bits = 0;
    GfxColor color = GetClearColor();
    // A skybox camera without a material counts as one with a solid colour, so its background is
    // still cleared.
    const bool sky = m_ClearFlags == kSkybox && GetSkyboxMaterial() != nullptr;
    if (sky)
    {
        // The sky covers the colour: only depth and stencil are cleared.
        color = GfxColor(0, 0, 0, 0);
        bits = 6;
    }
    else
    {
        // Bit 1 stands for colour and 6 for depth with stencil, so 7 clears everything. Other
        // flags return without touching the target.
        switch (m_ClearFlags)
        {
            case kSkybox:
            case kSolidColor: bits = 7; break;
            case kDepthOnly: bits = 6; break;
            default: return;
        }
    }
    // This leaves 1 for a solid colour. For a skybox or depth-only camera it leaves 0.
    if (colorOnly)
        bits &= 1u;
    GfxDevice& device = GetGfxDevice();
    int px[4];
    ComputeViewportPixels(px);
    // A clear is not limited by the viewport, so the scissor keeps it inside the camera's
    // rectangle. It is switched off again for the draws that follow.
    device.SetScissorRect(RectInt{px[0], px[1], px[2], px[3]});
    device.Clear(bits, color, 1.0f, 0);
    device.DisableScissor();
}

void Camera::CopyFrom(const Camera* other)
{
    if (other == nullptr)
    {
        CameraLogFormat(__FILE__, __LINE__, kError, GetInstanceID(), "Camera to copy from must not be null");
        return;
    }
    GameObject* mine = GetGameObjectPtr();
    GameObject* theirs = other->GetGameObjectPtr();
    if (mine != nullptr && theirs != nullptr)
    {
        Transform* to = mine->QueryComponent<Transform>();
        Transform* from = theirs->QueryComponent<Transform>();
        if (to != nullptr && from != nullptr)
        {
            // Local values are copied, so under different parents the two cameras can still end up
            // in different places.
            to->SetLocalScale(from->GetLocalScale());
            to->SetLocalPosition(from->GetLocalPosition());
            to->SetLocalRotation(from->GetLocalRotation());
        }
    }
    m_ClearFlags = other->m_ClearFlags;
    m_BackGroundColor = other->m_BackGroundColor;
    m_ProjectionMatrixMode = other->m_ProjectionMatrixMode;
    m_SensorSize = other->m_SensorSize;
    m_LensShift = other->m_LensShift;
    m_GateFitMode = other->m_GateFitMode;
    m_FocalLength = other->m_FocalLength;
    m_NormalizedViewPortRect = other->m_NormalizedViewPortRect;
    m_NearClip = other->m_NearClip;
    m_FarClip = other->m_FarClip;
    m_FieldOfView = other->m_FieldOfView;
    m_Orthographic = other->m_Orthographic;
    m_OrthographicSize = other->m_OrthographicSize;
    m_Depth = other->m_Depth;
    m_CullingMask = other->m_CullingMask;
    m_RenderingPath = other->m_RenderingPath;
    m_TargetTexture = other->m_TargetTexture;
    m_TargetEye = other->m_TargetEye;
    m_HDR = other->m_HDR;
    m_AllowMSAA = other->m_AllowMSAA;
    m_OcclusionCulling = other->m_OcclusionCulling;
    m_DepthTextureMode = other->m_DepthTextureMode;
    // The aspect goes along with its implicit flag, so a fixed aspect stays fixed in the copy and
    // a computed one goes on following the viewport.
    m_Aspect = other->m_Aspect;
    m_ImplicitAspect = other->m_ImplicitAspect;
    m_DirtyProjection = true;
}

void SetCameraScriptingHooks(const CameraScriptingHooks& hooks)
{
    g_CameraScriptingHooks = hooks;
}

void SetCameraCullStartHook(CameraCullStartFunction hook)
{
    g_CameraCullStartHook = hook;
}

void InstallCameraRenderTextureHooks()
{
    // Connects the render texture code to the cameras through function pointers. From then on a
    // released texture or surface is taken off the cameras that use it.
    RenderTextureEnvironment& env = GetRenderTextureEnvironment();
    env.renderTextureReleased = &Camera::OnRenderTextureReleased;
    env.renderSurfaceReleased = &Camera::OnRenderSurfaceReleased;
    // Returns false and leaves both sizes alone when no camera is current.
    env.currentCameraPixelSize = [](int& width, int& height) {
        Camera* camera = GetRenderManager().GetCurrentCamera();
        if (camera == nullptr)
            return false;
        float rect[4];
        camera->GetScreenViewportRect(rect);
        width = static_cast<int>(rect[2]);
        height = static_cast<int>(rect[3]);
        return true;
    };
}

int GetCameraActiveTier()
{
    const int tier = GetGraphicsCaps().activeGraphicsTier;
    // The tier is used as an index into the settings, so a value out of range falls back to tier
    // 0.
    return tier >= 0 && tier < GraphicsSettings::kTierCount ? tier : 0;
}

int GetCameraTierRenderingPath()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Without graphics settings the answer is 1, the forward path.
    return settings != nullptr ? settings->GetTierSettings(GetCameraActiveTier()).renderingPath : 1;
}

// Starts from the camera's choice, or the tier's if it is negative, and falls back to forward
// where the device or the projection rules the choice out. A camera set to 3 that is orthographic
// ends up with 1.
int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath < 0 ? GetCameraTierRenderingPath() : m_RenderingPath;
    // Deferred shading where the device can hold its G-buffer, the light
    // pre-pass where it has the memory; else both fall back to forward.
    if (path == 3 && !GetGraphicsCaps().supportsDeferred)
        path = 1;
    if (path == 2 && !GetGraphicsCaps().supportsLegacyDeferred)
        path = 1;
    // The light passes rebuild positions from perspective depth along view
    // rays: an orthographic or oblique-clipped projection cannot be undone so.
    if (path == 2 || path == 3)
    {
        if (m_Orthographic)
            return 1;
        const Matrix4x4f projection = GetProjectionMatrix();
        // These are the same two terms that SetProjectionMatrix tests for an oblique near plane.
        if (projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
            return 1;
    }
    return path;
}

// An entry is identified by callback, user data and kind together. The same function may be added
// twice with different data, but an equal entry is added once.
void Camera::AddRenderEventCallback(RenderEventCallback callback, void* userData, int kind)
{
    const RenderEventEntry entry{callback, userData, kind};
    if (std::find(m_RenderEventCallbacks.begin(), m_RenderEventCallbacks.end(), entry) == m_RenderEventCallbacks.end())
        m_RenderEventCallbacks.push_back(entry);
}

void Camera::RemoveRenderEventCallback(RenderEventCallback callback, void* userData, int kind)
{
    const RenderEventEntry entry{callback, userData, kind};
    auto at = std::find(m_RenderEventCallbacks.begin(), m_RenderEventCallbacks.end(), entry);
    // Erasing keeps the order of the remaining entries, which is the order in which they are
    // called.
    if (at != m_RenderEventCallbacks.end())
        m_RenderEventCallbacks.erase(at);
}

// Both hooks are set together: one runs a camera's buffers at an event, the other lets go of them
// when the camera is cleaned up.
void Camera::SetCommandBufferHooks(CommandBufferEventHook run, CommandBufferCleanupHook cleanup)
{
    s_CameraCommandBufferRun = run;
    s_CameraCommandBufferCleanup = cleanup;
}

// Runs the command buffers for a slot first and the registered callbacks after them. Callers must
// check that the camera is alive afterwards, since either may destroy it.
void Camera::InvokeCameraEvent(int slot, RenderNodeQueue* nodes)
{
    if (s_CameraCommandBufferRun != nullptr)
    {
        const int32_t id = GetInstanceID();
        s_CameraCommandBufferRun(*this, slot, nodes);
        if (dynamic_cast<Camera*>(Object::IDToPointer(id)) != this)
            return;
    }
    // Three slots have registered callbacks: 16 maps to kind 0, 10 to kind 1 and 17 to kind 2. At
    // the other slots only the command buffers run.
    const int kind = slot == 16 ? 0 : slot == 10 ? 1 : slot == 17 ? 2 : -1;
    if (kind < 0)
        return;
    // A copy: a callback may add or remove callbacks.
    const std::vector<RenderEventEntry> entries = m_RenderEventCallbacks;
    const int32_t self = GetInstanceID();
    for (const RenderEventEntry& e : entries)
    {
        if (e.kind != kind)
            continue;
        e.callback(*this, e.userData);
        if (!CameraIsAlive(*this, self))
            return;
    }
}

// Filters are kept by instance id in the order they were added, each once. An id, unlike a
// pointer, does not dangle when the behaviour is destroyed.
void Camera::AddImageFilter(int32_t behaviourID)
{
    if (std::find(m_ImageFilters.begin(), m_ImageFilters.end(), behaviourID) == m_ImageFilters.end())
        m_ImageFilters.push_back(behaviourID);
}

void Camera::RemoveImageFilter(int32_t behaviourID)
{
    m_ImageFilters.erase(std::remove(m_ImageFilters.begin(), m_ImageFilters.end(), behaviourID), m_ImageFilters.end());
}

void RegisterCameraClass()
{
    // The variable remembers the registration already made, so a repeated call returns without
    // registering the class twice.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Camera::s_TypeRecord, {"Camera", "", 20, TypeOf<Behaviour>(), false, true}, &ProduceObjectOfClass<Camera>, sizeof(Camera), "Camera",
        &RegisterCameraAnimationBindings, nullptr, &UnregisterCameraAnimationBindings);
    // Transfer knows the field only as "orthographic". The rename lets data that carries the other
    // spelling reach it.
    RegisterSerializedFieldRename("Camera", "is ortho graphic", "orthographic");
    // Hooked up along with the class, so the release callbacks are in place once cameras can be
    // produced from it.
    InstallCameraRenderTextureHooks();
}
