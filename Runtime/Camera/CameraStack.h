// Consecutive cameras that draw into the same place form a camera stack;
// per stack it is decided once whether the cameras draw straight into the
// final target or into an intermediate texture the stack shares.  Main
// thread only.
#pragma once
#include <cstdint>
#include <vector>

class Camera;
struct RenderSurfaceBase;
class RenderTexture;

struct CameraTargetDesc
{
    float rect[4] = {0, 0, 1, 1};
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* colorBuffers[8] = {};
    RenderSurfaceBase* depthBuffer = nullptr;
    int32_t customBufferCount = 0;
    bool stereo = false;
    int32_t singlePassStereoMode = 0;

    // The buffer count and the stereo mode are not compared.
    bool operator==(const CameraTargetDesc& o) const;
    bool operator!=(const CameraTargetDesc& o) const { return !(*this == o); }
};

struct CameraStack
{
    std::vector<int32_t> cameras;
    CameraTargetDesc desc;
    bool imageEffects = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool commandBuffers = false;
};

enum CameraStackTargetType : int32_t
{
    kCameraTargetIntermediate = 0,
    kCameraTargetOwn = 1,
    kCameraTargetBackBuffer = 2,
};

CameraTargetDesc GetCameraTargetDesc(const Camera& camera);
void BuildCameraStacks(const std::vector<int32_t>& cameras, std::vector<CameraStack>& stacks);
// The current quality level's anti-aliasing, 1..8; 1 without multisampling.
int GetQualityMSAASamples();
// The graphics tier's HDR switch (false without graphics settings).
bool GetCameraStackTierHDR();

class CameraStackRenderingState
{
public:
    enum { kBuiltinTemporaryCount = 20 };

    CameraStackRenderingState() = default;
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;
    ~CameraStackRenderingState() { ReleaseTemporaries(); }

    void BeginStack(const CameraStack& stack, bool isStackStart);
    void InitForSingleCamera(Camera& camera);
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    int32_t GetTargetType() const { return m_TargetType; }
    bool IsLastCamera() const { return m_CurrentCamera != nullptr && m_CurrentCamera == m_LastCamera; }
    bool NeedsPreviousContents() const;
    RenderTexture* GetFinalTarget() const;
    // Where the current camera draws: its own target, the back buffer
    // (null) or the stack texture at the texture index, the stack textures
    // made on first use from the pool.
    RenderTexture* GetCurrentTarget();
    // The target filters run from (intermediate) and into (not): the stack
    // texture, except that the last camera's final filters write its own
    // target (null: the back buffer).
    RenderTexture* GetTargetForCamera(bool intermediate);
    int32_t GetTextureIndex() const { return m_TextureIndex; }
    void SetTextureIndex(int32_t index) { m_TextureIndex = index; }
    RenderTexture* GetBuiltinTemporary(int type) const;
    // The built-in temporary of the type, taken from the pool on first
    // request (type 1: the active render texture, never pooled).
    RenderTexture* CreateBuiltinTemporary(int type, int width, int height, int depthFormat, int colorFormat, int antiAliasing, uint32_t flags,
                                          int readWrite);
    // Gives the built-in temporaries and the stack textures back to the pool.
    void ReleaseTemporaries();
    void SetExplicitTarget(RenderTexture* texture) { m_ExplicitTarget = texture; }
    // The stack's cameras draw part of their target: its textures are the
    // size of the cameras' pixel rectangle, which they fill.
    bool DrawsPartOfTarget() const;
    bool IsCameraSizedStackTexture(const RenderTexture* texture) const;

private:
    int32_t DetermineTargetType() const;
    bool UsesDynamicScaling() const;
    void CreateStackTextures();

    RenderTexture* m_BuiltinTemporaries[kBuiltinTemporaryCount] = {};
    int32_t m_TargetType = kCameraTargetBackBuffer;
    Camera* m_CurrentCamera = nullptr;
    Camera* m_FirstCamera = nullptr;
    Camera* m_LastCamera = nullptr;
    CameraTargetDesc m_Desc;
    RenderTexture* m_ExplicitTarget = nullptr;
    bool m_ImageEffects = false, m_HDR = false, m_Deferred = false, m_MSAA = false, m_DynamicResolution = false;
    bool m_IsStackStart = false;
    bool m_CommandBuffers = false;
    std::vector<RenderTexture*> m_StackTextures;
    int32_t m_TextureIndex = 0;
};

// An on-demand render's own stack state for one camera: the render
// manager's current camera and stack come back, and the state's
// temporaries go back to the pool, when the scope ends.
class CameraStackScope
{
public:
    explicit CameraStackScope(Camera& camera);
    ~CameraStackScope();
    CameraStackScope(const CameraStackScope&) = delete;
    CameraStackScope& operator=(const CameraStackScope&) = delete;
    CameraStackRenderingState& GetState() { return m_State; }

private:
    CameraStackRenderingState m_State;
    // By id: the render in the scope may destroy the camera it interrupted.
    int32_t m_SavedCameraId;
    CameraStackRenderingState* m_SavedStack;
};

// The built-in temporary of the current stack for a type, or null.
RenderTexture* GetCameraBuiltinTarget(int type);
