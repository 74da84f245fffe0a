/*
 * Reads a track from its binary form, or takes it over from a snapshot, and answers questions
 * about it: the entry at a distance, the surface's up and height at a place, raycasts against
 * ground and surface. Loading runs Clear, then ReadFile or the snapshot's copy, then Rebuild,
 * which makes the entry lookup tables that FindEntryIndex searches. Bake samples the curves into
 * an array, which a snapshot carries along, so loading from one does not sample again. Places
 * along the track are given either as a fraction u of the length or as a distance, and curves are
 * evaluated at distances.
 */
#include "game/levelobjects/LevelTrack.h"


#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;
typedef System::IO::BinaryReader BinReader;

namespace
{
// A count whose elements take at least leastBytes each, refused before
// anything is made for it when negative or beyond the bytes left.
int32_t ReadCheckedCount(BinReader* r, int64_t leastBytes)
{
    const int32_t n = r->ReadInt32();
    if (n < 0 || static_cast<int64_t>(n) * leastBytes > BytesLeft(r))
        RaiseEndOfData();
    return n;
}

Z::Vector3 ReadV3(Ref<BinReader> r) { return GameUtil::ReadVector3(r); }

// Sorts out what a malformed file raises while it is read: data that ends early, or a number out
// of bounds. The second kind is matched by its exact class name, so an exception class of another
// name counts as no load error and goes on to LoadByPath's caller.
bool IsLoadError(System::Exception* e)
{
    return IsEndOfData(e) || e->rt_class->name == "IndexOutOfRangeException";
}
}  // namespace

void LevelTrack::Ctor()
{
    m_hEntries = rt::New<List<Ref<TrackEntry>>>();
    m_hPlatforms = rt::New<List<Ref<TrackPlatform>>>();
    // The loop goes over the handles' addresses, not their values, because the handles themselves
    // must be set here. Clear and ReadFile go through the curves without a null test, so both need
    // this constructor to have run.
    for (Ref<CurveXYZ>* c : {&m_hPositionCurve, &m_hForwardCurve, &m_hRightCurve, &m_hUpCurve, &m_hLeftEdgeUpCurve,
                             &m_hRightEdgeUpCurve, &m_hLeftWallNormalCurve, &m_hRightWallNormalCurve, &m_hWallDistanceCurve})
        *c = rt::New<CurveXYZ>();
    m_hWidthCurve = rt::New<Z::AnimationCurve>();
    m_hColorCurve = rt::New<CurveRGBA>();
    m_hGroundName = rt::NewString("");
    NewDetourGroups();
}

// The array's length is also the limit ReadFile holds a file's group count to. Each slot gets its
// own list at once, so a group the file leaves out is an empty list and not a null one.
void LevelTrack::NewDetourGroups()
{
    m_hDetourGroups = rt::NewArray<Ref<TrackDetourList>>(kDetourGroups);
    for (int32_t g = 0; g < kDetourGroups; ++g)
        (*m_hDetourGroups)[g] = rt::New<TrackDetourList>();
}

void LevelTrack::Clear()
{
    m_hGroundCollider = nullptr;
    m_hGroundName = rt::NewString("");
    m_fLength = 0.0f;
    m_hEntries->Clear();
    m_iEntryCursor = 0;
    // Without starts and spans FindEntryIndex has neither cache nor search table; Rebuild makes
    // both again once there are entries.
    m_hEntryStarts = nullptr;
    m_hEntrySpans = nullptr;
    for (CurveXYZ* c : {m_hPositionCurve.Get(), m_hForwardCurve.Get(), m_hRightCurve.Get(), m_hUpCurve.Get(),
                        m_hLeftEdgeUpCurve.Get(), m_hRightEdgeUpCurve.Get(), m_hLeftWallNormalCurve.Get(),
                        m_hRightWallNormalCurve.Get(), m_hWallDistanceCurve.Get()})
        c->Clear();
    m_hWidthCurve = rt::New<Z::AnimationCurve>();
    m_hColorCurve->Clear();
    m_hPlatforms->Clear();
    // The groups are emptied and the array kept, as ReadFile puts its lists into the slots that
    // are there.
    for (int32_t g = 0; g < m_hDetourGroups->get_Length(); ++g)
        (*m_hDetourGroups)[g]->Clear();
    m_hCollisionSurface = nullptr;
}

bool LevelTrack::Load(Ref<Z::TextAsset> asset)
{
    return LoadBytes(asset->get_bytes());
}

bool LevelTrack::LoadBytes(Ref<rt::Array<uint8_t>> bytes)
{
    // Cleared before the first byte is read, so nothing of an earlier track mixes with the new
    // one, such as detour groups beyond those the file holds.
    Clear();
    Ref<BinReader> r = rt::New<BinReader>(rt::New<System::IO::MemoryStream>(bytes));
    try
    {
        // The order of the two reads is the file's: magic first, and the version is read only when
        // the magic matched.
        if (r->ReadInt32() == kMagic && r->ReadInt32() == kVersion)
        {
            ReadFile(r);
            // Inside the try as well, so a failure while the tables or samples are made also ends
            // in an empty track.
            Rebuild(true);
        }
    }
    catch (System::Exception*)
    {
        // What was read so far is no usable track: nothing of it stays.
        Clear();
        r->Dispose();
        throw;
    }
    r->Dispose();
    return true;
}

// The order of the statements is the file format: each read starts where the one before it
// stopped, so moving, adding or dropping one shifts everything behind it. Bad counts and bounds
// are raised from here, and LoadBytes does the clean-up.
void LevelTrack::ReadFile(Ref<BinReader> r)
{
    const int32_t nameLength = r->ReadInt32();
    if (nameLength >= 1)
    {
        // ReadString takes the count again, so step back over it.
        r->m_stream->set_Position(r->m_stream->get_Position() - 4);
        ObjectFactory::ReadString(r, &m_hGroundName);
        // The file holds only the ground's name; the collider comes from the object of that name,
        // which must therefore exist before the track is loaded. If it is not found the collider
        // stays null, the rest still loads, and IsValid answers false.
        Ref<Z::GameObject> ground = Z::GameObject::Find(m_hGroundName.Get());
        if (ground != nullptr)
            m_hGroundCollider = ground->GetComponent<Z::Collider>();
    }
    m_fLength = r->ReadSingle();
    // Bake makes one sample for each unit of length: a length past the
    // data builder's own bound, or an infinite one, is no track it writes,
    // and is refused before any sample is counted for it.
    if (m_fLength > kMaxLength)
        rt::RaiseIndexOutOfRange();

    const int32_t entryCount = ReadCheckedCount(r.Get(), kEntryFileBytes);
    m_hEntryStarts = rt::NewArray<float>(entryCount);
    m_hEntries = rt::New<List<Ref<TrackEntry>>>(entryCount);
    for (int32_t i = 0; i < entryCount; ++i)
    {
        Ref<TrackEntry> e = rt::New<TrackEntry>();
        e->m_iKind = r->ReadByte();
        e->m_vPoint = ReadV3(r);
        e->m_fLength = r->ReadSingle();
        e->m_fStartDistance = r->ReadSingle();
        e->m_vDirection = ReadV3(r);
        (*m_hEntryStarts)[i] = e->m_fStartDistance;
        m_hEntries->Add(e);
    }

    ObjectFactory::ReadCurve(r, &m_hWidthCurve);
    for (CurveXYZ* c : {m_hPositionCurve.Get(), m_hForwardCurve.Get(), m_hRightCurve.Get(), m_hUpCurve.Get(),
                        m_hLeftEdgeUpCurve.Get(), m_hRightEdgeUpCurve.Get(), m_hLeftWallNormalCurve.Get(),
                        m_hRightWallNormalCurve.Get(), m_hWallDistanceCurve.Get()})
        c->Read(r);
    m_hColorCurve->Read(r);

    const int32_t platformCount = ReadCheckedCount(r.Get(), TrackPlatform::kFileBytes);
    m_hPlatforms = rt::New<List<Ref<TrackPlatform>>>(platformCount);
    for (int32_t i = 0; i < platformCount; ++i)
    {
        Ref<TrackPlatform> p = rt::New<TrackPlatform>();
        // The list follows the file, where the start comes after the three extra values and the
        // end only after the start's point and directions.
        for (float* f : {&p->m_fWidth, &p->m_fCentre, &p->m_fRestriction, &p->m_fExtra1, &p->m_fExtra2, &p->m_fExtra3, &p->m_fStart})
            *f = r->ReadSingle();
        p->m_vStartPoint = ReadV3(r);
        p->m_vUp = ReadV3(r);
        p->m_vForward = ReadV3(r);
        p->m_fEnd = r->ReadSingle();
        p->m_vEndPoint = ReadV3(r);
        p->m_iTag = r->ReadInt32();
        m_hPlatforms->Add(p);
    }

    // A negative group count reads no groups.
    const int32_t groupCount = r->ReadInt32();
    for (int32_t g = 0; g < groupCount; ++g)
    {
        // This bound limits the group count in place of a check against the bytes left. It is
        // tested inside the loop, so the groups that fit are read before the one too many raises.
        if (g >= m_hDetourGroups->get_Length())
            rt::RaiseIndexOutOfRange();
        // A detour holds two curves of varying size, so only its least size can be checked here; a
        // longer one that runs out of data has to fail in its own reads.
        const int32_t detourCount = ReadCheckedCount(r.Get(), TrackDetour::kLeastFileBytes);
        Ref<TrackDetourList> list = rt::New<TrackDetourList>(detourCount);
        (*m_hDetourGroups)[g] = list;
        for (int32_t i = 0; i < detourCount; ++i)
        {
            Ref<TrackDetour> d = rt::New<TrackDetour>();
            d->m_fDuration = r->ReadSingle();
            d->m_fValue = r->ReadSingle();
            d->m_fStart = r->ReadSingle();
            d->m_vStartUp = ReadV3(r);
            d->m_vStartForward = ReadV3(r);
            d->m_fBlendIn = r->ReadSingle();
            d->m_vUp = ReadV3(r);
            d->m_vForward = ReadV3(r);
            d->m_fEnd = r->ReadSingle();
            d->m_fBlendOutStart = r->ReadSingle();
            d->m_vEndUp = ReadV3(r);
            d->m_vEndForward = ReadV3(r);
            d->m_iPlatformIndex = r->ReadInt32();
            d->m_hPositionCurve->Read(r);
            ObjectFactory::ReadCurve(r, &d->m_hProgressCurve);
            list->Add(d);
        }
    }

    // A section with another magic leaves a surface without parts, whose
    // raycasts find nothing; the rest of the track stays loaded.
    m_hCollisionSurface = rt::New<TrackCollisionSurface>();
    m_hCollisionSurface->Read(r);
}

// Each call is counted, even one with a null path, and the old track is dropped before the path is
// looked at, so a failed call leaves an empty track and not the previous one. A true answer means
// that nothing was raised; whether the track can be used is for IsValid to say.
bool LevelTrack::LoadByPath(Ref<System::String> path)
{
    ++m_iLoadRequests;
    Clear();
    if (path == nullptr)
        return false;
    Ref<Z::TextAsset> asset = Z::Resources::Load<Z::TextAsset>(path);
    if (asset == nullptr)
        return false;
    try
    {
        Load(asset);
    }
    catch (System::Exception* e)
    {
        // Malformed data becomes a plain false. LoadBytes has already cleared the track by the
        // time it rethrows, so no clean-up is needed here.
        if (!IsLoadError(e))
            throw;
        return false;
    }
    return true;
}

bool LevelTrack::LoadFromSnapshot(Ref<TrackSnapshot> snapshot)
{
    Clear();
    snapshot->CopyTo(this);
    // No baking: the samples came across with the snapshot. The starts and spans are not part of a
    // snapshot, so they are made here from its entries.
    Rebuild(false);
    return true;
}

namespace
{
// A track and its snapshot name their shared data alike: the same objects
// go across, with a new array of the same detour lists.
template<class From, class To>
void ShareTrackData(From* f, To* t)
{
    t->m_hPositionCurve = f->m_hPositionCurve;
    t->m_hForwardCurve = f->m_hForwardCurve;
    t->m_hRightCurve = f->m_hRightCurve;
    t->m_hUpCurve = f->m_hUpCurve;
    t->m_hLeftEdgeUpCurve = f->m_hLeftEdgeUpCurve;
    t->m_hRightEdgeUpCurve = f->m_hRightEdgeUpCurve;
    t->m_hLeftWallNormalCurve = f->m_hLeftWallNormalCurve;
    t->m_hRightWallNormalCurve = f->m_hRightWallNormalCurve;
    t->m_hWallDistanceCurve = f->m_hWallDistanceCurve;
    t->m_hWidthCurve = f->m_hWidthCurve;
    t->m_hColorCurve = f->m_hColorCurve;
    t->m_hCollisionSurface = f->m_hCollisionSurface;
    t->m_hSamples = f->m_hSamples;
    t->m_hEntries = f->m_hEntries;
    t->m_hPlatforms = f->m_hPlatforms;
    t->m_fLength = f->m_fLength;
    // Missing groups become an empty array and not null, since Clear asks the array for its length
    // without a test.
    const int32_t n = f->m_hDetourGroups == nullptr ? 0 : f->m_hDetourGroups->get_Length();
    t->m_hDetourGroups = rt::NewArray<Ref<TrackDetourList>>(n);
    for (int32_t g = 0; g < n; ++g)
        (*t->m_hDetourGroups)[g] = (*f->m_hDetourGroups)[g];
}
}  // namespace

Ref<TrackSnapshot> LevelTrack::CreateSnapshot()
{
    Ref<TrackSnapshot> s = rt::New<TrackSnapshot>();
    ShareTrackData(this, s.Get());
    if (m_hGroundCollider != nullptr)
        s->m_hGroundObject = m_hGroundCollider->get_gameObject();
    return s;
}

// Fetches the collider anew from the ground object. The target's starts, spans and cursor are left
// as they were, so a target that is to be searched by distance needs Rebuild afterwards.
void TrackSnapshot::CopyTo(Ref<LevelTrack> t)
{
    ShareTrackData(this, t.Get());
    t->m_hGroundCollider = m_hGroundObject == nullptr ? nullptr : m_hGroundObject->GetComponent<Z::Collider>();
}

// One entry is enough here, whereas LevelTrack::IsValid asks for at least two.
bool TrackSnapshot::IsValid()
{
    return m_hGroundObject != nullptr && m_hEntries != nullptr && m_hEntries->get_Count() >= 1;
}

void TrackSnapshot::Bake()
{
    // A temporary track borrows the snapshot's curves and length to run the one sampling routine.
    // Bake puts a new array into that track, so the samples have to be handed back; the entry
    // tables are not needed for it.
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    CopyTo(t);
    t->Bake();
    m_hSamples = t->m_hSamples;
}

// Must run after the entries are replaced, or lookups would go by old starts and spans. It makes
// the starts from the entries themselves, which serves snapshots too, and fills the cache with the
// first entries, up to its size.
void LevelTrack::Rebuild(bool bake)
{
    const int32_t n = m_hEntries->get_Count();
    m_hEntryStarts = rt::NewArray<float>(n);
    for (int32_t i = 0; i < n; ++i)
        (*m_hEntryStarts)[i] = m_hEntries->get_Item(i)->m_fStartDistance;
    if (m_hCollisionSurface != nullptr)
    {
        // Warms the surface's first query.
        TrackHit hit;
        RaycastSurface(&hit, Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(0.0f, -1.0f, 0.0f), 20.0f);
    }
    m_iEntryCursor = 0;
    const int32_t spans = n < kEntryCacheSize ? n : kEntryCacheSize;
    m_hEntrySpans = rt::NewArray<EntrySpan>(spans);
    for (int32_t i = 0; i < spans; ++i)
    {
        TrackEntry* e = m_hEntries->get_Item(i).Get();
        EntrySpan& s = (*m_hEntrySpans)[i];
        s.start = e->m_fStartDistance;
        s.end = e->m_fStartDistance + e->m_fLength;
        s.index = i;
    }
    if (bake)
        Bake();
}

void LevelTrack::Bake()
{
    // One sample an integer curve time, 0 to the length rounded.
    const float count = m_fLength + 1.5f;
    // A length of 10.4 gives 11.9, so 11 samples for times 0 to 10; 10.6 gives 12.1, so 12 samples
    // up to time 11. A length below -0.5, or one that is not a number, gives an empty array.
    const int32_t n = count > 0.0f ? static_cast<int32_t>(count) : 0;
    m_hSamples = rt::NewArray<TrackSample>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        TrackSample& s = (*m_hSamples)[i];
        const float t = static_cast<float>(i);
        s.position = m_hPositionCurve->Evaluate(t);
        s.up = m_hUpCurve->Evaluate(t);
        s.forward = m_hForwardCurve->Evaluate(t);
        s.right = m_hRightCurve->Evaluate(t);
        s.color = m_hColorCurve->Evaluate(t);
    }
}

// Two entries at least, and a ground collider, which is missing when the file names no ground or
// its object was not found.
bool LevelTrack::IsValid()
{
    return m_hGroundCollider != nullptr && m_hEntries->get_Count() > 1;
}

Z::Vector3 LevelTrack::EvaluateSurfaceUp(float u, float lateral)
{
    // The half width is drawn in by 2 but kept at 1 or more, so the division below never meets
    // zero. With a width of 10 it is 3: a lateral of 1.5 gives 4.5 / 6 = 0.75, three quarters of
    // the way from the left edge's up to the right's, and a lateral of -5 is clamped to -3 and
    // gives 0, the left edge's own.
    const float half = Z::Mathf::Max(EvaluateWidth(u) / 2.0f - 2.0f, 1.0f);
    const float l = Z::Mathf::Clamp(lateral, -half, half);
    const float t = m_fLength * u;
    return Z::Vector3::Slerp(m_hLeftEdgeUpCurve->Evaluate(t), m_hRightEdgeUpCurve->Evaluate(t), (half + l) / (2.0f * half))
        .get_normalized();
}

// Starts from the flat point beside the centre line and moves it along the surface's up by the
// height found. When neither ground nor wall is hit, the flat point is the answer.
Z::Vector3 LevelTrack::EvaluateSurfacePoint(float u, float lateral)
{
    const Z::Vector3 p = EvaluatePosition(u) + EvaluateRight(u) * lateral;
    const Z::Vector3 up = EvaluateSurfaceUp(u, lateral);
    float height = 0.0f;
    if (GetSurfaceHeight(&height, u, lateral, p, up))
        return p + up * height;
    return p;
}

bool LevelTrack::GetSurfaceHeight(float* height, float u, float lateral, Z::Vector3 point, Z::Vector3 direction)
{
    *height = 0.0f;
    if (m_hGroundCollider == nullptr)
        return false;
    Z::RaycastHit hit;
    // The ray starts 4 above the point and runs 8 back through it, so ground within 4 on either
    // side is found. A hit at distance 2.5 is a height of 1.5, one at 6 a height of -2. The
    // direction must have unit length for these numbers to hold; EvaluateSurfaceUp answers such a
    // one.
    if (m_hGroundCollider->Raycast(Z::Ray(point + direction * 4.0f, -direction), &hit, 8.0f))
    {
        *height = 4.0f - hit.get_distance();
        return true;
    }
    // Reached only with a ground collider that the ray missed; without a collider the walls are
    // not tried.
    return GetWallHeight(height, u, lateral, point, direction);
}

bool LevelTrack::GetWallHeight(float* height, float u, float lateral, Z::Vector3 point, Z::Vector3 direction)
{
    const float t = m_fLength * u;
    // x is the left wall's plane distance and y the right one's. A lateral of exactly 0 counts as
    // right.
    const Z::Vector3 walls = m_hWallDistanceCurve->Evaluate(t);
    const bool left = lateral < 0.0f;
    const Z::Vector3 normal = (left ? m_hLeftWallNormalCurve : m_hRightWallNormalCurve)->Evaluate(t).get_normalized();
    const Z::Plane plane(normal, left ? walls.x : walls.y);
    float enter = 0.0f;
    // The walls are endless planes, so the ray can start 500 out: an enter of 498 is a height of
    // 2, and one of 520 a height of -20.
    const bool hit = plane.Raycast(Z::Ray(point + direction * 500.0f, -direction), &enter);
    *height = hit ? 500.0f - enter : 0.0f;
    return hit;
}

bool LevelTrack::RaycastGround(Z::RaycastHit* hit, Z::Vector3 origin, Z::Vector3 direction, float maxDistance)
{
    if (m_hGroundCollider == nullptr)
        return false;
    return m_hGroundCollider->Raycast(Z::Ray(origin, direction), hit, maxDistance);
}

// Asks the collision surface read from the track file, whereas RaycastGround asks the scene's
// ground collider. Without a surface the hit is left untouched.
bool LevelTrack::RaycastSurface(TrackHit* hit, Z::Vector3 origin, Z::Vector3 direction, float maxDistance)
{
    if (m_hCollisionSurface == nullptr)
        return false;
    return m_hCollisionSurface->Raycast(hit, origin, direction, maxDistance);
}

// Tries the cached spans first, then searches the starts from the back for the last one not beyond
// x, which relies on the entries being in rising order. With starts 0, 10 and 25, an x of 12 gives
// 1, an x of -3 gives 0 and an x of 40 gives 2, even if that entry ends sooner. It answers -1 only
// without entries. A miss writes to the cache, so a lookup is not a read-only call.
int32_t LevelTrack::FindEntryIndex(float x)
{
    const int32_t count = m_hEntries->get_Count();
    if (count == 0)
        return -1;
    const int32_t size = m_hEntrySpans == nullptr ? 0 : m_hEntrySpans->get_Length();
    for (int32_t i = 0; i < size; ++i)
    {
        // Begins at the slot written last, as the next distance asked for is often in the same
        // entry, and wraps round the array.
        const EntrySpan& s = (*m_hEntrySpans)[(i + m_iEntryCursor) % size];
        if (s.start <= x && x < s.end)
            return s.index;
    }
    const int32_t starts = m_hEntryStarts == nullptr ? 0 : m_hEntryStarts->get_Length();
    int32_t j = 0;
    for (int32_t k = starts - 1; k >= 0; --k)
        if ((*m_hEntryStarts)[k] <= x)
        {
            j = k;
            break;
        }
    // A track never rebuilt has no cache to write into.
    if (size == 0 || j >= count)
        return j < count ? j : count - 1;
    // The cursor moves on before the write, so slots are replaced in turn and it is left on the
    // newest.
    m_iEntryCursor = (m_iEntryCursor + 1) % size;
    TrackEntry* e = m_hEntries->get_Item(j).Get();
    EntrySpan& slot = (*m_hEntrySpans)[m_iEntryCursor];
    slot.start = e->m_fStartDistance;
    slot.end = e->m_fStartDistance + e->m_fLength;
    slot.index = j;
    return j;
}

Ref<TrackEntry> LevelTrack::GetEntryAt(float distance)
{
    const int32_t i = FindEntryIndex(distance);
    return i < 0 ? nullptr : m_hEntries->get_Item(i);
}

// Measures how far p lies ahead of the entry's point along its direction; an offset to the side
// does not count. For an entry that starts at 100 with length 20, a point 7 ahead gives 107, one
// 30 ahead gives 120 and one behind gives 100. An index out of range gives 0.
float LevelTrack::GetDistanceAlong(Z::Vector3 p, int32_t k)
{
    if (k < 0 || k >= m_hEntries->get_Count())
        return 0.0f;
    TrackEntry* e = m_hEntries->get_Item(k).Get();
    const Z::Plane plane(e->m_vDirection.get_normalized(), e->m_vPoint);
    return e->m_fStartDistance + Z::Mathf::Clamp(plane.GetDistanceToPoint(p), 0.0f, e->m_fLength);
}
}  // namespace Game

// Describes a part of the record: the points, the directions and the three extra values that
// ReadFile fills are not among the fields.
void Game::TrackPlatform::rt_Describe(rt::ClassBuilder<TrackPlatform>& b)
{
    b.Field("m_fWidth", &TrackPlatform::m_fWidth)
        .Field("m_fCentre", &TrackPlatform::m_fCentre)
        .Field("m_fRestriction", &TrackPlatform::m_fRestriction)
        .Field("m_fStart", &TrackPlatform::m_fStart)
        .Field("m_fEnd", &TrackPlatform::m_fEnd)
        .Field("m_iTag", &TrackPlatform::m_iTag)
        .Field("m_hObject", &TrackPlatform::m_hObject);
}

// The value, the blend distances and the up and forward vectors are read from the file but not
// described here.
void Game::TrackDetour::rt_Describe(rt::ClassBuilder<TrackDetour>& b)
{
    b.Field("m_fDuration", &TrackDetour::m_fDuration)
        .Field("m_fStart", &TrackDetour::m_fStart)
        .Field("m_fEnd", &TrackDetour::m_fEnd)
        .Field("m_iPlatformIndex", &TrackDetour::m_iPlatformIndex)
        .Field("m_hPositionCurve", &TrackDetour::m_hPositionCurve)
        .Field("m_hProgressCurve", &TrackDetour::m_hProgressCurve);
}

// Covers everything ShareTrackData hands over, and the ground object. A field added to that
// function belongs here too if it is to be described.
void Game::TrackSnapshot::rt_Describe(rt::ClassBuilder<TrackSnapshot>& b)
{
    b.Field("m_hPositionCurve", &TrackSnapshot::m_hPositionCurve)
        .Field("m_hForwardCurve", &TrackSnapshot::m_hForwardCurve)
        .Field("m_hRightCurve", &TrackSnapshot::m_hRightCurve)
        .Field("m_hUpCurve", &TrackSnapshot::m_hUpCurve)
        .Field("m_hLeftEdgeUpCurve", &TrackSnapshot::m_hLeftEdgeUpCurve)
        .Field("m_hRightEdgeUpCurve", &TrackSnapshot::m_hRightEdgeUpCurve)
        .Field("m_hLeftWallNormalCurve", &TrackSnapshot::m_hLeftWallNormalCurve)
        .Field("m_hRightWallNormalCurve", &TrackSnapshot::m_hRightWallNormalCurve)
        .Field("m_hWallDistanceCurve", &TrackSnapshot::m_hWallDistanceCurve)
        .Field("m_hWidthCurve", &TrackSnapshot::m_hWidthCurve)
        .Field("m_hColorCurve", &TrackSnapshot::m_hColorCurve)
        .Field("m_hCollisionSurface", &TrackSnapshot::m_hCollisionSurface)
        .Field("m_hSamples", &TrackSnapshot::m_hSamples)
        .Field("m_hEntries", &TrackSnapshot::m_hEntries)
        .Field("m_hPlatforms", &TrackSnapshot::m_hPlatforms)
        .Field("m_fLength", &TrackSnapshot::m_fLength)
        .Field("m_hDetourGroups", &TrackSnapshot::m_hDetourGroups)
        .Field("m_hGroundObject", &TrackSnapshot::m_hGroundObject);
}

// The names are strings apart from the member pointers, so renaming a member does not rename its
// described field.
void Game::LevelTrack::rt_Describe(rt::ClassBuilder<LevelTrack>& b)
{
    b.Field("m_fLength", &LevelTrack::m_fLength, rt::kFieldPrivate)
        .Field("m_iEntryCursor", &LevelTrack::m_iEntryCursor, rt::kFieldPrivate)
        .Field("m_hEntries", &LevelTrack::m_hEntries, rt::kFieldPrivate)
        .Field("m_hEntryStarts", &LevelTrack::m_hEntryStarts, rt::kFieldPrivate)
        .Field("m_hEntrySpans", &LevelTrack::m_hEntrySpans, rt::kFieldPrivate)
        .Field("m_hPositionCurve", &LevelTrack::m_hPositionCurve, rt::kFieldPrivate)
        .Field("m_hForwardCurve", &LevelTrack::m_hForwardCurve, rt::kFieldPrivate)
        .Field("m_hRightCurve", &LevelTrack::m_hRightCurve, rt::kFieldPrivate)
        .Field("m_hUpCurve", &LevelTrack::m_hUpCurve, rt::kFieldPrivate)
        .Field("m_hLeftEdgeUpCurve", &LevelTrack::m_hLeftEdgeUpCurve, rt::kFieldPrivate)
        .Field("m_hRightEdgeUpCurve", &LevelTrack::m_hRightEdgeUpCurve, rt::kFieldPrivate)
        .Field("m_hLeftWallNormalCurve", &LevelTrack::m_hLeftWallNormalCurve, rt::kFieldPrivate)
        .Field("m_hRightWallNormalCurve", &LevelTrack::m_hRightWallNormalCurve, rt::kFieldPrivate)
        .Field("m_hWallDistanceCurve", &LevelTrack::m_hWallDistanceCurve, rt::kFieldPrivate)
        .Field("m_hWidthCurve", &LevelTrack::m_hWidthCurve, rt::kFieldPrivate)
        .Field("m_hColorCurve", &LevelTrack::m_hColorCurve, rt::kFieldPrivate)
        .Field("m_hCollisionSurface", &LevelTrack::m_hCollisionSurface, rt::kFieldPrivate)
        .Field("m_hPlatforms", &LevelTrack::m_hPlatforms, rt::kFieldPrivate)
        .Field("m_hDetourGroups", &LevelTrack::m_hDetourGroups, rt::kFieldPrivate)
        .Field("m_hGroundCollider", &LevelTrack::m_hGroundCollider, rt::kFieldPrivate)
        .Field("m_hSamples", &LevelTrack::m_hSamples, rt::kFieldPrivate)
        .Field("m_hGroundName", &LevelTrack::m_hGroundName, rt::kFieldPrivate)
        .Field("m_iLoadRequests", &LevelTrack::m_iLoadRequests, rt::kFieldPrivate)
        .Method<&LevelTrack::LoadByPath>("LoadByPath")
        .Method<&LevelTrack::IsValid>("IsValid");
}

ZERUZ_REGISTER(Game::TrackEntry)
ZERUZ_REGISTER(Game::EntrySpan)
ZERUZ_REGISTER(Game::TrackSample)
ZERUZ_REGISTER(Game::TrackPlatform)
ZERUZ_REGISTER(Game::TrackDetour)
ZERUZ_REGISTER(Game::TrackSnapshot)
ZERUZ_REGISTER(Game::LevelTrack)
