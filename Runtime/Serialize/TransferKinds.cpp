// The non-template parts of the transfer kinds.
#include <mutex>
#include <string>
#include <unordered_map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

// ---------------------------------------------------------------------------
// References

namespace
{
// Only the pointer is kept, so the installed struct must stay alive until it is replaced or set to
// null.
const PersistentReferenceHooks* g_ReferenceHooks = nullptr;
}

void SetPersistentReferenceHooks(const PersistentReferenceHooks* hooks)
{
    g_ReferenceHooks = hooks;
}

const PersistentReferenceHooks* GetPersistentReferenceHooks()
{
    return g_ReferenceHooks;
}

// Without a hook, instance ID 42 becomes the pair (42, 0), and FileReferenceToInstanceID turns
// that back into 42. Each direction tests its own hook, so a struct may supply just one of them.
void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    if (g_ReferenceHooks != nullptr && g_ReferenceHooks->instanceIDToFileID != nullptr)
    {
        g_ReferenceHooks->instanceIDToFileID(instanceID, fileID, pathID);
        return;
    }
    fileID = instanceID;
    pathID = 0;
}

int32_t FileReferenceToInstanceID(int32_t fileID, int64_t pathID)
{
    if (g_ReferenceHooks != nullptr && g_ReferenceHooks->fileIDToInstanceID != nullptr)
        return g_ReferenceHooks->fileIDToInstanceID(fileID, pathID);
    return fileID;
}

// The returned text stays valid after the lock is released: the map is never destroyed, no entry
// is erased, and an unordered_map does not move its elements when it grows. A class named
// GameObject gives "PPtr<GameObject>".
const char* PPtrTypeName(const RuntimeTypeRecord* type)
{
    static std::mutex mutex;
    static auto* names = new std::unordered_map<std::string, std::string>();
    const char* className = type->className;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = names->find(className);
    if (it == names->end())
        it = names->emplace(className, std::string("PPtr<") + className + ">").first;
    return it->second.c_str();
}

Object* ResolvePPtr(int32_t instanceID, const RuntimeTypeRecord* type, uint32_t transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    // Loading needs both flags. With either one missing, only the in-memory lookup is used, and an
    // object that it does not find resolves to null.
    const bool load = (transferFlags & kReadWriteFromSerializedFile) && (transferFlags & kLoadingFromPersistentManager);
    Object* object = load ? Object::IDToPointerOrLoad(instanceID, true) : Object::IDToPointer(instanceID);
    // A reference to an object of an unrelated class also resolves to null, so callers may cast
    // the result to the requested type.
    if (object == nullptr || !object->IsDerivedFromType(type))
        return nullptr;
    return object;
}

// Compares type records by address, so only these two exact types get the plain flag; a class
// derived from Component gets kPPtrFieldMetaFlags.
uint32_t PPtrChildMetaFlags(const RuntimeTypeRecord* type)
{
    // References of game objects and components to each other keep the
    // plain editor flag on their two nodes.
    if (type == TypeOf<GameObject>() || type == TypeOf<Zeruz::Component>())
        return kHideInEditorMask;
    return kPPtrFieldMetaFlags;
}

const RuntimeTypeRecord* FindTypeOrUnknown(int32_t classID)
{
    // -1 is how TransferTypePointer stores a null type, so it must not reach the placeholder path
    // below.
    if (classID == -1)
        return nullptr;
    if (const RuntimeTypeRecord* type = FindTypeByPersistentTypeID(classID))
        return type;
    // An ID without a known class gets a placeholder record rather than null, which keeps it
    // distinct from "no type". Null is still returned while there is no registry.
    RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry();
    return registry != nullptr ? registry->GetOrCreatePlaceholderType(classID) : nullptr;
}

// ---------------------------------------------------------------------------
// StreamedBinaryWriter

void StreamedBinaryWriter::TransferString(core::string& data)
{
    const int32_t size = static_cast<int32_t>(data.size());
    m_Cache.Write(size);
    if (size > 0)
        m_Cache.Write(data.data(), data.size());
    // Runs for an empty string too; the reader aligns in both cases as well.
    Align();
}

void StreamedBinaryWriter::TransferPPtr(int32_t& instanceID, uint32_t)
{
    // A reference always takes 12 bytes, 4 for the file ID and 8 for the path ID, whether or not
    // it is remapped. Without remapping the instance ID itself sits in the first slot and the
    // second is 0.
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    if (NeedsInstanceIDRemapping())
        InstanceIDToFileReference(instanceID, fileID, pathID);
    m_Cache.Write(fileID);
    m_Cache.Write(pathID);
}

void StreamedBinaryWriter::TransferTypePointer(const RuntimeTypeRecord*& type)
{
    const int32_t classID = type != nullptr ? type->persistentTypeID : -1;
    m_Cache.Write(classID);
}

void StreamedBinaryWriter::TransferTypelessData(uint32_t size, const char*, uint32_t)
{
    // Writes the count alone. The bytes must follow through TransferTypelessDataBytes with the
    // same size, which also adds the padding.
    const int32_t stored = static_cast<int32_t>(size);
    m_Cache.Write(stored);
}

void StreamedBinaryWriter::TransferTypelessDataBytes(uint32_t size, const void* data)
{
    if (size > 0)
        m_Cache.Write(data, size);
    Align();
}

// ---------------------------------------------------------------------------
// StreamedBinaryReader

size_t StreamedBinaryReader::ReadCount(size_t minElementSize)
{
    int32_t count = 0;
    m_Cache.Read(count);
    // A negative count is treated like zero, and so is a count whose own read ran out of bounds.
    if (count <= 0 || m_Cache.IsOutOfBounds())
        return 0;
    const size_t position = m_Cache.GetPosition();
    // The position can already lie at or past the end of the range, where a plain subtraction
    // would wrap to a huge number.
    const size_t left = m_Cache.GetRangeEnd() > position ? m_Cache.GetRangeEnd() - position : 0;
    // The product is taken in 64 bits so that it cannot wrap. A count of 1000 four-byte elements
    // with 100 bytes left needs 4000, so it is refused before the caller resizes anything.
    if (uint64_t(count) * minElementSize > left)
    {
        m_Cache.RequireBytes(uint64_t(count) * minElementSize);
        return 0;
    }
    return static_cast<size_t>(count);
}

void StreamedBinaryReader::TransferString(core::string& data)
{
    const size_t size = ReadCount(1);
    data.resize(size);
    if (size > 0)
        m_Cache.ReadDirect(&data[0], size);
    Align();
}

void StreamedBinaryReader::TransferPPtr(int32_t& instanceID, uint32_t)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    m_Cache.Read(fileID);
    m_Cache.Read(pathID);
    // The path ID is read even when it is not used, because its 8 bytes are in the stream either
    // way.
    instanceID = NeedsInstanceIDRemapping() ? FileReferenceToInstanceID(fileID, pathID) : fileID;
}

void StreamedBinaryReader::TransferTypePointer(const RuntimeTypeRecord*& type)
{
    int32_t classID = -1;
    m_Cache.Read(classID);
    type = FindTypeOrUnknown(classID);
}

void StreamedBinaryReader::TransferTypelessData(uint32_t& size, const char*, uint32_t)
{
    size = static_cast<uint32_t>(ReadCount(1));
}

void StreamedBinaryReader::TransferTypelessDataBytes(uint32_t size, void* data)
{
    // A null destination skips the bytes, so the fields after them are still read from the right
    // place.
    if (data != nullptr)
        m_Cache.ReadDirect(data, size);
    else if (size > 0)
        m_Cache.Skip(size);
    Align();
}

// ---------------------------------------------------------------------------
// TypeTreeGenerator

TypeTreeGenerator::TypeTreeGenerator(TypeTree& tree, uint32_t flags, const void* objectStart, size_t objectSize)
    : TransferBase(flags), m_Tree(tree), m_ObjectStart(static_cast<const uint8_t*>(objectStart)), m_ObjectSize(objectSize)
{
    m_Tree.Reset();
}

// The first call fills the root that Reset left in place; later calls append a child to the active
// node and make it active. Each call needs a matching EndTransfer, or following fields end up
// nested one level too deep.
void TypeTreeGenerator::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags)
{
    TypeTreeIterator node;
    if (!m_HasActive)
    {
        node = m_Tree.Root();
        m_Tree.Node(node).m_MetaFlag = metaFlags;
        m_HasActive = true;
    }
    else
    {
        const uint32_t parentFlags = m_Tree.Node(m_Active).m_MetaFlag;
        node = m_Tree.AddChild(m_Active);
        // Children inherit the parent's flags, except the bit that reports alignment among
        // children: that one travels upward in EndTransfer and would be false for a new leaf.
        m_Tree.Node(node).m_MetaFlag = (metaFlags | parentFlags) & ~uint32_t(kAnyChildUsesAlignBytesFlag);
    }
    m_Tree.SetTypeName(node, typeName);
    m_Tree.SetFieldName(node, name);
    // Taken only after AddChild, which can move the node array and leave earlier references
    // dangling.
    TypeTreeNode& n = m_Tree.Node(node);
    n.m_ByteSize = 0;
    // Such a field gets -1 and uses up no index, so the fields after it are numbered as if it were
    // not there.
    if ((n.m_MetaFlag & kMayLoseNodeIndexFlag) && (m_Flags & kIgnoreNodeIndexOfMayLoseFields))
        n.m_Index = -1;
    else
        n.m_Index = m_NextIndex++;
    // A field inside the object gets its distance from the object's start. One inside the script's
    // block gets its distance from that block with the top bit set, so 16 is stored as 0x80000010.
    // An address in neither range records no offset.
    if (fieldAddress != nullptr && m_ObjectStart != nullptr)
    {
        const uint8_t* field = static_cast<const uint8_t*>(fieldAddress);
        const int32_t d = static_cast<int32_t>(field - m_ObjectStart);
        if (d >= 0 && static_cast<size_t>(d) < m_ObjectSize)
            m_Tree.SetByteOffset(node, d);
        else if (m_ScriptStart != nullptr)
        {
            const int32_t e = static_cast<int32_t>(field - m_ScriptStart);
            if (e >= 0 && static_cast<size_t>(e) < m_ScriptSize)
                m_Tree.SetByteOffset(node, static_cast<int32_t>(static_cast<uint32_t>(e) | 0x80000000u));
        }
    }
    m_Active = node;
}

void TypeTreeGenerator::EndTransfer()
{
    const TypeTreeIterator closing = m_Active;
    const TypeTreeIterator parent = closing.Parent();
    // The root has no parent and stays active, so its byte size remains the sum gathered from its
    // children.
    if (!parent)
        return;
    TypeTreeNode& c = m_Tree.Node(closing);
    TypeTreeNode& p = m_Tree.Node(parent);
    // A size of -1 means "varies" and spreads upward: children of 4 and 8 bytes give 12, but one
    // child of -1 makes the parent and all its ancestors -1.
    p.m_ByteSize = (p.m_ByteSize == -1 || c.m_ByteSize == -1) ? -1 : p.m_ByteSize + c.m_ByteSize;
    // A child aligned by its own flag (a bool or a short of a script's
    // class) pads the parent as much as one aligned by Align(): the
    // parent's byte size no longer says where the next sibling starts.
    if (c.m_MetaFlag & (kAnyChildUsesAlignBytesFlag | kAlignBytesFlag))
        p.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    m_Active = parent;
}

// Opens the array node and adds its "size" child, leaving the array active. The caller then
// describes one element and calls EndArrayTransfer.
void TypeTreeGenerator::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeField, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree.Node(m_Active).m_IsArray = 1;
    BeginTransfer("size", "int", sizeField, 0);
    SetByteSize(4);
    EndTransfer();
}

void TypeTreeGenerator::EndArrayTransfer()
{
    // Closing the children has summed the count and one element, 4 + 1 for an array of bytes. That
    // is not the array's real length, so it is replaced by -1 before EndTransfer passes it up.
    SetByteSize(-1);
    EndTransfer();
}

// Padding belongs after the field just closed, so the flag goes on the active node's last child.
// With no child yet there is nothing to pad and the call does nothing.
void TypeTreeGenerator::Align()
{
    if (!m_HasActive)
        return;
    TypeTreeIterator child = m_Active.FirstChild();
    if (!child)
        return;
    child = child.LastSibling();
    m_Tree.Node(child).m_MetaFlag |= kAlignBytesFlag;
    m_Tree.Node(m_Active).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeGenerator::SetVersion(int version)
{
    m_Tree.Node(m_Active).m_Version = static_cast<uint16_t>(static_cast<int16_t>(version));
}

void TypeTreeGenerator::TransferString(core::string&)
{
    // Only the layout is described, so the string's content is ignored and a single char stands
    // for the elements. The closing Align mirrors the one in the reader and writer.
    int32_t size = 0;
    BeginArrayTransfer("Array", "Array", &size, kHideInEditorMask);
    char c = 0;
    Transfer(c, "data");
    EndArrayTransfer();
    Align();
}

void TypeTreeGenerator::TransferPPtr(int32_t& instanceID, uint32_t childMetaFlags)
{
    BeginTransfer("m_FileID", "int", &instanceID, childMetaFlags);
    SetByteSize(4);
    EndTransfer();
    // The member holds only the 4-byte instance ID, so the path ID has no address to give. The
    // sizes 4 and 8 must match what StreamedBinaryWriter::TransferPPtr writes.
    BeginTransfer("m_PathID", "SInt64", nullptr, childMetaFlags);
    SetByteSize(8);
    EndTransfer();
}

void TypeTreeGenerator::TransferTypelessData(uint32_t& size, const char* name, uint32_t metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", &size, 0);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetByteSize(1);
    EndTransfer();
    m_TypelessPending = true;
    EndArrayTransfer();
    Align();
}

// ---------------------------------------------------------------------------
// IDCollectorFunctor

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    // References without the collect flag and null references are passed over and not followed.
    if ((metaFlags & kCollectReferencesFlag) == 0 || instanceID == 0)
        return instanceID;
    Object* object = Object::IDToPointerOrLoad(instanceID, true);
    if (object == nullptr)
        return instanceID;
    // The ID is inserted before the object is walked, which ends cycles: if A refers to B and B to
    // A, the second visit to A finds its ID present and goes no further.
    if (m_IDs.insert(instanceID).second)
    {
        PPtrRemapper remapper(*this, 0, false);
        object->VirtualRedirectTransfer(remapper);
    }
    // The ID comes back unchanged, so collecting leaves the visited references as they were.
    return instanceID;
}
