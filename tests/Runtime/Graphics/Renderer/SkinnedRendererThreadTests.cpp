/*
 * Builds the same random scene twice, updates its renderers' bounds with one job worker and then
 * with four, and requires bitwise equal results. Each run creates the job queue, fills a world
 * from a fixed seed, alternates bone moves with frame updates, and copies the results out before
 * the world is destroyed. The queue outlives the world in each run, so setup, updates and teardown
 * all happen while it exists.
 */
#include <cstring>
#include <random>

#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "tests/Runtime/Graphics/Renderer/SkinnedRendererTestSupport.h"

using namespace skinnedtest;

namespace
{
struct SkinSample
{
    RendererTransformInfo info;
};

// Rigs of two bones and a renderer under a few shared tops, half of them
// bounding by their bones; every renderer visible, so the manager's bounds
// jobs run over all of them each pass.
class SkinnedWorld
{
public:
    // The seed and the rig count decide the whole scene, so two worlds built alike differ only in
    // how their jobs are scheduled. Adding or reordering random draws changes every later rig, but
    // equally in both runs.
    SkinnedWorld(uint32_t seed, int rigCount)
    {
        m_Mesh = MakeTwoBoneStrip("Strip");
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-5, 5), unit(-1, 1);
        for (int top = 0; top < 8; ++top)
            m_Tops.push_back(MakeNode("Top", nullptr, Vector3f(pos(rng), pos(rng), 0)));
        for (int i = 0; i < rigCount; ++i)
        {
            GameObject* top = m_Tops[size_t(i) % m_Tops.size()];
            GameObject* hips = MakeNode("Hips", top, Vector3f(pos(rng), pos(rng), pos(rng)));
            GameObject* b0 = MakeNode("B0", hips, Vector3f(0, 0, 0));
            GameObject* b1 = MakeNode("B1", b0, Vector3f(1.5f, 0, 0));
            // With w fixed at 1 the length is at least 1, so the division below can't hit zero.
            Quaternionf q(unit(rng), unit(rng), unit(rng), 1.0f);
            const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            b1->QueryComponent<Transform>()->SetLocalRotation(Quaternionf(q.x / len, q.y / len, q.z / len, q.w / len));
            hips->QueryComponent<Transform>()->SetLocalScale(Vector3f(1.0f + 0.5f * float(i % 3), 1.0f, 1.0f));
            SkinnedMeshRenderer* r = MakeSkinned("Skin", top, m_Mesh, {b0, b1}, hips);
            // Even rigs bound by their bones; the odd ones rely on the stored box set below, which
            // spans the unposed strip: x from 0 to 3, y from -0.25 to 0.25.
            r->SetUpdateWhenOffscreen(i % 2 == 0);
            r->SetDirtyAABB(false);
            r->SetStoredBounds(AABB{Vector3f(1.5f, 0, 0), Vector3f(1.5f, 0.25f, 0)});
            r->BecameVisible();
            m_Renderers.push_back(r);
            m_Bones.push_back(b1);
        }
    }
    ~SkinnedWorld()
    {
        // Undoes the constructor's BecameVisible while the renderers still exist. The mesh goes
        // last, as all renderers share it.
        for (SkinnedMeshRenderer* r : m_Renderers)
            r->BecameInvisible();
        for (GameObject* top : m_Tops)
            DestroyObject(top);
        DestroySingleObject(m_Mesh);
    }
    void Move(int pass)
    {
        // Each pass moves every third bone, starting one further on: pass 1 takes 1, 4, 7 and
        // lifts them to y = 0.1. The untouched rest must keep their earlier results.
        for (size_t i = size_t(pass) % 3; i < m_Bones.size(); i += 3)
            m_Bones[i]->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.5f, 0.1f * float(pass), 0));
    }
    std::vector<SkinSample> Sample() const
    {
        std::vector<SkinSample> out;
        for (SkinnedMeshRenderer* r : m_Renderers)
            out.push_back(SkinSample{r->GetTransformInfoRaw()});
        return out;
    }

private:
    Mesh* m_Mesh;
    std::vector<GameObject*> m_Tops;
    std::vector<GameObject*> m_Bones;
    std::vector<SkinnedMeshRenderer*> m_Renderers;
};
}

TEST(SkinnedRendererThreads, BoundsPassesAreIdenticalAtOneAndFourWorkers)
{
    const uint32_t seed = 8713;
    const int workerCounts[] = {1, 4};
    std::vector<std::vector<SkinSample>> results;
    for (int workers : workerCounts)
    {
        CreateJobQueue("Job", "Worker", workers);
        {
            // The inner scope destroys the world before DestroyJobQueue runs.
            SkinnedWorld world(seed, 400);
            for (int pass = 0; pass < 4; ++pass)
            {
                world.Move(pass);
                GetRendererUpdateManager().UpdateFrame();
            }
            results.push_back(world.Sample());
        }
        DestroyJobQueue();
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    size_t differing = 0;
    for (size_t i = 0; i < results[0].size(); ++i)
    {
        const RendererTransformInfo& a = results[0][i].info;
        const RendererTransformInfo& b = results[1][i].info;
        // Bytes are compared without a tolerance, so even a rounding difference caused by job
        // order counts.
        const bool same = std::memcmp(&a.worldMatrix, &b.worldMatrix, sizeof(Matrix4x4f)) == 0 &&
            std::memcmp(&a.worldAABB, &b.worldAABB, sizeof(AABB)) == 0 && std::memcmp(&a.localAABB, &b.localAABB, sizeof(AABB)) == 0 &&
            a.transformType == b.transformType;
        // Counting gives one failure with a total instead of up to 400 messages.
        differing += same ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u) << "seed " << seed;
    // The bounds are real: a renderer bounding by its bones has a box
    // around its strip, not the empty start value.
    EXPECT_GT(results[0][0].info.worldAABB.extent.x, 0.0f);
    EXPECT_LT(results[0][0].info.worldAABB.extent.x, 10.0f);
}
