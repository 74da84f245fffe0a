// The camera side of the render loop tests, kept apart from the shader
// headers (their texture kinds clash with the texture classes): the types to
// register, and a camera at (0, 0, -10) looking along +z into a square
// target that can be read back.
#pragma once
#include <cstdint>
#include <string>

class Camera;
class GameObject;
class GfxDevice;
class GfxDeviceGLES;
class Mesh;
class Object;
class RenderTexture;
struct RenderSurfaceBase;
struct SharedLightData;
struct VisibleLight;

void RegisterRenderLoopTestCameraTypes();
void InstallRenderLoopTestTargets();
void ResetRenderLoopTestTargets();

struct RenderLoopTestCamera
{
    GameObject* go = nullptr;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
};
RenderLoopTestCamera MakeRenderLoopTestCamera(int size);
RenderLoopTestCamera MakeRenderLoopTestCamera(int width, int height);
void DestroyRenderLoopTestCamera(RenderLoopTestCamera& c);
// Makes the camera's target the device's current one.
void BindRenderLoopTestTarget(RenderLoopTestCamera& c);
// One pixel of the camera's target, rows counted from the bottom, on the
// GLES device or on a device whose reader is set.
void ReadRenderLoopTestPixel(GfxDevice& device, RenderLoopTestCamera& c, int x, int y, uint8_t out[4]);
// The same of an 8-bit colour target of the test's choice.
void ReadRenderLoopTestTexturePixel(GfxDevice& device, RenderTexture& texture, int x, int y, uint8_t out[4]);
// A read for devices other than the GLES one: false when it does not read
// this device.  Null: only the GLES device is read.
using RenderLoopTestPixelReader = bool (*)(GfxDevice& device, RenderSurfaceBase* colorSurface, int x, int y, uint8_t out[4]);
void SetRenderLoopTestPixelReader(RenderLoopTestPixelReader reader);
// One pixel of a float colour target.
void ReadRenderLoopTestPixelFloat(GfxDeviceGLES& device, RenderTexture& texture, int x, int y, float out[4]);

// A depth-only temporary texture of size x size from the pool, cleared to
// depth, as a light's shadow map.
RenderTexture* MakeRenderLoopTestShadowMap(int size, float depth);
std::string RenderLoopTestTextureName(const RenderTexture* texture);
int RenderLoopTestTextureWidth(const RenderTexture* texture);
// The device texture id and dimension a global binding of the texture uses.
void RenderLoopTestTextureBinding(RenderTexture* texture, int32_t& textureID, int32_t& dimension);
// The render texture behind a device texture id (null when it is none).
RenderTexture* RenderLoopTestRenderTextureOfID(int32_t textureID);
void ReleaseRenderLoopTestTemporary(RenderTexture* texture);
// The graphics settings (made on first use) name the shader, with the mode,
// for the built-in feature of the kind; the reset drops them.
void SetRenderLoopTestBuiltinShader(int kind, int32_t shaderInstanceID, int mode);
void ResetRenderLoopTestGraphicsSettings();

// A 1 x 1 cube map of one colour on the device, with its device texture id
// and dimension; the caller destroys it.
Object* MakeRenderLoopTestCube(uint8_t r, uint8_t g, uint8_t b, int32_t& textureID, int32_t& dimension);
// A 4 x 4 spot cookie of one alpha, given to the light (its reference, its
// culled entry's snapshot): the caller owns the texture.
Object* MakeRenderLoopTestCookie(uint8_t alpha, SharedLightData& light, VisibleLight& entry);

// Meshes of its own served under the built-in light-volume names while it
// lives: for both point-light spheres a box of the given half size about
// the light (1 holds the unit sphere), or with 0 an icosahedron whose faces
// stand at 1; for spots the pyramid of apex 0 and base (+-1, +-1, 1).  Each
// face is wound as the built-in volumes are; the unit cube under its
// built-in name besides.  The next one's meshes are looked up afresh.
class RenderLoopTestLightVolumes
{
public:
    // The cube ("Cube.fbx") has half size cubeHalfSize.
    explicit RenderLoopTestLightVolumes(float boxHalfSize, float cubeHalfSize = 0.5f);
    ~RenderLoopTestLightVolumes();
    RenderLoopTestLightVolumes(const RenderLoopTestLightVolumes&) = delete;
    RenderLoopTestLightVolumes& operator=(const RenderLoopTestLightVolumes&) = delete;
    bool Ready() const { return m_Sphere != nullptr && m_Pyramid != nullptr; }

private:
    Mesh* m_Sphere = nullptr;
    Mesh* m_Pyramid = nullptr;
    Mesh* m_Cube = nullptr;
};

// Sets the project colour space the render settings convert their colours
// by (1 linear, 0 gamma); answers the one it replaced.
int SetRenderLoopTestColourSpace(int space);
