// Operations built on the transfer kinds: objects to and from byte arrays,
// copying one object into another through memory, collecting references and
// generating an object's current type tree.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

class Object;
class TypeTree;

void WriteObjectToVector(Object& object, std::vector<uint8_t>& bytes, uint32_t flags = 0);
void ReadObjectFromVector(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0);
void CopySerialized(Object& source, Object& destination);
void CollectPPtrs(Object& object, std::set<int32_t>& ids);
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options);
