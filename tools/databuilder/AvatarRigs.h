// Avatar constants from skeleton descriptions, built with the engine's
// record constructors: a generic rig (names, parents, default pose) and a
// 25-bone humanoid test rig.
#pragma once
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/avatarconstant.h"

class Avatar;

struct RigNode
{
    std::string name;
    int parent = -1;  // index of an earlier node, -1 for the root
    float position[3] = {0.0f, 0.0f, 0.0f};
};

// Builds the constant into the avatar's allocator, with its node paths in
// the avatar's table of strings; false (with a reason) for a malformed rig.
bool BuildGenericAvatar(Avatar& avatar, const std::vector<RigNode>& nodes, std::string& error);
// A root object with the 25 human bones below it in the human bone order,
// the human skeleton being the avatar skeleton; axes limits of +-60 degrees,
// the default bone masses, no fingers.
void BuildHumanoidTestAvatar(Avatar& avatar);

// One field of an "Avatar" description: name TEXT, rig humanoid, or
// rig generic NAME:PARENT:X,Y,Z ... (parent -1 for the first node).
bool ApplyAvatarField(Avatar& avatar, const std::string& key, const std::vector<std::string>& values, std::string& error);
