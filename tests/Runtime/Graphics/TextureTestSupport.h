// Shared set-up of the texture tests: the object model with the texture
// classes, a null device that also keeps what reached it (sampler states and
// uploaded bytes), and the capability record each test sets.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace texturetest
{
// bytes holds a copy of the pixels taken during the call, so a test can still compare them after
// the texture has released its own buffer. A null data pointer leaves it empty.
struct RecordedUpload
{
    uint32_t id;
    int width, height, format, mipCount;
    uint32_t flags;
    std::vector<uint8_t> bytes;
};

struct RecordedParams
{
    uint32_t id;
    TextureSamplerParams params;
};

// Each override runs the null device's version first and then appends to a vector, so the base
// call log stays complete and the vectors keep arrival order. A call without an override here,
// such as a sub-data update, shows up in the call log alone.
class RecordingTextureDevice : public GfxDeviceNull
{
public:
    void SetTextureParams(TextureID texture, const TextureSamplerParams& params) override
    {
        GfxDeviceNull::SetTextureParams(texture, params);
        samplers.push_back({texture.m_ID, params});
    }
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        GfxDeviceNull::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        RecordedUpload u{texture.m_ID, width, height, format, mipCount, uploadFlags, {}};
        if (data != nullptr)
            u.bytes.assign(data, data + dataSize);
        uploads.push_back(u);
    }
    void DeleteTexture(TextureID texture) override
    {
        GfxDeviceNull::DeleteTexture(texture);
        deleted.push_back(texture.m_ID);
    }
    std::vector<RecordedParams> samplers;
    std::vector<RecordedUpload> uploads;
    std::vector<uint32_t> deleted;
};

class TextureEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Types are registered before the object model starts, and TearDown runs the two closing
        // steps in the opposite order.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

class TextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The whole record is copied, so a test may change any capability without putting it back
        // itself.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.hasMirrorOnce = true;
        caps.maxTextureSize = 16384;
        // Every format samples and filters unless a test says otherwise.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        m_Device.EnableCallLog(true);
    }
    void TearDown() override
    {
        // Textures go while m_Device is still installed, so a device call made during destruction
        // has a device to reach.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        // These two settings are static and would otherwise carry over into the next test.
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisotropicFilteringMode(1, true);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    Texture2D* Make()
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        m_Objects.push_back(t);
        return t;
    }
    // Takes an object off the list that TearDown destroys. A test that destroys a texture itself
    // calls this first, or the texture would be destroyed twice.
    void Forget(Object* o)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i] == o)
                m_Objects.erase(m_Objects.begin() + long(i));
    }
    // A texture of the given size whose RGBA32 texel (x, y) of mip 0 is
    // (x, y, 7, 255).
    Texture2D* MakePattern(int width, int height, bool mips)
    {
        // EXPECT is used because ASSERT cannot return from a function with a result.
        Texture2D* t = Make();
        EXPECT_TRUE(t->InitTexture(width, height, kTexFormatRGBA32, mips ? kTexInitMipChain : 0u));
        uint8_t* p = t->GetTextureData()->GetData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Rows are tightly packed: at width 4, texel (1, 2) starts at byte (2 * 4 + 1) * 4
                // = 36.
                uint8_t* texel = p + (int64_t(y) * width + x) * 4;
                texel[0] = uint8_t(x);
                texel[1] = uint8_t(y);
                texel[2] = 7;
                texel[3] = 255;
            }
        return t;
    }
    RecordingTextureDevice m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
};
} // namespace texturetest
