/*
 * Packs a fixed list of names into one static character buffer and turns a name into its byte
 * offset there, or into a pointer to the shared copy. Lookups by text go through a hash map built
 * over the buffer on first use, while a pointer that already lies in the buffer is answered by
 * subtraction. FindCommonString builds on FindCommonStringOffset, which tries IsCommonString
 * before it touches the map. The buffer is constant, so offsets and pointers stay valid for the
 * whole run.
 */
#include "Runtime/Serialize/CommonString.h"

#include <cstring>
#include <unordered_map>
#include <string_view>

namespace
{
// Concatenated with their terminators, then the empty string at the end.
#define ZERUZ_COMMON_STRINGS(X)                                                                              \
    X("AABB") X("AnimationClip") X("AnimationCurve") X("AnimationState") X("Array") X("Base") X("BitField")     \
    X("bitset") X("bool") X("char") X("ColorRGBA") X("Component") X("data") X("deque") X("double")             \
    X("dynamic_array") X("FastPropertyName") X("first") X("float") X("Font") X("GameObject") X("Generic Mono") \
    X("GradientNEW") X("GUID") X("GUIStyle") X("int") X("list") X("long long") X("map") X("Matrix4x4f")         \
    X("MdFour") X("MonoBehaviour") X("MonoScript") X("m_ByteSize") X("m_Curve") X("m_EditorClassIdentifier")   \
    X("m_EditorHideFlags") X("m_Enabled") X("m_ExtensionPtr") X("m_GameObject") X("m_Index") X("m_IsArray")    \
    X("m_IsStatic") X("m_MetaFlag") X("m_Name") X("m_ObjectHideFlags") X("m_PrefabInternal")                    \
    X("m_PrefabParentObject") X("m_Script") X("m_StaticEditorFlags") X("m_Type") X("m_Version") X("Object")     \
    X("pair") X("PPtr<Component>") X("PPtr<GameObject>") X("PPtr<Material>") X("PPtr<MonoBehaviour>")           \
    X("PPtr<MonoScript>") X("PPtr<Object>") X("PPtr<Prefab>") X("PPtr<Sprite>") X("PPtr<TextAsset>")            \
    X("PPtr<Texture>") X("PPtr<Texture2D>") X("PPtr<Transform>") X("Prefab") X("Quaternionf") X("Rectf")        \
    X("RectInt") X("RectOffset") X("second") X("set") X("short") X("size") X("SInt16") X("SInt32") X("SInt64")  \
    X("SInt8") X("staticvector") X("string") X("TextAsset") X("TextMesh") X("Texture") X("Texture2D")           \
    X("Transform") X("TypelessData") X("UInt16") X("UInt32") X("UInt64") X("UInt8") X("unsigned int")           \
    X("unsigned long long") X("unsigned short") X("vector") X("Vector2f") X("Vector3f") X("Vector4f")            \
    X("m_ScriptingClassIdentifier") X("Gradient") X("Type*") X("int2_storage") X("int3_storage") X("BoundsInt") \
    X("m_CorrespondingSourceObject") X("m_PrefabInstance") X("m_PrefabAsset")

#define ZERUZ_COMMON_STRING_BYTES(s) s "\0"
// Offsets follow from the order and lengths above: AABB is at 0, AnimationClip at 5,
// AnimationCurve at 5 + 13 + 1 = 19. Inserting or moving an entry shifts the ones behind it.
const char kBuffer[] = ZERUZ_COMMON_STRINGS(ZERUZ_COMMON_STRING_BYTES);
#undef ZERUZ_COMMON_STRING_BYTES
// The literal's own terminator is the trailing empty string.
static_assert(sizeof(kBuffer) == 1153, "the common string table is 1153 bytes");

struct Fnv1a
{
    size_t operator()(std::string_view text) const
    {
        uint32_t h = 2166136261u;
        // Unsigned char keeps bytes above 0x7F from sign-extending into the hash; the 32-bit
        // product wraps, which is part of FNV-1a.
        for (unsigned char c : text)
            h = (h ^ c) * 16777619u;
        return h;
    }
};

const std::unordered_map<std::string_view, int32_t, Fnv1a>& Index()
{
    // Built once, on the first call, even when several threads arrive together. The map is not
    // deleted, so lookups still work while other statics are being destroyed.
    static const auto* index = [] {
        auto* map = new std::unordered_map<std::string_view, int32_t, Fnv1a>();
        size_t at = 0;
        // Stops before the last byte, so the trailing empty string gets no entry.
        while (at < sizeof(kBuffer) - 1)
        {
            const size_t len = std::strlen(kBuffer + at);
            // The keys are views into kBuffer; no text is copied.
            map->emplace(std::string_view(kBuffer + at, len), static_cast<int32_t>(at));
            at += len + 1;
        }
        return map;
    }();
    return *index;
}
} // namespace

const char* GetCommonStringBuffer() { return kBuffer; }
size_t GetCommonStringBufferSize() { return sizeof(kBuffer); }

bool IsCommonString(const char* pointer)
{
    return pointer >= kBuffer && pointer < kBuffer + sizeof(kBuffer);
}

int32_t FindCommonStringOffset(const char* text)
{
    if (text == nullptr)
        return -1;
    // A pointer into the middle of an entry also lands here and yields that inner offset, not the
    // start of the entry.
    if (IsCommonString(text))
        return static_cast<int32_t>(text - kBuffer);
    const auto& index = Index();
    auto it = index.find(std::string_view(text));
    return it == index.end() ? -1 : it->second;
}

const char* FindCommonString(const char* text)
{
    const int32_t offset = FindCommonStringOffset(text);
    // Equal texts give the same pointer, so results can be compared by address.
    return offset < 0 ? nullptr : kBuffer + offset;
}
