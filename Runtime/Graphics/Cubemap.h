// A cube map: a 2D texture whose CPU data holds six square faces of one
// layout, uploaded as one cube texture and always sampled with clamped
// edges.  The faces' source textures are kept only for reference.
#pragma once
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializedTypes.h"

class Cubemap : public Texture2D
{
    ZERUZ_OBJECT_TYPE(Cubemap)
    ZERUZ_DECLARE_TRANSFER(Cubemap)
public:
    explicit Cubemap(MemLabelId label);
    ~Cubemap() override;

    // Allocated, given an id, reset and woken; the caller initialises it.
    static Cubemap* CreateFromCode(int awakeMode, MemLabelId label);

    int GetDataDepth() const override { return 6; }
    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    void FillUploadInstruction(TextureUploadInstruction& instruction, int mipsToSkip) override;
    void UploadTexture() override;
    bool InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount = 6, int mipCount = -1,
                     void* nativeTexture = nullptr, int nativeDimension = kTexDimCUBE) override;
    void RebuildMipMap();
    void UpdateImageData()
    {
        RebuildMipMap();
        UploadTexture();
    }

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// Creation from scripts and engine code: a size x size cube map under
// "BaseObject" with its colour space from the graphics format; null (the
// object destroyed) when initialisation fails.  The caller links its
// wrapper and awakes it.
Cubemap* CreateCubemapForScripting(int size, GraphicsFormat format, uint32_t creationFlags, void* nativeTexture);

void RegisterCubemapClass();
