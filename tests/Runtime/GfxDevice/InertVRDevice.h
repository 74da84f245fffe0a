// A head-mounted display that is active and otherwise does nothing: one
// square eye texture, identity matrices, no viewports of its own.  Cases
// derive from it and override the one answer they look at.
#pragma once
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Math/Matrix4x4.h"

class InertVRDevice : public IVRDevice
{
public:
    explicit InertVRDevice(int eyeTextureSize = 1) : m_EyeTextureSize(eyeTextureSize) {}

    bool GetActive() const override { return true; }
    bool GetSinglePassStereo() const override { return false; }
    void GetEyeTextureSize(int& width, int& height) const override { width = height = m_EyeTextureSize; }
    int GetEyeTextureDimension() const override { return 2; }
    int GetEyeTextureFormat() const override { return 0; }
    float GetEyeAspect(const float*, int) const override { return 1.0f; }
    Matrix4x4f GetEyeViewMatrix(int) const override { return Matrix4x4f(); }
    Matrix4x4f GetEyeProjectionMatrix(int, float, float) const override { return Matrix4x4f(); }
    bool GetCombinedCullingMatrices(Matrix4x4f&, Matrix4x4f&) const override { return false; }
    bool GetEyeViewport(int, float*) const override { return false; }
    float GetStereoSeparation() const override { return 0.0f; }
    float GetFieldOfViewOverride() const override { return 0.0f; }
    void BeginEye(int, int) override {}
    void EndEye(int) override {}
    void NotifyStereoCameraStarted(bool) override {}

private:
    int m_EyeTextureSize;
};
