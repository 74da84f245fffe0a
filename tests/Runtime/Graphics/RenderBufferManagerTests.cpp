// The temporary render-texture pool, the stereo pair on top of it, and the
// colour gamut choice.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ColorGamut.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace
{
using namespace rendertexturetest;

// Tests the pool of temporary render textures and buffers, the stereo pair built on it, and the
// choice of the active colour gamut. A request returns a free texture whose descriptor matches or
// makes a new one; a release files it under its current descriptor, where repeated collections age
// it out. Engine events for a scene load and for shutdown empty the pool. The stereo pair takes
// its eye textures from the same pool and gives them back there. The gamut tests use a fixture of
// their own, which replaces the environment hooks and resets the per-frame cache.
class TempRenderTextures : public RenderTextureTest
{
protected:
    RenderBufferManager::Textures& Pool() { return GetRenderBufferManager().GetTextures(); }
    static RenderTextureDesc Desc(int w = 128, int h = 64)
    {
        RenderTextureDesc d;
        d.width = w;
        d.height = h;
        return d;
    }
};

TEST_F(TempRenderTextures, ReuseIsNewestFirstWithoutNewNames)
{
    RenderTexture* a = Pool().GetTempBuffer(Desc());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsCreated());
    EXPECT_STREQ(a->GetName(), "TempBuffer 1 128x64");
    Pool().ReleaseTempBuffer(a);
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), a);
    // The counter feeds the number in the name, so a value still at 1 shows that the second
    // request made no new texture.
    EXPECT_EQ(Pool().GetNameCounter(), 1);

    RenderTexture* b = Pool().GetTempBuffer(Desc());
    ASSERT_NE(b, a);
    Pool().ReleaseTempBuffer(a);
    Pool().ReleaseTempBuffer(b);
    // Released in the order a, b and handed out as b, a: the latest release comes first.
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), b);
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), a);
    // A different descriptor never matches.
    RenderTexture* c = Pool().GetTempBuffer(Desc(64, 64));
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

TEST_F(TempRenderTextures, FreeTexturesAgeOutAfterFifteenCollections)
{
    RenderTexture* a = Pool().GetTempBuffer(Desc());
    // The ID is taken while the texture is alive. Once it may have been collected the pointer must
    // not be followed, and looking up the ID tells whether the object still exists.
    const int id = a->GetInstanceID();
    Pool().ReleaseTempBuffer(a);
    for (int i = 0; i < 15; ++i)
        GetRenderBufferManager().GarbageCollect(15);
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    // With a limit of 15 the texture survives fifteen collections and goes at the sixteenth, and
    // its empty descriptor list goes with it.
    GetRenderBufferManager().GarbageCollect(15);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(Pool().GetFreeDescriptorCount(), 0u);

    // A scene load destroys every free one at once; those in use stay.
    // Shutting down destroys the rest.
    RenderTexture* free1 = Pool().GetTempBuffer(Desc());
    RenderTexture* free2 = Pool().GetTempBuffer(Desc(32, 32));
    RenderTexture* used = Pool().GetTempBuffer(Desc());
    const int ids[] = {free1->GetInstanceID(), free2->GetInstanceID(), used->GetInstanceID()};
    Pool().ReleaseTempBuffer(free1);
    Pool().ReleaseTempBuffer(free2);
    GetEngineCallbackRegistry().worldDestroyedForSceneLoad.Invoke();
    EXPECT_EQ(Object::IDToPointer(ids[0]), nullptr);
    EXPECT_EQ(Object::IDToPointer(ids[1]), nullptr);
    EXPECT_EQ(Object::IDToPointer(ids[2]), used);
    // Unlike the scene load, this also destroys the texture still in use, and the manager itself
    // is gone afterwards.
    GetEngineCallbackRegistry().beforeObjectsDestroyed.Invoke();
    EXPECT_EQ(Object::IDToPointer(ids[2]), nullptr);
    EXPECT_EQ(PeekRenderBufferManager(), nullptr);
}

TEST_F(TempRenderTextures, TexturesDestroyedElsewhereLeaveThePool)
{
    RenderTexture* a = Pool().GetTempBuffer(Desc());
    RenderTexture* b = Pool().GetTempBuffer(Desc());
    RenderTexture* used = Pool().GetTempBuffer(Desc(32, 32));
    Pool().ReleaseTempBuffer(a);
    Pool().ReleaseTempBuffer(b);
    // Two textures are free under this descriptor. Destroying one of them from outside must take
    // it off the list, or the pool would later hand out a dead pointer.
    const RenderTextureDesc key = a->GetRenderTextureDesc();
    DestroySingleObject(b);
    DestroySingleObject(used);
    EXPECT_EQ(Pool().CountFree(key), 1u);
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), a);
    DestroySingleObject(a);
    // The texture was handed out when it was destroyed, so no free entry and no empty list may
    // remain.
    EXPECT_EQ(Pool().GetFreeDescriptorCount(), 0u);
    RenderTexture* fresh = Pool().GetTempBuffer(Desc());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsCreated());
    // Twenty collections are more than the sixteen that would remove a free texture under the same
    // limit.
    for (int i = 0; i < 20; ++i)
        GetRenderBufferManager().GarbageCollect(15);
    EXPECT_EQ(Object::IDToPointer(fresh->GetInstanceID()), fresh) << "in use: never collected";
}

TEST_F(TempRenderTextures, RelativeSizesNeedACamera)
{
    // No camera size is available yet, so a relative size cannot be resolved and the request
    // returns null.
    EXPECT_EQ(Pool().GetTempBuffer(Desc(-2, -2)), nullptr);
    GetRenderTextureEnvironment().currentCameraPixelSize = [](int& w, int& h) {
        w = 1280;
        h = 720;
        return true;
    };
    // A negative size divides the camera's: 1280 / 2 = 640 and 720 / 2 = 360. The name shows the
    // resolved size.
    RenderTexture* t = Pool().GetTempBuffer(Desc(-2, -2));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 640);
    EXPECT_EQ(t->GetHeight(), 360);
    EXPECT_STREQ(t->GetName(), "TempBuffer 1 640x360");
    // One size of 0 makes both follow the camera, so the height of 100 is ignored and the result
    // is 1280x720.
    RenderTexture* full = Pool().GetTempBuffer(Desc(0, 100));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 1280);
    EXPECT_EQ(full->GetHeight(), 720);
    // Impossible requests: no texture and no message.
    LogCapture log;
    RenderTextureDesc cube = Desc(100, 100);
    cube.dimension = kTexDimCUBE;
    EXPECT_EQ(Pool().GetTempBuffer(cube), nullptr);
    RenderTextureDesc noSamples = Desc();
    noSamples.antiAliasing = 0;
    EXPECT_EQ(Pool().GetTempBuffer(noSamples), nullptr);
    EXPECT_EQ(LogCount(), 0u);
}

TEST_F(TempRenderTextures, ScriptRequestsStayUncreatedUntilActive)
{
    RenderTexture* t = Pool().GetTempBufferSized(64, 64, 2, 0, 0, 0x2, 1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->IsCreated());
    EXPECT_NE(t->GetRenderTextureDesc().flags & kRTFlagCreatedFromScript, 0u);
    // Making the texture active is what creates it on the device.
    ASSERT_TRUE(RenderTexture::SetActive(t));
    EXPECT_TRUE(t->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(0), t);
    RenderTexture::SetBackBufferActive();
    Pool().ReleaseTempBuffer(t);
    // Handed out again to a script, its contents are discarded.
    const int kDiscardSlot = 113;
    // Read just before the texture is handed out again, so the difference of 2 belongs to that one
    // request.
    const auto before = m_Device.GetCallCount(kDiscardSlot);
    EXPECT_EQ(Pool().GetTempBufferSized(64, 64, 2, 0, 0, 0x2, 1, 0), t);
    EXPECT_EQ(m_Device.GetCallCount(kDiscardSlot), before + 2);
}

TEST_F(TempRenderTextures, AReleaseFilesTheTextureUnderItsDescriptorAsItIsThen)
{
    // A script request stays uncreated, so its size may still change while
    // it is out; it goes back under the changed descriptor.
    RenderTexture* t = Pool().GetTempBufferSized(64, 64, 2, 0, 0, 0x2, 1, 0);
    ASSERT_NE(t, nullptr);
    // Copied before the width changes, to have both the old and the new key for the lookups below.
    const RenderTextureDesc handedOut = t->GetRenderTextureDesc();
    t->SetWidth(128);
    const RenderTextureDesc changed = t->GetRenderTextureDesc();
    ASSERT_EQ(changed.width, 128);
    Pool().ReleaseTempBuffer(t);
    EXPECT_EQ(Pool().CountFree(changed), 1u);
    EXPECT_EQ(Pool().CountFree(handedOut), 0u);
    // The 64-wide list is empty, so this request makes a new texture; the 128-wide one that
    // follows finds the changed texture.
    RenderTexture* other = Pool().GetTempBufferSized(64, 64, 2, 0, 0, 0x2, 1, 0);
    EXPECT_NE(other, t);
    EXPECT_EQ(Pool().GetTempBufferSized(128, 64, 2, 0, 0, 0x2, 1, 0), t);

    // Handed out and given back unchanged, it returns to the same list.
    Pool().ReleaseTempBuffer(t);
    Pool().ReleaseTempBuffer(other);
    EXPECT_EQ(Pool().CountFree(changed), 1u);
    EXPECT_EQ(Pool().CountFree(handedOut), 1u);
}

TEST_F(TempRenderTextures, ReleasingTwiceKeepsItOnceAndForeignTexturesAreRefused)
{
    RenderTexture* a = Pool().GetTempBuffer(Desc());
    RenderTexture* b = Pool().GetTempBuffer(Desc());
    Pool().ReleaseTempBuffer(a);
    Pool().ReleaseTempBuffer(a);
    Pool().ReleaseTempBuffer(b);
    // A repeated release neither adds a second entry nor moves the texture to the front: b still
    // comes out first, and the third request gets a different texture.
    Pool().ReleaseTempBuffer(a);
    const RenderTextureDesc key = a->GetRenderTextureDesc();
    EXPECT_EQ(Pool().CountFree(key), 2u);
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), b);
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), a);
    EXPECT_NE(Pool().GetTempBuffer(Desc()), a);

    RenderTexture* own = Make();
    LogCapture log;
    Pool().ReleaseTempBuffer(own);
    EXPECT_EQ(LogLast(), "Attempting to release a non-temporary RenderTexture as a temporary texture.");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, own->GetInstanceID());
    // Null is ignored without a message, so the count stays at the one warning above.
    Pool().ReleaseTempBuffer(nullptr);
    EXPECT_EQ(LogCount(), 1u);
}

TEST_F(TempRenderTextures, BuffersAreReusedByKeyAndCollected)
{
    RenderBufferManager::Buffers& buffers = GetRenderBufferManager().GetBuffers();
    GfxBuffer* a = buffers.GetTempBuffer(1024, 0, 16);
    ASSERT_NE(a, nullptr);
    // Counted while a is the only pooled buffer, as the base for the check at the end.
    const size_t live = m_Device.GetLiveBufferCount();
    buffers.ReleaseTempBuffer(a);
    EXPECT_EQ(buffers.GetTempBuffer(1024, 0, 16), a);
    GfxBuffer* b = buffers.GetTempBuffer(1024, 0, 32);
    EXPECT_NE(b, a);
    buffers.ReleaseTempBuffer(a);
    buffers.ReleaseTempBuffer(b);
    // Creating b raised the count to live + 1. Both are free now and a limit of 0 destroys them at
    // once, which leaves live - 1.
    buffers.GarbageCollect(0);
    EXPECT_EQ(m_Device.GetLiveBufferCount(), live - 1);
}

TEST_F(TempRenderTextures, StereoPairAllocatesOnce)
{
    StereoRenderTexture pair;
    RenderTextureDesc d = Desc();
    // This setting gives each eye its own texture. Without it, as in the single case below, both
    // eyes share one.
    d.vrUsage = 1;
    LogCapture log;
    pair.Allocate(d);
    RenderTexture* left = pair.GetEyeTexture(0);
    RenderTexture* right = pair.GetEyeTexture(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right);
    // Two repeated calls give two messages and leave the first pair in place; replacing it would
    // lose the textures already taken from the pool.
    pair.Allocate(d);
    pair.Allocate(d);
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "StereoRenderTexture already allocated."));
    EXPECT_EQ(pair.GetEyeTexture(0), left);
    pair.Release();
    EXPECT_TRUE(pair.IsEmpty());
    // Released textures stay alive in the pool, so the descriptor can still be read through the
    // old pointer. Both eyes lie under the same key.
    EXPECT_EQ(Pool().CountFree(left->GetRenderTextureDesc()), 2u);
    pair.Release();
    EXPECT_EQ(LogLast(), "Can't release a temp StereoRenderTexture that is not allocated.");

    StereoRenderTexture single;
    single.Allocate(Desc());
    EXPECT_EQ(single.GetEyeTexture(1), single.GetEyeTexture(0));
    single.ReleaseIfAllocated();
    single.ReleaseIfAllocated();
    EXPECT_EQ(LogLast(), "Can't release a temp StereoRenderTexture that is not allocated.");
}

class ActiveColorGamut : public testing::Test
{
protected:
    void SetUp() override
    {
        Object* o = Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Settings = static_cast<PlayerSettings*>(o);
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->Reset();
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
        // The result is cached per frame, so a value left by an earlier test could answer for the
        // same frame number here.
        ResetActiveColorGamutCache();
        GetColorGamutEnvironment() = ColorGamutEnvironment();
    }
    void TearDown() override
    {
        // The context lets go of the settings before they are destroyed, so it never holds a
        // dangling pointer.
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        DestroySingleObject(m_Settings);
        ResetActiveColorGamutCache();
        GetColorGamutEnvironment() = ColorGamutEnvironment();
    }
    // Static, like Frame below, so that hooks without captures can read it. The value lasts beyond
    // a test, so a test that installs the hooks sets it first.
    static bool& Wide()
    {
        static bool s_Wide = false;
        return s_Wide;
    }
    static int32_t& Frame()
    {
        static int32_t s_Frame = 0;
        return s_Frame;
    }
    // Installs both hooks: returning true reports that a frame count exists, which turns on the
    // support check and the caching per frame.
    void WithTimeManager()
    {
        GetColorGamutEnvironment().frameCount = [](int32_t& f) {
            f = Frame();
            return true;
        };
        GetColorGamutEnvironment().wideColorAvailable = [] { return Wide(); };
    }
    PlayerSettings* m_Settings = nullptr;
};

TEST_F(ActiveColorGamut, FirstSupportedOncePerFrame)
{
    WithTimeManager();
    // Gamut 3 is listed first but needs wide colour, so the choice falls to 0 until that becomes
    // available.
    m_Settings->m_ColorGamuts = {3, 0};
    Wide() = false;
    Frame() = 1;
    EXPECT_EQ(GetActiveColorGamut(), 0);
    Wide() = true;
    EXPECT_EQ(GetActiveColorGamut(), 0);  // the same frame: cached
    Frame() = 2;
    EXPECT_EQ(GetActiveColorGamut(), 3);
    // A changed list has no effect within frame 2; the new choice shows once the frame number
    // moves on.
    m_Settings->m_ColorGamuts = {0};
    EXPECT_EQ(GetActiveColorGamut(), 3);
    Frame() = 3;
    EXPECT_EQ(GetActiveColorGamut(), 0);
    // With an empty list the answer falls back to 0.
    m_Settings->m_ColorGamuts.clear();
    Frame() = 4;
    EXPECT_EQ(GetActiveColorGamut(), 0);
}

TEST_F(ActiveColorGamut, WithoutTimeManagerTheFirstListedIsTakenUnchecked)
{
    m_Settings->m_ColorGamuts = {3, 0};
    // No frame hook is installed, so the first entry is returned even though the support check
    // just below rejects it.
    EXPECT_EQ(GetActiveColorGamut(), 3);
    EXPECT_FALSE(IsColorGamutSupported(3));
}
} // namespace
