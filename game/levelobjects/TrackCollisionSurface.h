// A track's own triangle surface: parts of triangles with their planes,
// face ids (one a pair of triangles) and a box, raycast without the
// physics engine.  Kept as the last section of the track motion file.
#pragma once
#include <cstdint>

#include "game/scene/BarycentricTriangle.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct TrackRayReach;

struct TrackHit
{
    ZeruzEngine::Vector3 point;
    ZeruzEngine::Vector3 normal;
    float distance;
    int32_t reserved;
    int32_t faceId;

    TrackHit() : distance(0.0f), reserved(-1), faceId(-1) {}
    ZERUZ_STRUCT(TrackHit, "Game.dll", "Game", "TrackHit", false)
    {
        b.Field("point", &TrackHit::point)
            .Field("normal", &TrackHit::normal)
            .Field("distance", &TrackHit::distance)
            .Field("reserved", &TrackHit::reserved)
            .Field("faceId", &TrackHit::faceId);
    }
};

struct TrackCollisionPart
{
    Ref<rt::Array<ZeruzEngine::Vector4>> planes;
    Ref<rt::Array<BarycentricTriangle>> triangles;
    Ref<rt::Array<uint16_t>> faceIds;
    ZeruzEngine::Bounds bounds;

    // The least a part takes in a file: three counts and two corners.
    static constexpr int32_t kLeastFileBytes = 12 + 24;

    TrackCollisionPart() {}
    // Triangles 3t, 3t + 1, 3t + 2 of the vertices.  The box is grown by
    // one on every axis and rounded to whole numbers, outward where the
    // rounding would leave a triangle outside it.
    TrackCollisionPart(Ref<rt::Array<ZeruzEngine::Vector3>> vertices, Ref<rt::Array<uint16_t>> ids);
    // Plane, triangle and face-id counts that disagree raise the reader's
    // end-of-data error: a raycast indexes all three by one triangle.
    void Read(Ref<System::IO::BinaryReader> r);
    void Write(Ref<System::IO::BinaryWriter> w) const;
    bool Raycast(ZeruzEngine::Ray ray, TrackHit* hit, float maxDistance) const;
    // The same, skipping each run of kClusterSize triangles whose box (six
    // floats a run, kept by the surface) the ray cannot reach; reach is the
    // surface's box test for this ray.
    bool Raycast(ZeruzEngine::Ray ray, TrackHit* hit, float maxDistance, const float* clusterBoxes, const TrackRayReach* reach) const;
    static constexpr int32_t kClusterSize = 8;

    ZERUZ_STRUCT(TrackCollisionPart, "Game.dll", "Game", "TrackCollisionPart", true)
    {
        b.Field("planes", &TrackCollisionPart::planes)
            .Field("triangles", &TrackCollisionPart::triangles)
            .Field("faceIds", &TrackCollisionPart::faceIds)
            .Field("bounds", &TrackCollisionPart::bounds);
    }
};

struct TrackCollisionSurface : System::Object
{
    static constexpr int32_t kMagic = 354423047;
    Ref<rt::Array<TrackCollisionPart>> m_hParts;
    // The boxes a raycast skips runs of triangles by: six floats (least
    // corner, greatest corner) for each run of each part, parts in order,
    // and for each part the box around its runs, made for a part the first
    // time a ray reaches its own box (kept as corners too) after the parts
    // array was replaced.  A box holds every point the triangle test could
    // accept in its run; a run with a triangle whose numbers do not
    // describe one plain, well-shaped triangle gets an unbounded box.
    Ref<rt::Array<TrackCollisionPart>> m_hIndexedParts;
    Ref<rt::Array<float>> m_hClusterBoxes;
    Ref<rt::Array<float>> m_hPartBoxes;
    Ref<rt::Array<float>> m_hOwnBoxes;
    Ref<rt::Array<int32_t>> m_hFirstCluster;
    Ref<rt::Array<uint8_t>> m_hPartIndexed;

    // False, with no parts, when the section's magic differs.
    bool Read(Ref<System::IO::BinaryReader> r);
    void Write(Ref<System::IO::BinaryWriter> w);
    // The nearest front-facing triangle over every part; false when none.
    bool Raycast(TrackHit* hit, ZeruzEngine::Vector3 origin, ZeruzEngine::Vector3 direction, float maxDistance);
    // Makes room for the skip boxes of the current parts array; a part's
    // boxes are made when a ray first needs them.  Parts edited in place
    // after a raycast need it called again.
    void BuildIndex();
    void IndexPart(int32_t part);

    ZERUZ_CLASS(TrackCollisionSurface, System::Object, "Game.dll", "Game", "TrackCollisionSurface")
    {
        b.Field("m_hParts", &TrackCollisionSurface::m_hParts)
            .Field("m_hIndexedParts", &TrackCollisionSurface::m_hIndexedParts, rt::kFieldPrivate)
            .Field("m_hClusterBoxes", &TrackCollisionSurface::m_hClusterBoxes, rt::kFieldPrivate)
            .Field("m_hPartBoxes", &TrackCollisionSurface::m_hPartBoxes, rt::kFieldPrivate)
            .Field("m_hOwnBoxes", &TrackCollisionSurface::m_hOwnBoxes, rt::kFieldPrivate)
            .Field("m_hFirstCluster", &TrackCollisionSurface::m_hFirstCluster, rt::kFieldPrivate)
            .Field("m_hPartIndexed", &TrackCollisionSurface::m_hPartIndexed, rt::kFieldPrivate);
    }
};
}  // namespace Game
