/*
 * Bridges small script-side types to the engine and supplies the little logic they need on this
 * side. Layer lookups, random numbers, hash text and property ids are each fetched by an engine
 * call named by a string, with struct results coming back through a pointer to a local. Done here
 * are the folding of layer numbers into a bit mask, the ordering of 128-bit hashes and the reading
 * of a mesh's instance id straight from its native object.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

#include <cstring>

#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
int32_t LayerMask::NameToLayer(rt::Ref<System::String> layerName)
{
    typedef int32_t (*Fn)(System::String*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.LayerMask::NameToLayer")(layerName.Get());
}

// Sets one bit per layer found: names that resolve to layers 0 and 5 give 1 | 32 = 33. An empty
// array gives 0, and a repeated name changes nothing.
int32_t LayerMask::GetMask(rt::Ref<rt::Array<rt::Ref<System::String>>> layerNames)
{
    // Checked before the loop, which reads the array's length.
    if (layerNames.Get() == nullptr)
    {
        auto* e = rt::New<System::ArgumentNullException>();
        e->_message = rt::NewString("Value cannot be null: layerNames");
        e->m_paramName = rt::NewString("layerNames");
        rt::RaiseObject(e);
    }
    int32_t mask = 0;
    for (int32_t i = 0; i < layerNames->get_Length(); ++i)
    {
        int32_t layer = NameToLayer((*layerNames)[i]);
        // -1 is taken as "no such layer" and skipped; without the test, -1 & 31 is 31 and an
        // unknown name would set the top bit. The & 31 keeps the shift below the word's width,
        // beyond which C++ leaves it undefined.
        if (layer != -1)
            mask = static_cast<int32_t>(static_cast<uint32_t>(mask) | (1u << (layer & 31)));
    }
    return mask;
}

// --- Random ------------------------------------------------------------------------

float Random::get_value()
{
    typedef float (*Fn)();
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Random::get_value")();
}

float Random::Range(float min, float max)
{
    typedef float (*Fn)(float, float);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Random::Range")(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    typedef int32_t (*Fn)(int32_t, int32_t);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Random::RandomRangeInt")(min, max);
}

void Random::GetRandomUnitCircle(Vector2* output)
{
    typedef void (*Fn)(Vector2*);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Random::GetRandomUnitCircle")(output);
}

// The point comes back through the pointer, so a local is passed and then returned by value.
Vector2 Random::get_insideUnitCircle()
{
    Vector2 ret;
    GetRandomUnitCircle(&ret);
    return ret;
}

// --- Hash128 -----------------------------------------------------------------------

rt::Ref<System::String> Hash128::ToString() const
{
    typedef System::String* (*Fn)(Hash128*);
    // The engine call takes a non-const pointer while this method is const, so it gets a copy.
    Hash128 self = *this;
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Hash128::Internal_Hash128ToString_Injected")(&self);
}

bool Hash128::Equals(const System::Object* obj) const
{
    return IsBoxed(obj, rt::ClassOf<Hash128>()) && *this == rt::Unbox<Hash128>(const_cast<System::Object*>(obj));
}

// (1, 9, 0, 0) sorts before (2, 0, 0, 0), as the first words already differ. The words are
// unsigned, so 0x80000000 sorts above 1.
bool operator<(Hash128 a, Hash128 b)
{
    if (a.m_u32_0 != b.m_u32_0)
        return a.m_u32_0 < b.m_u32_0;
    if (a.m_u32_1 != b.m_u32_1)
        return a.m_u32_1 < b.m_u32_1;
    if (a.m_u32_2 != b.m_u32_2)
        return a.m_u32_2 < b.m_u32_2;
    return a.m_u32_3 < b.m_u32_3;
}

// Defined through operator<, so the two cannot disagree.
bool operator>(Hash128 a, Hash128 b) { return b < a; }

// Returns 0 exactly when all four words match, in step with operator==.
int32_t Hash128::CompareTo(Hash128 rhs) const
{
    if (*this < rhs)
        return -1;
    if (*this > rhs)
        return 1;
    return 0;
}

// Null or a box of another type gives 1, so this value sorts after it.
int32_t Hash128::CompareTo(const System::Object* obj) const
{
    if (!IsBoxed(obj, rt::ClassOf<Hash128>()))
        return 1;
    return CompareTo(rt::Unbox<Hash128>(const_cast<System::Object*>(obj)));
}

// --- PropertyName ------------------------------------------------------------------

PropertyName PropertyNameUtils::PropertyNameFromString(rt::Ref<System::String> name)
{
    typedef void (*Fn)(System::String*, PropertyName*);
    PropertyName ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.PropertyNameUtils::PropertyNameFromString_Injected")(name.Get(), &ret);
    return ret;
}

// Keeps the id and drops the text, which is why ToString() prints a number.
PropertyName::PropertyName(rt::Ref<System::String> name) : id(PropertyNameUtils::PropertyNameFromString(name).id) {}

bool PropertyName::Equals(const System::Object* obj) const
{
    return IsBoxed(obj, rt::ClassOf<PropertyName>()) && id == rt::Unbox<PropertyName>(const_cast<System::Object*>(obj)).id;
}

rt::Ref<System::String> PropertyName::ToString() const
{
    return ApiStringFormat::Format("PropertyName({0})", {rt::Box(id)});
}

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    typedef int32_t (*Fn)(int32_t);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.SortingLayer::GetLayerValueFromID")(id);
}

// --- CombineInstance ---------------------------------------------------------------

namespace
{
// Every native engine object keeps its instance id at this byte offset.
constexpr size_t kInstanceIdOffset = 8;
}

void CombineInstance::set_mesh(rt::Ref<ZeruzEngine::Object> mesh)
{
    // Must precede the read below, which follows m_CachedPtr into the native object.
    if (!mesh)
    {
        m_MeshInstanceID = 0;
        return;
    }
    int32_t id;
    // memcpy reads the four bytes without assuming that the address is aligned for, or typed as,
    // an int32_t.
    std::memcpy(&id, static_cast<const char*>(mesh.Get()->m_CachedPtr) + kInstanceIdOffset, sizeof(id));
    m_MeshInstanceID = id;
}
}  // namespace ZeruzEngine
