/*
 * Keeps one constant block of well-known strings, a hash table that finds text in it, and the
 * reference counting behind SharedString. The table is built once by a static initialiser and only
 * read afterwards. SharedString asks it first and makes a heap copy only when the text is not
 * found. Every release or count therefore has to tell block pointers, which have no header, from
 * heap pointers, which have one.
 */
#include "Runtime/Strings/Common/CommonStrings.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// The last string is the empty one: the literal's own terminator.
const char kCommonStringBlock[] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    "Gradient\0"
    "Type*\0"
    "int2_storage\0"
    "int3_storage\0"
    "BoundsInt\0"
    "m_CorrespondingSourceObject\0"
    "m_PrefabInstance\0"
    "m_PrefabAsset\0";
// Catches a change of the total size only. Reordering strings or swapping in one of equal length
// still compiles, yet changes what stored offsets mean.
static_assert(sizeof(kCommonStringBlock) == kCommonStringBlockSize, "the block's offsets are part of the file format");

CommonStringTable* s_Table = nullptr;

void BuildCommonStringTable(void*)
{
    // A repeated call keeps the existing table.
    if (s_Table == nullptr)
        s_Table = ZERUZ_NEW(CommonStringTable, kMemString, kMemString);
}

void DestroyCommonStringTable(void*)
{
    ZERUZ_DELETE(s_Table, kMemString);
    // With the pointer null again, AssignText falls back to heap copies instead of using a deleted
    // table. Strings already pointing into the block stay valid, as the block is a constant array.
    s_Table = nullptr;
}

// Order -1: before the default initialisers that create named objects.
ZERUZ_STATIC_INITIALIZER(s_CommonStrings, BuildCommonStringTable, DestroyCommonStringTable, -1, nullptr);

// Sits directly before the characters of a heap text. The label is kept so that the last owner can
// free the memory under the label it was allocated with.
struct SharedHeader
{
    std::atomic<int32_t> refCount;
    int32_t label;
};
static_assert(sizeof(SharedHeader) == 8, "the text follows an 8-byte header");

// Valid only for heap texts; callers rule out null and block pointers first, because the bytes
// before a block string belong to its neighbour.
inline SharedHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<SharedHeader*>(const_cast<char*>(text) - sizeof(SharedHeader));
}
}

const char* GetCommonStringBlock()
{
    return kCommonStringBlock;
}

const char* GetCommonStringAtOffset(uint32_t offset)
{
    // Offsets may fall inside a string: 5 gives "AnimationClip" and 14 gives its tail "Clip". The
    // last valid offset, 1152, is the empty string.
    return offset < kCommonStringBlockSize ? kCommonStringBlock + offset : nullptr;
}

int32_t GetCommonStringOffset(const char* text)
{
    return IsCommonStringPointer(text) ? static_cast<int32_t>(text - kCommonStringBlock) : -1;
}

uint32_t CommonStringHash(const char* text, size_t length)
{
    uint32_t h = 0x811C9DC5u;
    // Read as unsigned so that a byte such as 0xE9 is not sign-extended to 0xFFFFFFE9 where char
    // is signed, which would change the hash.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length; ++i)
    {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

CommonStringTable::CommonStringTable(MemLabelId label) : m_Label(label)
{
    // The label has to be set before the first push_back allocates.
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(label);
    // Walks the block string by string: "AABB" at 0, then 0 + 4 + 1 = 5, then 5 + 13 + 1 = 19. The
    // empty string at 1152 moves the offset to 1153 and ends the loop.
    for (size_t offset = 0; offset < kCommonStringBlockSize;)
    {
        const char* text = kCommonStringBlock + offset;
        size_t length = std::strlen(text);
        uint32_t hash = CommonStringHash(text, length);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, text});
        offset += length + 1;
    }
    // Nothing is added after construction, so spare capacity would stay unused.
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

CommonStringTable::~CommonStringTable() = default;

const char* CommonStringTable::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (IsCommonStringPointer(text))
        return text;
    return Find(text, std::strlen(text));
}

const char* CommonStringTable::Find(const char* text, size_t length) const
{
    if (text == nullptr)
        return nullptr;
    // A block pointer is returned directly only if its string ends exactly at length. The first 4
    // bytes of "AnimationClip" fail this test and are looked up as "Anim".
    if (IsCommonStringPointer(text) && text + length < kCommonStringBlock + kCommonStringBlockSize && text[length] == 0)
        return text;
    uint32_t hash = CommonStringHash(text, length);
    for (const Entry& e : m_Buckets[hash % kBucketCount])
    {
        // The entry's text is NUL-terminated inside the block, so equal
        // bytes plus a NUL at length mean equal strings.
        if (e.hash == hash && std::memcmp(e.text, text, length) == 0 && e.text[length] == 0)
            return e.text;
    }
    return nullptr;
}

const CommonStringTable* GetCommonStringTable()
{
    return s_Table;
}

// m_Text starts null because Assign compares it and then releases it.
SharedString::SharedString(const SharedString& other) noexcept : m_Text(nullptr)
{
    Assign(other);
}

void SharedString::Release() noexcept
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (text == nullptr || IsCommonStringPointer(text))
        return;
    SharedHeader* header = HeaderOf(text);
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (header->refCount.fetch_sub(1) == 1)
    {
        // Copied out first, since the header is destroyed before its memory is freed.
        MemLabelId label{header->label};
        header->~SharedHeader();
        FreeWithLabel(header, label);
    }
}

void SharedString::AssignCString(const char* text, MemLabelId label)
{
    AssignText(text, text ? std::strlen(text) : 0, label);
}

void SharedString::AssignText(const char* text, size_t length, MemLabelId label)
{
    // Release last: the new text may be a piece of the current one.
    const char* old = m_Text;
    // keep takes over the old reference without raising the count, and its destructor drops it on
    // every return path, after the new text has been copied.
    SharedString keep;
    keep.m_Text = old;
    m_Text = nullptr;
    if (text == nullptr)
        return;
    // Before the table exists even a common text gets a heap copy, so equal strings can have
    // different pointers.
    if (const CommonStringTable* table = GetCommonStringTable())
    {
        if (const char* common = table->Find(text, length))
        {
            m_Text = common;
            return;
        }
    }
    // Header, characters and terminator share one allocation: a 3-character text takes 8 + 3 + 1 =
    // 12 bytes.
    void* block = MallocWithLabel(sizeof(SharedHeader) + length + 1, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    SharedHeader* header = new (block) SharedHeader;
    header->refCount.store(1, std::memory_order_relaxed);
    header->label = label.identifier;
    char* copy = reinterpret_cast<char*>(header + 1);
    std::memcpy(copy, text, length);
    copy[length] = 0;
    m_Text = copy;
}

void SharedString::Assign(const SharedString& other) noexcept
{
    if (m_Text == other.m_Text)
        return;
    const char* text = other.m_Text;
    // Relaxed order is enough, because other already holds a reference that keeps the text alive
    // during the increment.
    if (text != nullptr && !IsCommonStringPointer(text))
        HeaderOf(text)->refCount.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_Text = text;
}

void SharedString::Clear() noexcept
{
    Release();
    // The block's final byte is the empty string, so clearing allocates nothing.
    m_Text = kCommonStringBlock + kCommonStringBlockSize - 1;
}

int32_t SharedString::GetRefCount() const noexcept
{
    if (m_Text == nullptr || IsCommonStringPointer(m_Text))
        return 0;
    return HeaderOf(m_Text)->refCount.load(std::memory_order_relaxed);
}

bool SharedString::operator==(const SharedString& other) const noexcept
{
    if (m_Text == other.m_Text)
        return true;
    // A null string equals only another null string, not the empty one.
    if (m_Text == nullptr || other.m_Text == nullptr)
        return false;
    return std::strcmp(m_Text, other.m_Text) == 0;
}
