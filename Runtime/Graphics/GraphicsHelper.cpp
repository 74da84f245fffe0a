/*
 * Clears the current render target through the device or with a shader-drawn quad, and supplies
 * the blit quad and the matrix stacks. Clear picks its path from viewport coverage, device caps
 * and stereo state; both paths put back the scissor, matrices and culling flag they borrow.
 * FillBlitQuad writes four vertices into the device's shared dynamic buffer and DrawBlitQuad draws
 * that chunk, so a draw must follow a fill that returned true, with no other use of the buffer
 * between them. The matrix stacks are one static set shared by their callers, without locking.
 */
#include "Runtime/Graphics/GraphicsHelper.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Position and the first texture coordinate set.
StaticVertexFormat s_BlitVertexFormat(17u);

// The field order is the GPU layout: the position takes bytes 0 to 11 and the texture coordinate
// starts at byte 12, the same offsets DrawBlitQuad spells out in its fallback format.
struct BlitVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(BlitVertex) == 20, "blit vertices are 20 bytes");
}  // namespace

// Sizes are held at 1 as they shift down: a 5x2 target at level 2 is compared as 1x1, not 1x0. A
// viewport of the right size at another origin does not count as covering.
bool ViewportCoversTarget(GfxDevice& device, int mipLevel)
{
    int w = device.GetCurrentTargetWidth() >> mipLevel;
    int h = device.GetCurrentTargetHeight() >> mipLevel;
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    const RectInt vp = device.GetViewport();
    return vp.x == 0 && vp.y == 0 && vp.width == w && vp.height == h;
}

void GraphicsHelper::Clear(uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil, PassApplyContext& context)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool covers = ViewportCoversTarget(device);
    // A stereo target is cleared eye by eye through the shader, except in
    // the single-pass kind 3, whose device clear reaches both eyes.
    const bool stereo = device.IsStereoEnabled() && device.GetSinglePassStereo() != 3;
    // The scissor is needed just for a partial viewport, so noScissoredClear does not matter when
    // the target is covered; the other two conditions send even a full clear to the shader.
    if ((!covers && caps.noScissoredClear) || stereo || caps.needsShaderClear)
    {
        ClearWithShader(clearFlags, color, context);
        return;
    }
    if (covers)
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }
    // The old scissor state is read before the viewport replaces it. Both the rectangle and the
    // enabled flag are kept, because a scissor that was off must end up off again.
    const bool scissored = device.IsScissorEnabled();
    const RectInt saved = device.GetScissorRect();
    device.SetScissorRect(device.GetViewport());
    device.Clear(clearFlags, color, depth, stencil);
    if (scissored)
        device.SetScissorRect(saved);
    else
        device.DisableScissor();
}

void GraphicsHelper::ClearWithShader(uint32_t clearFlags, const GfxColor& color, PassApplyContext& context)
{
    Shader* shader = Shader::GetClearShader();
    ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return;
    // There is one pass for each combination of the three flag bits, so with exactly 8 passes the
    // masked index below stays in range: colour and stencil give 1 + 4, pass 5. A shader that does
    // not fit returns before any device state is changed, leaving the target uncleared.
    const uint32_t subShaderIndex = shader->GetActiveSubShaderIndex();
    if (subShaderIndex >= parsed->subShaders.size() || parsed->subShaders[subShaderIndex]->passes.size() != 8)
        return;
    GfxDevice& device = GetGfxDevice();
    // These are copies, since the setters below replace the device's current matrices.
    const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
    Matrix4x4f ortho, identity;
    // With identity view and world, this projection stretches the unit square over the whole
    // viewport, whatever camera was set.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    // Each eye draws the same full-target quad.
    const bool stereo = device.IsStereoEnabled();
    if (stereo)
    {
        device.SaveStereoMatrices();
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, 0, ortho);
            device.SetStereoMatrix(eye, 1, identity);
            device.SetStereoMatrix(eye, 4, identity);
        }
    }
    ParsedPass* pass = parsed->subShaders[subShaderIndex]->passes[clearFlags & 7];
    const int channels = pass->ApplyPass(0, context.globalProperties, context, shader, int(subShaderIndex), nullptr, nullptr, nullptr);
    // An inverted winding (mirrored cameras) must not cull the quad.
    const bool backface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(false);
    // A negative channel mask skips the draw but not the restores below, so this must not become
    // an early return.
    if (channels >= 0)
    {
        ImmediateModeState& immediate = device.GetImmediateModeState();
        immediate.Begin(kImmediateQuads, uint32_t(channels), true);
        immediate.Color(color.r, color.g, color.b, color.a);
        immediate.Vertex(0.0f, 0.0f, -100.0f);
        immediate.Vertex(0.0f, 1.0f, -100.0f);
        immediate.Vertex(1.0f, 1.0f, -100.0f);
        immediate.Vertex(1.0f, 0.0f, -100.0f);
        immediate.End();
    }
    device.SetUserBackfaceMode(backface);
    if (stereo)
        device.RestoreStereoMatrices();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

bool FillBlitQuad(GfxDevice& device, bool flipVertically, float x, float y, float width, float height)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    if (!vbo.GetChunk(sizeof(BlitVertex), 4, 2, 0, kImmediateQuads, &vertices, &indices) || vertices == nullptr)
        return false;
    float a = y, b = y + height;
    // Swapping the v coordinates mirrors the image without touching positions or winding: y 0.25
    // and height 0.5 give v 0.75 to the vertices at y 0 and 0.25 to those at y 1.
    if (flipVertically)
    {
        const float t = a;
        a = b;
        b = t;
    }
    BlitVertex* v = static_cast<BlitVertex*>(vertices);
    v[0] = BlitVertex{0.0f, 0.0f, 0.1f, x, a};
    v[1] = BlitVertex{0.0f, 1.0f, 0.1f, x, b};
    v[2] = BlitVertex{1.0f, 1.0f, 0.1f, x + width, b};
    v[3] = BlitVertex{1.0f, 0.0f, 0.1f, x + width, a};
    vbo.ReleaseChunk(4, 0);
    return true;
}

void DrawBlitQuad(GfxDevice& device, uint32_t shaderChannels)
{
    MeshVertexFormat* format = s_BlitVertexFormat.GetVertexFormat();
    if (format == nullptr)
    {
        // Before the device resolved the static formats: the same layout.
        ChannelInfo channels[kVertexChannelCount];
        channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        channels[kVertexChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatFloat, 2};
        format = GetMeshVertexFormatManager().GetVertexFormat(channels);
    }
    device.GetDynamicVBO().DrawChunk(format->GetVertexDeclaration(device, shaderChannels));
}

MatrixStack::MatrixStack()
{
    m_Matrices[0].SetIdentity();
}

// The depth starts at 1, so 15 pushes fit in the 16 slots. The next one is refused with an error,
// and its matching Pop then removes an earlier level.
void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kMaxDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

// The bottom level cannot be popped, which keeps the index in GetTop from going below 0.
void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

// A kind outside 0 to 8 gets the world stack instead of reading past the array.
MatrixStack& GetMatrixStack(int kind)
{
    static MatrixStack s_Stacks[kMatrixStackCount];
    return s_Stacks[kind >= 0 && kind < kMatrixStackCount ? kind : 0];
}
