// Small main-thread graphics services: clearing the current target (through
// the device, or with the internal clear shader when the device cannot clear
// the viewport alone), the blit quad of image filters and the fixed-depth
// matrix stacks of the immediate-mode layer.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
struct PassApplyContext;

namespace GraphicsHelper
{
// Flags: bit 0 colour, bit 1 depth, bit 2 stencil.
void Clear(uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil, PassApplyContext& context);
// Draws a viewport quad with pass (flags & 7) of the internal clear shader.
void ClearWithShader(uint32_t clearFlags, const GfxColor& color, PassApplyContext& context);
}  // namespace GraphicsHelper

// Whether the viewport is exactly the current target at its mip level.
bool ViewportCoversTarget(GfxDevice& device, int mipLevel = 0);

// Four blit vertices (position, uv) in a quad chunk of the device's dynamic
// vertex buffer; false when the buffer has no room.
bool FillBlitQuad(GfxDevice& device, bool flipVertically, float x, float y, float width, float height);
// Draws the chunk FillBlitQuad filled for the shader's channels.
void DrawBlitQuad(GfxDevice& device, uint32_t shaderChannels);

class MatrixStack
{
public:
    static constexpr int kMaxDepth = 16;
    MatrixStack();
    void Push(const Matrix4x4f& matrix);
    void Pop();
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int32_t m_Depth = 1;
};

// The nine stacks of the immediate-mode layer: world, view, projection and
// three stereo matrices per eye.
enum MatrixStackKind
{
    kMatrixStackWorld,
    kMatrixStackView,
    kMatrixStackProjection,
    kMatrixStackStereoFirst,
    kMatrixStackCount = kMatrixStackStereoFirst + 6,
};
MatrixStack& GetMatrixStack(int kind);
