// The physics settings and their stored forms (current and older data), the
// manager's layer matrix, pairs and scene handles, and the kit glue: error
// reports, the cooking stream and the convex cooking messages.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace physicstest
{
namespace
{
// Produces a manager through the object factory and puts it on its reset values. Nothing here
// installs it as the one GetPhysicsManager returns, and the caller has to release it with
// DestroySingleObject.
PhysicsManager* NewSettings()
{
    PhysicsManager* m = static_cast<PhysicsManager*>(Object::Produce(TypeOf<GlobalGameManager>(), TypeOf<PhysicsManager>(), 0, kMemPhysics, kCreateObjectDefault));
    m->Reset();
    return m;
}

// The stored bytes serve as the measure of equality: two managers count as equal when they write
// the same vector.
std::vector<uint8_t> WriteSettings(PhysicsManager& m)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(m, bytes, 0);
    return bytes;
}

// Reads stored bytes described by a tree into the manager, as a file with
// type trees is read (renames included).
void SafeRead(PhysicsManager& m, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    // This reader matches stored fields to the manager by the names in the tree, so a field the
    // tree lacks leaves the manager's value to the version conversion or as it was.
    SafeBinaryReader reader(0, kMemPhysics);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    // Without the table, a field stored under a former name such as m_BounceTreshold would find no
    // match.
    reader.SetRenameTable(&GetGlobalSerializedFieldRenameTable());
    m.VirtualRedirectTransfer(reader);
    // Catches a tree that describes more bytes than the vector holds, which the field checks of
    // the callers might not show.
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
}

// Settings as an older engine stored them: the fields it had, under the
// names it used.
struct OldSettings
{
    int version = 3;
    // The three with... flags decide whether a field exists in the stored form at all. A field
    // left out appears neither in the tree nor in the bytes, which differs from storing it as
    // false.
    bool withPCM = true;
    bool pcm = true;
    bool withAutoSync = false;
    bool autoSync = false;
    // The two iteration counts lie outside the accepted range on purpose, one below and one above,
    // so that a load has to bring them to 1 and 255.
    int32_t iterations = 0;
    int32_t velocityIterations = 300;
    float bounce = 4.5f;
    std::vector<uint32_t> matrix;
    bool withMatrix = false;
    // Runs twice for one load, once to build the tree and once to write the bytes. Both passes
    // must visit the same fields in the same order, so what is transferred may depend only on the
    // members.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        Vector3f gravity(0, -3, 0);
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(bounce, "m_BounceTreshold");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
        if (withPCM)
            transfer.Transfer(pcm, "m_EnablePCM");
        // Gravity and the three numbers take 12 + 4 + 4 + 4 = 24 bytes; the bool makes it 25.
        // Aligning here brings the matrix that may follow back to an aligned offset.
        transfer.Align();
        if (withMatrix)
            transfer.Transfer(matrix, "m_LayerCollisionMatrix");
        if (withAutoSync)
            transfer.Transfer(autoSync, "m_AutoSyncTransforms");
    }
};

void LoadOld(PhysicsManager& m, OldSettings old)
{
    // Tree and bytes are made from the same copy of the settings, so they agree whichever optional
    // fields are switched on.
    TypeTree tree;
    serializetest::GenerateStructTree(old, tree, "PhysicsManager");
    SafeRead(m, tree, serializetest::WriteStruct(old));
}

TEST(PhysicsSettingsTest, WriteReadWriteGivesTheSameBytesThroughBothReaders)
{
    PhysicsManager* m = NewSettings();
    // Values of several kinds are changed, so a field that a reader drops falls back to its reset
    // value and shows up as a difference in the bytes.
    m->m_Gravity = Vector3f(1, -20, 3);
    m->m_BounceThreshold = 1.25f;
    m->m_DefaultSolverIterations = 12;
    // Written straight into the array, without the mirrored bits IgnoreLayerCollision would keep
    // in step. The pattern must come back exactly as stored.
    m->m_LayerCollisionMatrix[4] = 0x0F0F0F0Fu;
    m->m_AutoSyncTransforms = true;
    m->m_ReuseCollisionCallbacks = true;
    m->m_WorldSubdivisions = 3;
    m->m_EnableUnifiedHeightmaps = false;
    const std::vector<uint8_t> bytes = WriteSettings(*m);

    // This path has no tree: the bytes are taken purely in the order of the current transfer code.
    PhysicsManager* streamed = NewSettings();
    ReadObjectFromVector(*streamed, bytes);
    EXPECT_EQ(WriteSettings(*streamed), bytes);

    TypeTree tree;
    GenerateTypeTree(*m, tree, 0);
    // Ties the test to the current settings version. The version 10 case of the conversion test
    // stands for up-to-date data, so the two change together.
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 10);
    // Walking the tree over the data must end exactly at its size; a node missing from the tree or
    // one too many would stop short or run past.
    EXPECT_EQ(serializetest::WalkBytes(tree.Root(), bytes, 0), bytes.size());
    PhysicsManager* safe = NewSettings();
    SafeRead(*safe, tree, bytes);
    EXPECT_EQ(WriteSettings(*safe), bytes);
    EXPECT_EQ(safe->m_LayerCollisionMatrix[4], 0x0F0F0F0Fu);
    for (PhysicsManager* p : {m, streamed, safe})
        DestroySingleObject(p);
}

TEST(PhysicsSettingsTest, OlderDataConvertsByVersion)
{
    struct Case
    {
        const char* name;
        OldSettings old;
        // False in all four cases, so a true after the load can only come from the conversion and
        // not from a value that was already there.
        bool autoSyncBefore;
        int contactsGeneration;
        bool autoSync;
    };
    OldSettings v3;
    // The pcm member stays true here, but it isn't written. The expected 0 therefore comes from
    // the field's absence in version 3 data, while version 7 data without it gives 1.
    OldSettings v3NoPCM;
    v3NoPCM.withPCM = false;
    OldSettings v7;
    v7.version = 7;
    v7.withPCM = false;
    OldSettings v10;
    v10.version = 10;
    v10.withPCM = false;
    const Case cases[] = {
        {"version 3 with m_EnablePCM true", v3, false, 1, true},
        {"version 3 without m_EnablePCM", v3NoPCM, false, 0, true},
        {"version 7 without m_AutoSyncTransforms turns it on", v7, false, 1, true},
        {"version 10 without the field keeps it", v10, false, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsManager* m = NewSettings();
        // Has to come after NewSettings, whose Reset would overwrite it, and before the load that
        // may or may not change it.
        m->m_AutoSyncTransforms = c.autoSyncBefore;
        LoadOld(*m, c.old);
        EXPECT_EQ(m->m_ContactsGeneration, c.contactsGeneration);
        EXPECT_EQ(m->m_AutoSyncTransforms, c.autoSync);
        // These checks hold for the version 10 case too, so neither the rename nor the limits on
        // the iteration counts depend on old data.
        EXPECT_EQ(m->m_Gravity, Vector3f(0, -3, 0));
        EXPECT_EQ(m->m_BounceThreshold, 4.5f) << "renamed field";
        EXPECT_EQ(m->m_DefaultSolverIterations, 1) << "0 loads as 1";
        EXPECT_EQ(m->m_DefaultSolverVelocityIterations, 255) << "300 loads as 255";
        DestroySingleObject(m);
    }
}

TEST(PhysicsSettingsTest, AStoredLayerMatrixOfAnotherLengthReadsAsThirtyTwoEntries)
{
    // Covers an empty, a short and an overlong array against the 32 layers.
    for (size_t stored : {size_t(0), size_t(5), size_t(40)})
    {
        SCOPED_TRACE(stored);
        OldSettings old;
        old.version = 10;
        old.withMatrix = true;
        old.matrix.assign(stored, 0x3u);
        PhysicsManager* m = NewSettings();
        LoadOld(*m, old);
        // The length and the contents are checked only after both the read and the awake step, so
        // the test doesn't fix which of them brings the array to size.
        m->AwakeFromLoad(0);
        ASSERT_EQ(m->m_LayerCollisionMatrix.size(), 32u);
        // With 5 stored, entries 0 to 4 read 0x3 and entries 5 to 31 collide with every layer.
        // With 40 stored, all 32 entries read 0x3 and the last eight are dropped.
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(m->m_LayerCollisionMatrix[i], i < stored ? 0x3u : 0xFFFFFFFFu) << i;
        // 0x3 has only bits 0 and 1 set. With 40 stored, bit 31 of entry 31 is clear and the pair
        // is ignored; with 0 or 5 stored, the entry is all ones and the pair collides.
        EXPECT_EQ(m->GetIgnoreLayerCollision(31, 31), stored > 31) << "entry 31 keeps every bit only when it was missing";
        DestroySingleObject(m);
    }
}

TEST(PhysicsSettingsTest, BadSettingsAreRefusedWithTheirMessages)
{
    PhysicsManager* m = NewSettings();
    LogCapture log;
    EXPECT_FALSE(m->SetDefaultContactOffset(0));
    // NaN compares false with everything, so a test for "zero or less" alone would let it through.
    EXPECT_FALSE(m->SetDefaultContactOffset(std::nanf("")));
    // A refused value leaves the former offset in place.
    EXPECT_EQ(m->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(log.CountContaining("The default contact offset must be greater than zero"), 2u);
    EXPECT_TRUE(m->SetDefaultContactOffset(0.05f));
    EXPECT_EQ(m->GetDefaultContactOffset(), 0.05f);

    // Layer 32 is one past the last. The question is answered with false and logs a message
    // instead of reading beyond the matrix.
    EXPECT_FALSE(m->GetIgnoreLayerCollision(3, 32));
    EXPECT_EQ(log.CountContaining("layer numbers must be between 0 and 31"), 1u);
    m->IgnoreLayerCollision(3, 9, true);
    // The pair was set as (3, 9) and is asked for as (9, 3): ignoring a pair has to hold in both
    // directions.
    EXPECT_TRUE(m->GetIgnoreLayerCollision(9, 3));
    EXPECT_FALSE(m->LayersCollide(3, 9));
    m->IgnoreLayerCollision(3, 9, false);
    EXPECT_FALSE(m->GetIgnoreLayerCollision(3, 9));
    DestroySingleObject(m);
}

TEST(PhysicsSettingsTest, SceneHandlesKeepRisingAfterReleases)
{
    // Works on the shared manager, so the scenes made here are released again before the test
    // ends.
    PhysicsManager& m = GetPhysicsManager();
    const PhysicsSceneHandle a = m.CreatePhysicsScene();
    const PhysicsSceneHandle b = m.CreatePhysicsScene();
    EXPECT_GT(a, m.GetDefaultPhysicsScene());
    EXPECT_EQ(b, a + 1);
    ASSERT_NE(GetPhysicsScene(a), nullptr);
    EXPECT_NE(GetPhysicsScene(a)->GetKitScene(), nullptr);
    m.ReleasePhysicsScene(a);
    EXPECT_EQ(GetPhysicsScene(a), nullptr);
    // Releasing a handle twice, or one that was never given out, must change nothing. If a were 1
    // and b 2, the next handle would still be 3.
    m.ReleasePhysicsScene(a);
    m.ReleasePhysicsScene(12345);
    const PhysicsSceneHandle c = m.CreatePhysicsScene();
    EXPECT_EQ(c, b + 1) << "a released handle is never given again";
    EXPECT_FALSE(m.IsDefaultPhysicsScene(c));
    EXPECT_TRUE(m.IsDefaultPhysicsScene(m.GetDefaultPhysicsScene()));
    m.ReleasePhysicsScene(b);
    m.ReleasePhysicsScene(c);
}

// --- glue -----------------------------------------------------------------------

TEST(PhysicsGlueTest, KitErrorsReachTheLogByCode)
{
    ErrorStream& stream = GetPhysicsKitBlock().errorStream;
    struct Case
    {
        physicskit::PxErrorCode::Enum code;
        // How many log entries one report of this code produces; 0 means the report is dropped.
        size_t entries;
    } cases[] = {{physicskit::PxErrorCode::eDEBUG_INFO, 2}, {physicskit::PxErrorCode::eDEBUG_WARNING, 0},
        {physicskit::PxErrorCode::ePERF_WARNING, 0}, {physicskit::PxErrorCode::eINVALID_PARAMETER, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.code));
        // A new capture for each case empties the shared entries, so the counts don't add up over
        // the loop.
        LogCapture log;
        stream.reportError(c.code, "bad thing", "Kit.cpp", 7);
        ASSERT_EQ(log.Entries().size(), c.entries);
        for (const LoggedEntry& e : log.Entries())
            EXPECT_EQ(e.message, "[Physics.PhysX] bad thing");
        if (c.entries == 2)
        {
            EXPECT_EQ(LogTypeFromMode(log.Entries()[0].mode), LogType_Log);
            EXPECT_EQ(LogTypeFromMode(log.Entries()[1].mode), LogType_Error);
        }
    }
    // Made only after the loop's captures are gone. They share one buffer and one switch, so a
    // capture ending inside the life of another would stop the recording for both.
    LogCapture log;
    const std::string huge(20000, 'x');
    stream.reportError(physicskit::PxErrorCode::eINTERNAL_ERROR, huge.c_str(), "Kit.cpp", 9);
    ASSERT_EQ(log.Entries().size(), 1u);
    // An overlong report is cut, not refused: of 20000 characters handed in, a message of 10239
    // arrives.
    EXPECT_EQ(log.Entries()[0].message.size(), 10239u);
}

TEST(PhysicsGlueTest, OwningStreamsGrowByTheirRule)
{
    const std::vector<uint8_t> data(5000, 7);
    MemoryStream big(nullptr, 0, kMemTempAlloc);
    EXPECT_EQ(big.write(data.data(), 5000), 5000u);
    // The capacity becomes twice the bytes needed: 2 * 5000 = 10000.
    EXPECT_EQ(big.GetCapacity(), 10000u);
    MemoryStream small(nullptr, 0, kMemTempAlloc);
    EXPECT_EQ(small.write(data.data(), 10), 10u);
    // Twice 10 would be 20, so the smallest capacity of 4096 applies.
    EXPECT_EQ(small.GetCapacity(), 4096u);
    // 10 + 4086 = 4096 fills the buffer to its last byte, which already counts as too small and
    // leads to 2 * 4096 = 8192.
    EXPECT_EQ(small.write(data.data(), 4086), 4086u);
    EXPECT_EQ(small.GetCapacity(), 8192u) << "exactly full grows again";
    uint8_t out[16];
    // Reading starts at the beginning although 4096 bytes were just written, so the read position
    // is separate from the write position.
    EXPECT_EQ(small.read(out, 16), 16u);
    EXPECT_EQ(out[0], 7);

    uint8_t borrowed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryStream reader(borrowed, 8, kMemTempAlloc);
    EXPECT_EQ(reader.read(out, 5), 5u);
    EXPECT_EQ(reader.read(out, 5), 3u) << "reads stop at the buffer's end";
    // The second read goes on where the first stopped: bytes 1 to 5 are gone, and 6, 7, 8 are
    // left.
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(reader.read(out, 5), 0u);
}

// A continuation that notes whether the completion task already said it was
// done when it let go of this one.
class NotingContinuation : public physicskit::PxLightCpuTask
{
public:
    void run() override {}
    const char* getName() const override { return "Noting Continuation"; }
    // Replaces the reference counting, so letting go neither submits nor runs this task and only
    // takes the note.
    void removeReference() override
    {
        doneWhenLetGo = completion->IsDone();
        ++letGo;
    }
    // Must be set before the completion task is released, as removeReference uses it unchecked.
    const CompletionTask* completion = nullptr;
    // Starts as true so that the test also fails when removeReference is not reached.
    bool doneWhenLetGo = true;
    int letGo = 0;
};

// The step's waiter prepares the task again once it is done, so the task is
// done only when its worker no longer reads it.
TEST(PhysicsGlueTest, TheCompletionTaskIsDoneOnlyAfterLettingGoOfItsContinuation)
{
    PhysxJobDispatcher dispatcher;
    physicskit::PxTaskManager manager(&dispatcher);
    CompletionTask completion;
    NotingContinuation next;
    next.completion = &completion;
    completion.setContinuation(manager, &next);
    // Run and release are called by hand on this thread, which makes the state between them
    // visible; a worker would do both in one go.
    completion.run();
    EXPECT_FALSE(completion.IsDone()) << "run, not yet released";
    completion.release();
    EXPECT_EQ(next.letGo, 1);
    EXPECT_FALSE(next.doneWhenLetGo);
    EXPECT_TRUE(completion.IsDone());
}

// A mesh held in plain vectors, enough for cooking without a real mesh asset. Tests fill the
// members directly, and the convex cases leave subMeshes empty because points alone are enough for
// a hull.
class TestMeshSource : public CollisionMeshSource
{
public:
    int32_t GetInstanceID() const override { return 4242; }
    const char* GetName() const override { return name.c_str(); }
    bool IsReadable() const override { return true; }
    size_t GetVertexCount() const override { return positions.size(); }
    void GetPositions(std::vector<Vector3f>& out) const override { out = positions; }
    size_t GetSubMeshCount() const override { return subMeshes.size(); }
    // The index is not checked, so it has to be below GetSubMeshCount.
    void GetTriangles(size_t s, std::vector<uint32_t>& out) const override { out = subMeshes[s]; }
    MeshPhysicsCache& GetPhysicsCache() override { return cache; }
    // Cooking alone has no colliders to tell.
    void AddCollisionUser(MeshCollider&) override {}
    void RemoveCollisionUser(MeshCollider&) override {}
    MeshPhysicsCache cache;
    std::string name = "Plate";
    std::vector<Vector3f> positions;
    std::vector<std::vector<uint32_t>> subMeshes;
};

TEST(PhysicsGlueTest, AFlatPointCloudFailsConvexCookingNamingItsMesh)
{
    TestMeshSource flat;
    // Sixteen points on the plane y = 2. No four of them enclose a volume, so there is no first
    // tetrahedron to build a hull from.
    for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 4; ++z)
            flat.positions.push_back(Vector3f(float(x), 2.0f, float(z)));
    LogCapture log;
    // Filled beforehand to show that a failed cooking empties the output instead of leaving old
    // bytes in it.
    std::vector<uint8_t> bytes(3, 1);
    EXPECT_FALSE(CookMeshToBytes(flat, true, bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
        "Failed to create Convex Mesh from source mesh \"Plate\". Couldn't pick 4 vertices that don't form a single zero-area triangle.");
    EXPECT_EQ(log.Entries()[0].instanceID, 4242);

    TestMeshSource cube;
    cube.name = "Cube";
    // The three low bits of i give x, y and z, so 5 becomes the corner (1, 0, 1) and the eight
    // values give the eight corners.
    for (int i = 0; i < 8; ++i)
        cube.positions.push_back(Vector3f(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    EXPECT_TRUE(CookMeshToBytes(cube, true, bytes));
    EXPECT_FALSE(bytes.empty());
}
}  // namespace
}  // namespace physicstest
