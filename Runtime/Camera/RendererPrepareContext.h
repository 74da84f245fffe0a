// The view a per-renderer-type prepare callback gets: a camera's, or a
// shadow-casting light's for one shadow-caster pass.
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

struct RenderNodePrepareInput;

struct RendererPrepareContext
{
    int32_t cameraType = 0;
    // World to view of the camera or of the shadow view.
    Matrix4x4f viewMatrix;
    Matrix4x4f worldToView;
    Matrix4x4f cullingMatrix;
    // The projection the view draws with, as the device is given it.
    Matrix4x4f projection;
    // The view's rotation as a quaternion (x, y, z, w).
    float rotation[4] = {0, 0, 0, 1};
    // The camera's position change since the previous frame per second.
    float velocity[3] = {};
    // The view width at the far clip distance (orthographic: the width).
    float frustumWidth = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    uint8_t orthographic = 0;
    // 1 for a shadow-caster pass, 0 for a camera.
    uint8_t isLight = 0;
    // 1 when viewMatrix, worldToView and projection hold the view's
    // matrices; renderers that build geometry for the view need them.
    uint8_t hasViewMatrices = 0;
};

// Fills the view's matrices from world to view and its projection.
void SetRendererPrepareView(RendererPrepareContext& context, const Matrix4x4f& worldToView, const Matrix4x4f& projection);

// Calls each renderer type's prepare callbacks with the renderers of that
// type in the visible lists (removed nodes left out), once per type that
// has callbacks and visible renderers.
void InvokeRendererPrepareCallbacks(const RenderNodePrepareInput& input, const RendererPrepareContext& context);
