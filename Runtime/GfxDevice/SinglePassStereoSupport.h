// The stereo support every device holds: per-eye matrices, a saved copy,
// the stereo-enabled flag and the single-pass mode.  The camera code drives
// it; without a stereo display it only keeps the matrices and passes draws
// through once.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// How a back end applies per-eye state (viewport, scissor, constants, the
// per-eye draw).
class ISinglePassStereoImpl
{
public:
    virtual ~ISinglePassStereoImpl() = default;
    virtual void SetStereoViewport(const RectInt& rect) = 0;
    virtual void SetStereoScissorRect(const RectInt& rect) = 0;
    // Marks the scissor enabled for the eyes' rectangles.
    virtual void EnableStereoScissor() = 0;
};

class SinglePassStereoSupport
{
public:
    struct EyeMatrices
    {
        Matrix4x4f view;
        Matrix4x4f projection;
        Matrix4x4f viewProjection;
        Matrix4x4f inverseProjection;
        Matrix4x4f inverseView;
        Matrix4x4f previousViewProjection;
        Matrix4x4f inverseViewProjection;
        float eyeVector[4];
    };

    SinglePassStereoSupport();
    void Init(ISinglePassStereoImpl* impl, GfxDevice* device);

    void SetStereoEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsStereoEnabled() const { return m_Enabled; }
    int GetMode() const { return m_Mode; }
    void SwitchMode(int mode) { m_Mode = mode; }
    int GetCurrentEye() const { return m_CurrentEye; }
    void SwitchEye(int eye) { m_CurrentEye = EyeIndex(eye); }

    // kind 0 projection, 1 view; the derived matrices follow.
    void SetEyeMatrix(int eye, int kind, const Matrix4x4f& matrix);
    // The eye's view-projection from its stored projection and view.
    Matrix4x4f GetViewProjection(int eye) const;
    // Copies one stored matrix out; an unknown kind logs and leaves out alone.
    void GetEyeMatrixOfType(int eye, int kind, Matrix4x4f* out) const;
    void SetEyeVector(int eye, const float* value);
    const EyeMatrices& GetEye(int eye) const { return m_Eyes[EyeIndex(eye)]; }

    void SaveMatrices();
    void RestoreMatrices();
    bool HasSavedMatrices() const { return m_Saved; }

    // The draw of DrawBuffers: once without stereo.
    template<class Draw>
    void DrawBuffers(Draw&& draw)
    {
        draw();
    }

private:
    static int EyeIndex(int eye) { return eye == 1 ? 1 : 0; }
    void Derive(EyeMatrices& eye);

    ISinglePassStereoImpl* m_Impl = nullptr;
    GfxDevice* m_Device = nullptr;
    EyeMatrices m_Eyes[2];
    EyeMatrices m_SavedEyes[2];
    bool m_Saved = false;
    bool m_Enabled = false;
    int m_Mode = 0;
    int m_CurrentEye = 0;
};
