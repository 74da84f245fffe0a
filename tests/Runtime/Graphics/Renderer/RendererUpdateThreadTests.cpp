/*
 * Builds a random forest of mesh renderers from a seed, runs the renderer update over it and
 * compares the world matrices and bounds with a slower chain computed in double precision.
 * RendererUpdateWorld keeps each pose beside the object made from it, so the same poses drive both
 * the engine's transforms and the reference. The test repeats the run with one and with four
 * workers, before and after moving some objects, and then demands bit-identical results. Sampling
 * only reads what the last UpdateFrame left behind, so an update has to come between a move and a
 * sample.
 */
#include <cmath>
#include <cstring>
#include <array>
#include <random>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"

using namespace renderertest;

namespace
{
struct WorldSample
{
    Matrix4x4f world;
    AABB bounds;
};

// The rotation is a unit quaternion in x, y, z, w order. The parent is an index into the same pose
// list, -1 for a root, and is smaller than the pose's own index, which lets one forward pass build
// the objects and the world matrices.
struct LocalPose
{
    double t[3], q[4], s[3];
    int parent;
};

// Column-major 4x4 in double: translation * rotation * scale.
void PoseMatrix(const LocalPose& p, double* m)
{
    const double x = p.q[0], y = p.q[1], z = p.q[2], w = p.q[3];
    // Stored column by column to match m. With q = (0, 0, 0.7071, 0.7071), a quarter turn about z,
    // the first column comes out as (0, 1, 0), so the x axis turns onto y.
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 2 * (x * y - w * z), 1 - 2 * (x * x + z * z),
        2 * (y * z + w * x), 2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    std::memset(m, 0, 16 * sizeof(double));
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[c * 4 + row] = r[c * 3 + row] * p.s[c];
    m[12] = p.t[0], m[13] = p.t[1], m[14] = p.t[2], m[15] = 1;
}

// Computes a * b for column-major matrices, so a parent's world matrix goes first and the child's
// own second. The output must be a separate array, since entries are written while the inputs are
// still being read.
void Multiply(const double* a, const double* b, double* out)
{
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += a[k * 4 + row] * b[c * 4 + k];
            out[c * 4 + row] = v;
        }
}

class RendererUpdateWorld
{
public:
    // Draws every pose before making any object, so a seed fixes the whole world whatever the job
    // queue does. The test i == 0 comes first because it avoids a remainder by zero for the first
    // pose.
    RendererUpdateWorld(uint32_t seed, int count, Mesh* mesh)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> pos(-10, 10), unit(-1, 1), scale(0.5, 2);
        for (int i = 0; i < count; ++i)
        {
            LocalPose p;
            for (double& v : p.t)
                v = pos(rng);
            // Four independent draws rarely have length one, so they are divided by their length;
            // PoseMatrix assumes a unit quaternion.
            double q[4], len = 0;
            for (double& v : q)
                v = unit(rng), len += v * v;
            len = std::sqrt(len);
            for (int k = 0; k < 4; ++k)
                p.q[k] = q[k] / len;
            for (double& v : p.s)
                v = scale(rng);
            // About one object in twenty starts a hierarchy.
            p.parent = (i == 0 || rng() % 20 == 0) ? -1 : static_cast<int>(rng() % static_cast<uint32_t>(i));
            poses.push_back(p);
        }
        for (int i = 0; i < count; ++i)
        {
            GameObject* go = MakeObject("Item", {"MeshFilter", "MeshRenderer"});
            Transform* t = go->QueryComponent<Transform>();
            // The parent's index is lower, so its object is already in the list. The local pose is
            // written after the parenting and is therefore the value that stands.
            if (poses[static_cast<size_t>(i)].parent >= 0)
                t->SetParent(objects[static_cast<size_t>(poses[static_cast<size_t>(i)].parent)]->QueryComponent<Transform>(), 0);
            ApplyPose(t, poses[static_cast<size_t>(i)]);
            go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
            objects.push_back(go);
        }
    }
    ~RendererUpdateWorld()
    {
        // Goes backwards and destroys parentless objects only; their descendants are left to
        // DestroyObjectTree.
        for (size_t i = objects.size(); i-- > 0;)
            if (poses[i].parent < 0)
                DestroyObjectTree(objects[i]);
    }
    static void ApplyPose(Transform* t, const LocalPose& p)
    {
        t->SetLocalPosition(Vector3f(float(p.t[0]), float(p.t[1]), float(p.t[2])));
        t->SetLocalRotation(Quaternionf(float(p.q[0]), float(p.q[1]), float(p.q[2]), float(p.q[3])));
        t->SetLocalScale(Vector3f(float(p.s[0]), float(p.s[1]), float(p.s[2])));
    }
    void Move(uint32_t seed)
    {
        std::mt19937 rng(seed);
        // Strides of one to five leave a mix of moved and unmoved objects, with index 0 moved
        // every time. The stored pose changes along with the transform, which keeps the reference
        // in step.
        for (size_t i = 0; i < objects.size(); i += 1 + rng() % 5)
        {
            poses[i].t[1] += 1.5;
            ApplyPose(objects[i]->QueryComponent<Transform>(), poses[i]);
        }
    }
    std::vector<WorldSample> Sample() const
    {
        std::vector<WorldSample> out;
        for (GameObject* go : objects)
        {
            const RendererTransformInfo& info = go->QueryComponent<MeshRenderer>()->GetTransformInfoRaw();
            out.push_back(WorldSample{info.worldMatrix, info.worldAABB});
        }
        return out;
    }
    // Worst difference from the double-precision chain, relative to scale.
    double ReferenceError(const std::vector<WorldSample>& samples, const AABB& local) const
    {
        std::vector<std::array<double, 16>> world(poses.size());
        double worst = 0;
        // Index order suffices here because a parent's world matrix is finished before a child
        // needs it.
        for (size_t i = 0; i < poses.size(); ++i)
        {
            double own[16];
            PoseMatrix(poses[i], own);
            if (poses[i].parent < 0)
                std::memcpy(world[i].data(), own, sizeof(own));
            else
                Multiply(world[static_cast<size_t>(poses[i].parent)].data(), own, world[i].data());
            const double* m = world[i].data();
            // Errors are divided by the largest matrix entry, but by no less than 1. An error of
            // 0.001 in a matrix whose largest entry is 200 thus counts as 0.000005.
            double magnitude = 1;
            for (int k = 0; k < 16; ++k)
                magnitude = std::max(magnitude, std::fabs(m[k]));
            for (int k = 0; k < 16; ++k)
                worst = std::max(worst, std::fabs(m[k] - double(samples[i].world[k])) / magnitude);
            const double c[3] = {local.center.x, local.center.y, local.center.z};
            const double e[3] = {local.extent.x, local.extent.y, local.extent.z};
            const float gotC[3] = {samples[i].bounds.center.x, samples[i].bounds.center.y, samples[i].bounds.center.z};
            const float gotE[3] = {samples[i].bounds.extent.x, samples[i].bounds.extent.y, samples[i].bounds.extent.z};
            for (int row = 0; row < 3; ++row)
            {
                // The centre transforms as a point, while the half-size sums absolute entries so
                // that a rotated box stays enclosed. A box of half-size (1, 0, 0) turned 45
                // degrees about z gets (0.707, 0.707, 0).
                const double centre = m[row] * c[0] + m[4 + row] * c[1] + m[8 + row] * c[2] + m[12 + row];
                const double extent = std::fabs(m[row]) * e[0] + std::fabs(m[4 + row]) * e[1] + std::fabs(m[8 + row]) * e[2];
                worst = std::max(worst, std::fabs(centre - gotC[row]) / magnitude);
                worst = std::max(worst, std::fabs(extent - gotE[row]) / magnitude);
            }
        }
        return worst;
    }

    std::vector<LocalPose> poses;
    std::vector<GameObject*> objects;
};

bool SameBits(const std::vector<WorldSample>& a, const std::vector<WorldSample>& b)
{
    // The sizes are compared first so that memcmp stays within both arrays. Comparing bytes is
    // stricter than comparing floats: 0.0 and -0.0 differ here.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(WorldSample)) == 0;
}
}

TEST(RendererUpdateThreads, TenThousandRenderersMatchTheReferenceAtOneAndFourWorkers)
{
    Mesh* mesh = MakeStripMesh("Item", {0, 3});
    // First index is the worker count's position, second is 0 before the move and 1 after it.
    std::vector<WorldSample> results[2][2];
    const int workerCounts[2] = {1, 4};
    for (int w = 0; w < 2; ++w)
    {
        CreateJobQueue("Job", "Worker", workerCounts[w]);
        {
            // The inner block destroys the world's objects while the job queue still exists; the
            // mesh is shared by both runs and goes last.
            RendererUpdateWorld world(20261217u, 10000, mesh);
            GetRendererUpdateManager().UpdateFrame();
            results[w][0] = world.Sample();
            EXPECT_LT(world.ReferenceError(results[w][0], mesh->GetBounds()), 1e-5) << workerCounts[w] << " workers";
            world.Move(7u);
            GetRendererUpdateManager().UpdateFrame();
            results[w][1] = world.Sample();
            EXPECT_LT(world.ReferenceError(results[w][1], mesh->GetBounds()), 1e-5) << workerCounts[w] << " workers, moved";
        }
        DestroyJobQueue();
    }
    EXPECT_TRUE(SameBits(results[0][0], results[1][0]));
    EXPECT_TRUE(SameBits(results[0][1], results[1][1]));
    DestroySingleObject(mesh);
}
