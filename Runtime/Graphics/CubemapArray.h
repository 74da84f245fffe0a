// An array of cube maps of square faces, each face with its own mip chain,
// in one device texture; element 6 x cube + face.
#pragma once
#include "Runtime/Graphics/Texture3DCommon.h"

class CubemapArray : public LayeredTexture
{
    ZERUZ_OBJECT_TYPE(CubemapArray)
    ZERUZ_DECLARE_TRANSFER(CubemapArray)
public:
    explicit CubemapArray(MemLabelId label) : LayeredTexture(label) {}

    // Allocated, given an id, reset and woken; the caller initialises it.
    static CubemapArray* CreateFromCode(int awakeMode, MemLabelId label);

    void AfterReadFromFile() override { ScheduleAsyncUpload(m_MipCount, true); }
    int GetDataHeight() const override { return m_Width; }
    int GetDataDepth() const override { return m_CubemapCount * 6; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    void FillUploadInstruction(TextureUploadInstruction& instruction, int mipsToSkip) override;

    // The height is checked but not kept: the faces are width x width.
    bool InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipChain);
    void UploadTexture() override;
    void RebuildMipMap() override;
    int GetCubemapCount() const { return m_CubemapCount; }
    uint32_t GetFaceSize() const { return m_FaceSize; }

private:
    int32_t m_CubemapCount = 0;
    uint32_t m_FaceSize = 0;
};

CubemapArray* CreateCubemapArrayForScripting(int faceSize, int cubemapCount, GraphicsFormat format, uint32_t creationFlags);

void RegisterCubemapArrayClass();
