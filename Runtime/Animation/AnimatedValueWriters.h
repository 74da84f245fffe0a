// Writers of animated values: a float or a bool derived from it into a
// resolved script field, and a transform's local translation, rotation and
// scale into its hierarchy with exactly the kinds of change that happened
// marked on it and its descendants.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace animation
{
enum FieldTypeCode : uint32_t
{
    kFieldTypeBool = 2,
    kFieldTypeFloat = 12,
    kFieldTypeDouble = 13,
};

struct FieldAccessor
{
    uint32_t typeCode = 0;
    uint32_t offset = 0;
    uint32_t reserved = 0;
};

// The dotted path ("grip.strength") from the object's class: the first part
// among the class's own and base fields below the playable behaviour and
// scriptable object bases, each further part among the fields of the
// previous part's type.  Offsets count from the object's start; true when
// the last field is a bool or a floating-point number.
bool ResolveFieldPath(const char* path, ScriptingObjectPtr object, FieldAccessor& accessor);

// Floats in their own width at the offset; bools true beyond +-0.001; other
// types are not written.
void WriteFieldValue(const FieldAccessor& accessor, void* objectData, float value);

// Stores the transform's local values (the rotation normalised first) and
// marks its own change kinds and its descendants' (a move moves them, a
// rotation or scale also turns them) with the extra mask added; false, with
// nothing marked, when nothing changed.  The caller queues the hierarchy.
bool SetLocalTRSAndMarkChanged(TransformHierarchy* hierarchy, int32_t index, const Vector3f& position, const Quaternionf& rotation,
    const Vector3f& scale, uint64_t extraMask);
}  // namespace animation
