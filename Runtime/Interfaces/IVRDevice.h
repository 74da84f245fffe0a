// The stereo (head-mounted display) device the camera asks for per-eye
// matrices, eye textures and viewports.  No device of this kind exists on
// this platform: nothing installs one, so GetVRDevice answers null and every
// caller takes its mono path.  SetVRDevice installs one (tests do).
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    virtual bool GetActive() const = 0;
    virtual bool GetSinglePassStereo() const = 0;
    virtual void GetEyeTextureSize(int& width, int& height) const = 0;
    virtual int GetEyeTextureDimension() const = 0;
    virtual int GetEyeTextureFormat() const = 0;
    // The aspect of one eye for a normalized viewport and eye-texture mode.
    virtual float GetEyeAspect(const float viewport[4], int eyeTextureMode) const = 0;
    // Eye 0 is the left eye, 1 the right one.
    virtual Matrix4x4f GetEyeViewMatrix(int eye) const = 0;
    virtual Matrix4x4f GetEyeProjectionMatrix(int eye, float nearPlane, float farPlane) const = 0;
    // One frustum that holds both eyes: false when the device has none.
    virtual bool GetCombinedCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection) const = 0;
    // The eye's viewport, normalized; false when the device gives none.
    virtual bool GetEyeViewport(int eye, float viewport[4]) const = 0;
    virtual float GetStereoSeparation() const = 0;
    // A field of view the device imposes, or a value <= 0 for none.
    virtual float GetFieldOfViewOverride() const = 0;
    // The global switch of stereo output; an active device is switched on
    // unless it says otherwise.
    virtual bool GetGlobalEnable() const { return GetActive(); }
    virtual void BeginEye(int eye, int singlePassMode) = 0;
    virtual void EndEye(int eye) = 0;
    virtual void NotifyStereoCameraStarted(bool stereoActive) = 0;
    // Whether the device renders through a command queue of its own (the
    // Metal back end then renders the back buffer on the display's drawable
    // queue).
    virtual bool RendersThroughOwnQueue() const { return false; }
    // The display's refresh rate in Hz: the shell's frame-rate target when
    // the device does not render through its own queue and scripts set none.
    virtual float GetRefreshRate() const { return 0.0f; }
    // Whether the device presents each frame itself (the player then leaves
    // the present to it), and that present.
    virtual bool OwnsPresentation() const { return false; }
    virtual void PresentFrame() {}
    // Asked before the player's pause state changes (0 running, 1 paused,
    // 2 paused hard); false keeps the current state.
    virtual bool RequestPauseChange(int current, int requested)
    {
        (void)current;
        (void)requested;
        return true;
    }
    // Told the player's pause once it is running again or paused hard.
    virtual void SetPaused(bool paused) { (void)paused; }
    // An event the graphics device passes on (ForwardToVRDevice).
    virtual void HandleGfxDeviceEvent(int eventID, int64_t argument)
    {
        (void)eventID;
        (void)argument;
    }
};

// The stereo device, or null (always, here).
IVRDevice* GetVRDevice();
// Installs the stereo device (null: none); the caller keeps it alive.
void SetVRDevice(IVRDevice* device);
