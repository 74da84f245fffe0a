/*
 * Works out the header size of an archive and judges node names, both by plain arithmetic and text
 * tests without touching a file.
 */
#include "Runtime/Archive/ArchiveFormat.h"

#include <cstring>

uint64_t ArchiveHeaderSize(const ArchiveStorageHeader& header)
{
    if (header.flags & kArchiveHeaderSizeWithoutSignature)
        return header.engineVersion.size() + header.engineRevision.size() + 36;
    // The 27 is 4 bytes of version, 8 of size, three 4-byte fields and three NULs: "ZeruzFS",
    // "5.x.x" and "2018.4.27f1" give 7 + 5 + 11 + 27 = 50.
    return header.signature.size() + header.engineVersion.size() + header.engineRevision.size() + 27;
}

bool IsSafeArchiveNodeName(const core::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != core::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == core::string::npos)
            end = name.size();
        // Compares whole components: "a/../b" is refused, while "a/..b" passes.
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}

uint32_t LegacyNodeFlagsFromName(const core::string& name)
{
    const size_t slash = name.rfind('/');
    const size_t componentStart = slash == core::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // A dot in a folder name is no extension: "dir.v1/level0" counts as having none.
    if (dot == core::string::npos || dot < componentStart)
        return kNodeIsSerializedFile;
    const char* extension = name.c_str() + dot + 1;
    if (*extension == '\0' || std::strcmp(extension, "assets") == 0 || std::strcmp(extension, "sharedAssets") == 0)
        return kNodeIsSerializedFile;
    return 0;
}
