/*
 * Checks how tagged sprites find, wait for and copy data from the atlases held by the global atlas
 * manager, and checks the hash function against known results. The fixture gives the manager plain
 * functions in place of the managed calls; they answer by the flags in g_AtlasScript and record
 * there what they were asked. A test builds sprites and atlases that share a render data key, then
 * registers and awakens them in the order under test, while Update sends out the queued tag
 * requests. Tags and keys have to be set before a sprite awakens or an atlas is filled from it.
 */
#include "tests/Runtime/2D/SpriteTestSupport.h"

#include <string>

#include "Runtime/Utilities/SpookyHashV2.h"

using namespace spritetest;

namespace
{
// What the managed side was asked, and how it answers.
struct AtlasScriptLog
{
    // Tags in the order they were asked for, including those whose request threw.
    std::vector<std::string> requested;
    int registeredEvents = 0;
    // The answer to a request; false means nobody took it, and the manager keeps the tag queued.
    bool listening = true;
    // Makes both calls hand back the test exception. A request that throws also answers false,
    // whatever listening says.
    bool throwing = false;
    int exceptionsLogged = 0;
};
// Global because the managed calls are plain function pointers with no context argument. SetUp
// replaces it, so flags don't leak from one test into the next.
AtlasScriptLog g_AtlasScript;
// Stands for a managed exception: never dereferenced, only passed on.
int g_AtlasTestException = 0;

bool AtlasTestRequest(const core::string& tag, ScriptingExceptionPtr* exception)
{
    g_AtlasScript.requested.push_back(tag.c_str());
    if (g_AtlasScript.throwing)
        *exception = reinterpret_cast<ScriptingExceptionPtr>(&g_AtlasTestException);
    return g_AtlasScript.listening && !g_AtlasScript.throwing;
}
// Counts the event before throwing, so a throwing handler still shows up as called.
void AtlasTestPosted(SpriteAtlas&, ScriptingExceptionPtr* exception)
{
    ++g_AtlasScript.registeredEvents;
    if (g_AtlasScript.throwing)
        *exception = reinterpret_cast<ScriptingExceptionPtr>(&g_AtlasTestException);
}
// Compares the pointer, so the count rises only when the manager passes on the very exception it
// was given.
void AtlasTestLogException(ScriptingExceptionPtr exception)
{
    if (exception == reinterpret_cast<ScriptingExceptionPtr>(&g_AtlasTestException))
        ++g_AtlasScript.exceptionsLogged;
}

class SpriteAtlasTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        g_AtlasScript = AtlasScriptLog();
        SpriteAtlasManagedCalls calls;
        calls.requestAtlas = &AtlasTestRequest;
        calls.postRegisteredAtlas = &AtlasTestPosted;
        calls.logException = &AtlasTestLogException;
        GetSpriteAtlasManager().SetManagedCalls(calls);
    }
    // The sprite is returned before awakening, so a test can still change it. Sprites made with
    // the same keyID have equal keys and match the same atlas entry; another keyID makes a sprite
    // the atlas doesn't know.
    Sprite* MakeTagged(std::initializer_list<const char*> tags, int64_t keyID = 7)
    {
        Sprite* s = Make<Sprite>();
        s->SetName("ship");
        for (const char* t : tags)
            s->m_AtlasTags.push_back(core::string(t));
        s->m_RenderDataKey.guid[0] = 0xABCD;
        s->m_RenderDataKey.id = keyID;
        return s;
    }
    // With packed null the atlas has a tag but no entries. rectX serves as a marker: a sprite
    // whose texture rectangle starts at that x took its data from this atlas.
    SpriteAtlas* MakeAtlas(const char* tag, const Sprite* packed, float rectX)
    {
        SpriteAtlas* a = Make<SpriteAtlas>();
        a->m_Tag = tag;
        if (packed != nullptr)
        {
            SpriteAtlasData d;
            d.textureRect = {rectX, 0, 16, 16};
            d.settingsRaw = 1;
            // The entry goes under the key the sprite has now; changing the sprite's key later
            // makes it miss the entry.
            a->AddRenderData(packed->GetRenderDataKey(), d);
        }
        return a;
    }
};
}

TEST(SpookyHashV2, PublishedShortVectors)
{
    // The algorithm's own test: 32-bit results (low word of the first half,
    // both seeds 0) of the first n bytes of 128, 129, 130, ...
    const uint32_t expected[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233};
    // Larger than needed: the eight expected values cover lengths 0 to 7, so just bytes 128 to 134
    // are hashed.
    uint8_t buf[512];
    for (int i = 0; i < 512; ++i)
        buf[i] = uint8_t(i + 128);
    for (size_t n = 0; n < sizeof(expected) / sizeof(expected[0]); ++n)
    {
        // Both words carry the seeds in and the hash out, so they start from 0 again for each
        // length.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash128(buf, n, &h1, &h2);
        EXPECT_EQ(uint32_t(h1), expected[n]) << n;
    }
}

TEST_F(SpriteAtlasTest, SeveralAtlasesOfATagBindTheSmallestIdAndWarn)
{
    Sprite* s = MakeTagged({"T"});
    SpriteAtlas* first = MakeAtlas("T", s, 32);
    SpriteAtlas* second = MakeAtlas("T", s, 48);
    // Compares the ids instead of assuming that the atlas made first gets the smaller one.
    SpriteAtlas* smaller = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    SpriteAtlas* larger = smaller == first ? second : first;
    // Registered smaller id last: the order of registration does not matter.
    GetSpriteAtlasManager().Register(larger);
    GetSpriteAtlasManager().Register(smaller);
    // Opened after both registrations, so the single message expected below belongs to the
    // sprite's awakening.
    LogCapture log;
    s->AwakeFromLoad(0);
    EXPECT_EQ(s->m_SpriteAtlas.m_InstanceID, smaller->GetInstanceID());
    // The x value tells whose data was copied: 32 from the first atlas, 48 from the second.
    EXPECT_EQ(s->m_RD.textureRect.x, smaller == first ? 32 : 48);
    EXPECT_EQ(s->m_RD.settingsRaw, 1u);
    // New atlas data has to leave the texture coordinates marked for rebuilding, as the old ones
    // fit another rectangle.
    EXPECT_TRUE(s->m_RD.UVsDirty());
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    // The tag appears once for each matching atlas, with a comma after each: two atlases of T give
    // "T,T,".
    EXPECT_EQ(LogCapture::Entries()[0].message, "Sprite ship matches more than one atlases (T,T,). Default to first atlas.");
}

TEST_F(SpriteAtlasTest, RequestsGoOutInTagOrderAndStayWhileNobodyListens)
{
    // Tags are given as b, a to show that requests follow tag order and not the order on the
    // sprite.
    Sprite* s = MakeTagged({"b", "a"});
    s->AwakeFromLoad(0);
    ASSERT_EQ(GetSpriteAtlasManager().GetRequestQueue().size(), 2u);
    GetSpriteAtlasManager().Update();
    EXPECT_EQ(g_AtlasScript.requested, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(GetSpriteAtlasManager().GetRequestQueue().empty());

    // Nobody listening: the warning for the first tag, both stay queued.
    g_AtlasScript = AtlasScriptLog();
    // Set after the log was replaced, since a fresh log listens by default.
    g_AtlasScript.listening = false;
    Sprite* t = MakeTagged({"a", "b"});
    GetSpriteAtlasManager().Reset();
    SpriteAtlasManagedCalls calls{&AtlasTestRequest, &AtlasTestPosted, &AtlasTestLogException};
    // Installed again after Reset, so the second half doesn't depend on the calls outliving it.
    GetSpriteAtlasManager().SetManagedCalls(calls);
    t->AwakeFromLoad(0);
    LogCapture log;
    GetSpriteAtlasManager().Update();
    // The refusal for a ends the pass, so b isn't asked for in this frame.
    EXPECT_EQ(g_AtlasScript.requested, (std::vector<std::string>{"a"}));
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "SpriteAtlasManager.atlasRequested wasn't listened to while a requested.");
    EXPECT_EQ(GetSpriteAtlasManager().GetRequestQueue().size(), 2u);
    // Nothing new queued: the next frame asks nobody.
    GetSpriteAtlasManager().Update();
    EXPECT_EQ(g_AtlasScript.requested.size(), 1u);
    // A new tag asks again from the first, never reaching c.
    MakeTagged({"c"})->AwakeFromLoad(0);
    GetSpriteAtlasManager().Update();
    EXPECT_EQ(g_AtlasScript.requested, (std::vector<std::string>{"a", "a"}));
    // The refused a and b are still queued, and c joins them.
    EXPECT_EQ(GetSpriteAtlasManager().GetRequestQueue().size(), 3u);
}

TEST_F(SpriteAtlasTest, RegisteringBindsWaitingSpritesOnce)
{
    Sprite* s = MakeTagged({"a"});
    // Same tag as s but key id 9, while the atlas below has an entry only for s's id 7.
    Sprite* u = MakeTagged({"a"}, 9);
    RecordingSpriteUser user;
    s->AddUser(user);
    s->AwakeFromLoad(0);
    u->AwakeFromLoad(0);
    ASSERT_NE(GetSpriteAtlasManager().GetWaiting(core::string("a")), nullptr);
    SpriteAtlas* atlas = MakeAtlas("a", s, 64);
    GetSpriteAtlasManager().Register(atlas);
    EXPECT_EQ(s->m_SpriteAtlas.m_InstanceID, atlas->GetInstanceID());
    EXPECT_EQ(s->m_RD.textureRect.x, 64);
    // The user is told once, when its sprite takes the atlas data.
    EXPECT_EQ(user.assigned, 1);
    EXPECT_EQ(g_AtlasScript.registeredEvents, 1);
    // The waiting list of the tag goes as a whole, even though u found no entry in the atlas.
    EXPECT_EQ(GetSpriteAtlasManager().GetWaiting(core::string("a")), nullptr);
    // The atlas has no entry for u's key: u keeps its own data.
    EXPECT_EQ(u->m_RD.textureRect.x, 0);
    // Registering the same atlas again must neither list it twice nor notify the sprite's user
    // again.
    GetSpriteAtlasManager().Register(atlas);
    ASSERT_NE(GetSpriteAtlasManager().GetRegistered(core::string("a")), nullptr);
    EXPECT_EQ(GetSpriteAtlasManager().GetRegistered(core::string("a"))->size(), 1u);
    EXPECT_EQ(user.assigned, 1);
    // The user is a local object, so it is detached before it goes out of scope.
    s->RemoveUser(user);
}

TEST_F(SpriteAtlasTest, ThrowingScriptsAreLoggedWithTheirTexts)
{
    g_AtlasScript.throwing = true;
    MakeTagged({"a", "b"})->AwakeFromLoad(0);
    LogCapture log;
    GetSpriteAtlasManager().Update();
    // The exception on a stops the pass just as a refusal does: b is never asked for.
    EXPECT_EQ(g_AtlasScript.requested, (std::vector<std::string>{"a"}));
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.");
    EXPECT_EQ(g_AtlasScript.exceptionsLogged, 1);
    // A call that threw reported nobody listening: the tags stay queued.
    EXPECT_EQ(GetSpriteAtlasManager().GetRequestQueue().size(), 2u);

    // No packed sprite is needed, as this part looks only at the registration event.
    SpriteAtlas* atlas = MakeAtlas("a", nullptr, 0);
    GetSpriteAtlasManager().Register(atlas);
    // The capture is still the same one, so the new message follows the first at index 1.
    ASSERT_EQ(LogCapture::Entries().size(), 2u);
    EXPECT_EQ(LogCapture::Entries()[1].message, "Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.");
    EXPECT_EQ(g_AtlasScript.exceptionsLogged, 2);
    // The registration itself stands.
    ASSERT_NE(GetSpriteAtlasManager().GetRegistered(core::string("a")), nullptr);
}

TEST_F(SpriteAtlasTest, AwakeWithoutLookupStillCopiesFromAResolvedAtlas)
{
    Sprite* s = MakeTagged({"a"});
    SpriteAtlas* atlas = MakeAtlas("a", s, 80);
    // The flag turns off the search by tag: nothing is requested, the sprite doesn't wait, and its
    // rectangle stays at 0.
    s->AwakeFromLoad(kSpriteAwakeNoAtlasLookup);
    EXPECT_TRUE(GetSpriteAtlasManager().GetRequestQueue().empty());
    EXPECT_EQ(GetSpriteAtlasManager().GetWaiting(core::string("a")), nullptr);
    EXPECT_EQ(s->m_RD.textureRect.x, 0);
    Sprite* bound = MakeTagged({"a"});
    // Binds the sprite by hand to an atlas that was never registered. Awakening then has only the
    // instance id to go by, and the copied 80 shows that the flag doesn't block this path.
    bound->m_SpriteAtlas.m_InstanceID = atlas->GetInstanceID();
    bound->AwakeFromLoad(kSpriteAwakeNoAtlasLookup);
    EXPECT_EQ(bound->m_RD.textureRect.x, 80);
}

TEST_F(SpriteAtlasTest, DestroyedAtlasesArePurged)
{
    Sprite* s = MakeTagged({"a"});
    SpriteAtlas* atlas = MakeAtlas("a", s, 64);
    GetSpriteAtlasManager().Register(atlas);
    Forget(atlas);
    // Destroyed while registered, so the manager is left with an entry for an atlas that no longer
    // exists.
    DestroySingleObject(atlas);
    s->AwakeFromLoad(0);
    // The sprite must stay unbound and not take the id of the dead atlas.
    EXPECT_EQ(s->m_SpriteAtlas.m_InstanceID, 0);
    GetSpriteAtlasManager().Update();
    // Once its last atlas is gone the tag has no list at all: the result is null, not an empty
    // list.
    EXPECT_EQ(GetSpriteAtlasManager().GetRegistered(core::string("a")), nullptr);
}

TEST_F(SpriteAtlasTest, MapKeepsTheFirstOfDuplicateKeysAndCanBindTo)
{
    Sprite* s = MakeTagged({});
    SpriteAtlas* atlas = MakeAtlas("a", s, 1);
    SpriteAtlasData later;
    later.textureRect.x = 2;
    // The key already holds the entry with x = 1 from MakeAtlas, so this second one with x = 2 has
    // to be ignored.
    atlas->AddRenderData(s->GetRenderDataKey(), later);
    ASSERT_NE(atlas->GetAtlasData(*s), nullptr);
    EXPECT_EQ(atlas->GetAtlasData(*s)->textureRect.x, 1);
    EXPECT_TRUE(atlas->CanBindTo(s));
    EXPECT_FALSE(atlas->CanBindTo(nullptr));
    // Keys differ in any of their five parts.
    Sprite* other = MakeTagged({}, 8);
    EXPECT_FALSE(atlas->CanBindTo(other));
    // Id 7 matches the entry again, so the one remaining difference is the last guid word.
    other->m_RenderDataKey.id = 7;
    other->m_RenderDataKey.guid[3] = 1;
    EXPECT_FALSE(atlas->CanBindTo(other));
    // Many entries: growth keeps every one findable.
    for (int64_t k = 100; k < 400; ++k)
    {
        SpriteRenderDataKey key;
        key.id = k;
        SpriteAtlasData d;
        d.textureRect.x = float(k);
        atlas->AddRenderData(key, d);
    }
    // Starts from a default key because the loop set only the id; the guid word that MakeTagged
    // writes would make the lookup miss.
    other->m_RenderDataKey = SpriteRenderDataKey();
    other->m_RenderDataKey.id = 321;
    ASSERT_NE(atlas->GetAtlasData(*other), nullptr);
    EXPECT_EQ(atlas->GetAtlasData(*other)->textureRect.x, 321);
}
