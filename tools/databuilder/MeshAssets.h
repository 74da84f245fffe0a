// "Mesh" objects of the data builder: generated primitives or explicit
// vertex lists, submeshes, skin, bind poses, blend shapes and the stored
// options.
#pragma once
#include <string>
#include <vector>

class Mesh;

// One field of a mesh description; false (with a reason) when malformed.
bool ApplyMeshField(Mesh& mesh, const std::string& key, const std::vector<std::string>& values, std::string& error);

// Puts the mesh's raw index bytes and Float and Float16 vertex components
// into the other byte order (twice restores them): a big-endian file holds
// them as a big-endian machine stores them. Compressed meshes store bit
// streams, which have no byte order, and are left alone.
void SwapMeshPayloadByteOrder(Mesh& mesh);
