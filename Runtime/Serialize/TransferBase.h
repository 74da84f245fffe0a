// What every transfer kind shares: the transfer flags, the meta flags the
// kinds interpret, and the hooks through which object references become
// file references.  Light on purpose: class headers include only this.
#pragma once
#include <cstdint>

class StreamedBinaryWriter;
class StreamedBinaryReader;
class SafeBinaryReader;
class TypeTreeGenerator;
class PPtrRemapper;

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    kReadWriteFromSerializedFile = 0x1,
    kIgnoreNodeIndexOfMayLoseFields = 0x20,
    // Meshes are written and read with their full vertex data whatever
    // their compression level.
    kDontCompressMesh = 0x40,
    kSerializedFileReadOptions = 0x100,
    kSwapEndianess = 0x200,
    kGenerateForLayoutComparison = 0x2000,
    kIsCloningObject = 0x4000,
    kLoadingFromPersistentManager = 0x800000,
    kBuiltinResourceFileOption = 0x1000000,
};

enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    kHideInEditorMask = 0x1,
    kCollectReferencesFlag = 0x40,
    kMayLoseNodeIndexFlag = 0x1000,
    kAlignBytesFlag = 0x4000,
    kAnyChildUsesAlignBytesFlag = 0x8000,
    kTransferAsArrayEntryFlag = 0x200000,
    kPPtrFieldMetaFlags = 0x800001,
};

class TransferBase
{
public:
    explicit TransferBase(uint32_t flags) : m_Flags(flags) {}
    uint32_t GetFlags() const { return m_Flags; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool IsCloning() const { return (m_Flags & kIsCloningObject) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }

protected:
    uint32_t m_Flags;
};

// Conversion between instance IDs and (file ID, path ID) pairs, installed by
// the persistent manager (or a tool that writes files).  Without them the
// file-ID slot carries the instance ID.
struct PersistentReferenceHooks
{
    void (*instanceIDToFileID)(int32_t instanceID, int32_t& fileID, int64_t& pathID) = nullptr;
    int32_t (*fileIDToInstanceID)(int32_t fileID, int64_t pathID) = nullptr;
};
void SetPersistentReferenceHooks(const PersistentReferenceHooks* hooks);
const PersistentReferenceHooks* GetPersistentReferenceHooks();
void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int64_t& pathID);
int32_t FileReferenceToInstanceID(int32_t fileID, int64_t pathID);

// Declares the five transfer operations of an engine class; the class's .cpp
// says ZERUZ_IMPLEMENT_TRANSFER(Class) (Runtime/Serialize/TransferImplementation.h).
#define ZERUZ_DECLARE_TRANSFER(ClassName)                                   \
public:                                                                     \
    template<class TransferFunction>                                        \
    void Transfer(TransferFunction& transfer);                              \
    void VirtualRedirectTransfer(StreamedBinaryWriter& transfer) override;  \
    void VirtualRedirectTransfer(StreamedBinaryReader& transfer) override;  \
    void VirtualRedirectTransfer(PPtrRemapper& transfer) override;          \
    void VirtualRedirectTransfer(TypeTreeGenerator& transfer) override;     \
    void VirtualRedirectTransfer(SafeBinaryReader& transfer) override;
