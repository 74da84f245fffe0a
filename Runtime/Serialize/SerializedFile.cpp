/*
 * Opens a serialized file, turns its metadata block into tables and reads single objects from it.
 * Both InitializeRead overloads go through Open to ReadHeader, which checks the sizes, loads the
 * metadata whole and passes it to ReadMetadata; ResolveObjectTypes then redirects objects whose
 * class ID has been remapped. The tables m_Types, m_Objects, m_ScriptTypes and m_Externals refer
 * to one another by index, so an entry's index must not change once given out. ReadObject needs a
 * successful open: it finds the entry by path ID and picks a reader by whether the stored layout
 * equals the current one.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Strings/Format.h"

const char* GetEngineBranchName() { return "2018.4/staging"; }
const char* GetEngineVersionWithRevision() { return "2018.4.27f1 (4e283b7d3f88)"; }
const char* GetEngineVersionRevisionId() { return "2018.4.27f1_4e283b7d3f88"; }

namespace
{
constexpr uint64_t kMaxFileSize = 4294967294ull;
constexpr int32_t kMonoBehaviourClassID = 114;

// A moving cursor over the metadata block in the file's byte order; any read
// past the end clears ok and yields zeros.
struct MetadataCursor
{
    const uint8_t* start;
    const uint8_t* at;
    const uint8_t* end;
    bool swap;
    bool ok = true;

    size_t Left() const { return static_cast<size_t>(end - at); }
    template<class T>
    T Read()
    {
        T value{};
        if (!ok || Left() < sizeof(T))
        {
            ok = false;
            return value;
        }
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        if (swap)
            SwapEndianBytes(value);
        return value;
    }
    // The returned text points into the metadata block, which ReadHeader frees when it returns, so
    // a caller must copy what it wants to keep. A text with no terminating zero before the end of
    // the block counts as a failed read.
    const char* ReadString()
    {
        if (!ok || Left() == 0)
        {
            ok = false;
            return "";
        }
        const void* nul = std::memchr(at, 0, Left());
        if (nul == nullptr)
        {
            ok = false;
            return "";
        }
        const char* text = reinterpret_cast<const char*>(at);
        at = static_cast<const uint8_t*>(nul) + 1;
        return text;
    }
    void Align4()
    {
        const size_t offset = static_cast<size_t>(at - start);
        // The padding is counted from the start of the block: offset 6 needs 2 bytes, offset 8
        // needs none because of the outer modulo.
        const size_t pad = (4 - offset % 4) % 4;
        if (Left() < pad)
            ok = false;
        else
            at += pad;
    }
    void Skip(size_t n)
    {
        if (Left() < n)
            ok = false;
        else
            at += n;
    }
    Hash128 ReadHash()
    {
        Hash128 h;
        // The hash is read as four words in the file's byte order, so in a swapped file the bytes
        // are turned round within each group of four.
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t word = Read<uint32_t>();
            std::memcpy(h.bytes + 4 * i, &word, 4);
        }
        return h;
    }
};

uint32_t ReadBigEndian32(const uint8_t* p)
{
    // Put together byte by byte, so the result does not depend on the byte order of the machine:
    // 00 00 01 02 gives 258.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int32_t ClassIDOf(const RuntimeTypeRecord* type)
{
    // A null type and class ID -1 stand for each other, matching FindTypeOrUnknown, which gives
    // null for -1.
    return type != nullptr ? type->persistentTypeID : -1;
}

// If the text has a line feed, just the part after the first one counts and it must be exactly
// "2". Without a line feed the whole text must equal kEngineVersionText.
bool EngineVersionMatches(const core::string& text)
{
    const char* s = text.c_str();
    if (const char* lf = std::strchr(s, '\n'))
        return std::strcmp(lf + 1, "2") == 0;
    return std::strcmp(s, kEngineVersionText) == 0;
}

// These three records act as keys: attributes are matched by the record's address, not by its
// contents.
RuntimeTypeRecord s_ClassIDAliasListAttribute;
RuntimeTypeRecord s_ClassIDAliasAttribute;
RuntimeTypeRecord s_ManagedHostAttribute;
std::unordered_map<int32_t, int32_t>* s_RemapTable = nullptr;
ScriptNameOfHostedObject s_ScriptNameOfHostedObject = nullptr;
} // namespace

void SetScriptNameOfHostedObject(ScriptNameOfHostedObject function)
{
    s_ScriptNameOfHostedObject = function;
}

const RuntimeTypeRecord* GetClassIDAliasListAttributeType() { return &s_ClassIDAliasListAttribute; }
const RuntimeTypeRecord* GetClassIDAliasAttributeType() { return &s_ClassIDAliasAttribute; }
const RuntimeTypeRecord* GetManagedHostAttributeType() { return &s_ManagedHostAttribute; }

bool HasManagedHostAttribute(const RuntimeTypeRecord* type)
{
    if (type == nullptr)
        return false;
    // The attribute counts only with a non-null value; one that is present but null does not make
    // the type a managed host.
    for (size_t i = 0; i < type->attributeCount; ++i)
        if (type->attributes[i].attributeType == &s_ManagedHostAttribute && type->attributes[i].value != nullptr)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// ClassIDRemapTable

void ClassIDRemapTable::Add(int32_t from, int32_t to)
{
    // The table is made on first use, so Remap works before any alias exists. Adding the same ID
    // again replaces the earlier target.
    if (s_RemapTable == nullptr)
        s_RemapTable = new std::unordered_map<int32_t, int32_t>();
    (*s_RemapTable)[from] = to;
}

void ClassIDRemapTable::Build()
{
    RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry();
    if (registry == nullptr)
        return;
    std::vector<RuntimeTypeRecord*> types;
    registry->GetAllTypes(types);
    for (const RuntimeTypeRecord* type : types)
    {
        // Of each attribute kind, the first on a type counts. The flag is set before the value is
        // looked at, so an empty first list still hides a second one.
        bool listSeen = false, singleSeen = false;
        for (size_t i = 0; i < type->attributeCount; ++i)
        {
            const RuntimeTypeAttribute& a = type->attributes[i];
            if (a.attributeType == &s_ClassIDAliasListAttribute && !listSeen)
            {
                listSeen = true;
                // The list starts with its own length: {2, 10, 11} makes 10 and 11 aliases of this
                // type's ID. A null list or a length of zero or less adds nothing.
                const int32_t* values = static_cast<const int32_t*>(a.value);
                if (values == nullptr || values[0] <= 0)
                    continue;
                for (int32_t k = 0; k < values[0]; ++k)
                    Add(values[1 + k], type->persistentTypeID);
            }
            else if (a.attributeType == &s_ClassIDAliasAttribute && !singleSeen)
            {
                singleSeen = true;
                if (a.value != nullptr)
                    Add(*static_cast<const int32_t*>(a.value), type->persistentTypeID);
            }
        }
    }
}

void ClassIDRemapTable::Clear()
{
    // The pointer is reset as well, so that a later Add starts a new table instead of using the
    // deleted one.
    delete s_RemapTable;
    s_RemapTable = nullptr;
}

// Takes one step and does not follow chains: with 10 to 20 and 20 to 30 in the table, 10 gives 20.
// Every negative ID becomes -1, and an ID without an alias comes back unchanged.
int32_t ClassIDRemapTable::Remap(int32_t classID)
{
    if (classID < 0)
        return -1;
    if (s_RemapTable != nullptr)
    {
        auto it = s_RemapTable->find(classID);
        if (it != s_RemapTable->end())
            return it->second;
    }
    return classID;
}

// ---------------------------------------------------------------------------
// FileTypeEntry

void FileTypeEntry::UpdateLayoutState(const TypeTree* current)
{
    // State 0 means the stored and current layouts are equal, which lets ReadObject use the plain
    // reader. A missing tree on either side counts as different, so the result is never left
    // undecided.
    if (current != nullptr && tree != nullptr)
        layoutState = TypeTree::Equals(tree->Root(), current->Root()) ? 0 : 1;
    else
        layoutState = 1;
}

// ---------------------------------------------------------------------------
// SerializedFile

SerializedFile::SerializedFile(MemLabelId label) : m_Label(label) {}

SerializedFile::~SerializedFile()
{
    // Only a reader made by the path overload of InitializeRead is deleted; one passed in by a
    // caller stays with the caller.
    delete m_OwnedReader;
    for (ResourceImage* image : m_ResourceImages)
        DestroyResourceImage(image);
}

// Takes ownership of the image in every case: an unknown kind destroys it at once, a known kind
// replaces and destroys the image held before.
void SerializedFile::SetResourceImage(int kind, ResourceImage* image)
{
    if (kind < 0 || kind >= 3)
    {
        DestroyResourceImage(image);
        return;
    }
    DestroyResourceImage(m_ResourceImages[kind]);
    m_ResourceImages[kind] = image;
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before the delete. The
    // object must have been created with new.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int SerializedFile::InitializeRead(const core::string& path, size_t cacheBlockSize, bool readAhead, uint32_t options, uint32_t startOffset, int64_t size)
{
    m_StartOffset = startOffset;
    m_OwnedReader = new FileCacherRead(m_Label, path, cacheBlockSize, readAhead);
    m_Reader = m_OwnedReader;
    m_PathName = path;
    const uint64_t length = m_Reader->GetFileLength();
    if (length > kMaxFileSize)
    {
        ReportOpenError(path, length, kSerializedFileTooLarge);
        return kSerializedFileTooLarge;
    }
    // A negative size means everything from startOffset on: a length of 1000 and an offset of 200
    // leave 800 bytes. An offset past the end leaves 0, not a wrapped-round huge number.
    m_AvailableSize = size < 0 ? (length > startOffset ? length - startOffset : 0) : static_cast<uint64_t>(size);
    const int result = Open(options);
    if (result != kSerializedFileOK)
        ReportOpenError(path, length, result);
    return result;
}

int SerializedFile::InitializeRead(CacheReaderBase& reader, const core::string& pathName, uint32_t options)
{
    // The reader is borrowed and must live as long as this file reads from it. m_OwnedReader is
    // not set here, which also keeps ReaderSwapScope from replacing the reader.
    m_Reader = &reader;
    m_PathName = pathName;
    const uint64_t length = reader.GetFileLength();
    if (length > kMaxFileSize)
    {
        ReportOpenError(pathName, length, kSerializedFileTooLarge);
        return kSerializedFileTooLarge;
    }
    m_AvailableSize = length;
    const int result = Open(options);
    if (result != kSerializedFileOK)
        ReportOpenError(pathName, length, result);
    return result;
}

int SerializedFile::Open(uint32_t options)
{
    m_Options = options | kSerializedFileOpenedOption;
    // This value is provisional: ReadHeader replaces it with the file's own endianness byte once
    // it has read that.
    m_SwapEndian = (m_Options & kSerializedFileSwapOption) != 0;
    return ReadHeader();
}

void SerializedFile::ReportOpenError(const core::string& path, uint64_t fileLength, int code)
{
    // Codes without a case log nothing. For an invalid file this text may follow a more exact one
    // already logged by ReadMetadata.
    switch (code)
    {
    case kSerializedFileInvalid:
        ErrorStringMsg("Unknown error occurred while loading '%s'.", path.c_str());
        break;
    case kSerializedFileNewerVersion:
        ErrorStringMsg("Failed to load '%s' because it was serialized with a newer version of Zeruz. (Has a higher SerializedFile version)", path.c_str());
        break;
    case kSerializedFileTooLarge:
        ErrorStringMsg("Serialized file size of %s (%llu bytes) exceeds maximum. File name: '%s'.  Serialized files over %s (%llu bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
            FormatBytes(static_cast<int64_t>(fileLength)).c_str(), static_cast<unsigned long long>(fileLength), path.c_str(),
            FormatBytes(4294967295ll).c_str(), 4294967295ull);
        break;
    default:
        break;
    }
}

int SerializedFile::ReadHeader()
{
    const uint64_t length = m_Reader->GetFileLength();
    const uint64_t start = m_StartOffset;
    // The size given by the caller is limited again by the real file length, so a slice that
    // claims more than the file holds is cut down to what exists.
    const uint64_t available = std::min<uint64_t>(m_AvailableSize, length > start ? length - start : 0);
    if (available < kSerializedFileHeaderSize)
        return kSerializedFileInvalid;
    // Nothing below is judged from bytes that were not read: a header, an
    // endianness byte or a metadata block the file system could not deliver
    // makes the file unreadable, never newer or malformed.
    uint8_t header[kSerializedFileHeaderSize];
    if (!m_Reader->DirectRead(header, static_cast<size_t>(start), sizeof(header)))
        return kSerializedFileInvalid;
    // The header words are big-endian whatever the byte order of the rest, so they can be read
    // before the endianness byte is known.
    const uint32_t metadataSize = ReadBigEndian32(header);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    const uint32_t dataOffset = ReadBigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1 || version == 0)
        return kSerializedFileInvalid;
    if (version > kSerializedFileCurrentVersion)
        return kSerializedFileNewerVersion;
    m_Version = static_cast<int>(version);

    uint64_t metadataStart, metadataLength, objectLimit, objectBase;
    uint8_t endianness;
    if (version >= 9)
    {
        // From version 9 on the metadata follows the header, and object positions count from
        // dataOffset. A fileSize above the available bytes means the file was cut short.
        if (fileSize == 0 || fileSize == 0xFFFFFFFFu || dataOffset > fileSize || fileSize > available)
            return kSerializedFileInvalid;
        // The block must lie inside the file, between the header and the end.
        if (uint64_t(kSerializedFileHeaderSize) + metadataSize > fileSize)
            return kSerializedFileInvalid;
        endianness = header[16];
        metadataStart = start + kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        objectLimit = fileSize;
        objectBase = dataOffset;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize || fileSize > available)
            return kSerializedFileInvalid;
        // Before version 9 the metadata is the tail of the file and begins with the endianness
        // byte. With a fileSize of 1000 and a metadataSize of 100, that byte is at 900, the
        // metadata takes the 99 bytes from 901, and objects must end by 900.
        const uint64_t at = start + fileSize - metadataSize;
        if (!m_Reader->DirectRead(&endianness, static_cast<size_t>(at), 1))
            return kSerializedFileInvalid;
        metadataStart = at + 1;
        metadataLength = metadataSize - 1;
        objectLimit = fileSize - metadataSize;
        objectBase = 0;
    }
    if (endianness > 1)
        return kSerializedFileInvalid;
    // Must be set before ReadMetadata, whose cursor takes its byte order from here.
    m_SwapEndian = endianness != 0;

    std::vector<uint8_t> metadata(static_cast<size_t>(metadataLength));
    if (metadataLength > 0 && !m_Reader->DirectRead(metadata.data(), static_cast<size_t>(metadataStart), metadata.size()))
        return kSerializedFileInvalid;
    if (!ReadMetadata(metadata.data(), metadata.size(), objectBase, objectLimit))
        return kSerializedFileInvalid;
    // Runs last because it needs the complete object, script and external tables.
    ResolveObjectTypes();
    return kSerializedFileOK;
}

// Walks the block once from front to back. What is stored depends on the version, so each version
// test must match the format exactly: one field too many or too few shifts everything after it.
// The final test that the block is used up to its last byte catches such a shift. On false the
// tables may be partly filled.
bool SerializedFile::ReadMetadata(const uint8_t* data, size_t size, uint64_t dataOffset, uint64_t objectLimit)
{
    MetadataCursor in{data, data, data + size, m_SwapEndian};
    const int v = m_Version;
    if (v >= 7)
        m_VersionText = in.ReadString();
    if (v >= 8)
    {
        m_BuildTarget = in.Read<int32_t>();
        if (!in.ok)
            return false;
        if (m_BuildTarget != kSerializedFileBuildTarget)
        {
            ErrorStringMsg("The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: %d\n", m_BuildTarget);
            return false;
        }
    }
    // Before version 13 there is no flag and the trees are always stored.
    m_HasTypeTrees = v >= 13 ? in.Read<uint8_t>() != 0 : true;

    const int32_t typeCount = in.Read<int32_t>();
    if (!in.ok)
        return false;
    // Up to version 15 an empty type table is refused; the object loop relies on this when it
    // falls back to entry 0.
    if (v <= 15 && typeCount <= 0)
    {
        ErrorString("Unable to load type information from this file.");
        return false;
    }
    // Every entry takes at least its 4-byte class ID.
    if (typeCount < 0 || uint64_t(typeCount) * 4 > in.Left())
        return false;
    m_Types.clear();
    m_Types.resize(static_cast<size_t>(typeCount));
    std::unordered_map<int32_t, int> classIDToEntry;
    for (int32_t i = 0; i < typeCount && in.ok; ++i)
    {
        FileTypeEntry& entry = m_Types[static_cast<size_t>(i)];
        int32_t classID = in.Read<int32_t>();
        if (v < 16 && classID < 0)
            classID = -1;
        if (v >= 16)
            entry.typeFlag = in.Read<uint8_t>();
        if (v >= 17)
            entry.scriptTypeIndex = in.Read<int16_t>();
        if (v >= 13)
        {
            // The script hash is stored for these entries alone and comes before the layout hash.
            // Reading it for any other entry would shift the rest of the block.
            if (classID == -1 || classID == kMonoBehaviourClassID || entry.scriptTypeIndex >= 0)
                entry.scriptID = in.ReadHash();
            entry.typeTreeHash = in.ReadHash();
            if (classID == 2089858483 && entry.scriptTypeIndex < 0)
                entry.layoutState = 1;
        }
        if (!in.ok)
            return false;
        entry.classID = classID;
        entry.type = FindTypeOrUnknown(classID);
        // Up to version 15 an object names its type by class ID, not by index. If an ID occurs
        // twice, the later entry wins.
        if (v < 16)
            classIDToEntry[classID] = i;
        if (m_HasTypeTrees)
        {
            entry.tree = std::make_unique<TypeTree>(kMemTypeTree);
            // The next entry is read from in.at, so the tree's Read has to leave it just past the
            // tree.
            if (!entry.tree->Read(in.at, in.end, v, m_SwapEndian))
                return false;
        }
    }
    if (v >= 7 && v <= 13)
        in.Skip(4);

    // A record takes at least 20 bytes in every version, so 12 is a loose lower bound; it keeps a
    // wrong count from reserving memory out of proportion to the block.
    const int32_t objectCount = in.Read<int32_t>();
    if (!in.ok || objectCount < 0 || uint64_t(objectCount) * 12 > in.Left())
        return false;
    // Taken before the loop, because FindOrCreateType appends entries. Entries from this index on
    // were made here and not read from the file.
    const size_t storedTypeCount = m_Types.size();
    std::vector<uint8_t> seen(storedTypeCount, 0);
    m_Objects.clear();
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i)
    {
        int64_t pathID;
        if (v >= 14)
        {
            // Records need not end on a 4-byte boundary: in version 15 an aligned record takes 8 +
            // 12 + 2 + 2 + 1 = 25 bytes, so 3 bytes of padding come before the next path ID.
            in.Align4();
            pathID = in.Read<int64_t>();
        }
        else
            pathID = in.Read<int32_t>();
        const uint32_t byteStart = in.Read<uint32_t>();
        const uint32_t byteSize = in.Read<uint32_t>();
        const uint32_t typeWord = in.Read<uint32_t>();
        int16_t objectClassID = -1;
        if (v <= 15)
            objectClassID = in.Read<int16_t>();
        if (v <= 10)
            in.Skip(2);
        int16_t scriptIndex = -1;
        if (v >= 11 && v <= 16)
            scriptIndex = in.Read<int16_t>();
        uint8_t typeFlag = 0;
        if (v == 15 || v == 16)
            typeFlag = in.Read<uint8_t>();
        if (!in.ok)
            return false;

        // The table is searched by path ID: it must be in ascending order.
        if (!m_Objects.empty() && pathID <= m_Objects.back().pathID)
            return false;
        // Objects end inside the limit (the file, or the metadata before
        // version 9); checked before any of their bytes is read below.
        const uint64_t absoluteStart = uint64_t(byteStart) + dataOffset;
        // The sum is made in 64 bits, so a large start and size cannot wrap round and pass the
        // test. The second condition keeps the start within the 32-bit field it is stored in.
        if (absoluteStart + byteSize > objectLimit || absoluteStart > 0xFFFFFFFFull)
            return false;

        int typeIndex;
        if (v < 16)
        {
            auto found = classIDToEntry.find(static_cast<int32_t>(typeWord));
            // An unknown class ID falls back to entry 0, which exists because an empty type table
            // was refused above. The object's own class ID then corrects the entry or leads to
            // another one.
            typeIndex = found != classIDToEntry.end() ? found->second : 0;
            FileTypeEntry& stored = m_Types[static_cast<size_t>(typeIndex)];
            if (stored.type == nullptr || stored.classID == -1)
            {
                // An entry without a class takes the class of the first object that uses it.
                // ReadObject compares layouts only while treeCheck is 1, so zero leaves
                // layoutState as it is.
                stored.type = FindTypeOrUnknown(objectClassID);
                stored.classID = objectClassID;
                stored.treeCheck = 0;
            }
            else if (stored.classID != objectClassID)
            {
                // The entry and the object disagree on the class, say 20 against 21, so the object
                // gets an entry of its own class that can keep the stored tree. The call may grow
                // m_Types and leave the stored reference dangling; the next line therefore goes by
                // index.
                typeIndex = FindOrCreateType(FindTypeOrUnknown(objectClassID), typeFlag, scriptIndex, typeIndex);
                m_Types[static_cast<size_t>(typeIndex)].treeCheck = 0;
            }
        }
        else
        {
            if (typeWord >= m_Types.size())
                return false;
            typeIndex = static_cast<int>(typeWord);
        }

        if (v <= 16)
        {
            // Up to version 10 the file has no script table. The script reference is read from the
            // object's own bytes with the help of the type tree, and the table is built here, with
            // each distinct script added once.
            if (v <= 10 && m_Types[static_cast<size_t>(typeIndex)].classID == kMonoBehaviourClassID)
            {
                const FileTypeEntry& entry = m_Types[static_cast<size_t>(typeIndex)];
                int32_t fileIndex = 0;
                int64_t scriptPath = 0;
                if (entry.tree == nullptr ||
                    !TypeTree::ReadScriptReference(*entry.tree, *m_Reader, static_cast<size_t>(m_StartOffset + absoluteStart), byteSize, m_SwapEndian, fileIndex, scriptPath))
                {
                    ErrorString("Script extraction failure");
                    return false;
                }
                size_t k = 0;
                while (k < m_ScriptTypes.size() && !(m_ScriptTypes[k].fileIndex == fileIndex && m_ScriptTypes[k].localIdentifier == scriptPath))
                    ++k;
                if (k == m_ScriptTypes.size())
                    m_ScriptTypes.push_back({fileIndex, scriptPath});
                scriptIndex = static_cast<int16_t>(k);
            }
            // The first object to use a stored entry gives it its flag and script index. A later
            // one with a different script moves to another entry: if entry 3 got script 2, an
            // object with script 5 gets a new entry, and the next object with script 5 finds that
            // one again. A different flag makes the file invalid.
            if (static_cast<size_t>(typeIndex) < storedTypeCount)
            {
                FileTypeEntry& entry = m_Types[static_cast<size_t>(typeIndex)];
                if (!seen[static_cast<size_t>(typeIndex)])
                {
                    seen[static_cast<size_t>(typeIndex)] = 1;
                    entry.typeFlag = typeFlag;
                    entry.scriptTypeIndex = scriptIndex;
                }
                else if (entry.typeFlag != typeFlag)
                {
                    ErrorStringMsg("Invalid serialized file. File: \"%s\"", m_PathName.c_str());
                    return false;
                }
                else if (entry.scriptTypeIndex != scriptIndex)
                {
                    const RuntimeTypeRecord* type = entry.type;
                    const uint8_t flag = entry.typeFlag;
                    // This may append to m_Types, so the entry reference must not be used
                    // afterwards.
                    typeIndex = FindOrCreateType(type, flag, scriptIndex, typeIndex);
                }
            }
        }
        m_Objects.push_back({pathID, static_cast<uint32_t>(absoluteStart), byteSize, static_cast<uint32_t>(typeIndex)});
    }

    if (v >= 11)
    {
        const int32_t count = in.Read<int32_t>();
        // Each reference takes at least 8 bytes, two 32-bit values, so the count is checked
        // against what is left before the loop.
        if (!in.ok || count < 0 || uint64_t(count) * 8 > in.Left())
            return false;
        for (int32_t i = 0; i < count && in.ok; ++i)
        {
            ScriptTypeReference ref;
            ref.fileIndex = in.Read<int32_t>();
            if (v >= 14)
            {
                in.Align4();
                ref.localIdentifier = in.Read<int64_t>();
            }
            else
                ref.localIdentifier = in.Read<int32_t>();
            m_ScriptTypes.push_back(ref);
        }
    }

    const int32_t externalCount = in.Read<int32_t>();
    // The path's terminating zero alone takes one byte, so there cannot be more externals than
    // bytes left.
    if (!in.ok || externalCount < 0 || uint64_t(externalCount) > in.Left())
        return false;
    for (int32_t i = 0; i < externalCount && in.ok; ++i)
    {
        ExternalReference ref;
        // This text is read just to step over it; the path that is kept comes last in the record.
        if (v >= 6)
            in.ReadString();
        if (v >= 5)
        {
            for (uint32_t& word : ref.guid.data)
                word = in.Read<uint32_t>();
            ref.type = in.Read<int32_t>();
        }
        ref.path = in.ReadString();
        m_Externals.push_back(std::move(ref));
    }
    if (v >= 5)
        in.ReadString();
    // Leftover bytes are as bad as missing ones: both mean the block was not laid out the way its
    // version number says.
    if (!in.ok || in.at != in.end)
        return false;

    // Without type trees the objects can be read only by the engine's current layouts, so the
    // version must match. Files with trees, empty files and those opened with the builtin
    // resources option are let through. Versions before 7 store no version text but always have
    // trees, so they do not reach this comparison.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kSerializedFileBuiltinResourcesOption) == 0 && !EngineVersionMatches(m_VersionText))
    {
        ErrorStringMsg("Invalid serialized file version. File: \"%s\". Expected version: 2018.4.27f1. Actual version: %s.", m_PathName.c_str(), m_VersionText.c_str());
        return false;
    }
    return true;
}

// Finds or makes an entry with this class, flag and script. The flag is compared as zero or
// non-zero, and the script index must be equal. The returned index stays valid, while references
// into m_Types may not.
int SerializedFile::FindOrCreateType(const RuntimeTypeRecord* type, uint8_t typeFlag, int16_t scriptIndex, int sourceIndex)
{
    const int32_t classID = ClassIDOf(type);
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const FileTypeEntry& e = m_Types[i];
        if (ClassIDOf(e.type) != classID || (e.typeFlag != 0) != (typeFlag != 0) || e.scriptTypeIndex != scriptIndex)
            continue;
        // A matching entry is reused when there is no source or the source has the same class.
        // When the class changes, the bytes still follow the source's layout, so a new entry is
        // made to carry that layout.
        if (sourceIndex < 0 || ClassIDOf(m_Types[static_cast<size_t>(sourceIndex)].type) == classID)
            return static_cast<int>(i);
    }
    FileTypeEntry created;
    created.type = type;
    created.classID = classID;
    created.typeFlag = typeFlag;
    created.scriptTypeIndex = scriptIndex;
    if (sourceIndex >= 0)
    {
        const FileTypeEntry& source = m_Types[static_cast<size_t>(sourceIndex)];
        // Tree and hash are taken over together, and only if the source's hash differs from that
        // of a fresh entry. The tree is a deep copy, as each entry owns its own.
        if (!(source.typeTreeHash == created.typeTreeHash))
        {
            if (source.tree != nullptr)
                created.tree = std::make_unique<TypeTree>(*source.tree);
            created.typeTreeHash = source.typeTreeHash;
        }
    }
    // The push may move the whole table, so source has to be finished with before this point.
    m_Types.push_back(std::move(created));
    return static_cast<int>(m_Types.size() - 1);
}

void SerializedFile::ResolveObjectTypes()
{
    for (FileObjectEntry& object : m_Objects)
    {
        const FileTypeEntry& entry = m_Types[object.typeIndex];
        const RuntimeTypeRecord* type = entry.type;
        int32_t newClassID = -1;
        bool found = false;
        if (type == nullptr || HasManagedHostAttribute(type) || entry.classID == kMonoBehaviourClassID)
        {
            // Objects of script-hosted or unknown classes are judged by their script: the entry's
            // index leads to m_ScriptTypes, and that record's fileIndex, counted from 1, to
            // m_Externals. A fileIndex of 3 means m_Externals[2]. If any link is out of range, the
            // object keeps its entry.
            const int16_t si = entry.scriptTypeIndex;
            if (si < 0 || static_cast<size_t>(si) >= m_ScriptTypes.size())
                continue;
            const ScriptTypeReference& ref = m_ScriptTypes[static_cast<size_t>(si)];
            if (ref.fileIndex < 1 || static_cast<size_t>(ref.fileIndex) > m_Externals.size())
                continue;
            const ExternalReference& ext = m_Externals[static_cast<size_t>(ref.fileIndex - 1)];
            // Either the path or the GUID is enough to recognise the file; the path comparison is
            // case-sensitive.
            const bool builtin = std::strcmp(ext.path.c_str(), "library/zeruz default resources") == 0 ||
                (ext.guid.data[0] == 0 && ext.guid.data[1] == 0 && ext.guid.data[2] == 14 && ext.guid.data[3] == 0);
            if (ref.localIdentifier == 12000 && builtin)
            {
                newClassID = 218;
                found = true;
            }
        }
        else
        {
            // An object whose class ID has an alias moves to an entry of the new class that can
            // keep the old stored tree. This matters because ReadObject accepts only an object of
            // exactly the entry's type.
            const int32_t remapped = ClassIDRemapTable::Remap(type->persistentTypeID);
            if (remapped != type->persistentTypeID)
            {
                newClassID = remapped;
                found = true;
            }
        }
        if (found)
        {
            // The flag is copied first, because the call may reallocate m_Types and invalidate
            // entry.
            const uint8_t flag = entry.typeFlag;
            object.typeIndex = static_cast<uint32_t>(FindOrCreateType(FindTypeOrUnknown(newClassID), flag, -1, static_cast<int>(object.typeIndex)));
        }
    }
}

const FileObjectEntry* SerializedFile::FindObject(int64_t pathID) const
{
    // The binary search relies on the strictly ascending path IDs that ReadMetadata insists on.
    // The result points into m_Objects and is null when the ID is absent.
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID, [](const FileObjectEntry& e, int64_t id) { return e.pathID < id; });
    return it != m_Objects.end() && it->pathID == pathID ? &*it : nullptr;
}

// Fills an existing object from its stored bytes. It returns false without touching the object if
// the path ID is unknown or the type differs; a failure after the transfer has begun can leave
// some fields already changed.
bool SerializedFile::ReadObject(int64_t pathID, Object& object, uint32_t flags)
{
    const FileObjectEntry* entry = FindObject(pathID);
    if (entry == nullptr)
        return false;
    FileTypeEntry& type = m_Types[entry->typeIndex];
    if (type.type != object.GetType())
        return false;
    // Only these two option bits pass on to the transfer. The swap flag comes from the file's
    // endianness byte, not from the options given at opening.
    flags |= m_Options & (kSerializedFileOpenedOption | kSerializedFileBuiltinResourcesOption);
    if (m_SwapEndian)
        flags |= kSwapEndianess;
    // The layouts are compared when an object of this entry is first read. UpdateLayoutState sets
    // 0 or 1, so the tree of the current class is not generated again for later objects.
    if (m_HasTypeTrees && type.treeCheck == 1 && type.layoutState == -1)
    {
        TypeTree current(kMemTypeTree);
        GenerateTypeTree(object, current, flags | kGenerateForLayoutComparison);
        type.UpdateLayoutState(&current);
    }
    const size_t position = m_StartOffset + entry->byteStart;
    // Big-endian data always goes by name: only that reader swaps.
    const bool byName = m_HasTypeTrees && type.tree != nullptr && (type.layoutState != 0 || m_SwapEndian);
    if (byName)
    {
        SafeBinaryReader reader(flags, object.GetMemoryLabel());
        reader.Init(type.tree->Root(), *m_Reader, position, entry->byteSize);
        object.VirtualRedirectTransfer(reader);
        // The class may read only some of the stored fields, so its own read
        // says little; the stored layout must span the object's bytes
        // exactly, or every field it places is shifted.
        const size_t layoutEnd = reader.StoredLayoutEnd();
        reader.GetCachedReader().End();
        // Read failures are tested before the layout, since bytes that never arrived would
        // otherwise be reported as a layout mismatch.
        if (reader.GetCachedReader().HasReadFailed())
            return ReportUnreadableObject();
        if (layoutEnd != position + entry->byteSize)
        {
            ReportLayoutMismatch(object.GetType(), static_cast<int>(entry->byteSize), static_cast<int>(layoutEnd - position), &object,
                m_PathName.c_str(), pathID);
            return false;
        }
        // Even when the stored layout fits, a read that went outside the object's bytes makes the
        // load fail.
        return !reader.GetCachedReader().IsOutOfBounds();
    }
    StreamedBinaryReader reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(*m_Reader, position, entry->byteSize);
    for (int i = 0; i < 3; ++i)
        reader.GetCachedReader().resourceImages[i] = m_ResourceImages[i];
    object.VirtualRedirectTransfer(reader);
    // The plain reader has no stored field names to check against, so the byte count is the test:
    // if the class reads 36 bytes of an object of 40, the object is refused and the message gives
    // both numbers.
    const size_t consumed = reader.GetCachedReader().End() - position;
    // Bytes that were never read say nothing about the layout.
    if (reader.GetCachedReader().HasReadFailed())
        return ReportUnreadableObject();
    if (consumed != entry->byteSize)
    {
        ReportLayoutMismatch(object.GetType(), static_cast<int>(entry->byteSize), static_cast<int>(consumed), &object, m_PathName.c_str(), pathID);
        return false;
    }
    return true;
}

bool SerializedFile::ReportUnreadableObject() const
{
    ErrorStringMsg("Unknown error occurred while loading '%s'.", m_PathName.c_str());
    return false;
}

// For its lifetime the file reads through a temporary reader on the same path, with 1 MB blocks
// and read-ahead. This applies to files that own their reader; with a borrowed one nothing is
// swapped and the destructor puts the same pointer back.
SerializedFile::ReaderSwapScope::ReaderSwapScope(SerializedFile& file) : m_File(file), m_Previous(file.m_Reader), m_Temporary(nullptr)
{
    if (file.m_OwnedReader != nullptr)
    {
        m_Temporary = new FileCacherRead(kMemTempAlloc, file.m_Reader->GetPathName(), 1048576, true);
        file.m_Reader = m_Temporary;
    }
}

SerializedFile::ReaderSwapScope::~ReaderSwapScope()
{
    // The old reader goes back before the temporary one is deleted, so the file never holds a
    // dangling pointer. Scopes must therefore end in the reverse order of their creation, and
    // before the file is destroyed.
    m_File.m_Reader = m_Previous;
    delete m_Temporary;
}

void ReportLayoutMismatch(const RuntimeTypeRecord* type, int expected, int read, const Object* object, const char* filePath, int64_t pathID)
{
    // The wording is chosen from the least known case on: no type, a script host, a class with a
    // factory, and last a type known by its number alone. The script host test has to come before
    // the factory test, or a scripted object that also has a factory would be reported as a
    // builtin class.
    core::string message;
    if (type == nullptr)
        message = Format("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", read, expected);
    else if (HasManagedHostAttribute(type))
    {
        // Name the script when its object is there to ask.
        core::string script = object != nullptr && s_ScriptNameOfHostedObject != nullptr ? s_ScriptNameOfHostedObject(object) : core::string();
        const core::string which = script.empty() ? core::string("script unknown or not yet loaded") : Format("probably %s?", script.c_str());
        message = Format("A scripted object (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\nDid you #ifdef ZERUZ_EDITOR a section of your serialized properties in any of your scripts?",
            which.c_str(), read, expected);
    }
    else if (type->factory != nullptr)
        message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", type->className, read, expected);
    else
        message = Format("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)", type->persistentTypeID, read, expected);
    // The place is added only when a file path is given; without one, pathID is ignored.
    if (filePath != nullptr)
        message += Format("\n(object with path ID %lld in the file '%s')", static_cast<long long>(pathID), filePath);
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, object != nullptr ? object->GetInstanceID() : 0);
}
