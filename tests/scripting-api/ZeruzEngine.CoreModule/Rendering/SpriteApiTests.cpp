// Sprites, their derived UI values and the atlas requests through the
// managed API over the engine's sprites.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Sprite.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
// Known before the object model starts, so sprites can be produced.
void SpriteApiRegisterClasses(void*)
{
    RegisterSpriteClass();
    RegisterSpriteAtlasClass();
}
ZERUZ_STATIC_INITIALIZER(s_SpriteApiClasses, &SpriteApiRegisterClasses, nullptr, 100, nullptr);

namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;
using Z::U2D::SpriteAtlasManager;

// Holds bare addresses that are only compared, never followed, so it does not matter that nothing
// here keeps the objects alive.
std::vector<System::Object*> g_SpriteApiCallbacks;

// Records the callback without calling it, so the request stays unanswered and no atlas gets
// registered.
void SpriteApiRecordRequest(Ref<System::String>, Ref<SpriteAtlasManager::AtlasCallback> callback)
{
    g_SpriteApiCallbacks.push_back(callback.GetObject());
}

// Fixture that owns the native objects of a case and clears the manager's static delegates. Those
// are shared by the whole process, so a handler left behind would answer the requests of the next
// case.
class SpriteApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        g_SpriteApiCallbacks.clear();
        SpriteAtlasManager::atlasRequested = nullptr;
        SpriteAtlasManager::onAtlasRegistered = nullptr;
        // The shared callback is dropped as well, so a case can observe when it is first created.
        SpriteAtlasManager::s_RegisterDelegate = nullptr;
    }
    void TearDown() override
    {
        for (::Object* o : m_Native)
            DestroySingleObject(o);
        SpriteAtlasManager::atlasRequested = nullptr;
        SpriteAtlasManager::onAtlasRegistered = nullptr;
        // The engine's manager outlives the case too, so its state is reset along with the script
        // side.
        GetSpriteAtlasManager().Reset();
    }
    // A native sprite of the rectangle seen through a new managed sprite.
    Z::Sprite* MakeSprite(float width, float height)
    {
        auto* native = static_cast<::Sprite*>(Object::Produce(TypeOf<::Sprite>(), TypeOf<::Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded at once, so TearDown destroys the sprite even if the case stops early.
        m_Native.push_back(native);
        // Only the rectangle is set. Texture, geometry, border and pivot keep their defaults
        // unless a case writes them.
        native->m_Rect = SpriteRectf{0, 0, width, height};
        auto* managed = static_cast<Z::Sprite*>(rt::NewObject(rt::ClassOf<Z::Sprite>()));
        // Links the two objects, after which the managed sprite's cached pointer leads to the
        // native one, as Native relies on.
        ConnectScriptingWrapperToObject(native, managed);
        return managed;
    }
    static ::Sprite* Native(Z::Sprite* s) { return static_cast<::Sprite*>(s->m_CachedPtr); }
    std::vector<::Object*> m_Native;
};

TEST_F(SpriteApi, TextureRectIsZeroOnlyForSpritesPackedOtherThanRectangular)
{
    Z::Sprite* sprite = MakeSprite(100, 40);
    Native(sprite)->m_RD.textureRect = SpriteRectf{4, 8, 16, 32};
    struct Case
    {
        uint32_t settings;  // bit 0 packed, bit 1 packing mode
        bool zero;
    };
    // Only the value 1, packed with mode 0, gives a zero rectangle. With 3 the mode is 1, and with
    // 2 the packed bit is off, so the mode does not count.
    for (const Case c : {Case{0u, false}, Case{1u, true}, Case{3u, false}, Case{2u, false}})
    {
        SCOPED_TRACE(c.settings);
        Native(sprite)->m_RD.settingsRaw = c.settings;
        const Z::Rect r = sprite->get_textureRect();
        EXPECT_EQ(r.m_XMin, c.zero ? 0.0f : 4.0f);
        EXPECT_EQ(r.m_Height, c.zero ? 0.0f : 32.0f);
    }
    // Both bits set: bit 0 reads as packed and bit 1 as packing mode 1.
    Native(sprite)->m_RD.settingsRaw = 3;
    EXPECT_TRUE(sprite->get_packed());
    EXPECT_EQ(sprite->get_packingMode(), 1);
}

TEST_F(SpriteApi, PivotBorderAndMinimumSize)
{
    Z::Sprite* sprite = MakeSprite(100, 40);
    Native(sprite)->m_Pivot = SpriteVector2f{0.5f, 0.25f};
    Native(sprite)->m_Border = SpriteVector4f{2, 3, 4, 5};
    // The native pivot is a fraction of the rectangle and the managed one is in its units: 0.5 *
    // 100 = 50 and 0.25 * 40 = 10.
    const Z::Vector2 pivot = sprite->get_pivot();
    EXPECT_FLOAT_EQ(pivot.x, 50.0f);
    EXPECT_FLOAT_EQ(pivot.y, 10.0f);
    // The smallest size is what opposite borders take up together: 2 + 4 = 6 across and 3 + 5 = 8
    // up.
    const Z::Vector2 minimum = Z::Sprites::DataUtility::GetMinSize(sprite);
    EXPECT_FLOAT_EQ(minimum.x, 6.0f);
    EXPECT_FLOAT_EQ(minimum.y, 8.0f);
    EXPECT_FLOAT_EQ(sprite->get_rect().m_Width, 100.0f);
    EXPECT_EQ(sprite->get_texture().Get(), nullptr);
    EXPECT_FLOAT_EQ(sprite->get_pixelsPerUnit(), 100.0f);
    // A sprite without geometry hands out empty arrays, not null.
    ASSERT_NE(sprite->get_vertices().Get(), nullptr);
    EXPECT_EQ(sprite->get_vertices()->get_Length(), 0);
    ASSERT_NE(sprite->get_triangles().Get(), nullptr);
    EXPECT_EQ(sprite->get_triangles()->get_Length(), 0);
    ASSERT_NE(sprite->get_uv().Get(), nullptr);

    // Padding is what the texture rectangle leaves of the sprite's one.
    Native(sprite)->m_RD.textureRect = SpriteRectf{0, 0, 16, 32};
    Native(sprite)->m_RD.textureRectOffset = SpriteVector2f{3, 2};
    const Z::Vector4 padding = Z::Sprites::DataUtility::GetPadding(sprite);
    // In the order left, bottom, right, top: the offset gives 3 and 2, then 100 - 16 - 3 = 81 and
    // 40 - 32 - 2 = 6.
    EXPECT_EQ(padding, Z::Vector4(3, 2, 81, 6));
    // Without a texture the outer UVs span the whole unit square.
    EXPECT_EQ(Z::Sprites::DataUtility::GetOuterUV(sprite), Z::Vector4(0, 0, 1, 1));

    EXPECT_EQ(Thrown([] { Z::Sprites::DataUtility::GetMinSize(nullptr); }), "NullReferenceException");
    EXPECT_EQ(Thrown([] { Z::Sprites::DataUtility::GetPadding(nullptr); }), "NullReferenceException");
    // The sprite is destroyed early to test a wrapper without its native object. The list is
    // cleared with it, or TearDown would destroy the sprite a second time.
    DestroySingleObject(Native(sprite));
    m_Native.clear();
    EXPECT_EQ(Thrown([&] { sprite->get_border(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { Z::Sprites::DataUtility::GetInnerUV(sprite); }), "NullReferenceException");
}

TEST_F(SpriteApi, AtlasRequestsNeedAHandlerAndShareOneCallback)
{
    // With no handler set the request reports false, so the caller knows that nobody was asked.
    EXPECT_FALSE(SpriteAtlasManager::RequestAtlas(rt::NewString("ui")));
    EXPECT_EQ(SpriteAtlasManager::s_RegisterDelegate.Get(), nullptr) << "no callback without a handler";

    SpriteAtlasManager::atlasRequested = SpriteAtlasManager::AtlasRequest::Bind<&SpriteApiRecordRequest>();
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(rt::NewString("ui")));
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(rt::NewString("hud")));
    ASSERT_EQ(g_SpriteApiCallbacks.size(), 2u);
    EXPECT_NE(g_SpriteApiCallbacks[0], nullptr);
    // The callback is created for the first handled request and reused, even though the two
    // requests name different atlases.
    EXPECT_EQ(g_SpriteApiCallbacks[0], g_SpriteApiCallbacks[1]);
}

std::vector<System::Object*> g_SpriteApiRegistered;
void SpriteApiRecordRegistered(Ref<Z::U2D::SpriteAtlas> atlas)
{
    g_SpriteApiRegistered.push_back(atlas.GetObject());
}

TEST_F(SpriteApi, RegisteredAtlasesReachTheAddedHandlersOnly)
{
    g_SpriteApiRegistered.clear();
    // Made without a native atlas: raising the event only passes the reference on, so none is
    // needed.
    auto* atlas = static_cast<Z::U2D::SpriteAtlas*>(rt::NewObject(rt::ClassOf<Z::U2D::SpriteAtlas>()));
    // Posting with no handler added is allowed and does nothing.
    SpriteAtlasManager::PostRegisteredAtlas(atlas);
    Ref<SpriteAtlasManager::AtlasCallback> handler = SpriteAtlasManager::AtlasCallback::Bind<&SpriteApiRecordRegistered>();
    SpriteAtlasManager::add_onAtlasRegistered(handler);
    SpriteAtlasManager::PostRegisteredAtlas(atlas);
    SpriteAtlasManager::remove_onAtlasRegistered(handler);
    SpriteAtlasManager::PostRegisteredAtlas(atlas);
    // Of the three posts only the middle one falls between adding and removing the handler.
    ASSERT_EQ(g_SpriteApiRegistered.size(), 1u);
    EXPECT_EQ(g_SpriteApiRegistered[0], atlas);
    // Removing the last handler leaves the event null, the same state as before any was added.
    EXPECT_EQ(SpriteAtlasManager::onAtlasRegistered.Get(), nullptr);
    // An atlas without a native object cannot be asked anything.
    EXPECT_EQ(Thrown([&] { atlas->CanBindTo(nullptr); }), "NullReferenceException");
}
// The engine's frame step asks the scripts for a missing atlas by name; a
// handler that hands an atlas to the callback registers it with the engine,
// which then raises the registered event.
Z::U2D::SpriteAtlas* g_SpriteApiOfferedAtlas = nullptr;
void SpriteApiOfferAtlas(Ref<System::String>, Ref<SpriteAtlasManager::AtlasCallback> callback)
{
    // Answers within the request itself, so registration is finished by the time FireRequests
    // returns.
    callback->Invoke(g_SpriteApiOfferedAtlas);
}

void SpriteApiRaiseOnRequest(Ref<System::String>, Ref<SpriteAtlasManager::AtlasCallback>)
{
    rt::RaiseNamed("System", "InvalidOperationException", "atlas request failed");
}

TEST_F(SpriteApi, EngineRequestsReachTheScriptsAndRegisterWhatTheyHandBack)
{
    // Connects the engine's manager to the script side. FireRequests goes through these calls to
    // reach atlasRequested.
    GetSpriteAtlasManager().SetManagedCalls(GetSpriteAtlasScriptingCalls());
    Z::Sprite* sprite = MakeSprite(8, 8);
    Native(sprite)->m_AtlasTags.push_back(core::string("hud", kMemString));
    {
        // Scoped, so this capture has ended before the second one further down starts.
        monotest::LogCapture log;
        GetSpriteAtlasManager().RequestAtlasForSprite(*Native(sprite));
        // Requests are gathered first and sent to the scripts only in this step, so both calls are
        // needed to see any effect.
        GetSpriteAtlasManager().FireRequests();
        EXPECT_EQ(log.CountContaining("SpriteAtlasManager.atlasRequested wasn't listened to while hud requested."), 1u);
    }

    auto* atlas = static_cast<::SpriteAtlas*>(Object::Produce(TypeOf<::SpriteAtlas>(), TypeOf<::SpriteAtlas>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Native.push_back(atlas);
    // The tag has to match the one the sprite asks for, since the atlas is looked up under it
    // below.
    atlas->m_Tag = "hud";
    g_SpriteApiOfferedAtlas = static_cast<Z::U2D::SpriteAtlas*>(rt::NewObject(rt::ClassOf<Z::U2D::SpriteAtlas>()));
    ConnectScriptingWrapperToObject(atlas, g_SpriteApiOfferedAtlas);
    g_SpriteApiRegistered.clear();
    SpriteAtlasManager::add_onAtlasRegistered(SpriteAtlasManager::AtlasCallback::Bind<&SpriteApiRecordRegistered>());
    SpriteAtlasManager::atlasRequested = SpriteAtlasManager::AtlasRequest::Bind<&SpriteApiOfferAtlas>();
    // The first request went unanswered for lack of a handler, so the sprite asks for the same tag
    // again.
    GetSpriteAtlasManager().RequestAtlasForSprite(*Native(sprite));
    GetSpriteAtlasManager().FireRequests();
    // Atlases are registered by tag, and the list holds instance ids, not pointers.
    const std::vector<int32_t>* registered = GetSpriteAtlasManager().GetRegistered(core::string("hud", kMemString));
    ASSERT_NE(registered, nullptr);
    ASSERT_EQ(registered->size(), 1u);
    EXPECT_EQ((*registered)[0], atlas->GetInstanceID());
    ASSERT_EQ(g_SpriteApiRegistered.size(), 1u);
    EXPECT_EQ(g_SpriteApiRegistered[0], g_SpriteApiOfferedAtlas);
    EXPECT_FALSE(g_SpriteApiOfferedAtlas->CanBindTo(sprite)) << "the atlas holds no packing key of the sprite";
    // Cleared so that the global does not go on pointing at this atlas after the case.
    g_SpriteApiOfferedAtlas = nullptr;

    // A handler that raises passes the exception out to the engine, which
    // logs it under its prefix.
    SpriteAtlasManager::atlasRequested = SpriteAtlasManager::AtlasRequest::Bind<&SpriteApiRaiseOnRequest>();
    // An atlas for "hud" is registered by now, so the sprite gets a second tag that still has to
    // be requested.
    Native(sprite)->m_AtlasTags.push_back(core::string("menu", kMemString));
    monotest::LogCapture log;
    GetSpriteAtlasManager().RequestAtlasForSprite(*Native(sprite));
    GetSpriteAtlasManager().FireRequests();
    EXPECT_EQ(log.CountContaining("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback."), 1u);
    // At least one, since the exception's text may appear in more than one logged message.
    EXPECT_GE(log.CountContaining("atlas request failed"), 1u);
}
}  // namespace
