/*
 * Scores start and the transforms below it by how many skeleton nodes their descendants match, and
 * returns the best one. Candidates are collected parents first, and on a tie the earlier one wins.
 * With a transform hierarchy, scoring walks skeleton and transforms together and compares path
 * hashes; without one, it compares the bare names of direct children with all node ids. A score of
 * 0 is not accepted, so the result can be null.
 */
#include "Runtime/Animation/AvatarRootSearch.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Transform/Transform.h"

namespace animation
{
namespace
{
// The CRC state before a name has been fed. RootSearchExtend tests for it to leave out the slash
// before the first name.
const uint32_t kRootSearchEmptyPath = 0xFFFFFFFFu;

const char* RootSearchName(const Transform& t)
{
    const GameObject* go = t.GetGameObjectPtr();
    return go != nullptr ? go->GetName() : "";
}

uint32_t RootSearchExtend(uint32_t state, const char* name)
{
    if (state != kRootSearchEmptyPath)
        state = Crc32Feed(state, "/", 1);
    return Crc32Feed(state, name, std::strlen(name));
}

void RootSearchCollect(Transform& t, std::vector<Transform*>& out)
{
    out.push_back(&t);
    for (Transform* child : t.GetChildren())
        RootSearchCollect(*child, out);
}

// The number of skeleton nodes below node n matched by T's subtree.
int RootSearchMatchChildren(const kinema::skeleton::Skeleton& skeleton, const uint32_t* ids, const Transform& t, int32_t n, uint32_t state)
{
    const dynamic_array<Transform*>& children = t.GetChildren();
    const size_t childCount = children.size();
    if (childCount == 0)
        return 0;
    int count = 0;
    size_t matched = 0;
    // Nodes are expected after their parent, so the scan starts at n + 1. The id of node n is not
    // compared here, so a candidate stands for node 0 whatever its own name is.
    for (uint32_t j = uint32_t(n) + 1; j < skeleton.m_Count; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != n)
            continue;
        // Children laid out in the skeleton's order are found at the first probe.
        const size_t first = matched % childCount;
        for (size_t probe = 0; probe < childCount; ++probe)
        {
            const Transform& child = *children[(first + probe) % childCount];
            const uint32_t extended = RootSearchExtend(state, RootSearchName(child));
            if (Crc32End(extended) == ids[j])
            {
                // Only a matched child is descended into, so a missing transform also loses the
                // nodes below it.
                count += 1 + RootSearchMatchChildren(skeleton, ids, child, int32_t(j), extended);
                ++matched;
                break;
            }
        }
    }
    return count;
}

int RootSearchFlatScore(const kinema::skeleton::Skeleton& skeleton, const uint32_t* ids, const Transform& t)
{
    int score = 0;
    for (const Transform* child : t.GetChildren())
    {
        const char* name = RootSearchName(*child);
        const uint32_t hash = Crc32End(Crc32Feed(Crc32Begin(), name, std::strlen(name)));
        for (uint32_t j = 0; j < skeleton.m_Count; ++j)
            if (ids[j] == hash)
                ++score;
    }
    return score;
}
}  // namespace

Transform* FindAvatarRoot(const kinema::skeleton::Skeleton* skeleton, const uint32_t* nodeIds, Transform& start, bool hasTransformHierarchy)
{
    if (skeleton == nullptr || nodeIds == nullptr || skeleton->m_Count == 0)
        return nullptr;
    std::vector<Transform*> candidates;
    RootSearchCollect(start, candidates);
    Transform* best = nullptr;
    int bestScore = 0;
    // A candidate's descendants follow it in the list. With 10 candidates, a score of 9 for the
    // first ends the search, since the other nine have at most 8 descendants each.
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const int score = hasTransformHierarchy ? RootSearchMatchChildren(*skeleton, nodeIds, *candidates[i], 0, kRootSearchEmptyPath)
                                                : RootSearchFlatScore(*skeleton, nodeIds, *candidates[i]);
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // The remaining candidates cannot beat it.
        if (size_t(bestScore) >= candidates.size() - i - 1)
            break;
    }
    return best;
}
}  // namespace animation
