// Device matrix scopes and the viewport, plane and projection helpers the
// camera and the immediate drawing code share.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

struct ProjectionPlane
{
    float a = 0, b = 0, c = 0, d = 0;
};

// x and y rounded half up; the far edges truncated, never below 0.
RectInt RoundRectToPixels(float x, float y, float width, float height);
void SetViewportFromRect(GfxDevice& device, float x, float y, float width, float height);
// Left, right, bottom, top, near, far; normals of unit length.
void ExtractProjectionPlanes(const Matrix4x4f& m, ProjectionPlane planes[6]);
// The same, with the far plane normalised so that a projection whose far
// plane is very distant (an infinite one's tiny terms) keeps its direction:
// parts of 1e-16 or less become 0 and the length is taken after scaling by
// the largest part.
void ExtractProjectionPlanesRobust(const Matrix4x4f& m, ProjectionPlane planes[6]);
// The six planes of the device's projection times view, written to the
// camera world clip plane parameters.
void SetCameraWorldClipPlanes(GfxDevice& device);
// World to screen through a view-projection; the camera frame gives the
// camera position (translation) and its axis (third column).
bool ProjectPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& viewProjection, const float viewport[4], Vector3f& out);
bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& inverseViewProjection, const float viewport[4],
    Vector3f& out);

// The orthographic projection over 0..1 in x and y with the near and far
// clip distances, with identity view and world matrices.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane);
// The orthographic projection over the rectangle in pixels (near -1, far
// 100), kept as it was for a rectangle without area; the view reset to
// identity when asked.
void LoadPixelMatrix(float x, float y, float width, float height, GfxDevice& device, bool resetView);
// The display's whole area (the main screen for display 0) as the viewport
// of the current device, drawn in its pixels with an identity view.
void LoadPixelMatrixForDisplay(int display);

// Save the device's matrices and put them back, innermost first.
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};
