// One open serialized file: its header and metadata parsed and checked, its
// stored types resolved to native classes, and each object's bytes, class
// and stored layout handed out by path ID.  Every count, size, offset and
// index read from the file is checked before use; a malformed file is
// refused with a result code and, where the format has one, its message.
#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Strings/Common/Version.h"
#include "Runtime/Strings/String.h"

struct RuntimeTypeRecord;
class CacheReaderBase;
class FileCacherRead;
struct ResourceImage;
class Object;

enum : int
{
    kSerializedFileCurrentVersion = 17,
    kSerializedFileBuildTarget = 9,
    kSerializedFileHeaderSize = 20,
};
// Open options.
enum : uint32_t
{
    kSerializedFileOpenedOption = 0x100,
    kSerializedFileSwapOption = 0x200,
    kSerializedFileBuiltinResourcesOption = 0x1000000,
};
// Results of InitializeRead.
enum SerializedFileResult : int
{
    kSerializedFileOK = 0,
    kSerializedFileInvalid = -1,
    kSerializedFileNewerVersion = 1,
    kSerializedFileTooLarge = 2,
};

const char* GetEngineBranchName();
const char* GetEngineVersionWithRevision();
const char* GetEngineVersionRevisionId();

struct FileTypeEntry
{
    const RuntimeTypeRecord* type = nullptr;
    int32_t classID = -1;
    Hash128 scriptID;
    Hash128 typeTreeHash;
    uint8_t typeFlag = 0;
    uint8_t treeCheck = 1;
    int16_t scriptTypeIndex = -1;
    std::unique_ptr<TypeTree> tree;
    int32_t layoutState = -1;

    // 0 when the stored tree equals the current one, else 1.
    void UpdateLayoutState(const TypeTree* current);
};

struct FileObjectEntry
{
    int64_t pathID;
    uint32_t byteStart;
    uint32_t byteSize;
    uint32_t typeIndex;
};

struct ScriptTypeReference
{
    int32_t fileIndex;
    int64_t localIdentifier;
};

struct ExternalReference
{
    core::string path;
    int32_t type = 0;
    GUID guid;
};

class SerializedFile
{
public:
    explicit SerializedFile(MemLabelId label = kMemSerialization);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // size -1: the whole file from startOffset.
    int InitializeRead(const core::string& path, size_t cacheBlockSize = 7168, bool readAhead = false, uint32_t options = 0,
        uint32_t startOffset = 0, int64_t size = -1);
    // Over a back end the caller keeps alive (memory, a file inside an
    // archive); pathName names it in messages.
    int InitializeRead(CacheReaderBase& reader, const core::string& pathName, uint32_t options = 0);
    static void ReportOpenError(const core::string& path, uint64_t fileLength, int code);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const FileObjectEntry* FindObject(int64_t pathID) const;
    int FindOrCreateType(const RuntimeTypeRecord* type, uint8_t typeFlag, int16_t scriptIndex, int sourceIndex);

    // Reads one object's bytes into object: directly when the stored layout
    // equals the class's current one (or the file has no type trees), by
    // name against the stored tree otherwise.  False when the path ID is
    // unknown or the stored class is not the object's.
    bool ReadObject(int64_t pathID, Object& object, uint32_t flags);

    // The resource images objects' streamed data may point into; the file
    // owns them from then on (kinds of ResourceImage.h).
    void SetResourceImage(int kind, ResourceImage* image);
    const ResourceImage* GetResourceImage(int kind) const { return kind >= 0 && kind < 3 ? m_ResourceImages[kind] : nullptr; }

    // Around a batch of reads: 1 MiB blocks with read-ahead.
    class ReaderSwapScope
    {
    public:
        explicit ReaderSwapScope(SerializedFile& file);
        ~ReaderSwapScope();

    private:
        SerializedFile& m_File;
        CacheReaderBase* m_Previous;
        FileCacherRead* m_Temporary;
    };

    int GetVersion() const { return m_Version; }
    bool ShouldSwapEndian() const { return m_SwapEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetBuildTarget() const { return m_BuildTarget; }
    uint32_t GetOptions() const { return m_Options; }
    const core::string& GetVersionText() const { return m_VersionText; }
    const std::vector<FileObjectEntry>& GetObjects() const { return m_Objects; }
    const std::vector<FileTypeEntry>& GetTypes() const { return m_Types; }
    std::vector<FileTypeEntry>& GetTypes() { return m_Types; }
    const std::vector<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    const std::deque<ExternalReference>& GetExternals() const { return m_Externals; }
    std::deque<ExternalReference>& GetExternals() { return m_Externals; }
    CacheReaderBase* GetReader() { return m_Reader; }
    uint32_t GetStartOffset() const { return m_StartOffset; }

private:
    ~SerializedFile();
    int ReadHeader();
    int Open(uint32_t options);
    bool ReadMetadata(const uint8_t* data, size_t size, uint64_t dataOffset, uint64_t objectLimit);
    void ResolveObjectTypes();
    // An object whose bytes could not be read: logged as an unreadable file.
    bool ReportUnreadableObject() const;

    MemLabelId m_Label;
    std::vector<FileTypeEntry> m_Types;
    uint32_t m_StartOffset = 0;
    uint64_t m_AvailableSize = 0;
    std::vector<FileObjectEntry> m_Objects;
    bool m_SwapEndian = false;
    uint32_t m_Options = 0;
    bool m_HasTypeTrees = true;
    int32_t m_BuildTarget = -2;
    int m_Version = 0;
    core::string m_VersionText;
    std::vector<ScriptTypeReference> m_ScriptTypes;
    std::deque<ExternalReference> m_Externals;
    CacheReaderBase* m_Reader = nullptr;
    core::string m_PathName;
    FileCacherRead* m_OwnedReader = nullptr;
    std::atomic<int32_t> m_RefCount{1};
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
};

// Stored class IDs that now load as another class.
namespace ClassIDRemapTable
{
void Build();
void Clear();
int32_t Remap(int32_t classID);
void Add(int32_t from, int32_t to);
}

// Attribute kinds read by ClassIDRemapTable::Build: a list (value: int32
// count then that many class IDs) and a single class ID (value: int32).
const RuntimeTypeRecord* GetClassIDAliasListAttributeType();
const RuntimeTypeRecord* GetClassIDAliasAttributeType();
// The attribute of script-backed classes (the managed host).
const RuntimeTypeRecord* GetManagedHostAttributeType();
bool HasManagedHostAttribute(const RuntimeTypeRecord* type);

// The full class name of a script-backed object's script for the layout
// report (namespace, ".", class, or the class alone), empty when the script
// object cannot be found.  Set by the scripting host; null without one.
typedef core::string (*ScriptNameOfHostedObject)(const Object* object);
void SetScriptNameOfHostedObject(ScriptNameOfHostedObject function);

// After an object's read consumed a different byte count than stored.  With
// a file path the message also names the file and the object's path ID.
void ReportLayoutMismatch(const RuntimeTypeRecord* type, int expected, int read, const Object* object, const char* filePath = nullptr,
    int64_t pathID = 0);
