// The camera's motion-vector texture ("_CameraMotionVectorsTexture"): a
// full-screen pass of the graphics settings' motion-vector shader writes
// the motion the camera alone causes (each pixel's depth reprojected
// through last frame's and this frame's view-projection), then the opaque
// objects that moved, deform or ask for it draw their "MOTIONVECTORS" pass
// over it.  This frame's view-projection is kept as the next one's
// previous.  Motion is in texture units: this frame's position minus last
// frame's, each as (clip x, y) / w * 0.5.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
class GfxDevice;
class ParsedPass;
class RenderTexture;
class Shader;
class SharedMaterialData;

struct MotionVectorDrawItem
{
    SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    ParsedPass* pass = nullptr;
    int32_t passIndex = 0;
    int32_t renderObjectIndex = 0;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousWorld;
    Matrix4x4f nonJitteredViewProjection;
    Matrix4x4f stereoPreviousViewProjection[2];
    Matrix4x4f stereoNonJitteredViewProjection[2];
};

// Eye 2 is the mono view: device projection of the camera's projection
// times its world-to-camera matrix.
Matrix4x4f ComputeNonJitteredViewProjection(const Camera& camera, int eye);
void ComputeMotionVectorMatrices(const Camera& camera, MotionVectorDrawItem& item);
void StoreMotionVectorMatrices(Camera& camera, const MotionVectorDrawItem& item);
// The settings' motion-vector shader is on and supported and the device
// renders two-channel half floats.
bool MotionVectorsSupported();

// Whether the object's node draws in the object pass: not for mode 0; a
// node that neither moved (its previous matrix stored this frame and some
// element changed by more than 1e-5) nor keeps last-frame positions only
// when its shader has its own pass or it forces no motion (mode 2).
bool MotionVectorObjectDraws(const RenderNode& node, int32_t currentFrame, bool ownPass);

// An immediate quad over the rectangle (viewport units) whose corners
// carry, as normals, their camera-space rays at the given distance.
void DrawFullScreenQuadWithRays(GfxDevice& device, const Camera& camera, uint32_t channels, const float rect[4], float depth);

// The whole pass over the context's opaque list; nothing without a camera
// asking for depth and motion vectors (depth texture mode bits 0 and 2).
void RenderMotionVectors(RenderLoopContext& context);
// Makes the camera's motion texture (with a depth buffer of its own unless
// the camera's target has one sample to share) the target; false when it
// cannot be made.  The finish puts the camera's target back and publishes
// the texture.
bool BindCameraMotionVectorsTarget(Camera& camera, bool& ownDepth);
void FinishCameraMotionVectorsTarget(Camera& camera);
// The motion texture of the camera's current render, or null.
RenderTexture* GetCameraMotionVectorsTexture(const Camera& camera);
void ReleaseCameraMotionVectorsTexture(const Camera& camera);
// Installs the step in the render loop's tail; the texture is released
// with the camera's depth textures after its render.
void InstallMotionVectorRenderLoop();
// Destroys the material made from the graphics settings.
void CleanupMotionVectorRenderLoop();
