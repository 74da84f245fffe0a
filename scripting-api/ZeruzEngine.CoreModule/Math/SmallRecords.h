// Small value types and static classes: layer masks, the engine's random
// generator, 128-bit hashes, property names, sorting-layer values and the
// record of one mesh to combine.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"

namespace ZeruzEngine
{
// A set of layers in one integer, where bit n stands for layer n, as GetMask builds it. A default
// mask is empty.
struct LayerMask
{
    int32_t m_Mask;

    LayerMask() : m_Mask(0) {}
    static int32_t ToInt(LayerMask m) { return m.m_Mask; }
    // Stores the bits as given, with no check that the layers they name exist.
    static LayerMask FromInt(int32_t v)
    {
        LayerMask m;
        m.m_Mask = v;
        return m;
    }
    static int32_t NameToLayer(rt::Ref<System::String> layerName);
    static int32_t GetMask(rt::Ref<rt::Array<rt::Ref<System::String>>> layerNames);

    ZERUZ_STRUCT(LayerMask, ZERUZ_CORE_MODULE, "ZeruzEngine", "LayerMask", false) { b.Field("m_Mask", &LayerMask::m_Mask, rt::kFieldPrivate); }
};

// One engine-wide generator; its state lives in the engine.
struct Random : System::Object
{
    static float get_value();
    static float Range(float min, float max);
    // The argument types pick the overload: two ints come here, two floats go to the float
    // version. Mixing them, as in Range(0, 1.0f), is ambiguous and does not compile.
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static Vector2 get_insideUnitCircle();
    // Writes its result through output; get_insideUnitCircle() wraps it for callers who want a
    // value.
    static void GetRandomUnitCircle(Vector2* output);
    ZERUZ_CLASS(Random, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Random") {}
};

// A 128-bit value in four words. m_u32_0 weighs most in the ordering and m_u32_3 least; a default
// value has all words zero.
struct Hash128
{
    uint32_t m_u32_0, m_u32_1, m_u32_2, m_u32_3;

    Hash128() : m_u32_0(0), m_u32_1(0), m_u32_2(0), m_u32_3(0) {}
    Hash128(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3) : m_u32_0(u0), m_u32_1(u1), m_u32_2(u2), m_u32_3(u3) {}

    rt::Ref<System::String> ToString() const;
    bool Equals(const System::Object* obj) const;
    bool Equals(Hash128 obj) const { return *this == obj; }
    // Equal values give equal hashes, but word order is lost: (1, 2, 0, 0) and (2, 1, 0, 0) both
    // give 3. Use operator== to tell values apart.
    int32_t GetHashCode() const { return static_cast<int32_t>(m_u32_0 ^ m_u32_1 ^ m_u32_2 ^ m_u32_3); }
    int32_t CompareTo(Hash128 rhs) const;
    int32_t CompareTo(const System::Object* obj) const;

    friend bool operator==(Hash128 a, Hash128 b)
    {
        return a.m_u32_0 == b.m_u32_0 && a.m_u32_1 == b.m_u32_1 && a.m_u32_2 == b.m_u32_2 && a.m_u32_3 == b.m_u32_3;
    }
    friend bool operator!=(Hash128 a, Hash128 b) { return !(a == b); }
    // Word by word as unsigned numbers: the first differing word decides.
    friend bool operator<(Hash128 a, Hash128 b);
    friend bool operator>(Hash128 a, Hash128 b);

    ZERUZ_STRUCT(Hash128, ZERUZ_CORE_MODULE, "ZeruzEngine", "Hash128", false)
    {
        b.Field("m_u32_0", &Hash128::m_u32_0, rt::kFieldPrivate)
            .Field("m_u32_1", &Hash128::m_u32_1, rt::kFieldPrivate)
            .Field("m_u32_2", &Hash128::m_u32_2, rt::kFieldPrivate)
            .Field("m_u32_3", &Hash128::m_u32_3, rt::kFieldPrivate)
            .Flags(rt::kClassSerializable);
    }
};
// ToString() passes the struct to the engine by address, so its layout has to stay at exactly
// these words.
static_assert(sizeof(Hash128) == 16, "four words");

// Stands for a name by its integer id. The string is needed just once, to obtain the id; equality,
// hashing and printing then work on the number alone. A default value has id 0.
struct PropertyName
{
    int32_t id;

    PropertyName() : id(0) {}
    // Explicit, so a string does not silently become a PropertyName and cost an engine call;
    // FromString is the named way to do the same.
    explicit PropertyName(rt::Ref<System::String> name);
    static PropertyName FromString(rt::Ref<System::String> name) { return PropertyName(name); }
    bool Equals(const System::Object* obj) const;
    bool Equals(PropertyName other) const { return id == other.id; }
    // The id serves as its own hash, which agrees with equality because that compares the id too.
    int32_t GetHashCode() const { return id; }
    rt::Ref<System::String> ToString() const;
    friend bool operator==(PropertyName a, PropertyName b) { return a.id == b.id; }
    friend bool operator!=(PropertyName a, PropertyName b) { return a.id != b.id; }

    ZERUZ_STRUCT(PropertyName, ZERUZ_CORE_MODULE, "ZeruzEngine", "PropertyName", false) { b.Field("id", &PropertyName::id); }
};

struct PropertyNameUtils : System::Object
{
    static PropertyName PropertyNameFromString(rt::Ref<System::String> name);
    ZERUZ_CLASS(PropertyNameUtils, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "PropertyNameUtils") {}
};

// Holds a layer's id, which is not the same number as its layer value; GetLayerValueFromID asks
// the engine to translate one into the other.
struct SortingLayer
{
    int32_t m_Id;
    static int32_t GetLayerValueFromID(int32_t id);
    ZERUZ_STRUCT(SortingLayer, ZERUZ_CORE_MODULE, "ZeruzEngine", "SortingLayer", false) { b.Field("m_Id", &SortingLayer::m_Id, rt::kFieldPrivate); }
};

// One entry of a mesh-combining job, laid out for the engine to read directly. Field order and
// sizes are therefore part of the contract: reordering members would keep the total size, and so
// pass the assertion below, yet shift what the engine reads.
struct CombineInstance
{
    // The mesh is held as an instance id, not as a reference; 0 means no mesh.
    int32_t m_MeshInstanceID;
    int32_t m_SubMeshIndex;
    Matrix4x4 m_Transform;
    Vector4 m_LightmapScaleOffset;
    Vector4 m_RealtimeLightmapScaleOffset;

    // Names just the two integers; the matrix and the vectors are left to their own default
    // constructors.
    CombineInstance() : m_MeshInstanceID(0), m_SubMeshIndex(0) {}
    // A destroyed mesh counts as none.
    void set_mesh(rt::Ref<ZeruzEngine::Object> mesh);
    void set_transform(const Matrix4x4& m) { m_Transform = m; }

    ZERUZ_STRUCT(CombineInstance, ZERUZ_CORE_MODULE, "ZeruzEngine", "CombineInstance", false)
    {
        b.Field("m_MeshInstanceID", &CombineInstance::m_MeshInstanceID, rt::kFieldPrivate)
            .Field("m_SubMeshIndex", &CombineInstance::m_SubMeshIndex, rt::kFieldPrivate)
            .Field("m_Transform", &CombineInstance::m_Transform, rt::kFieldPrivate)
            .Field("m_LightmapScaleOffset", &CombineInstance::m_LightmapScaleOffset, rt::kFieldPrivate)
            .Field("m_RealtimeLightmapScaleOffset", &CombineInstance::m_RealtimeLightmapScaleOffset, rt::kFieldPrivate);
    }
};
// Two 4-byte integers, a 64-byte matrix and two 16-byte vectors: 8 + 64 + 32 = 104.
static_assert(sizeof(CombineInstance) == 104, "the engine reads 104-byte records");
}  // namespace ZeruzEngine
