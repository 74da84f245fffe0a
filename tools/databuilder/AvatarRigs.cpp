/*
 * Turns a flat list of nodes into an animation skeleton with its poses, name hashes and string
 * table, and hands the finished constant to an Avatar. Text fields are parsed into nodes, checked
 * for parent order, then built; the humanoid rig makes its own nodes from a table and adds a human
 * record on top. Both routes share one builder, which reads parents by index and so needs them
 * listed before their children. Records are allocated from the avatar's own allocator, and the
 * constant is attached as the last step.
 */
#include "tools/databuilder/AvatarRigs.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Misc/Crc32.h"

namespace
{
using namespace kinema;

// The root's empty path is given the hash 0 directly, without running the checksum.
uint32_t RigPathHash(const std::string& path)
{
    return path.empty() ? 0u : Crc32End(Crc32Feed(Crc32Begin(), path.data(), path.size()));
}

// Paths from the root's child down, joined by "/"; the root's is empty.
std::vector<std::string> RigPaths(const std::vector<RigNode>& nodes)
{
    std::vector<std::string> paths(nodes.size());
    // Starts at 1, so node 0 keeps an empty path and its name appears in no path. One pass is
    // enough because a parent comes earlier and its path is already filled in: Root, Hips (parent
    // 0), Leg (parent 1) give "", "Hips" and "Hips/Leg".
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        const std::string& parent = paths[size_t(nodes[i].parent)];
        paths[i] = parent.empty() ? nodes[i].name : parent + "/" + nodes[i].name;
    }
    return paths;
}

// The skeleton, its poses, names and table of strings of a checked rig.
AvatarConstant* BuildRigConstant(Avatar& avatar, const std::vector<RigNode>& nodes, bool axes)
{
    // Needs at least one node and parents listed first; this function checks neither. Generic rigs
    // pass through CheckRig before they get here, and the humanoid rig gets its order from its
    // parent table.
    memory::ChainedAllocator& alloc = avatar.GetAllocator();
    AvatarConstant* c = new (alloc.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
    const uint32_t n = uint32_t(nodes.size());
    skeleton::Skeleton* s = skeleton::CreateSkeleton(n, axes ? n - 1 : 0, alloc);
    const std::vector<std::string> paths = RigPaths(nodes);
    AllocateBlobArray(c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray, n, alloc);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(s, alloc);
    skeleton::SkeletonPose* defaults = skeleton::CreateSkeletonPose(s, alloc);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The same hash goes into the skeleton, the name array and the key of the string table, so
        // an ID found in either array can be turned back into its path.
        const uint32_t hash = RigPathHash(paths[i]);
        s->m_Node[i].m_ParentId = nodes[i].parent;
        s->m_ID[i] = hash;
        c->m_SkeletonNameIDArray[i] = hash;
        avatar.GetTOS()[hash] = core::string(paths[i].c_str());
        const float* p = nodes[i].position;
        // Only the translation is written; rotation and scale stay as CreateSkeletonPose set them
        // up. Both poses receive the same positions.
        pose->m_X[i].t = float3(p[0], p[1], p[2]);
        defaults->m_X[i].t = pose->m_X[i].t;
        // The root has no axes, so node i uses entry i - 1, which is why n - 1 axes were requested
        // above: 26 nodes make 25 axes.
        if (axes && i > 0)
        {
            s->m_Node[i].m_AxesId = int32_t(i - 1);
            skeleton::Axes& a = s->m_AxesArray[i - 1];
            // Degrees to radians: 60 becomes about 1.047.
            const float limit = 60.0f * 0.017453292f;
            a.m_Limit.m_Min = float3(-limit, -limit, -limit);
            a.m_Limit.m_Max = float3(limit, limit, limit);
            a.m_Length = 0.1f;
        }
    }
    c->m_AvatarSkeleton = s;
    c->m_AvatarSkeletonPose = pose;
    c->m_DefaultPose = defaults;
    return c;
}

// The first node is the only root, and each later one must point to a lower index. With three
// nodes, parents -1, 0, 1 pass, while -1, 2, 0 fail at the second node.
bool CheckRig(const std::vector<RigNode>& nodes, std::string& error)
{
    if (nodes.empty())
        return error = "a rig needs at least one node", false;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (i == 0 ? nodes[i].parent != -1 : (nodes[i].parent < 0 || size_t(nodes[i].parent) >= i))
            return error = "rig node " + nodes[i].name + ": its parent must be an earlier node (the first node's -1)", false;
    return true;
}

// Parents of the human bones, in human bone order (the root object is -1).
const int kHumanBoneParent[human::kBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};
}  // namespace

bool BuildGenericAvatar(Avatar& avatar, const std::vector<RigNode>& nodes, std::string& error)
{
    // The check runs before anything is allocated, so a rejected rig leaves the avatar as it was.
    if (!CheckRig(nodes, error))
        return false;
    AvatarConstant* c = BuildRigConstant(avatar, nodes, false);
    // The builder does not measure the blob: a size of 0 makes readers
    // allocate it chunk by chunk.
    avatar.SetAsset(c, 0);
    return true;
}

void BuildHumanoidTestAvatar(Avatar& avatar)
{
    // One node more than there are bones, as node 0 is the root object and bone b lives at node b
    // + 1.
    std::vector<RigNode> nodes(1 + human::kBoneCount);
    nodes[0].name = "Root";
    for (int b = 0; b < human::kBoneCount; ++b)
    {
        RigNode& r = nodes[size_t(b + 1)];
        r.name = HumanTrait::HumanBoneName(uint32_t(b));
        // The shift by one turns a bone's parent into a node index: bone 0 has -1 and hangs from
        // node 0, bone 20 has 5 and hangs from node 6.
        r.parent = kHumanBoneParent[b] + 1;
        // Bones spread upwards and sideways so no two share a place.
        r.position[0] = b == 0 ? 0.0f : (b % 2 == 0 ? 0.1f : -0.1f);
        r.position[1] = b == 0 ? 1.0f : 0.15f;
    }
    memory::ChainedAllocator& alloc = avatar.GetAllocator();
    AvatarConstant* c = BuildRigConstant(avatar, nodes, true);
    Human* h = new (alloc.Allocate(sizeof(Human), 16)) Human();
    // The human gets a skeleton of its own, created with the same node and axes counts because the
    // copy below fills it from the avatar's.
    h->m_Skeleton = skeleton::CreateSkeleton(c->m_AvatarSkeleton->m_Count, c->m_AvatarSkeleton->m_AxesCount, alloc);
    skeleton::SkeletonCopy(c->m_AvatarSkeleton.Get(), h->m_Skeleton.Get());
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(h->m_Skeleton.Get(), alloc);
    skeleton::SkeletonPoseCopy(c->m_DefaultPose.Get(), pose);
    h->m_SkeletonPose = pose;
    h->m_LeftHand = new (alloc.Allocate(sizeof(Hand), 4)) Hand();
    h->m_RightHand = new (alloc.Allocate(sizeof(Hand), 4)) Hand();
    // Has to match the node layout above: bone b is found at skeleton index b + 1, past the root.
    for (int b = 0; b < human::kBoneCount; ++b)
        h->m_HumanBoneIndex[b] = b + 1;
    c->m_Human = h;
    const uint32_t n = c->m_AvatarSkeleton->m_Count;
    AllocateBlobArray(c->m_HumanSkeletonIndexCount, c->m_HumanSkeletonIndexArray, n, alloc);
    AllocateBlobArray(c->m_HumanSkeletonReverseIndexCount, c->m_HumanSkeletonReverseIndexArray, n, alloc);
    // The human skeleton is a node for node copy of the avatar's, so the mapping is the identity
    // in both directions. A human skeleton with fewer nodes would need real tables here.
    for (uint32_t i = 0; i < n; ++i)
        c->m_HumanSkeletonIndexArray[i] = c->m_HumanSkeletonReverseIndexArray[i] = int32_t(i);
    avatar.SetAsset(c, 0);
}

// False with the error untouched means the field or its form was not recognised; false with a
// message means it was recognised but could not be applied.
bool ApplyAvatarField(Avatar& avatar, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    if (key == "name" && !values.empty())
    {
        std::string name = values[0];
        // The name arrives split into words and is joined again with single spaces.
        for (size_t i = 1; i < values.size(); ++i)
            name += " " + values[i];
        avatar.SetName(name.c_str());
        return true;
    }
    if (key != "rig" || values.empty())
        return false;
    if (avatar.GetAsset() != nullptr)
        return error = "an avatar takes one rig", false;
    if (values[0] == "humanoid" && values.size() == 1)
        return BuildHumanoidTestAvatar(avatar), true;
    if (values[0] != "generic")
        return false;
    std::vector<RigNode> nodes;
    for (size_t i = 1; i < values.size(); ++i)
    {
        const std::string& v = values[i];
        // The name ends at the first colon, and a second colon must follow the parent. In
        // "Arm:0:1,2,3" a is 3 and b is 5, and sscanf reads the parent and three coordinates from
        // "0:1,2,3".
        const size_t a = v.find(':'), b = a == std::string::npos ? a : v.find(':', a + 1);
        RigNode r;
        if (b == std::string::npos ||
            std::sscanf(v.c_str() + a + 1, "%d:%f,%f,%f", &r.parent, &r.position[0], &r.position[1], &r.position[2]) != 4)
            return error = "rig node " + v + ": expected NAME:PARENT:X,Y,Z", false;
        r.name = v.substr(0, a);
        nodes.push_back(r);
    }
    // "rig generic" without nodes also gets here, and CheckRig reports the empty list.
    return BuildGenericAvatar(avatar, nodes, error);
}
