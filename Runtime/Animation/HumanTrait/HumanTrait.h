// The fixed names of the humanoid: bones, body muscles, and the 200 clip
// attributes (root motion, root, goals, muscles, fingers, translation DoFs)
// whose position is the muscle index of a clip's muscle-slot table.
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"
#include <vector>

namespace HumanTrait
{
constexpr int kBoneCount = 25;
constexpr int kMuscleCount = 55;
constexpr int kTDoFCount = 21;
constexpr int kMuscleIndexCount = 200;

// No range check: the index must be below 25 and 55.
const char* HumanBoneName(uint32_t index);
const char* HumanMuscleName(uint32_t index);
// The human bone of a translation DoF; -1 outside 0..20.
int32_t HumanTDoFBone(int32_t index);

// All human bones: the 25 body bones, then 15 per hand, left first.
constexpr int kLastBone = 55;
// Scripts number the bones with "UpperChest" (engine bone 9) last; the
// table maps a script's number to the engine's bone.  Filled when the
// animator class initialises, freed at module shutdown.
void InitializeHumanTrait();
void CleanupHumanTrait();
// The engine bone of a script's bone number; -1 outside 0..54.
int32_t GetBoneIndexFromMono(int32_t scriptingBone);
}  // namespace HumanTrait

struct MuscleBindingHash
{
    uint32_t index;
    uint32_t hash;
};

struct MuscleBindingTable
{
    std::vector<core::string> names;
    MuscleBindingHash hashes[HumanTrait::kMuscleIndexCount];
};
const MuscleBindingTable& GetMuscleBindingTable();

// Built once at module start-up; the names are released at clean-up, the
// hashes stay usable until exit.
void BuildMuscleBindingTable();
void ReleaseMuscleBindingTable();
// The muscle index of an attribute-name CRC-32; -1 when none has it.
int32_t FindMuscleIndexByHash(uint32_t hash);
