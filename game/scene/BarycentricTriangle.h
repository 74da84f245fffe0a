// A triangle kept with its edge vectors and their dot products, so testing
// whether a point of its plane lies inside takes a handful of products.
// Thirteen floats, read and written in field order.
#pragma once
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct BarycentricTriangle
{
    ZeruzEngine::Vector3 ab;
    ZeruzEngine::Vector3 ac;
    ZeruzEngine::Vector3 a;
    float abab;
    float abac;
    float acac;
    float inv;

    static constexpr int32_t kFloats = 13;
    static constexpr int32_t kFileBytes = kFloats * 4;

    BarycentricTriangle() : abab(0.0f), abac(0.0f), acac(0.0f), inv(0.0f) {}
    BarycentricTriangle(ZeruzEngine::Vector3 pa, ZeruzEngine::Vector3 pb, ZeruzEngine::Vector3 pc);
    // Inside when s >= 0, t > 0 and s + t <= 1: the edge AB (t = 0) is
    // outside, the other two edges inside.
    bool Contains(ZeruzEngine::Vector3 p) const;
    void Read(Ref<System::IO::BinaryReader> r);
    void Write(Ref<System::IO::BinaryWriter> w) const;

    ZERUZ_STRUCT(BarycentricTriangle, "Game.dll", "Game", "BarycentricTriangle", false)
    {
        b.Field("ab", &BarycentricTriangle::ab)
            .Field("ac", &BarycentricTriangle::ac)
            .Field("a", &BarycentricTriangle::a)
            .Field("abab", &BarycentricTriangle::abab)
            .Field("abac", &BarycentricTriangle::abac)
            .Field("acac", &BarycentricTriangle::acac)
            .Field("inv", &BarycentricTriangle::inv);
    }
};

// The track file's name for it.
using PrecomputedTriangle = BarycentricTriangle;
}  // namespace Game
