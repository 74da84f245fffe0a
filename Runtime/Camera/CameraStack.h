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

    void BeginStack(const CameraStack& stack, bool isStackStart);
    void InitForSingleCamera(Camera& camera);
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    int32_t GetTargetType() const { return m_TargetType; }
    bool IsLastCamera() const { return m_CurrentCamera != nullptr && m_CurrentCamera == m_LastCamera; }
    bool NeedsPreviousContents() const;
    RenderTexture* GetFinalTarget() const;
    RenderTexture* GetBuiltinTemporary(int type) const;
    void SetBuiltinTemporary(int type, RenderTexture* texture);
    void ReleaseTemporaries();
    void SetExplicitTarget(RenderTexture* texture) { m_ExplicitTarget = texture; }

private:
    int32_t DetermineTargetType() const;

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
};

// The built-in temporary of the current stack for a type, or null.
RenderTexture* GetCameraBuiltinTarget(int type);
