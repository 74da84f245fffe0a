/*
 * Keeps clip segments in lists per layer, ordered by start frame, and turns a level time into
 * Animator states: the sampler converts the time to a frame, samples each layer and plays what the
 * sample names. Lookup by frame relies on that order while adding a segment merely appends, so the
 * lists must be sorted after adding and before sampling. Apart from this, a clip's authored cues
 * are converted into timed marker, switch and flag lists, and a small table gives loop and length
 * by state hash. The closing part describes the classes and their fields to the runtime and
 * registers them.
 */
#include "game/levelobjects/ClipTimeline.h"

#include <algorithm>

#include "game/flow/FrameTime.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Works for any element type with a CompareTo, so segments and frame ranges share it. Entries must
// not be null, since CompareTo reads through both sides.
template<class T>
void SortByStart(Ref<List<Ref<T>>> list)
{
    // Stable, so that segments of one start keep their authored order.
    Ref<T>* items = list->_items->data();
    std::stable_sort(items, items + list->get_Count(), [](const Ref<T>& a, const Ref<T>& b) { return a->CompareTo(b) < 0; });
    // The sort wrote straight to the list's storage, so the version is raised by hand, as the
    // list's own changing calls do, to let a running enumeration notice.
    ++list->_version;
}
}  // namespace

int32_t ClipSegment::CompareTo(Ref<ClipSegment> other)
{
    // Compares instead of subtracting, which could overflow for starts far apart.
    return m_iStartFrame < other->m_iStartFrame ? -1 : m_iStartFrame > other->m_iStartFrame ? 1 : 0;
}

// Picks the segment whose start is at or before the frame while the next one starts later. With
// starts 0, 30 and 60, frame 45 gives the second and frame 500 the last. Of several equal starts
// the last one wins, because the earlier ones fail the test against their successor. An empty
// list, or a frame before the first start, gives null.
Ref<ClipSegment> ClipSegment::FindAt(int32_t frame, Ref<List<Ref<ClipSegment>>> list)
{
    const int32_t n = list->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        ClipSegment* s = list->get_Item(i).Get();
        if (s->m_iStartFrame <= frame && (i == n - 1 || frame < list->get_Item(i + 1)->m_iStartFrame))
            return s;
    }
    return nullptr;
}

// Returns how many segments it removed. A transient segment that started before the frame stays,
// even if it is still running at that frame.
int32_t ClipSegment::RemoveTransientFrom(int32_t frame, Ref<List<Ref<ClipSegment>>> list)
{
    int32_t removed = 0;
    // Walks backwards because RemoveAt shifts later items down; going forwards would skip the item
    // after each removal.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
    {
        ClipSegment* s = list->get_Item(i).Get();
        if (s->m_bTransient && s->m_iStartFrame >= frame)
        {
            list->RemoveAt(i);
            ++removed;
        }
    }
    return removed;
}

void ClipSegment::Sort(Ref<List<Ref<ClipSegment>>> list)
{
    SortByStart(list);
}

void ClipTimelineLayer::Ctor()
{
    m_aMain = rt::New<List<Ref<ClipSegment>>>();
    m_aAlternative = rt::New<List<Ref<ClipSegment>>>();
}

// Fills every slot at once, so that Layer never hands out null for a timeline built here.
void ClipTimeline::Ctor()
{
    m_aLayers = rt::NewArray<Ref<ClipTimelineLayer>>(kLayers);
    for (int32_t i = 0; i < kLayers; ++i)
        m_aLayers->data()[i] = rt::New<ClipTimelineLayer>();
}

// Checks against the array's real length, not kLayers, and raises instead of returning null, so
// callers use the result unchecked.
ClipTimelineLayer* ClipTimeline::Layer(int32_t layer)
{
    if (layer < 0 || layer >= m_aLayers->get_Length())
        rt::RaiseNamed("System", "IndexOutOfRangeException", "layer");
    return m_aLayers->data()[layer].Get();
}

// The segment's own m_iLayer chooses the layer, and an index out of range raises. The segment goes
// to the end of its list whatever its start, so SortAll must run before the next Sample.
void ClipTimeline::Add(Ref<ClipSegment> segment, bool alternative)
{
    ClipTimelineLayer* layer = Layer(segment->m_iLayer);
    (alternative ? layer->m_aAlternative : layer->m_aMain)->Add(segment);
}

// Alternative lists keep the order they were added in; FindClip reads them with a plain scan that
// needs no sorting. A timeline with fewer than kLayers layers raises here.
void ClipTimeline::SortAll()
{
    for (int32_t i = 0; i < kLayers; ++i)
        SortByStart(Layer(i)->m_aMain);
}

// Touches the main list of one layer. Removal keeps the remaining order, so no new sort is needed.
void ClipTimeline::RemoveFrom(int32_t frame, int32_t layer)
{
    ClipSegment::RemoveTransientFrom(frame, Layer(layer)->m_aMain);
}

// Searches the main list before the alternative one, so a state present in both resolves to the
// main clip. The first match ends the search even if its clip is null. A missing list is skipped,
// but a bad layer index raises.
Ref<Z::AnimationClip> ClipTimeline::FindClip(int32_t stateHash, int32_t layer)
{
    ClipTimelineLayer* l = Layer(layer);
    for (List<Ref<ClipSegment>>* list : {l->m_aMain.Get(), l->m_aAlternative.Get()})
        for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
            if (list->get_Item(i)->m_iStateHash == stateHash)
                return list->get_Item(i)->m_hClip;
    return nullptr;
}

Ref<Z::AnimationClip> AnimatorClipTable::FindClip(int32_t stateHash, int32_t layer)
{
    // These tests come first because ClipTimeline::FindClip would raise on a bad layer index and
    // read through a null layer.
    if (m_hTimeline == nullptr || m_hTimeline->m_aLayers == nullptr || layer < 0 || layer >= m_hTimeline->m_aLayers->get_Length() ||
        m_hTimeline->m_aLayers->data()[layer] == nullptr)
        return nullptr;
    return m_hTimeline->FindClip(stateHash, layer);
}

// Reads the main list, which must be sorted. The result's segment is set for every state but
// kNone, and SeekTo relies on that.
ClipSample ClipTimeline::Sample(int32_t frame, int32_t layer)
{
    Ref<List<Ref<ClipSegment>>> list = Layer(layer)->m_aMain;
    ClipSample r;
    const int32_t n = list->get_Count();
    // An empty layer reports kNone, which SeekTo takes as leaving that layer alone.
    if (n == 0)
        return r;
    if (Ref<ClipSegment> s = ClipSegment::FindAt(frame, list); s != nullptr)
    {
        const float length = s->m_hClip != nullptr ? s->m_hClip->get_length() : 0.0f;
        // Time into the clip is the time since the start frame plus the part already played. For
        // an open segment with a 2 s clip and a start phase of 0.25, 3 s after its start: 3 + 0.5
        // = 3.5, one whole loop comes off, leaving 1.5, or about 0.75 normalized. A time exactly
        // equal to the length is not wrapped, so it stays at the clip's end.
        float t = FrameTime::ToSeconds(frame - s->m_iStartFrame) + length * s->m_fStartPhase;
        // Only an open segment loops its clip; a segment without a clip
        // (length 0) has no loop to wrap into (t / 0 has no whole count).
        if (length < t && s->m_iEndFrame == -1 && length > 0.0f)
            t -= length * static_cast<float>(static_cast<int32_t>(t / length));
        r.state = ClipSample::kInside;
        r.segment = s;
        r.time = t;
        // Epsilon keeps the divisor from being zero without a clip; at ordinary lengths it is too
        // small to change the result.
        r.normalized = t / (length + Z::Mathf::Epsilon);
        return r;
    }
    auto after = [&](ClipSegment* s) {
        r.state = ClipSample::kAfter;
        r.segment = s;
        r.time = s->m_hClip != nullptr ? s->m_hClip->get_length() : 0.0f;
        r.normalized = 1.0f;
        return r;
    };
    // Time and normalized stay 0 here. The first segment is still handed back, because SeekTo
    // takes the layer to play on from it.
    if (frame < list->get_Item(0)->m_iStartFrame)
    {
        r.state = ClipSample::kBefore;
        r.segment = list->get_Item(0);
        return r;
    }
    if (frame > list->get_Item(n - 1)->m_iEndFrame)
        return after(list->get_Item(n - 1).Get());
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        ClipSegment* s = list->get_Item(i).Get();
        if (s->m_iEndFrame < frame && frame < list->get_Item(i + 1)->m_iStartFrame)
            return after(s);
    }
    return r;
}

void ClipTrack::Ctor()
{
    m_aFirst = rt::New<List<Ref<ClipSegment>>>();
    m_aSecond = rt::New<List<Ref<ClipSegment>>>();
}

// FindAtFirst and FindAtSecond search by start order, so this must run after either list changes.
void ClipTrack::SortAll()
{
    SortByStart(m_aFirst);
    SortByStart(m_aSecond);
}

void StateTrack::Ctor()
{
    m_aFirst = rt::New<List<Ref<FrameRangeA>>>();
    m_aSecond = rt::New<List<Ref<FrameRangeB>>>();
}

void StateTrack::SortAll()
{
    SortByStart(m_aFirst);
    SortByStart(m_aSecond);
}

// The animator must not be null, as later calls use it unchecked; a null timeline is accepted and
// makes SeekTo pose nothing.
void AnimatorTimelineSampler::Ctor(Ref<Z::Animator> animator, Ref<ClipTimeline> timeline)
{
    m_hAnimator = animator;
    m_hTimeline = timeline;
}

// Poses every layer for the given time from scratch, independent of earlier seeks. With no
// timeline or an inactive object it returns early, leaving the animator enabled and IsApplied
// false.
void AnimatorTimelineSampler::SeekTo(float levelTime)
{
    m_bApplied = false;
    m_hAnimator->set_enabled(true);
    if (m_hTimeline == nullptr || !m_hAnimator->get_gameObject()->get_activeInHierarchy())
        return;
    const int32_t frame = FrameTime::ToFrames(levelTime);
    for (int32_t layer = 0; layer < ClipTimeline::kLayers; ++layer)
    {
        const ClipSample r = m_hTimeline->Sample(frame, layer);
        if (r.state == ClipSample::kNone)
            continue;
        // Playing the default state does not count as applied: IsApplied turns true when at least
        // one layer plays a segment's state.
        if (r.state == ClipSample::kBefore)
            m_hAnimator->Play(rt::NewString(kDefaultState), r.segment->m_iLayer, 0.0f);
        else
        {
            m_bApplied = true;
            m_hAnimator->Play(r.segment->m_iStateHash, r.segment->m_iLayer, r.normalized);
        }
        // A step of practically no time makes the Animator evaluate the state just played now, not
        // at its next regular update.
        m_hAnimator->Update(Z::Mathf::Epsilon);
    }
}

// Unlike Reset, leaves m_bApplied as the last seek set it.
void AnimatorTimelineSampler::Disable()
{
    m_hAnimator->set_enabled(false);
}

void AnimatorTimelineSampler::Reset()
{
    m_bApplied = false;
    m_hAnimator->set_enabled(false);
}

// Cues land in the lists in source order, not sorted by time. The lists are created before the
// early returns, so a missing clip or source yields empty lists, not null ones.
void ClipCueSet::Ctor(Ref<Z::AnimationClip> clip, Ref<ClipCueSource> source)
{
    markers = rt::New<List<Ref<ClipMarkerCue>>>();
    switches = rt::New<List<Ref<ClipSwitchCue>>>();
    flags = rt::New<List<Ref<ClipFlagCue>>>();
    if (clip == nullptr)
        return;
    clipLoops = clip->get_isLooping();
    clipLength = clip->get_length();
    if (source == nullptr || Z::Object::op_Equality(clip.Get(), nullptr))
        return;
    for (int32_t i = 0; i < source->m_aCues->get_Count(); ++i)
    {
        ClipCueDefinition* cue = source->m_aCues->get_Item(i).Get();
        // Inactive, muted and out-of-range cues are dropped. Kinds within 0 to 25 that have no
        // case below are dropped as well.
        if (!cue->m_bActive || cue->m_bMuted || cue->m_iKind < 0 || cue->m_iKind > 25)
            continue;
        float time = 0.0f;
        // Converts to seconds in the clip. For a 2 s clip, a value of 0.5 gives 1.0 in mode 4 (a
        // fraction of the length) and 0.5 in mode 5 (seconds); a value of 30 gives 0.5 in mode 7
        // (sixtieths of a second). Other modes give 0.
        switch (cue->m_iTimeMode)
        {
        case 2: time = clipLength; break;
        case 4: time = cue->m_fValue * clipLength; break;
        case 5: time = cue->m_fValue; break;
        case 7: time = cue->m_fValue / 60.0f; break;
        default: break;
        }
        switch (cue->m_iKind)
        {
        case 13:
        case 14:
        case 21:
        {
            Ref<ClipMarkerCue> m = rt::New<ClipMarkerCue>();
            m->marker = cue->m_iKind == 13 ? 0 : cue->m_iKind == 14 ? 1 : 2;
            // Only this kind carries a number; the cast cuts the fraction, so 2.9 becomes 2.
            if (cue->m_iKind == 21)
                m->markerValue = static_cast<int32_t>(cue->m_fValue);
            m->time = time;
            markers->Add(m);
            break;
        }
        case 24:
        case 25:
        {
            Ref<ClipSwitchCue> s = rt::New<ClipSwitchCue>();
            s->on = cue->m_iKind == 24;
            s->time = time;
            // Without the flag the cue's value is not copied and s->value is left as created.
            if (cue->m_bFlag)
                s->value = static_cast<int32_t>(cue->m_fValue);
            switches->Add(s);
            break;
        }
        case 17:
        {
            Ref<ClipFlagCue> f = rt::New<ClipFlagCue>();
            f->time = time;
            // In time mode 3 the value is read from the curve at m_fPosition, and the time above
            // stays 0. A missing curve falls back to m_fValue. Exactly 0.5 counts as false.
            const float v = cue->m_iTimeMode == 3 && cue->m_hCurve != nullptr ? cue->m_hCurve->Evaluate(cue->m_fPosition) : cue->m_fValue;
            f->flag = v > 0.5f;
            flags->Add(f);
            break;
        }
        default:
            break;
        }
    }
}
}  // namespace Game

// Takes the registered name from the member itself, so renaming a member also renames its
// described field.
#define ZERUZ_LEVEL_FIELD(Type, name) .Field(#name, &Type::name)

namespace Game
{
void SlotStateTable::Ctor()
{
    m_aHashes = rt::New<List<int32_t>>();
    m_aLoops = rt::New<List<bool>>();
    m_aLengths = rt::New<List<float>>();
}

// The three lists are parallel, so an entry must be added to all of them at once. Duplicate hashes
// are not checked for; Find returns the first.
void SlotStateTable::Add(int32_t hash, bool loop, float length)
{
    m_aHashes->Add(hash);
    m_aLoops->Add(loop);
    m_aLengths->Add(length);
}

// On a miss neither output is written, so callers must test the result before reading them.
bool SlotStateTable::Find(int32_t hash, bool* loop, float* length)
{
    // Authored lists of unequal length answer only for what all three hold.
    const int32_t count = std::min(m_aHashes->get_Count(), std::min(m_aLoops->get_Count(), m_aLengths->get_Count()));
    for (int32_t i = 0; i < count; ++i)
        if (m_aHashes->get_Item(i) == hash)
        {
            *loop = m_aLoops->get_Item(i);
            *length = m_aLengths->get_Item(i);
            return true;
        }
    return false;
}
}  // namespace Game

void Game::SlotStateTable::rt_Describe(rt::ClassBuilder<SlotStateTable>& b)
{
    b.Ctor<&SlotStateTable::Ctor>().Flags(rt::kClassSerializable).Field("m_aHashes", &SlotStateTable::m_aHashes).Field("m_aLoops", &SlotStateTable::m_aLoops).Field("m_aLengths", &SlotStateTable::m_aLengths);
}

void Game::ClipSegment::rt_Describe(rt::ClassBuilder<ClipSegment>& b)
{
    using T = ClipSegment;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iStartFrame) ZERUZ_LEVEL_FIELD(T, m_iEndFrame) ZERUZ_LEVEL_FIELD(T, m_iLayer)
        ZERUZ_LEVEL_FIELD(T, m_iStateHash) ZERUZ_LEVEL_FIELD(T, m_bTransient) ZERUZ_LEVEL_FIELD(T, m_fStartPhase) ZERUZ_LEVEL_FIELD(T, m_hClip);
}

void Game::ClipTimelineLayer::rt_Describe(rt::ClassBuilder<ClipTimelineLayer>& b)
{
    using T = ClipTimelineLayer;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_aMain) ZERUZ_LEVEL_FIELD(T, m_aAlternative);
}

void Game::ClipTimeline::rt_Describe(rt::ClassBuilder<ClipTimeline>& b)
{
    using T = ClipTimeline;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_aLayers);
}

void Game::AnimatorClipTable::rt_Describe(rt::ClassBuilder<AnimatorClipTable>& b)
{
    using T = AnimatorClipTable;
    // The class declares no constructor, so none is described.
    b.Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_hAnimator) ZERUZ_LEVEL_FIELD(T, m_hTimeline);
}

void Game::ClipTrack::rt_Describe(rt::ClassBuilder<ClipTrack>& b)
{
    using T = ClipTrack;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_aFirst) ZERUZ_LEVEL_FIELD(T, m_aSecond);
}

void Game::StateTrack::rt_Describe(rt::ClassBuilder<StateTrack>& b)
{
    using T = StateTrack;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_aFirst) ZERUZ_LEVEL_FIELD(T, m_aSecond);
}

// Ctor is overloaded in the frame ranges, and the casts pick which overload each entry means.
#define ZERUZ_FRAME_RANGE_DESCRIBE(Name)                                                                                               \
    void Game::Name::rt_Describe(rt::ClassBuilder<Name>& b)                                                                            \
    {                                                                                                                                  \
        b.Ctor<static_cast<void (Name::*)()>(&Name::Ctor)>()                                                                           \
            .Ctor<static_cast<void (Name::*)(int32_t, int32_t, int32_t)>(&Name::Ctor)>()                                               \
            .Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(Name, m_iStart) ZERUZ_LEVEL_FIELD(Name, m_iEnd) ZERUZ_LEVEL_FIELD(Name, m_iTarget); \
    }
ZERUZ_FRAME_RANGE_DESCRIBE(FrameRangeA)
ZERUZ_FRAME_RANGE_DESCRIBE(FrameRangeB)
ZERUZ_FRAME_RANGE_DESCRIBE(FrameRangeC)
#undef ZERUZ_FRAME_RANGE_DESCRIBE

void Game::AnimatorTimelineSampler::rt_Describe(rt::ClassBuilder<AnimatorTimelineSampler>& b)
{
    using T = AnimatorTimelineSampler;
    // Not flagged serializable, unlike the timeline data: a sampler is built with its animator and
    // timeline passed in.
    b.Ctor<&T::Ctor>() ZERUZ_LEVEL_FIELD(T, m_hAnimator) ZERUZ_LEVEL_FIELD(T, m_hTimeline) ZERUZ_LEVEL_FIELD(T, m_bApplied);
}

void Game::ClipCueDefinition::rt_Describe(rt::ClassBuilder<ClipCueDefinition>& b)
{
    using T = ClipCueDefinition;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iKind) ZERUZ_LEVEL_FIELD(T, m_iTimeMode) ZERUZ_LEVEL_FIELD(T, m_fValue)
        ZERUZ_LEVEL_FIELD(T, m_fPosition) ZERUZ_LEVEL_FIELD(T, m_bActive) ZERUZ_LEVEL_FIELD(T, m_bMuted) ZERUZ_LEVEL_FIELD(T, m_bFlag)
            ZERUZ_LEVEL_FIELD(T, m_hCurve);
}

void Game::ClipCueSource::rt_Describe(rt::ClassBuilder<ClipCueSource>& b)
{
    b.Ctor<&ClipCueSource::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(ClipCueSource, m_aCues);
}

void Game::ClipMarkerCue::rt_Describe(rt::ClassBuilder<ClipMarkerCue>& b)
{
    // The three cue results carry neither constructor nor serializable flag; ClipCueSet creates
    // them and fills their fields directly.
    b ZERUZ_LEVEL_FIELD(ClipMarkerCue, marker) ZERUZ_LEVEL_FIELD(ClipMarkerCue, markerValue) ZERUZ_LEVEL_FIELD(ClipMarkerCue, time);
}

void Game::ClipSwitchCue::rt_Describe(rt::ClassBuilder<ClipSwitchCue>& b)
{
    b ZERUZ_LEVEL_FIELD(ClipSwitchCue, on) ZERUZ_LEVEL_FIELD(ClipSwitchCue, time) ZERUZ_LEVEL_FIELD(ClipSwitchCue, value);
}

void Game::ClipFlagCue::rt_Describe(rt::ClassBuilder<ClipFlagCue>& b)
{
    b ZERUZ_LEVEL_FIELD(ClipFlagCue, time) ZERUZ_LEVEL_FIELD(ClipFlagCue, flag);
}

void Game::ClipCueSet::rt_Describe(rt::ClassBuilder<ClipCueSet>& b)
{
    using T = ClipCueSet;
    b.Ctor<&T::Ctor>() ZERUZ_LEVEL_FIELD(T, clipLoops) ZERUZ_LEVEL_FIELD(T, clipLength) ZERUZ_LEVEL_FIELD(T, markers) ZERUZ_LEVEL_FIELD(T, switches)
        ZERUZ_LEVEL_FIELD(T, flags);
}

#undef ZERUZ_LEVEL_FIELD

// Every runtime class of this header needs a line here as well as its rt_Describe. ClipSample is a
// plain struct and has neither.
ZERUZ_REGISTER(Game::SlotStateTable)
ZERUZ_REGISTER(Game::ClipSegment)
ZERUZ_REGISTER(Game::ClipTimelineLayer)
ZERUZ_REGISTER(Game::ClipTimeline)
ZERUZ_REGISTER(Game::AnimatorClipTable)
ZERUZ_REGISTER(Game::ClipTrack)
ZERUZ_REGISTER(Game::StateTrack)
ZERUZ_REGISTER(Game::FrameRangeA)
ZERUZ_REGISTER(Game::FrameRangeB)
ZERUZ_REGISTER(Game::FrameRangeC)
ZERUZ_REGISTER(Game::AnimatorTimelineSampler)
ZERUZ_REGISTER(Game::ClipCueDefinition)
ZERUZ_REGISTER(Game::ClipCueSource)
ZERUZ_REGISTER(Game::ClipMarkerCue)
ZERUZ_REGISTER(Game::ClipSwitchCue)
ZERUZ_REGISTER(Game::ClipFlagCue)
ZERUZ_REGISTER(Game::ClipCueSet)
