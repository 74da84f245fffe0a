/*
 * Keeps stereo matrices as plain per-eye copies for reading back and as two constant images,
 * m_Mono for eye 2 and m_PerEye for the others. Setters store the matrix, then SetImageMatrix
 * mirrors it into the image and uploads the changed fields at their byte offsets. InitStereo
 * registers the images and sets the starting mode. Around a draw, BeforeStereoDraw blanks the eye
 * missing from the mask in modes 2 and 3, StereoDraw issues the draws, and AfterStereoDraw puts
 * the constants back.
 */
#include "Runtime/GfxDevice/StereoState.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
const char kMonoBufferName[] = "ZeruzStereoGlobals";
const char kPerEyeBufferName[] = "ZeruzStereoGlobals_LeftRight";

Matrix4x4f ZeroMatrix()
{
    Matrix4x4f m;
    std::memset(m.m_Data, 0, sizeof m.m_Data);
    return m;
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

void SetVector(float out[4], float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// The field must lie inside the image, because its distance in bytes from the start tells the back
// end where to write in the constant buffer.
size_t OffsetOf(const StereoConstantImage& image, const void* field)
{
    return static_cast<size_t>(static_cast<const char*>(field) - reinterpret_cast<const char*>(&image));
}
}  // namespace

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Get()
{
    static DefaultGfxDeviceImpl s_Default;
    return s_Default;
}

StereoState::StereoState() : m_BackEnd(&DefaultGfxDeviceImpl::Get())
{
    std::memset(&m_Mono, 0, sizeof m_Mono);
    std::memset(&m_PerEye, 0, sizeof m_PerEye);
    std::memset(&m_SavedPerEye, 0, sizeof m_SavedPerEye);
    const Matrix4x4f zero = ZeroMatrix();
    for (EyeMatrices& e : m_Eyes)
        e.deviceProjection = e.view = e.unused0 = e.unused1 = e.viewProjection = e.cameraProjection = e.cameraInverseProjection =
            e.worldToCamera = e.cameraToWorld = e.projection = zero;
}

void StereoState::InitStereo(StereoBackEnd* backEnd, GfxDevice* device)
{
    // A null back end keeps the current one, which the constructor set to the default, so calls
    // through m_BackEnd need no null test.
    if (backEnd != nullptr)
        m_BackEnd = backEnd;
    m_Device = device;
    for (int i = 0; i < 2; ++i)
        SetVector(m_Mono.eyeScaleOffset[i], 1.0f, 1.0f, 0.0f, 0.0f);
    // Scale in the first two values, offset in the last two. An x of 1 maps to 0.5 for eye 0 and
    // to 0.5 + 0.5 = 1 for eye 1, so the eyes take the left and right halves.
    SetVector(m_PerEye.eyeScaleOffset[0], 0.5f, 1.0f, 0.0f, 0.0f);
    SetVector(m_PerEye.eyeScaleOffset[1], 0.5f, 1.0f, 0.5f, 0.0f);
    m_BackEnd->RegisterConstantBuffer(0, kMonoBufferName, m_Mono);
    m_BackEnd->RegisterConstantBuffer(1, kPerEyeBufferName, m_PerEye);
    // Differs from mode 0, so the call below gets past its early return; as it is not 1 either,
    // the device viewport is not reapplied.
    m_Mode = -1;
    SetStereoRenderingMode(0);
    m_CurrentEye = 2;
    m_EyeMask = 3;
    m_Saved = false;
}

void StereoState::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    EyeMatrices& e = m_Eyes[Slot(eye)];
    switch (kind)
    {
        case kStereoKindProjection:
            e.projection = matrix;
            // Converted in place for the device when there is one, while e.projection keeps the
            // caller's matrix for GetStereoMatrix. The view-projection is not recomputed here: set
            // the view afterwards or call UpdateStereoMatrices.
            e.deviceProjection = matrix;
            if (m_Device != nullptr)
                m_Device->CalculateDeviceProjectionMatrix(e.deviceProjection, GetGraphicsCaps().usesOpenGLTextureCoords,
                                                          m_Device->GetInvertProjectionMatrix());
            break;
        case kStereoKindView:
            e.view = matrix;
            e.viewProjection = Product(e.deviceProjection, e.view);
            break;
        case kStereoKindWorldToCamera: e.worldToCamera = matrix; break;
        case kStereoKindCameraToWorld: e.cameraToWorld = matrix; break;
        case kStereoKindCameraProjection: e.cameraProjection = matrix; break;
        case kStereoKindCameraInverseProjection: e.cameraInverseProjection = matrix; break;
        default: ErrorString("Trying to set an unsupported stereo matrix."); break;
    }
    // With broadcasting on, a view set for eye 2 also becomes the view of eyes 0 and 1. The
    // product is formed for each eye because their projections can differ.
    if (kind == kStereoKindView && eye == 2 && m_BroadcastMono)
    {
        for (int i = 0; i < 2; ++i)
        {
            m_Eyes[i].view = matrix;
            m_Eyes[i].viewProjection = Product(m_Eyes[i].deviceProjection, matrix);
            SetImageMatrix(i, kStereoKindView, matrix);
        }
    }
    SetImageMatrix(eye, kind, matrix);
}

// Writes the matrix into one image and uploads it with whatever is derived from it. Eye 2 goes to
// buffer 0 and any other eye to buffer 1, the numbers used at registration.
void StereoState::SetImageMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    const int set = eye == 2 ? 0 : 1;
    const int slot = Slot(eye);
    StereoConstantImage& image = set == 0 ? m_Mono : m_PerEye;
    auto upload = [&](Matrix4x4f& field) { m_BackEnd->UpdateConstantBufferMatrix(set, OffsetOf(image, &field), field); };
    switch (kind)
    {
        case kStereoKindProjection:
            image.projection[slot] = matrix;
            if (m_Device != nullptr)
                m_Device->CalculateDeviceProjectionMatrix(image.projection[slot], GetGraphicsCaps().usesOpenGLTextureCoords,
                                                          m_Device->GetInvertProjectionMatrix());
            upload(image.projection[slot]);
            break;
        case kStereoKindView:
            image.view[slot] = matrix;
            // A view that cannot be inverted gets identity as its inverse, so the upload below
            // sends defined values.
            if (!Matrix4x4f::Invert3DAffine(matrix, image.inverseView[slot]))
                image.inverseView[slot].SetIdentity();
            upload(image.view[slot]);
            upload(image.inverseView[slot]);
            // Uses the projection already in the image, so the projection should be set first. If
            // P2 replaces P1 after the view V, the image holds P1 * V until the view is set again
            // or UpdateStereoMatrices runs.
            image.viewProjection[slot] = Product(image.projection[slot], image.view[slot]);
            upload(image.viewProjection[slot]);
            break;
        case kStereoKindWorldToCamera:
            image.worldToCamera[slot] = matrix;
            upload(image.worldToCamera[slot]);
            break;
        case kStereoKindCameraProjection:
            image.cameraProjection[slot] = matrix;
            upload(image.cameraProjection[slot]);
            break;
        case kStereoKindCameraInverseProjection:
            image.cameraInverseProjection[slot] = matrix;
            upload(image.cameraInverseProjection[slot]);
            break;
        case kStereoKindCameraToWorld:
            image.cameraToWorld[slot] = matrix;
            upload(image.cameraToWorld[slot]);
            // The camera position is the translation in the fourth column: a camera at (2, 5, -3)
            // gives (2, 5, -3, 1).
            SetVector(image.worldSpaceCameraPos[slot], matrix.Get(0, 3), matrix.Get(1, 3), matrix.Get(2, 3), 1.0f);
            m_BackEnd->UpdateConstantBufferVector(set, OffsetOf(image, image.worldSpaceCameraPos[slot]), image.worldSpaceCameraPos[slot]);
            break;
        default: ErrorString("Invalid param to SetStereoMatrix()"); break;
    }
}

void StereoState::GetStereoMatrix(int eye, int kind, Matrix4x4f* out) const
{
    const EyeMatrices& e = m_Eyes[Slot(eye)];
    const Matrix4x4f* source = nullptr;
    switch (kind)
    {
        case kStereoKindProjection: source = &e.projection; break;
        case kStereoKindView: source = &e.view; break;
        // Built from the device projection, so it can differ from the product of the projection
        // and view returned here.
        case kStereoKindViewProjection: source = &e.viewProjection; break;
        case kStereoKindWorldToCamera: source = &e.worldToCamera; break;
        case kStereoKindCameraToWorld: source = &e.cameraToWorld; break;
        case kStereoKindCameraProjection: source = &e.cameraProjection; break;
        case kStereoKindCameraInverseProjection: source = &e.cameraInverseProjection; break;
        default: break;
    }
    if (source == nullptr)
    {
        ErrorString("Trying to get an unsupported stereo matrix.");
        return;
    }
    if (out != nullptr)
        *out = *source;
}

// Rebuilds the view-projection in both the per-eye copy and the image from what they already hold.
// It is needed after a projection change that no view change follows.
void StereoState::UpdateStereoMatrices(int eye)
{
    const int slot = Slot(eye);
    EyeMatrices& e = m_Eyes[slot];
    e.viewProjection = Product(e.deviceProjection, e.view);
    const int set = eye == 2 ? 0 : 1;
    StereoConstantImage& image = set == 0 ? m_Mono : m_PerEye;
    image.viewProjection[slot] = Product(image.projection[slot], image.view[slot]);
    m_BackEnd->UpdateConstantBufferMatrix(set, OffsetOf(image, &image.viewProjection[slot]), image.viewProjection[slot]);
}

void StereoState::ApplyViewport(const RectInt& rect)
{
    m_BackEnd->ApplyEyeViewport(rect);
}

void StereoState::SetStereoViewport(int eye, const RectInt& rect, bool defer)
{
    m_EyeViewports[Slot(eye)] = rect;
    // Only mode 1 has a single current eye whose viewport is live. Otherwise the rectangle is just
    // stored and takes effect when a later mode change, eye switch or draw applies it.
    if (!defer && m_Mode == 1 && m_CurrentEye == eye)
        ApplyViewport(rect);
}

void StereoState::SetStereoScissorRects(const RectInt& first, const RectInt& second)
{
    m_BackEnd->SetEyeScissorRects(first, second);
    m_EyeScissors[0] = first;
    m_EyeScissors[1] = second;
    m_BackEnd->ApplyEyeScissor(m_EyeScissors[Slot(m_CurrentEye)]);
}

void StereoState::SaveStereoConstants()
{
    m_SavedPerEye = m_PerEye;
    m_Saved = true;
}

void StereoState::RestoreStereoConstants()
{
    // A save must come first, as m_Saved is not consulted. The whole image is uploaded because
    // fields changed since the save are not tracked.
    m_PerEye = m_SavedPerEye;
    m_BackEnd->UploadConstantBuffer(1, m_PerEye);
    m_Saved = false;
}

void StereoState::SetStereoRenderingMode(int mode)
{
    if (mode == m_Mode)
        return;
    // Mode 1 starts at eye 0 with its viewport applied, other nonzero modes only select eye 0, and
    // mode 0 selects eye 2.
    if (mode == 1)
    {
        ApplyViewport(m_EyeViewports[0]);
        m_CurrentEye = 0;
    }
    else if (mode != 0)
        m_CurrentEye = 0;
    else
    {
        // Mode 1 left an eye's viewport on the back end, so the device's own is set again.
        if (m_Mode == 1 && m_Device != nullptr)
            m_Device->SetViewport(m_Device->GetViewport());
        m_CurrentEye = 2;
    }
    m_Mode = mode;
}

void StereoState::SwitchEye()
{
    // Eye 0 goes to 1, and 1 or 2 goes to 0.
    m_CurrentEye = m_CurrentEye == 0 ? 1 : 0;
    ApplyViewport(m_EyeViewports[m_CurrentEye]);
    if (m_ScissorEnabled)
        m_BackEnd->ApplyEyeScissor(m_EyeScissors[m_CurrentEye]);
    m_BackEnd->SetActiveEye(m_CurrentEye, true);
}

void StereoState::BeforeStereoDraw()
{
    const bool oneEye = m_EyeMask == 1 || m_EyeMask == 2;
    if ((m_Mode == 2 || m_Mode == 3) && oneEye)
    {
        m_PartialEye = m_EyeMask != 1;
        // Mask 1 draws eye 0 and hides eye 1; mask 2 does the reverse.
        const int hidden = m_EyeMask == 1 ? 1 : 0;
        const Matrix4x4f zero = ZeroMatrix();
        // Zero matrices collapse the hidden eye's vertices to one point, so nothing of it is
        // rasterised. They go only to the back end; m_PerEye keeps the real values for
        // AfterStereoDraw.
        m_BackEnd->UpdateConstantBufferMatrix(1, OffsetOf(m_PerEye, &m_PerEye.projection[hidden]), zero);
        m_BackEnd->UpdateConstantBufferMatrix(1, OffsetOf(m_PerEye, &m_PerEye.viewProjection[hidden]), zero);
        if (m_Mode == 2)
        {
            ApplyViewport(m_EyeViewports[1]);
            if (m_ScissorEnabled)
                m_BackEnd->ApplyEyeScissor(m_EyeScissors[1]);
        }
    }
    else if (m_Mode == 1 && m_Device != nullptr && m_Device->GetRenderer() == 21 && (m_CurrentEye == 0 || m_CurrentEye == 1))
        ApplyViewport(m_EyeViewports[m_CurrentEye]);
    m_BackEnd->SetActiveEye(m_CurrentEye, false);
}

void StereoState::AfterStereoDraw()
{
    const bool oneEye = m_EyeMask == 1 || m_EyeMask == 2;
    // The same test as in BeforeStereoDraw, so mode and mask must not change between the two
    // calls, or the hidden eye would stay blanked.
    if (!((m_Mode == 2 || m_Mode == 3) && oneEye))
        return;
    m_PartialEye = true;
    for (int i = 0; i < 2; ++i)
    {
        // Both eyes are sent again, which restores the blanked one without working out which it
        // was.
        m_BackEnd->UpdateConstantBufferMatrix(1, OffsetOf(m_PerEye, &m_PerEye.projection[i]), m_PerEye.projection[i]);
        m_BackEnd->UpdateConstantBufferMatrix(1, OffsetOf(m_PerEye, &m_PerEye.viewProjection[i]), m_PerEye.viewProjection[i]);
    }
    if (m_Mode == 2)
    {
        ApplyViewport(m_EyeViewports[0]);
        if (m_ScissorEnabled)
            m_BackEnd->ApplyEyeScissor(m_EyeScissors[0]);
    }
}

void StereoState::StereoDraw(const StereoDrawArguments& arguments)
{
    switch (m_Mode)
    {
        case 0:
        case 3: m_BackEnd->DrawStereo(arguments, false); break;
        case 2: m_BackEnd->DrawStereo(arguments, m_PartialEye); break;
        case 1:
        {
            // No graphics extension plugin answers for drawing both eyes
            // at once: each eye of the mask is drawn in turn.
            const int current = m_CurrentEye == 1 ? 1 : 0;
            // The current eye goes first to save a switch. With mask 3 and eye 0 current, eye 0 is
            // drawn, then eye 1, which stays current, so the next draw runs 1 then 0. With mask 2
            // and eye 0 current, the first draw is skipped and only eye 1 is drawn.
            if ((m_EyeMask & (1 << current)) != 0)
                m_BackEnd->DrawStereo(arguments, false);
            if ((m_EyeMask & (1 << (1 - current))) != 0)
            {
                // Applies the other eye's viewport and, if enabled, its scissor before the second
                // draw.
                SwitchEye();
                m_BackEnd->DrawStereo(arguments, false);
            }
            break;
        }
        default: break;
    }
}
