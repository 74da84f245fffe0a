/*
 * Pulls named fields out of one object's bytes by walking the type tree stored with them, so the
 * order in which fields are asked for need not match the stored one. Init sets the byte range, the
 * first BeginTransfer opens the root, and later calls search the children of the innermost open
 * frame, work out where the match lies and push a frame for it. EndTransfer pops that frame, and
 * arrays add a cursor that picks the element. Positions are absolute in the cache; one beyond
 * m_BaseEnd means the stored data ran out.
 */
#include "Runtime/Serialize/SafeBinaryReader.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Orders by text rather than address, so equal names held in different literals find the same
// entry.
struct ConversionKeyLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int c = std::strcmp(a.first, b.first);
        return c != 0 ? c < 0 : std::strcmp(a.second, b.second) < 0;
    }
};
// Keys are bare pointers, so registered names must outlive their entries. The table is created on
// first use and not destroyed, which keeps it usable during static initialization and shutdown.
std::map<std::pair<const char*, const char*>, ConversionFunction*, ConversionKeyLess>& Conversions()
{
    static auto* table = new std::map<std::pair<const char*, const char*>, ConversionFunction*, ConversionKeyLess>();
    return *table;
}

bool NamesEqual(const char* a, const char* b)
{
    // The pointer test is a shortcut; when the pointers differ, both must be non-null for strcmp.
    return a == b || std::strcmp(a, b) == 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Renames and conversions

void SerializedFieldRenameTable::Add(const char* className, const char* oldName, const char* newName)
{
    m_Entries[{className, newName}].insert(oldName);
}

bool SerializedFieldRenameTable::IsOldName(const char* className, const char* currentName, const char* storedName) const
{
    // The map's ordering calls strcmp, which cannot take a null class name.
    if (className == nullptr)
        return false;
    auto it = m_Entries.find({className, currentName});
    return it != m_Entries.end() && it->second.count(storedName) != 0;
}

SerializedFieldRenameTable& GetGlobalSerializedFieldRenameTable()
{
    static auto* table = new SerializedFieldRenameTable();
    return *table;
}

void RegisterSerializedFieldRename(const char* className, const char* oldName, const char* newName)
{
    GetGlobalSerializedFieldRenameTable().Add(className, oldName, newName);
}

void RegisterConversion(const char* storedType, const char* expectedType, ConversionFunction* function)
{
    // Registering a pair again replaces its function but keeps the key pointers of the first
    // registration.
    Conversions()[{storedType, expectedType}] = function;
}

ConversionFunction* FindConversion(const char* storedType, const char* expectedType)
{
    auto& table = Conversions();
    auto it = table.find({storedType, expectedType});
    return it == table.end() ? nullptr : it->second;
}

size_t GetConversionCount()
{
    return Conversions().size();
}

void ClearConversions()
{
    Conversions().clear();
}

// ---------------------------------------------------------------------------
// SafeBinaryReader

SafeBinaryReader::SafeBinaryReader(uint32_t flags, MemLabelId label) : TransferBase(flags), m_Label(label)
{
    m_Frames.reserve(64);
    m_Arrays.reserve(64);
}

SafeBinaryReader::~SafeBinaryReader() = default;

void SafeBinaryReader::Init(const TypeTreeIterator& root, CacheReaderBase& cache, size_t position, size_t size)
{
    // Besides setting the range, Init empties both stacks, so one reader can serve object after
    // object and the next BeginTransfer opens the new root.
    m_Root = root;
    m_BaseStart = position;
    m_BaseEnd = position + size;
    m_Frames.clear();
    m_Arrays.clear();
    m_Cache.InitRead(cache, position, size);
}

bool SafeBinaryReader::FixedUnaligned(const TypeTreeIterator& node) const
{
    const TypeTreeNode* n = node.GetNode();
    return n->m_ByteSize != -1 && (n->m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0;
}

bool SafeBinaryReader::ReadCount(size_t position, int32_t& count)
{
    // Needs all four bytes of the count inside the object. The position is not advanced here; the
    // caller adds the 4 itself.
    if (position + 4 > m_BaseEnd)
        return false;
    m_Cache.ReadAt(&count, 4, position);
    if (ConvertEndianess())
        SwapEndianBytes(count);
    return count >= 0;
}

// Recursively measures a stored node without reading its values, apart from array counts. Running
// out of data yields m_BaseEnd + 1, which ends the loops of the callers, since they go on only
// while the position is at most m_BaseEnd.
size_t SafeBinaryReader::Skip(const TypeTreeIterator& node, size_t position)
{
    const TypeTreeNode* n = node.GetNode();
    if (position > m_BaseEnd)
        return m_BaseEnd + 1;
    // A fixed byte size is not enough when a child aligns: the padding depends on where the node
    // starts, so its children must be walked.
    if (n->m_ByteSize == -1 || (n->m_MetaFlag & kAnyChildUsesAlignBytesFlag))
    {
        if (n->m_IsArray)
        {
            int32_t count = 0;
            if (!ReadCount(position, count))
                return m_BaseEnd + 1;
            position += 4;
            TypeTreeIterator sizeNode = node.FirstChild();
            TypeTreeIterator element = sizeNode ? sizeNode.NextSibling() : TypeTreeIterator();
            if (element && count > 0)
            {
                if (FixedUnaligned(element))
                {
                    // Multiplied in 64 bits so that a large count cannot wrap and pass the check
                    // below. Three 4-byte elements whose count sits at 100 end at 104 + 12 = 116.
                    const uint64_t bytes = uint64_t(count) * uint32_t(element.GetNode()->m_ByteSize);
                    if (bytes > m_BaseEnd - std::min(position, m_BaseEnd))
                        return m_BaseEnd + 1;
                    position += static_cast<size_t>(bytes);
                }
                else
                {
                    for (int32_t i = 0; i < count && position <= m_BaseEnd; ++i)
                    {
                        const size_t next = Skip(element, position);
                        // An element that takes no bytes cannot make the
                        // count believable beyond what the data holds.
                        if (next == position && count > static_cast<int64_t>(m_BaseEnd - position))
                            return m_BaseEnd + 1;
                        position = next;
                    }
                }
            }
        }
        else
        {
            for (TypeTreeIterator c = node.FirstChild(); c && position <= m_BaseEnd; c = c.NextSibling())
                position = Skip(c, position);
        }
    }
    else
        position += static_cast<uint32_t>(n->m_ByteSize);
    // Rounds up to a multiple of 4: an aligned array of five chars with its count at 100 ends at
    // 109 and is moved on to 112.
    if (n->m_MetaFlag & kAlignBytesFlag)
        position = (position & ~size_t(0xFFFFFFFFu)) | ((static_cast<uint32_t>(position) + 3u) & ~3u);
    return position;
}

bool SafeBinaryReader::NameMatches(const TypeTreeIterator& child, const char* name, const SerializedFieldRenameTable* renames) const
{
    const char* stored = child.Name();
    if (NamesEqual(stored, name))
        return true;
    // Renames are looked up under the type the caller expects for the enclosing frame, not the
    // type name stored in the file.
    return renames != nullptr && renames->IsOldName(m_Frames.back().expectedType, name, stored);
}

// Any result other than 0 leaves a frame open, -1 included, so that a conversion can read the
// stored node through it; the caller must then call EndTransfer. After 0 there is nothing to
// close.
int SafeBinaryReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction** conversion, bool acceptAnyType)
{
    if (conversion != nullptr)
        *conversion = nullptr;
    m_DidReadLastProperty = false;

    // The root is entered whatever its name is; a mismatch is only logged, and the type is not
    // compared.
    if (m_Frames.empty())
    {
        if (!NamesEqual(m_Root.Name(), name))
            ErrorString("name != m_OldBaseType.Name()");
        m_Frames.push_back(Frame{m_Root, typeName, m_BaseStart, 1, m_BaseStart, m_Root.FirstChild()});
        return 1;
    }

    Frame& top = m_Frames.back();
    TypeTreeIterator found;
    size_t position = top.childPosition;
    // Starts at the last match instead of the first child, so fields asked for in stored order are
    // found without skipping the earlier ones again. The last match itself is included because
    // array elements ask for the same "data" node repeatedly.
    for (TypeTreeIterator c = top.lastMatch; c && position <= m_BaseEnd; c = c.NextSibling())
    {
        if (NameMatches(c, name, nullptr))
        {
            found = c;
            break;
        }
        position = Skip(c, position);
    }
    // From the first child: the exact name or an old name, the per-read
    // renames before the global ones.
    const SerializedFieldRenameTable* const tables[2] = {m_RenameTable, &GetGlobalSerializedFieldRenameTable()};
    for (const SerializedFieldRenameTable* renames : tables)
    {
        // Without a per-read table its pass is left out; the global pass also accepts exact names,
        // so reordered fields are still found.
        if (found || (renames == m_RenameTable && renames == nullptr))
            continue;
        position = top.dataPosition;
        for (TypeTreeIterator c = top.node.FirstChild(); c && position <= m_BaseEnd; c = c.NextSibling())
        {
            if (NameMatches(c, name, renames))
            {
                found = c;
                break;
            }
            position = Skip(c, position);
        }
    }
    // The last match and its position stay as they were, so a missing field does not disturb the
    // search for the next one.
    if (!found)
        return 0;

    top.lastMatch = found;
    top.childPosition = position;

    // One "data" node describes all the elements, and the cursor says which one is meant. The
    // first child is the count, which must not advance the cursor. childPosition was saved above
    // and stays at element 0.
    if (top.node.GetNode()->m_IsArray && found != top.node.FirstChild() && !m_Arrays.empty())
    {
        ArrayCursor& cursor = m_Arrays.back();
        const int32_t index = cursor.index;
        // Fixed elements are reached by multiplication: with element 0 at 104 and a size of 4,
        // index 3 lies at 116.
        if (FixedUnaligned(found))
            position += static_cast<size_t>(index) * static_cast<uint32_t>(found.GetNode()->m_ByteSize);
        else
        {
            int32_t from = 0;
            // Elements of varying size must be walked. Resuming from the last element reached
            // costs one Skip per element in a sequential read, instead of a walk from element 0
            // each time.
            if (cursor.cachedIndex <= index)
            {
                from = cursor.cachedIndex;
                position = cursor.cachedPosition;
            }
            for (int32_t i = from; i < index && position <= m_BaseEnd; ++i)
                position = Skip(found, position);
            cursor.cachedIndex = index;
            cursor.cachedPosition = position;
        }
        cursor.index = index + 1;
    }

    // This may reallocate the stack, so the reference top must not be used from here on.
    m_Frames.push_back(Frame{found, typeName, position, 1, position, found.FirstChild()});

    if (acceptAnyType || NamesEqual(found.TypeName(), typeName))
    {
        if (found.GetNode()->m_ByteSize == -1)
            return 1;
        return FixedUnaligned(found) ? 2 : 1;
    }
    if (conversion != nullptr)
        *conversion = FindConversion(found.TypeName(), typeName);
    return -1;
}

void SafeBinaryReader::EndTransfer()
{
    m_Frames.pop_back();
    m_DidReadLastProperty = true;
}

// False means the array is not stored: size keeps the caller's value and nothing is open. True
// needs a matching EndArrayTransfer, even when size comes back as 0.
bool SafeBinaryReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, false) == 0)
        return false;
    ConversionFunction* conversion = nullptr;
    const int result = BeginTransfer("size", "int", &conversion, false);
    if (result > 0)
    {
        TransferBasicData(size);
        EndTransfer();
    }
    else if (result < 0)
    {
        if (conversion != nullptr)
            conversion(&size, *this);
        EndTransfer();
    }
    // The count decides an allocation: it must fit in what the object holds.
    const size_t at = m_Frames.back().dataPosition;
    const size_t left = at < m_BaseEnd ? m_BaseEnd - at : 0;
    TypeTreeIterator sizeNode = m_Frames.back().node.FirstChild();
    TypeTreeIterator element = sizeNode ? sizeNode.NextSibling() : TypeTreeIterator();
    // Elements without a fixed positive size are counted as one byte each, a lower bound that
    // still limits the count to the bytes left. With 100 bytes left and 8-byte elements, 12 pass
    // (96) and 13 are refused (104).
    uint64_t elementBytes = 1;
    if (element && element.GetNode()->m_ByteSize > 0)
        elementBytes = static_cast<uint32_t>(element.GetNode()->m_ByteSize);
    if (size < 0 || uint64_t(size) * elementBytes > left)
    {
        // Asks the cache for a range reaching one byte past the object's end, then goes on with an
        // empty array so that the caller allocates nothing for the refused count.
        m_Cache.RequireBytes(m_BaseEnd + 1 - m_Cache.GetPosition());
        size = 0;
    }
    // The cached index starts above any possible index, so the first lookup of a varying-size
    // element walks from element 0.
    m_Arrays.push_back(ArrayCursor{0, static_cast<size_t>(-1), 2147483647});
    return true;
}

void SafeBinaryReader::EndArrayTransfer()
{
    m_Arrays.pop_back();
    m_Frames.pop_back();
    m_DidReadLastProperty = true;
}

bool SafeBinaryReader::ElementsAreContiguous(size_t elementSize) const
{
    // Compares sizes only; that the element is fixed and unaligned is already settled by the
    // BeginTransfer result of 2, which callers must test first.
    return static_cast<size_t>(m_Frames.back().node.GetNode()->m_ByteSize) == elementSize;
}

void SafeBinaryReader::TransferString(core::string& data)
{
    int32_t size = static_cast<int32_t>(data.size());
    // A string that is not stored keeps its current text, whereas a stored count of 0 empties it.
    if (!BeginArrayTransfer("Array", "Array", size))
        return;
    data.resize(static_cast<size_t>(size));
    if (size > 0)
    {
        ConversionFunction* conversion = nullptr;
        const int result = BeginTransfer("data", "char", &conversion, false);
        if (result == 2 && ElementsAreContiguous(1))
        {
            // The start is copied out first because EndTransfer drops the frame that holds it.
            const size_t start = m_Frames.back().dataPosition;
            EndTransfer();
            m_Cache.ReadAt(&data[0], static_cast<size_t>(size), start);
        }
        else
        {
            if (result != 0)
            {
                if (result > 0)
                    TransferBasicData(data[0]);
                else if (conversion != nullptr)
                    conversion(&data[0], *this);
                EndTransfer();
            }
            // BeginTransfer above has already moved the cursor past element 0, so the remaining
            // elements start at 1.
            for (int32_t i = 1; i < size; ++i)
                Transfer(data[static_cast<size_t>(i)], "data");
        }
    }
    EndArrayTransfer();
}

void SafeBinaryReader::TransferPPtr(int32_t& instanceID, uint32_t)
{
    // With remapping, a missing file ID must read as 0 and not as the old instance ID. Without it,
    // m_FileID carries the instance ID itself, so a missing field leaves the reference unchanged.
    int32_t fileID = NeedsInstanceIDRemapping() ? 0 : instanceID;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    Transfer(pathID, "m_PathID");
    instanceID = NeedsInstanceIDRemapping() ? FileReferenceToInstanceID(fileID, pathID) : fileID;
}

void SafeBinaryReader::TransferTypePointer(const RuntimeTypeRecord*& type)
{
    // A stored "Type*" is a 32-bit class ID; other stored widths come
    // through the conversion table.
    int32_t classID = 0;
    TransferBasicData(classID);
    type = FindTypeOrUnknown(classID);
}

void SafeBinaryReader::TransferTypelessData(uint32_t& size, const char* name, uint32_t)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
    {
        size = 0;
        return;
    }
    size = static_cast<uint32_t>(count);
    // The bytes follow the 4-byte count. This must be computed before EndArrayTransfer pops the
    // frame.
    const size_t dataStart = m_Frames.back().dataPosition + 4;
    EndArrayTransfer();
    m_Cache.SetPosition(dataStart);
}

void SafeBinaryReader::TransferTypelessDataBytes(uint32_t size, void* data)
{
    // ReadDirect is given no position: it relies on the one TransferTypelessData set, so that call
    // has to come first.
    if (size != 0 && data != nullptr)
        m_Cache.ReadDirect(data, size);
}
