// The object model for the clip reader fuzz target and its seeds, and the
// clip's bytes in each reader mode: 0 streamed, 1 type-tree reader, 2 the
// same for the other byte order, 3 streamed without compressed rotations.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferBase.h"

namespace clipfuzz
{
inline void StartObjectModel()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterAnimationClipClass();
    InitializeObjectModel();
    BuildMuscleBindingTable();
}

inline AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
}

inline uint32_t ModeFlags(uint8_t mode)
{
    return mode == 2 ? uint32_t(kSwapEndianess) : mode == 3 ? 0x2000000u : 0u;
}

inline std::vector<uint8_t> Write(AnimationClip& clip, uint8_t mode)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    // The writer never swaps; the big-endian seed is the same bytes.
    StreamedBinaryWriter writer(mode == 3 ? 0x2000000u : 0u);
    writer.GetCachedWriter().InitWrite(cache);
    clip.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// False when the reader ran out of bytes.
inline bool Read(AnimationClip& clip, const std::vector<uint8_t>& bytes, uint8_t mode)
{
    MemoryCacheReader cache(bytes);
    if (mode == 1 || mode == 2)
    {
        AnimationClip* shape = NewClip();
        TypeTree tree;
        TypeTreeGenerator generator(tree, 0);
        shape->VirtualRedirectTransfer(generator);
        DestroySingleObject(shape);
        SafeBinaryReader reader(ModeFlags(mode));
        reader.Init(tree.Root(), cache, 0, bytes.size());
        clip.VirtualRedirectTransfer(reader);
        return !reader.GetCachedReader().IsOutOfBounds();
    }
    StreamedBinaryReader reader(ModeFlags(mode));
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    clip.VirtualRedirectTransfer(reader);
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}
}  // namespace clipfuzz
