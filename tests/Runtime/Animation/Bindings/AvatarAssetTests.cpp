/*
 * Checks how an Avatar behaves as a stored asset: what its bytes hold, what a read makes of them
 * and whom it tells when it changes. A global environment registers the avatar class and a small
 * listening component before the tests run. WriteAvatar turns an avatar into bytes, and two
 * helpers read them back, one in plain stream order, the other by way of a type tree generated
 * from a second avatar. The tests make their objects through the object model and destroy them
 * again, since the environment shuts that model down at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tests/Runtime/Animation/kinema/AvatarTestSupport.h"

namespace
{
// A user of avatars: counts "OnDidModifyAvatar".
class AvatarUser : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(AvatarUser)
public:
    // The link is built with the component itself, the user it stands for once LinkSingle puts it
    // on an avatar's list.
    explicit AvatarUser(MemLabelId label) : Zeruz::Component(label), link(this) {}
    DependentLink link;
    int modified = 0;
};
}  // namespace

// Gives storage to the static record that AvatarUser's type macro declares; SetUp registers the
// class through this record's address.
RuntimeTypeRecord AvatarUser::s_TypeRecord;

namespace
{
// The receiver arrives untyped. The cast holds because AvatarUserInit registers this callback for
// the AvatarUser type.
void AvatarUserModified(void* receiver, int, MessageData&)
{
    ++static_cast<AvatarUser*>(receiver)->modified;
}

// Handed to RegisterObjectClass as the class's init function, so the callback is tied to a type
// that is being registered.
void AvatarUserInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AvatarUser>(), kOnDidModifyAvatar, &AvatarUserModified, nullptr);
}

// Brings up the object model once for the whole run. The order matters: classes are registered
// between the static initializers and InitializeObjectModel, and message callbacks are resolved
// last.
class AvatarAssetEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAvatarClass();
        // Names Component as the base and passes a factory and the object size, which lets
        // ProduceAvatarObject make an AvatarUser from its type alone.
        RegisterObjectClass(&AvatarUser::s_TypeRecord, {"AvatarUser", "", 910080, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<AvatarUser>, sizeof(AvatarUser), "Test", &AvatarUserInit);
        InitializeObjectModel();
        // Resolves the message callbacks the classes registered.
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the object model goes down before the static cleanups run.
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initializer runs before main, early enough for the tests to find the environment. GoogleTest
// takes ownership of the object, so nothing here deletes it, and the pointer itself is not read.
[[maybe_unused]] testing::Environment* const s_AvatarEnvironment = testing::AddGlobalTestEnvironment(new AvatarAssetEnvironment);

// Passes the same type twice, so the object produced is a T and the static_cast is valid. T's
// class must be registered by then.
template<class T>
T* ProduceAvatarObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The bytes are complete only after CompleteWriting, because the writer gathers data in a cache
// first. The vector is declared before the cache that fills it and so outlives it.
std::vector<uint8_t> WriteAvatar(Avatar& a)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    a.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Carries no description of the layout: the bytes must come from the same transfer code that now
// reads them, as those of WriteAvatar do.
void StreamedReadAvatar(Avatar& a, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    a.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

// First runs shape through the tree generator to describe the layout, then lets the safe reader
// follow that tree over the bytes. The tree is declared ahead of the reader and stays alive while
// it is in use.
void SafeReadAvatar(Avatar& a, Avatar& shape, const std::vector<uint8_t>& bytes)
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    shape.VirtualRedirectTransfer(generator);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    a.VirtualRedirectTransfer(reader);
}

// A new avatar has no constant at all, yet writing it stores a default one. The reader therefore
// ends with a constant although the stored size is 0.
TEST(AvatarAsset, UnreadAvatarWritesADefaultConstantThatReadsBack)
{
    Avatar* blank = ProduceAvatarObject<Avatar>();
    EXPECT_EQ(blank->GetAsset(), nullptr);
    const std::vector<uint8_t> bytes = WriteAvatar(*blank);
    Avatar* read = ProduceAvatarObject<Avatar>();
    StreamedReadAvatar(*read, bytes);
    ASSERT_NE(read->GetAsset(), nullptr) << "size 0 still yields a constant";
    EXPECT_EQ(read->GetAvatarSize(), 0u);
    EXPECT_EQ(read->GetAsset()->m_RootMotionBoneIndex, -1);
    EXPECT_FALSE(read->IsHuman());
    // The consistency check must leave an avatar that is not human alone: its index array stays
    // empty.
    read->CheckConsistency();
    EXPECT_EQ(read->GetAsset()->m_HumanSkeletonIndexCount, 0u);
    DestroySingleObject(blank);
    DestroySingleObject(read);
}

TEST(AvatarAsset, HumanAvatarRoundTripsAndRepairsItsIndexArray)
{
    Avatar* a = ProduceAvatarObject<Avatar>();
    // The constant is built in the avatar's own allocator, so its memory belongs with the avatar
    // that SetAsset gives it to.
    kinema::AvatarConstant* c = avatartest::BuildAvatarConstant(a->GetAllocator());
    // Leave the human index array one short: the repair rebuilds it by id.
    c->m_HumanSkeletonIndexCount = 0;
    c->m_HumanSkeletonIndexArray = nullptr;
    // The size is just a number stored beside the constant; the test expects 2048 to come back
    // unchanged.
    a->SetAsset(c, 2048);
    a->GetTOS()[7u] = core::string("Hips/Spine");
    const std::vector<uint8_t> bytes = WriteAvatar(*a);
    // Both readers get the same bytes: pass 0 streams them, pass 1 goes through the type tree.
    for (int kind = 0; kind < 2; ++kind)
    {
        Avatar* r = ProduceAvatarObject<Avatar>();
        if (kind == 0)
            StreamedReadAvatar(*r, bytes);
        else
            SafeReadAvatar(*r, *a, bytes);
        ASSERT_NE(r->GetAsset(), nullptr);
        EXPECT_TRUE(r->IsHuman());
        EXPECT_EQ(r->GetAvatarSize(), 2048u);
        EXPECT_STREQ(r->GetTOS()[7u].c_str(), "Hips/Spine");
        // The array was written with a count of 0, so the three entries checked below cannot have
        // come from the bytes. They are found by matching node ids.
        r->CheckConsistency();
        const kinema::AvatarConstant& rc = *r->GetAsset();
        ASSERT_EQ(rc.m_HumanSkeletonIndexCount, 3u) << "one entry per human node";
        // Human node ids 100, 101, 102 are avatar nodes 0, 1, 2.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(rc.m_HumanSkeletonIndexArray[i], i);
        DestroySingleObject(r);
    }
    DestroySingleObject(a);
}

// What a read leaves behind comes from the bytes alone: a stored size far
// beyond what the stream holds reserves no more than the stream can fill,
// and a table read again keeps no entry of its own (the map's reader
// empties it).
TEST(AvatarAsset, AReadAvatarHoldsOnlyWhatItsBytesGive)
{
    Avatar* a = ProduceAvatarObject<Avatar>();
    a->GetTOS()[7u] = core::string("Hips");
    std::vector<uint8_t> bytes = WriteAvatar(*a);
    // The empty name's length, then the stored size.
    const uint32_t stored = 64u * 1024u * 1024u;
    // Bytes 0 to 3 hold the length 0 of the empty name, so the size sits in bytes 4 to 7. It now
    // claims 67,108,864 bytes while the stream keeps its small default constant.
    std::memcpy(bytes.data() + 4, &stored, 4);
    enum Reader
    {
        kStreamed,
        kSafe,
    };
    const struct
    {
        const char* label;
        Reader reader;
    } cases[] = {{"streamed", kStreamed}, {"safe", kSafe}};
    for (const auto& c : cases)
    {
        Avatar* r = ProduceAvatarObject<Avatar>();
        // Key 9 does not occur in the bytes. It would survive a reader that merged its entries
        // into the table.
        r->GetTOS()[9u] = core::string("stale");
        if (c.reader == kStreamed)
            StreamedReadAvatar(*r, bytes);
        else
            SafeReadAvatar(*r, *a, bytes);
        ASSERT_NE(r->GetAsset(), nullptr) << c.label;
        EXPECT_EQ(r->GetAvatarSize(), stored) << c.label;
        ASSERT_NE(r->GetAllocator().FirstChunk(), nullptr) << c.label;
        // The claimed size is kept as a value but must not drive the allocation: the bound of
        // 65,536 bytes is 1,024 times smaller than the claim.
        EXPECT_LT(r->GetAllocator().FirstChunk()->size, 64u * 1024u) << c.label;
        EXPECT_EQ(r->GetAsset()->m_RootMotionBoneIndex, -1) << c.label;
        // Size and count are checked before the table is indexed below, because indexing a missing
        // key would add it.
        EXPECT_EQ(r->GetTOS().size(), 1u) << c.label;
        EXPECT_EQ(r->GetTOS().count(9u), 0u) << c.label;
        EXPECT_STREQ(r->GetTOS()[7u].c_str(), "Hips") << c.label;
        DestroySingleObject(r);
    }
    DestroySingleObject(a);
}

// Follows two linked users through a load and the avatar's destruction, with one of them unlinked
// in between.
TEST(AvatarAsset, UsersHearOfLoadAwakeAndDestruction)
{
    Avatar* a = ProduceAvatarObject<Avatar>();
    AvatarUser* first = ProduceAvatarObject<AvatarUser>();
    AvatarUser* second = ProduceAvatarObject<AvatarUser>();
    LinkSingle(a->GetUserList(), first->link);
    LinkSingle(a->GetUserList(), second->link);
    a->AwakeFromLoad(0);
    EXPECT_EQ(first->modified, 1);
    EXPECT_EQ(second->modified, 1);
    // From here the second user's count must stay at 1, while the first goes from 1 to 2 when the
    // avatar is destroyed.
    Unlink(second->link);
    DestroySingleObject(a);
    EXPECT_EQ(first->modified, 2);
    EXPECT_EQ(second->modified, 1) << "an unlinked user hears nothing";
    EXPECT_FALSE(first->link.IsLinked()) << "the avatar's list takes its links along";
    // The users outlive the avatar they were linked to, which works because its destruction has
    // already emptied the first link and Unlink the second.
    DestroySingleObject(first);
    DestroySingleObject(second);
}
}  // namespace
