// Blits (a texture drawn into a render target through a material with a
// full-screen quad) and the camera's chains of "OnRenderImage" filters.
//
// Thread rule: main thread; device work goes to the main-thread device.
#pragma once
#include <cstdint>
#include <vector>

struct PassApplyContext;
class Material;
class RenderTexture;
class Shader;
class Texture;

enum BlitFlags : uint32_t
{
    kBlitSetRenderTarget = 1u << 0,
    kBlitBindMainTex = 1u << 1,
    kBlitKeepViewport = 1u << 2,
};

enum BlitMaterialIndex
{
    kBlitCopy = 0,
    kBlitTexArraySlice = 1,
    kBlitCopyDepth = 2,
    kBlitConvertTexture = 3,
    kBlitToDepth = 4,
    kBlitToDepthMSAA = 5,
    kBlitTexArraySliceToDepth = 6,
    kBlitTexArraySliceToDepthMSAA = 7,
    kBlitMaterialCount = 8,
};

// One filter: the behaviour implementing "OnRenderImage" and the function
// that calls it with (target, source, destination).
typedef void (*ImageFilterCallback)(void* target, RenderTexture* source, RenderTexture* destination);
struct ImageFilterEntry
{
    void* target = nullptr;
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;
    int32_t kind = 1;  // 0 opaque, 1 final, 2 final after scale
    // The target's index among its game object's components (-1 unknown).
    int32_t componentIndex = -1;
};

class ImageFilters
{
public:
    void AddImageFilter(const ImageFilterEntry& entry);
    void RemoveImageFilter(const ImageFilterEntry& entry);
    const std::vector<ImageFilterEntry>& GetOpaqueFilters() const { return m_Opaque; }
    const std::vector<ImageFilterEntry>& GetFinalFilters() const { return m_Final; }
    bool HasFilters() const { return !m_Opaque.empty() || !m_Final.empty(); }

    // Runs one list from source into destination.
    static void DoRender(RenderTexture* source, RenderTexture* destination, const std::vector<ImageFilterEntry>& list);

    // The plain blit: a null source copies the screen into the destination;
    // a texture onto itself does nothing.
    static void Blit(PassApplyContext& state, Texture* source, RenderTexture* destination, int depthSlice, const float scale[2],
                     const float offset[2], uint32_t flags);
    // The material blit: pass -1 draws every pass of the active subshader.
    static void BlitWithMaterial(PassApplyContext& state, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                                 const char* materialName, Shader* shader, int pass, uint32_t flags, int cubeFace, const float scale[2],
                                 const float offset[2]);
    // The built-in blit materials, made on first use (null with the error
    // when the shader is not there).
    static Material* GetBlitMaterial(int index);
    // The cached material of the index, without making it.
    static Material* PeekBlitMaterial(int index);
    // Forgets the cached materials (they are not destroyed).
    static void ForgetBlitMaterials();

private:
    std::vector<ImageFilterEntry> m_Opaque;
    std::vector<ImageFilterEntry> m_Final;
};

// The script blits: Graphics.Blit (flags 1) and its material form.
void BlitForScripting(Texture* source, RenderTexture* destination);
void BlitMaterialForScripting(Texture* source, RenderTexture* destination, Material& material, int pass, bool setRenderTarget);

// Behaviours with "OnRenderImage" join the filters of their game object's
// camera when enabled and leave them when disabled; cameras run their final
// filters over what they drew.
void InstallBehaviourImageFilters();
