// The immediate-mode GL calls scripts make by name: the matrix stacks over
// the device's matrices, the orthographic load, the device projection,
// primitives and clears.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"

namespace
{
// The stereo matrices the stacks keep per eye: projection, view and the
// non-jittered projection.
constexpr int kGLStereoKinds[3] = {0, 1, 4};

bool GLDeviceIsStereo(GfxDevice& device) { return device.IsStereoEnabled(); }
} // namespace

void GL_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    GetMatrixStack(kMatrixStackWorld).Push(device.GetWorldMatrix());
    GetMatrixStack(kMatrixStackView).Push(device.GetViewMatrix());
    GetMatrixStack(kMatrixStackProjection).Push(device.GetProjectionMatrix());
    if (!GLDeviceIsStereo(device))
        return;
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
        {
            Matrix4x4f m;
            device.GetStereoMatrixOfType(eye, kGLStereoKinds[k], &m);
            GetMatrixStack(kMatrixStackStereoFirst + eye * 3 + k).Push(m);
        }
}

void GL_PopMatrix()
{
    GfxDevice& device = GetGfxDevice();
    MatrixStack& world = GetMatrixStack(kMatrixStackWorld);
    MatrixStack& view = GetMatrixStack(kMatrixStackView);
    MatrixStack& projection = GetMatrixStack(kMatrixStackProjection);
    world.Pop();
    view.Pop();
    projection.Pop();
    device.SetProjectionMatrix(projection.GetTop());
    device.SetViewMatrix(view.GetTop());
    device.SetWorldMatrix(world.GetTop());
    if (!GLDeviceIsStereo(device))
        return;
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
        {
            MatrixStack& stack = GetMatrixStack(kMatrixStackStereoFirst + eye * 3 + k);
            stack.Pop();
            device.SetStereoMatrix(eye, kGLStereoKinds[k], stack.GetTop());
        }
}

void GL_LoadOrtho()
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    if (!GLDeviceIsStereo(device))
        return;
    for (int eye = 0; eye < 2; ++eye)
    {
        device.SetStereoMatrix(eye, 0, device.GetProjectionMatrix());
        device.SetStereoMatrix(eye, 1, identity);
        device.SetStereoMatrix(eye, 4, identity);
    }
}

void GL_GetGPUProjectionMatrix_Injected(const Matrix4x4f* projection, int32_t renderIntoTexture, Matrix4x4f* out)
{
    if (projection == nullptr || out == nullptr)
        return;
    Matrix4x4f m = *projection;
    const bool flipped = GetGraphicsCaps().usesOpenGLTextureCoords;
    GetGfxDevice().CalculateDeviceProjectionMatrix(m, flipped, !flipped && renderIntoTexture != 0);
    *out = m;
}

void GL_Begin(int32_t mode)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        int primitive = -1;
        switch (mode)
        {
        case 1: primitive = 3; break;
        case 2: primitive = 4; break;
        case 4: primitive = 0; break;
        case 5: primitive = 1; break;
        case 7: primitive = 2; break;
        default: break;
        }
        if (primitive < 0)
        {
            *exception = CreateArgumentException("Invalid mode for GL.Begin: %i", mode);
            return;
        }
        GetGfxDevice().ImmediateBegin(primitive);
    });
}

void GL_End() { GetGfxDevice().ImmediateEnd(); }

void GL_GLClear_Injected(int32_t clearDepth, int32_t clearColor, const ColorRGBAf* color, float depth)
{
    const uint32_t flags = (clearColor != 0 ? 1u : 0u) | (clearDepth != 0 ? 6u : 0u);
    const GfxColor c = color != nullptr ? GfxColor(color->r, color->g, color->b, color->a) : GfxColor();
    GraphicsHelper::Clear(flags, c, depth, 0, GetDefaultPassContext());
}

void GL_Vertex3(float x, float y, float z) { GetGfxDevice().ImmediateVertex(x, y, z); }
void GL_TexCoord3(float x, float y, float z) { GetGfxDevice().ImmediateTexCoordAll(x, y, z); }

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::PushMatrix", GL_PushMatrix)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::PopMatrix", GL_PopMatrix)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::LoadOrtho", GL_LoadOrtho)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::GetGPUProjectionMatrix_Injected", GL_GetGPUProjectionMatrix_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::Begin", GL_Begin)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::End", GL_End)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::GLClear_Injected", GL_GLClear_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::Vertex3", GL_Vertex3)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GL::TexCoord3", GL_TexCoord3)
