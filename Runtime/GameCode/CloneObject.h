// Instantiation: working copies of objects.  A game object (or a component
// of one) is copied with its whole transform subtree and every component;
// any other object is copied alone.  References between copied objects are
// redirected to the copies, references to anything else are kept.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Object;
class Transform;

// Pairs of (source instance ID, copy instance ID), sorted by source once
// the copies exist.
typedef std::vector<std::pair<int32_t, int32_t>> InstantiateRemapTable;

Object* InstantiateObject(Object& source);
Object* InstantiateObjectWithParent(Object& source, Transform& parent, bool worldPositionStays);
// Copies and places the copy; the caller awakes the copies (AwakeCopies).
Object* InstantiateObjectAt(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation, InstantiateRemapTable& table);
Object* InstantiateObjectAtPosition(Object& source, const Vector3f& position, const Quaternionf& rotation);

Object* CloneObjectsBySerialization(Object& source, Transform* parent, InstantiateRemapTable& table);
// Awakes every copy of the table with the instantiation mode; answers the
// copy that stands for `answer` afterwards, or null when it was destroyed.
Object* AwakeCopies(InstantiateRemapTable& table, Object* answer);
