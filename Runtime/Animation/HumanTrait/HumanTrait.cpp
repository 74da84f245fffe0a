/*
 * Holds the humanoid's name tables and derives two lookups from them: script bone number to engine
 * bone, and attribute-name CRC-32 to muscle index. BuildMuscleBindingTable composes the 200
 * attribute names in fixed blocks, hashes each and sorts the hashes; FindMuscleIndexByHash then
 * needs the hashes alone, so the names can go earlier. The bone order table has its own lifetime:
 * InitializeHumanTrait or the first script lookup builds it, CleanupHumanTrait frees it. No lock
 * guards either table, so building and freeing must not overlap with lookups on other threads.
 */
#include "Runtime/Animation/HumanTrait/HumanTrait.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Misc/Crc32.h"

namespace
{
// Bones first, then the body muscles.
const char* const kHumanNames[HumanTrait::kBoneCount + HumanTrait::kMuscleCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest",
    "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right",
    "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close",
    "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out",
    "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
    "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back",
    "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
    "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
    "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out"};

// Goal bone, then the limb from the top down.
const int32_t kGoalBones[4][4] = {{5, 1, 3, 5}, {6, 2, 4, 6}, {18, 14, 16, 18}, {19, 15, 17, 19}};
// Engine bone numbers by translation DoF. The order also fixes each DoF's three slots in the
// binding table; index 8 holds 20, LeftToes.
const int32_t kTDoFBones[HumanTrait::kTDoFCount] = {7, 8, 9, 10, 11, 1, 3, 5, 20, 2, 4, 6, 21, 12, 14, 16, 18, 13, 15, 17, 19};
const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kRootNames[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
const char* const kGoalSuffixes[7] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
const char* const kAxisSuffixes[3] = {".x", ".y", ".z"};

MuscleBindingTable gMuscleBindingTable;
}  // namespace

namespace HumanTrait
{
const char* HumanBoneName(uint32_t index)
{
    return kHumanNames[index];
}

const char* HumanMuscleName(uint32_t index)
{
    // Muscles follow the 25 bones in the shared array: muscle 3 reads entry 28, "Chest
    // Front-Back".
    return kHumanNames[kBoneCount + index];
}

int32_t HumanTDoFBone(int32_t index)
{
    return index >= 0 && index < kTDoFCount ? kTDoFBones[index] : -1;
}

namespace
{
int32_t* s_HumanTraitBoneOrder = nullptr;
}

void InitializeHumanTrait()
{
    // A table that exists is kept, so repeated calls do not leak it.
    if (s_HumanTraitBoneOrder != nullptr)
        return;
    s_HumanTraitBoneOrder = new int32_t[kLastBone];
    constexpr int kUpperChest = 9;
    // Bones below 9 keep their number and the later ones move up by one: script bone 9 gives
    // engine bone 10, Neck. The last pass stores 55, which is no bone, and the line after the loop
    // replaces it with 9.
    for (int i = 0; i < kLastBone; ++i)
        s_HumanTraitBoneOrder[i] = i < kUpperChest ? i : i + 1;
    s_HumanTraitBoneOrder[kLastBone - 1] = kUpperChest;
}

void CleanupHumanTrait()
{
    delete[] s_HumanTraitBoneOrder;
    // With the pointer null, a later initialisation or script lookup builds the table anew instead
    // of reading freed memory.
    s_HumanTraitBoneOrder = nullptr;
}

int32_t GetBoneIndexFromMono(int32_t scriptingBone)
{
    // Scripts may ask before the animator class has initialised.
    if (s_HumanTraitBoneOrder == nullptr)
        InitializeHumanTrait();
    return scriptingBone >= 0 && scriptingBone < kLastBone ? s_HumanTraitBoneOrder[scriptingBone] : -1;
}
}  // namespace HumanTrait

const MuscleBindingTable& GetMuscleBindingTable()
{
    return gMuscleBindingTable;
}

void BuildMuscleBindingTable()
{
    std::vector<core::string>& names = gMuscleBindingTable.names;
    // All 200 slots exist before the blocks below write by position: root from 0, goals from 14,
    // muscles from 42, fingers from 97, translation DoFs from 137. A name's slot is its muscle
    // index, so moving a block changes what FindMuscleIndexByHash returns.
    names.assign(HumanTrait::kMuscleIndexCount, core::string());
    for (int i = 0; i < 14; ++i)
        names[i] = kRootNames[i];
    // Goal 2 with suffix 3 lands in 14 + 14 + 3 = 31 as "LeftHandQ.x".
    for (int goal = 0; goal < 4; ++goal)
        for (int k = 0; k < 7; ++k)
            names[14 + 7 * goal + k] = core::string(HumanTrait::HumanBoneName(uint32_t(kGoalBones[goal][0]))) + kGoalSuffixes[k];
    for (int m = 0; m < HumanTrait::kMuscleCount; ++m)
        names[42 + m] = HumanTrait::HumanMuscleName(uint32_t(m));
    // Right hand, finger 2, DoF 1 lands in 97 + 20 + 8 + 1 = 126 as "RightHand.Middle.Spread".
    for (int hand = 0; hand < 2; ++hand)
        for (int finger = 0; finger < 5; ++finger)
            for (int dof = 0; dof < 4; ++dof)
                names[97 + 20 * hand + 4 * finger + dof] =
                    core::string(hand == 0 ? "LeftHand." : "RightHand.") + kFingerNames[finger] + "." + kFingerDoFNames[dof];
    // DoF 8, axis 1 lands in 137 + 24 + 1 = 162 as "LeftToesTDOF.y".
    for (int t = 0; t < HumanTrait::kTDoFCount; ++t)
        for (int a = 0; a < 3; ++a)
            names[137 + 3 * t + a] = core::string(HumanTrait::HumanBoneName(uint32_t(kTDoFBones[t]))) + "TDOF" + kAxisSuffixes[a];
    for (uint32_t i = 0; i < uint32_t(HumanTrait::kMuscleIndexCount); ++i)
    {
        uint32_t crc = Crc32Begin();
        const uint8_t* first = reinterpret_cast<const uint8_t*>(names[i].c_str());
        // The hash covers the name's characters without the terminating zero.
        Crc32Update(&crc, first, first + names[i].size());
        gMuscleBindingTable.hashes[i] = MuscleBindingHash{i, Crc32End(crc)};
    }
    // Sorting moves entries away from their name's slot, which is why each one carries its index.
    std::sort(std::begin(gMuscleBindingTable.hashes), std::end(gMuscleBindingTable.hashes),
        [](const MuscleBindingHash& a, const MuscleBindingHash& b) { return a.hash < b.hash; });
}

void ReleaseMuscleBindingTable()
{
    // Swapping with an empty temporary gives up the vector's storage as well; clear() could keep
    // it allocated.
    std::vector<core::string>().swap(gMuscleBindingTable.names);
}

int32_t FindMuscleIndexByHash(uint32_t hash)
{
    // A plain scan that does not rely on the sort; if two names shared a hash, the entry placed
    // first would win.
    for (const MuscleBindingHash& entry : gMuscleBindingTable.hashes)
        if (entry.hash == hash)
            return int32_t(entry.index);
    return -1;
}
