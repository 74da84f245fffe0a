// The native side of the mesh calls scripts make, and the blend-shape name
// lookups other mesh code shares.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"

class Mesh;
struct BlendShapeData;

// The names of the channels in access messages, by channel number.
extern const char* const kChannelPropertyNames[14];

// "Not allowed to access <what> on mesh '<name>' ..." as an error.
void PrintErrorCantAccessMesh(const Mesh& mesh, const char* what);
// The channel's name, or "" when the index is out of range.
core::string GetBlendShapeChannelName(const BlendShapeData& data, int index);
// The first channel of exactly this name, or -1.
int FindBlendShapeChannel(const BlendShapeData& data, const core::string& name);

namespace MeshBindings
{
ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int channel, int format, int dimension);
void SetArrayForChannel(Mesh& mesh, int channel, int format, int dimension, const void* values, int count);
void PrintErrorCantAccessChannel(const Mesh& mesh, int channel);
bool HasChannel(const Mesh& mesh, int channel);
int GetBlendShapeIndex(const Mesh& mesh, const core::string& name);
}  // namespace MeshBindings
