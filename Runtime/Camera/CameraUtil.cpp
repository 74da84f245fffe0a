/*
 * Converts between world space, clip space and pixels, and sets up the device matrices and
 * viewport for cameras and full-screen drawing. Points are treated as columns with w = 1, so a
 * combined matrix is projection times view. The clip planes given to shaders are derived from the
 * device's current matrices, which is why the two state guards recompute them after restoring
 * those matrices. The matrix loaders overwrite device state without saving it; a caller that needs
 * the old matrices puts a guard around them.
 */
#include "Runtime/Camera/CameraUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
float CameraUtilRowDot(const Matrix4x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

float CameraUtilDot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}

// Rounds the edges, not the size, so rectangles that touch still touch in pixels. With x 10.4 and
// width 10.2 the edges 10.4 and 20.6 become 10 and 21, a width of 11, and a neighbour starting at
// 20.6 starts at 21.
RectInt RoundRectToPixels(float x, float y, float width, float height)
{
    RectInt r;
    r.x = static_cast<int>(std::floor(x + 0.5f));
    r.y = static_cast<int>(std::floor(y + 0.5f));
    const float right = x + width + 0.5f, top = y + height + 0.5f;
    // Converting a negative float to unsigned is undefined in general, so a far edge that is not
    // positive becomes 0. The near edges go through floor and can stay negative.
    const int farX = right > 0.0f ? static_cast<int>(static_cast<unsigned>(right)) : 0;
    const int farY = top > 0.0f ? static_cast<int>(static_cast<unsigned>(top)) : 0;
    r.width = farX - r.x;
    r.height = farY - r.y;
    return r;
}

void SetViewportFromRect(GfxDevice& device, float x, float y, float width, float height)
{
    device.SetViewport(RoundRectToPixels(x, y, width, height));
}

// Each plane is row 3 plus or minus row 0, 1 or 2: clip space keeps -w <= x <= w, so w + x >= 0
// and w - x >= 0 bound one axis. Index 3, for example, is row 3 minus row 1. Points inside give
// a*x + b*y + c*z + d >= 0, in whatever space the matrix takes its input from.
void ExtractProjectionPlanes(const Matrix4x4f& m, ProjectionPlane planes[6])
{
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        ProjectionPlane& p = planes[i];
        p.a = m.Get(3, 0) + sign * m.Get(row, 0);
        p.b = m.Get(3, 1) + sign * m.Get(row, 1);
        p.c = m.Get(3, 2) + sign * m.Get(row, 2);
        p.d = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        // A plane without a direction is left unscaled instead of being divided by zero.
        if (length > 0.0f)
        {
            p.a /= length;
            p.b /= length;
            p.c /= length;
            p.d /= length;
        }
    }
}

// Replaces plane 5 with a version that copes with a very distant or infinite far plane, where rows
// 3 and 2 nearly cancel. Differences of at most 1e-16 count as zero.
void ExtractProjectionPlanesRobust(const Matrix4x4f& m, ProjectionPlane planes[6])
{
    ExtractProjectionPlanes(m, planes);
    ProjectionPlane& far = planes[5];
    double n[3] = {m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2)};
    double d = static_cast<double>(m.Get(3, 3)) - m.Get(2, 3);
    double largest = 0.0;
    for (double& v : n)
    {
        if (std::fabs(v) <= 1e-16)
            v = 0.0;
        largest = std::max(largest, std::fabs(v));
    }
    // No direction is left, as with an infinite projection. If its rows 2 and 3 are (0, 0, -1,
    // -0.6) and (0, 0, -1, 0), d is 0.6 and each point tests as inside.
    if (largest == 0.0)
    {
        far = ProjectionPlane{0, 0, 0, static_cast<float>(d)};
        return;
    }
    // After this the largest component is 1 in size, so the length lies between 1 and the square
    // root of 3 and the divisions below are well defined.
    for (double& v : n)
        v /= largest;
    d /= largest;
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    far.a = static_cast<float>(n[0] / length);
    far.b = static_cast<float>(n[1] / length);
    far.c = static_cast<float>(n[2] / length);
    far.d = static_cast<float>(d / length);
}

// Must run after the view and projection are set, since it reads both from the device; changing
// either later leaves the published planes stale until the next call. A plane whose name is not
// found keeps slot -1 and is skipped.
void SetCameraWorldClipPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix();
    viewProjection *= device.GetViewMatrix();
    ProjectionPlane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    // The six slots are fixed for the process: looked up once.
    static const std::array<int, 6> s_Slots = [] {
        std::array<int, 6> slots{};
        for (int i = 0; i < 6; ++i)
        {
            char name[40];
            std::snprintf(name, sizeof(name), "zeruz_CameraWorldClipPlanes%d", i);
            if (!FindBuiltinVector(name, &slots[size_t(i)]))
                slots[size_t(i)] = -1;
        }
        return slots;
    }();
    for (int i = 0; i < 6; ++i)
        if (s_Slots[size_t(i)] >= 0)
            device.GetBuiltinValues().GetVector(s_Slots[size_t(i)]) = ShaderVector4f{planes[i].a, planes[i].b, planes[i].c, planes[i].d};
}

// Gives x and y in pixels and z as the distance in front of the camera, which looks down its
// negative z axis. In a viewport from 0 to 800, a normalized x of 0.5 lands on (0.5 + 1) * 800 *
// 0.5 = 600. A w near zero has no image: the result is false and a zero point.
bool ProjectPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& viewProjection, const float viewport[4], Vector3f& out)
{
    const float w = CameraUtilRowDot(viewProjection, 3, point);
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    out.x = viewport[0] + (CameraUtilRowDot(viewProjection, 0, point) / w + 1.0f) * viewport[2] * 0.5f;
    out.y = viewport[1] + (CameraUtilRowDot(viewProjection, 1, point) / w + 1.0f) * viewport[3] * 0.5f;
    out.z = -CameraUtilDot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

// Inverts ProjectPoint: screen.z is a distance from the camera plane, not a depth buffer value. It
// unprojects a helper point at normalized depth 0.95, then moves that to the wanted distance. The
// viewport's width and height must not be zero, as both are divisors.
bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& inverseViewProjection, const float viewport[4],
    Vector3f& out)
{
    const Vector3f ndc((screen.x - viewport[0]) * 2.0f / viewport[2] - 1.0f, (screen.y - viewport[1]) * 2.0f / viewport[3] - 1.0f, 0.95f);
    const float w = CameraUtilRowDot(inverseViewProjection, 3, ndc);
    out = Vector3f(0, 0, 0);
    if (std::fabs(w) <= 1e-7f)
        return false;
    const Vector3f q(CameraUtilRowDot(inverseViewProjection, 0, ndc) / w, CameraUtilRowDot(inverseViewProjection, 1, ndc) / w,
        CameraUtilRowDot(inverseViewProjection, 2, ndc) / w);
    const Vector3f position = cameraToWorld.GetPosition(), axis = cameraToWorld.GetAxisZ();
    const float d = -CameraUtilDot(q - position, axis);
    if (std::fabs(d) < 1e-6f)
        return false;
    // An inverse matrix with last row (0, 0, 0, 1) leaves w at 1, so there is no perspective and
    // view rays are parallel.
    const bool orthographic = inverseViewProjection.Get(3, 0) == 0.0f && inverseViewProjection.Get(3, 1) == 0.0f &&
                              inverseViewProjection.Get(3, 2) == 0.0f && inverseViewProjection.Get(3, 3) == 1.0f;
    // Parallel rays need a shift along the axis; perspective rays meet at the camera, so the
    // offset is scaled. With the helper at depth 50 and screen.z 10, the factor is 0.2.
    if (orthographic)
        out = q - axis * (screen.z - d);
    else
        out = position + (q - position) * (screen.z / d);
    return true;
}

// Maps the unit square to the whole viewport, so vertices from 0 to 1 cover it. World and view
// become identity too; otherwise the previous camera's transforms would still move the vertices.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f ortho, identity;
    identity.SetIdentity();
    ortho.SetOrtho(0, 1, 0, 1, nearPlane, farPlane);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

void LoadPixelMatrix(float x, float y, float width, float height, GfxDevice& device, bool resetView)
{
    // A rectangle without area has no projection: its matrix would divide
    // by zero into every value the shaders read, so the old one stays.
    if (width > 0.0f && height > 0.0f)
    {
        Matrix4x4f pixels;
        pixels.SetOrtho(x, x + width, y, y + height, -1.0f, 100.0f);
        device.SetProjectionMatrix(pixels);
    }
    // Independent of the area test, so an empty rectangle still resets the view. The world matrix
    // is left as it was.
    if (resetView)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
    }
}

void LoadPixelMatrixForDisplay(int display)
{
    ScreenRect area;
    if (const ScreenManager* screen = GetScreenManagerPtr())
        area = screen->GetDisplayRect(display);
    GfxDevice& device = GetGfxDevice();
    // The matrix is built from the rounded rectangle the viewport uses, which keeps one unit equal
    // to one pixel even when the display area has fractions.
    const RectInt pixels = RoundRectToPixels(area.x, area.y, area.width, area.height);
    device.SetViewport(pixels);
    LoadPixelMatrix(static_cast<float>(pixels.x), static_cast<float>(pixels.y), static_cast<float>(pixels.width),
                    static_cast<float>(pixels.height), device, true);
}

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

// The planes come last because they are computed from the projection and view just restored.
DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    SetCameraWorldClipPlanes(m_Device);
}

// For code that leaves the world matrix alone or manages it itself: a changed world matrix is not
// put back here, unlike in DeviceMVPMatricesState.
DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetCameraWorldClipPlanes(m_Device);
}
