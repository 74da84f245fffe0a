// Writes serialized files in every format version the engine reads: header,
// metadata (version text, build target, type entries with their trees in the
// blob or recursive form, object table, script types, externals, user text)
// and the object bytes, in either byte order.  The format mirror of
// Runtime/Serialize/SerializedFile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/TypeTree.h"

struct SerializedFileTypeDescription
{
    int32_t classID = -1;
    uint8_t typeFlag = 0;
    int16_t scriptTypeIndex = -1;
    Hash128 scriptID;
    Hash128 typeTreeHash;
    const TypeTree* tree = nullptr;  // required when the file has type trees
};

struct SerializedFileObjectDescription
{
    int64_t pathID = 0;
    uint32_t typeIndex = 0;        // into the types
    int16_t scriptTypeIndex = -1;  // object entries of versions 11 to 16
    uint8_t typeFlag = 0;          // object entries of versions 15 and 16
    std::vector<uint8_t> bytes;    // little-endian streamed bytes
};

struct SerializedFileExternalDescription
{
    std::string path;
    GUID guid;
    int32_t type = 0;
};

struct SerializedFileDescription
{
    int version = 17;
    bool bigEndian = false;
    bool typeTrees = true;
    std::string versionText = "2018.4.27f1";
    int32_t buildTarget = 9;
    std::vector<SerializedFileTypeDescription> types;
    std::vector<SerializedFileObjectDescription> objects;  // ascending path IDs
    std::vector<std::pair<int32_t, int64_t>> scriptTypes;  // (file index, local identifier)
    std::vector<SerializedFileExternalDescription> externals;
    std::string userInformation;
};

std::vector<uint8_t> WriteSerializedFile(const SerializedFileDescription& file);

// Little-endian streamed bytes of one object turned big-endian, value by
// value, following its tree.
std::vector<uint8_t> SwapObjectBytes(const TypeTree& tree, const std::vector<uint8_t>& bytes);

void WriteTypeTreeBlob(const TypeTree& tree, std::vector<uint8_t>& out, bool bigEndian);
void WriteTypeTreeRecursive(const TypeTree& tree, std::vector<uint8_t>& out, int version, bool bigEndian);
