// The single-pass stereo record of a graphics device: per-eye matrices in
// a main-thread copy and in the constant-buffer images shaders read
// ("ZeruzStereoGlobals" for both eyes at once, "ZeruzStereoGlobals_LeftRight"
// per eye), eye viewports and scissor rectangles, the current eye, the
// single-pass mode and the eye mask.  The back end does the uploads and the
// per-eye draws through StereoBackEnd; the default back end does nothing.
// Without a stereo display the mode stays 0 and only the mono paths run.
//
// Thread rule: owned by its device; the main-thread copy on the main
// thread, the images on the thread that drives the device.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

// Kinds of stereo matrix: indices of the device's built-in matrix table.
enum StereoStateMatrixKind
{
    kStereoKindProjection = 0,
    kStereoKindView = 1,
    kStereoKindInverseView = 2,
    kStereoKindViewProjection = 3,
    kStereoKindWorldToCamera = 4,
    kStereoKindCameraToWorld = 5,
    kStereoKindCameraProjection = 16,
    kStereoKindCameraInverseProjection = 17,
};

// The image shaders see, each field for the first then the second eye.
struct StereoConstantImage
{
    Matrix4x4f projection[2];  // device form
    Matrix4x4f view[2];
    Matrix4x4f inverseView[2];
    Matrix4x4f viewProjection[2];
    Matrix4x4f cameraProjection[2];
    Matrix4x4f cameraInverseProjection[2];
    Matrix4x4f worldToCamera[2];
    Matrix4x4f cameraToWorld[2];
    float worldSpaceCameraPos[2][4];
    float eyeScaleOffset[2][4];
};
static_assert(sizeof(StereoConstantImage) == 1088, "the layout shaders read");

struct StereoDrawArguments
{
    int32_t topology = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t baseVertex = 0;
    int32_t instanceCount = 1;
};

// What a back end does for stereo.  Set 0 is the both-eyes image, set 1
// the per-eye image.
class StereoBackEnd
{
public:
    virtual ~StereoBackEnd() = default;
    virtual void ApplyEyeViewport(const RectInt& rect) = 0;
    virtual void SetEyeScissorRects(const RectInt& first, const RectInt& second) = 0;
    virtual void ApplyEyeScissor(const RectInt& rect) = 0;
    virtual void SetActiveEye(int eye, bool afterDraw) = 0;
    virtual void RegisterConstantBuffer(int set, const char* name, const StereoConstantImage& image) = 0;
    virtual void UploadConstantBuffer(int set, const StereoConstantImage& image) = 0;
    virtual void UpdateConstantBufferMatrix(int set, size_t offset, const Matrix4x4f& matrix) = 0;
    virtual void UpdateConstantBufferVector(int set, size_t offset, const float value[4]) = 0;
    virtual void DrawStereo(const StereoDrawArguments& arguments, bool partialEye) = 0;
    // Whether the back end reads the eye index from arrays.
    bool usesEyeIndexArrays = false;
};

// The back end of a device that installs none: every operation is empty.
class DefaultGfxDeviceImpl : public StereoBackEnd
{
public:
    void ApplyEyeViewport(const RectInt&) override {}
    void SetEyeScissorRects(const RectInt&, const RectInt&) override {}
    void ApplyEyeScissor(const RectInt&) override {}
    void SetActiveEye(int, bool) override {}
    void RegisterConstantBuffer(int, const char*, const StereoConstantImage&) override {}
    void UploadConstantBuffer(int, const StereoConstantImage&) override {}
    void UpdateConstantBufferMatrix(int, size_t, const Matrix4x4f&) override {}
    void UpdateConstantBufferVector(int, size_t, const float[4]) override {}
    void DrawStereo(const StereoDrawArguments&, bool) override {}
    static DefaultGfxDeviceImpl& Get();
};

class StereoState
{
public:
    StereoState();

    // At device construction: the back end (null keeps the current one)
    // and the device, the eye scale-offsets, the registered buffers, mode
    // 0, eye 2, mask 3.
    void InitStereo(StereoBackEnd* backEnd, GfxDevice* device);

    // Eye 0 first, 1 second, 2 both (the mono image).
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix);
    // Leaves *out unchanged (with the error) for an unsupported kind.
    void GetStereoMatrix(int eye, int kind, Matrix4x4f* out) const;
    void UpdateStereoMatrices(int eye);

    void SetStereoViewport(int eye, const RectInt& rect, bool defer = false);
    const RectInt& GetStereoViewport(int eye) const { return m_EyeViewports[Slot(eye)]; }
    void SetStereoScissorRects(const RectInt& first, const RectInt& second);

    void SaveStereoConstants();
    void RestoreStereoConstants();
    bool AreConstantsSaved() const { return m_Saved; }

    // Only acts when the mode changes.
    void SetStereoRenderingMode(int mode);
    int GetStereoRenderingMode() const { return m_Mode; }
    void SetEyeMask(int mask) { m_EyeMask = mask; }
    int GetEyeMask() const { return m_EyeMask; }
    int GetCurrentEye() const { return m_CurrentEye; }
    void SetBroadcastMono(bool broadcast) { m_BroadcastMono = broadcast; }
    void SetScissorEnabled(bool enabled) { m_ScissorEnabled = enabled; }

    // Around every draw, and the draw by mode.
    void BeforeStereoDraw();
    void AfterStereoDraw();
    void StereoDraw(const StereoDrawArguments& arguments);

    const StereoConstantImage& GetMonoImage() const { return m_Mono; }
    const StereoConstantImage& GetPerEyeImage() const { return m_PerEye; }
    StereoBackEnd& GetBackEnd() const { return *m_BackEnd; }

private:
    struct EyeMatrices
    {
        Matrix4x4f deviceProjection, view, unused0, unused1, viewProjection, cameraProjection, cameraInverseProjection, worldToCamera,
            cameraToWorld, projection;
    };
    static int Slot(int eye) { return eye == 1 ? 1 : 0; }
    void SetImageMatrix(int eye, int kind, const Matrix4x4f& matrix);
    void SwitchEye();
    void ApplyViewport(const RectInt& rect);

    StereoConstantImage m_Mono;
    StereoConstantImage m_PerEye;
    StereoConstantImage m_SavedPerEye;
    RectInt m_EyeViewports[2];
    RectInt m_EyeScissors[2];
    EyeMatrices m_Eyes[2];
    int m_CurrentEye = 2;
    int m_Mode = 0;
    int m_EyeMask = 3;
    StereoBackEnd* m_BackEnd;
    GfxDevice* m_Device = nullptr;
    bool m_BroadcastMono = false;
    bool m_Saved = false;
    bool m_PartialEye = false;
    bool m_ScissorEnabled = false;
};
