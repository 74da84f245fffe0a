// Finding the transform under an animator that carries its avatar's
// skeleton root: the candidate whose children best match the skeleton's
// path hashes.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/skeleton.h"

class Transform;

namespace animation
{
// Null when nothing under start matches any node.  Without a transform
// hierarchy the exposed transforms are direct children, matched by name.
Transform* FindAvatarRoot(const kinema::skeleton::Skeleton* skeleton, const uint32_t* nodeIds, Transform& start, bool hasTransformHierarchy);
}  // namespace animation
