/*
 * Computes a triangle's edge dot products once so that each point test reuses them, and streams
 * those derived values along with the edges so that loading recomputes nothing.
 */
#include "game/scene/BarycentricTriangle.h"

namespace Game
{
namespace Z = ZeruzEngine;

BarycentricTriangle::BarycentricTriangle(Z::Vector3 pa, Z::Vector3 pb, Z::Vector3 pc)
    : ab(pb - pa), ac(pc - pa), a(pa)
{
    abab = Z::Vector3::Dot(ab, ab);
    abac = Z::Vector3::Dot(ab, ac);
    acac = Z::Vector3::Dot(ac, ac);
    // The corners must not lie on one line, or the divisor is zero.
    inv = 1.0f / (abab * acac - abac * abac);
}

bool BarycentricTriangle::Contains(Z::Vector3 p) const
{
    const Z::Vector3 ap = p - a;
    const float apab = ap.x * ab.x + ap.y * ab.y + ap.z * ab.z, apac = ap.x * ac.x + ap.y * ac.y + ap.z * ac.z;
    // Weights of ab and ac. With a at the origin, ab (2,0,0), ac (0,2,0) and p (0.5,0.5,0), inv is
    // 1/16, both come to 0.25 and p is inside.
    const float s = inv * (apab * acac - abac * apac);
    const float t = inv * (apac * abab - apab * abac);
    return s >= 0.0f && 1.0f - s - t >= 0.0f && t > 0.0f;
}

void BarycentricTriangle::Read(Ref<System::IO::BinaryReader> r)
{
    float f[kFloats];
    for (float& v : f)
        v = r->ReadSingle();
    ab = Z::Vector3(f[0], f[1], f[2]);
    ac = Z::Vector3(f[3], f[4], f[5]);
    a = Z::Vector3(f[6], f[7], f[8]);
    abab = f[9];
    abac = f[10];
    acac = f[11];
    inv = f[12];
}

void BarycentricTriangle::Write(Ref<System::IO::BinaryWriter> w) const
{
    for (float v : {ab.x, ab.y, ab.z, ac.x, ac.y, ac.z, a.x, a.y, a.z, abab, abac, acac, inv})
        w->WriteSingle(v);
}
}  // namespace Game

ZERUZ_REGISTER(Game::BarycentricTriangle)
