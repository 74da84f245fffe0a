// Shared set-up of the sprite tests: the object model with the texture,
// sprite and atlas classes, the null device, and helpers that make objects
// destroyed after each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace spritetest
{
// GoogleTest runs this once around the whole run. The classes are registered before
// InitializeObjectModel, and TearDown shuts the object model down before the static cleanups, the
// reverse of set-up.
class SpriteEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterSpriteClass();
        RegisterSpriteAtlasClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

class SpriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // The atlas manager is global, so its state and its managed calls are reset here;
        // otherwise one test could see atlases or callbacks left by another.
        GetSpriteAtlasManager().Reset();
        GetSpriteAtlasManager().SetManagedCalls({});
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation. Testing i before lowering it ends the unsigned
        // countdown at 0, also for an empty list.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroySingleObject(m_Objects[i]);
        GetSpriteAtlasManager().Reset();
        // Cleared only after the objects are gone, so the device is still set while they are
        // destroyed. m_Device ends with the fixture, and a global pointer left on it would dangle.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // T must be a registered class. The fixture owns the result, so a test that destroys the
    // object itself must call Forget first, or TearDown would destroy it a second time.
    template<class T>
    T* Make()
    {
        auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(o);
        return o;
    }
    void Forget(Object* o)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i] == o)
                m_Objects.erase(m_Objects.begin() + long(i));
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* t = Make<Texture2D>();
        EXPECT_TRUE(t->InitTexture(width, height, kTexFormatRGBA32, 0));
        return t;
    }
    // A quad of positions (x, y, 0) with zero texture coordinates.
    static void FillQuad(SpriteRenderData& rd, const float (*xy)[2], uint32_t count)
    {
        // Unsharing comes first so that resizing and writing touch no block another holder still
        // reads.
        rd.UnshareGeometry();
        VertexData& vd = rd.GetGeometry()->vertexData;
        vd.Resize(count, (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0), 0, DefaultStreamsLayout(), kDefaultChannelFormats);
        const uint32_t stride = vd.GetStream(0).stride;
        for (uint32_t v = 0; v < count; ++v)
        {
            const float p[3] = {xy[v][0], xy[v][1], 0};
            std::memcpy(vd.GetDataPtr() + v * stride + vd.GetChannel(kVertexChannelPosition).offset, p, 12);
        }
    }
    static SpriteVector2f UVOf(const SpriteRenderData& rd, uint32_t v)
    {
        dynamic_array<SpriteVector2f> uvs;
        rd.GetUVs(uvs);
        // An index past the end gives -99, which no test here expects, so a missing vertex fails
        // the comparison instead of reading out of range.
        return v < uvs.size() ? uvs[v] : SpriteVector2f{-99, -99};
    }
    GfxDeviceNull m_Device;
    std::vector<Object*> m_Objects;
};

// A user that records what it heard.
struct RecordingSpriteUser : SpriteUser
{
    void OnSpriteDestroying(Sprite&) override { ++destroying; }
    void OnSpriteAtlasAssigned(Sprite&) override { ++assigned; }
    int destroying = 0;
    int assigned = 0;
};
} // namespace spritetest
