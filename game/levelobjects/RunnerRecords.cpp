/*
 * Implements the runner's small records and describes them to the runtime. The particle and audio
 * handles are built around an engine component and then driven from outside: the first is stepped
 * with a time delta, the second is given the listener's position. Both keep a flag that carries
 * state from one call to the next, restart and audible. A mirror section instead writes its plane
 * into a track reader, and the other records mainly hold data.
 */
#include "game/levelobjects/RunnerRecords.h"

#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/TrackReader.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The owner is read from the particle system, so particles must not be null. Starting with restart
// set makes the first Step begin the simulation from its start.
void ParticleHandle::Ctor(Ref<Z::ParticleSystem> particles)
{
    system = particles;
    owner = particles->get_gameObject();
    restart = true;
}

void ParticleHandle::Step(float deltaTime)
{
    // Returning before the flag is cleared keeps a requested restart pending while the object is
    // inactive. It then takes effect on the first step after the object becomes active again.
    if (!owner->get_activeInHierarchy())
        return;
    // The first false leaves child systems out of this step. The restart flag is used once and
    // then cleared, otherwise every step would start over and the effect would never advance.
    system->Simulate(deltaTime, false, restart, false);
    restart = false;
}

void ParticleHandle::StopAndClear()
{
    // StopEmitting only ends new emission and lets living particles run on, so Clear is needed to
    // remove them. Both calls include the child systems. The restart flag is not touched, so a
    // replay from the start needs MarkRestart as well.
    system->Stop(true, Z::ParticleSystemStopBehavior::StopEmitting);
    system->Clear(true);
}

// The maximum distance is read once, so a later change on the source is not noticed. The source is
// switched off here to agree with audible being false: Update writes the enabled state only when
// audible changes, so the two must match from the start.
void AudioSourceCuller::Ctor(Ref<Z::AudioSource> audioSource)
{
    source = audioSource;
    transform = audioSource->get_transform();
    const float range = audioSource->get_maxDistance();
    rangeSquared = range * range;
    audible = false;
    audioSource->set_enabled(false);
}

void AudioSourceCuller::Update(Z::Vector3 listener)
{
    const Z::Vector3 d = transform->get_position() - listener;
    // Comparing squares avoids a square root. With a maximum distance of 20, rangeSquared is 400;
    // an offset of (12, 0, 16) also gives 400, which is not less, so a listener exactly at the
    // limit counts as outside.
    const bool inside = d.x * d.x + d.y * d.y + d.z * d.z < rangeSquared;
    // The source is touched only when the listener crosses the limit, not on every call.
    if (inside == audible)
        return;
    audible = inside;
    source->set_enabled(inside);
}

// Switches the source off without needing a listener position. Clearing audible too lets a later
// Update switch it on again if the listener is still inside.
void AudioSourceCuller::Release()
{
    if (!audible)
        return;
    audible = false;
    source->set_enabled(false);
}

// Both arrays have a fixed length of two, with their slots left for the builder to fill.
void AttachmentPairEntry::Ctor()
{
    copies = rt::NewArray<Ref<Z::GameObject>>(2);
    extras = rt::NewArray<Ref<Z::GameObject>>(2);
}

// Converts the section's start distance to a fraction of the track: a start of 50 on a track of
// length 200 gives u = 0.25. The mirror plane passes through the track at that point with the
// track's right vector as its normal, so the reflection swaps left and right. The end distance is
// not used here, and the reader must already have a track.
void MirrorSection::ApplyTo(Reader& reader)
{
    Ref<LevelTrack> track = reader.GetTrack();
    const float u = range.x / track->GetLength();
    reader.mode = 1;
    reader.mirrorPivot = track->EvaluatePosition(u);
    reader.mirrorNormal = track->EvaluateRight(u);
}
}  // namespace Game

void Game::ParticleHandle::rt_Describe(rt::ClassBuilder<ParticleHandle>& b)
{
    b.Ctor<&ParticleHandle::Ctor>()
        .Field("owner", &ParticleHandle::owner)
        .Field("system", &ParticleHandle::system)
        .Field("restart", &ParticleHandle::restart)
        .Method<&ParticleHandle::Step>("Step")
        .Method<&ParticleHandle::MarkRestart>("MarkRestart")
        .Method<&ParticleHandle::StopAndClear>("StopAndClear");
}

void Game::AudioSourceCuller::rt_Describe(rt::ClassBuilder<AudioSourceCuller>& b)
{
    // The casts choose between the two overloads of Ctor, whose address would otherwise be
    // ambiguous.
    b.Ctor<static_cast<void (AudioSourceCuller::*)()>(&AudioSourceCuller::Ctor)>()
        .Ctor<static_cast<void (AudioSourceCuller::*)(Ref<Z::AudioSource>)>(&AudioSourceCuller::Ctor)>()
        .Field("source", &AudioSourceCuller::source)
        .Field("transform", &AudioSourceCuller::transform)
        .Field("rangeSquared", &AudioSourceCuller::rangeSquared)
        .Field("audible", &AudioSourceCuller::audible)
        .Method<&AudioSourceCuller::Update>("Update")
        .Method<&AudioSourceCuller::Release>("Release");
}

void Game::SectionInstance::rt_Describe(rt::ClassBuilder<SectionInstance>& b)
{
    b.Field("copied", &SectionInstance::copied)
        .Field("direct", &SectionInstance::direct)
        .Field("source", &SectionInstance::source)
        .Field("instance", &SectionInstance::instance);
}

void Game::FrameWindowEntry::rt_Describe(rt::ClassBuilder<FrameWindowEntry>& b)
{
    b.Ctor<&FrameWindowEntry::Ctor>().Field("window", &FrameWindowEntry::window);
}

void Game::AttachmentEntry::rt_Describe(rt::ClassBuilder<AttachmentEntry>& b)
{
    b.Field("target", &AttachmentEntry::target);
}

// Only the two arrays are listed, since target belongs to the base and is described by
// AttachmentEntry.
void Game::AttachmentPairEntry::rt_Describe(rt::ClassBuilder<AttachmentPairEntry>& b)
{
    b.Ctor<&AttachmentPairEntry::Ctor>().Field("copies", &AttachmentPairEntry::copies).Field("extras", &AttachmentPairEntry::extras);
}

// The three sets inherit the same entries, flag and constructor from one template, so one body
// serves them all. A field added to AttachmentSetOf has to be added here once.
#define ZERUZ_ATTACHMENT_SET_DESCRIBE(Name)                                                                       \
    void Game::Name::rt_Describe(rt::ClassBuilder<Name>& b)                                                       \
    {                                                                                                             \
        b.Ctor<&Name::Ctor>().Field("entries", &Name::entries).Field("flag", &Name::flag);                        \
    }
ZERUZ_ATTACHMENT_SET_DESCRIBE(AttachmentSet)
ZERUZ_ATTACHMENT_SET_DESCRIBE(AttachmentPairSet)
ZERUZ_ATTACHMENT_SET_DESCRIBE(AttachmentPairSetB)
#undef ZERUZ_ATTACHMENT_SET_DESCRIBE

void Game::MirrorSection::rt_Describe(rt::ClassBuilder<MirrorSection>& b)
{
    // The serializable flag is set on this type and the three holders below, and on no other
    // record described here.
    b.Flags(rt::kClassSerializable).Field("range", &MirrorSection::range);
}

void Game::NamedScaleHolder::rt_Describe(rt::ClassBuilder<NamedScaleHolder>& b)
{
    b.Ctor<&NamedScaleHolder::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("name", &NamedScaleHolder::name)
        .Field("count", &NamedScaleHolder::count)
        .Field("scale", &NamedScaleHolder::scale)
        .Field("extent", &NamedScaleHolder::extent);
}

void Game::IndexHolder::rt_Describe(rt::ClassBuilder<IndexHolder>& b)
{
    b.Ctor<&IndexHolder::Ctor>().Flags(rt::kClassSerializable).Field("index", &IndexHolder::index).Field("valueA", &IndexHolder::valueA).Field("valueB", &IndexHolder::valueB);
}

void Game::TripleHolder::rt_Describe(rt::ClassBuilder<TripleHolder>& b)
{
    b.Flags(rt::kClassSerializable).Field("a", &TripleHolder::a).Field("b", &TripleHolder::b).Field("c", &TripleHolder::c);
}

// Both dictionaries are registered here as well, although no rt_Describe is written for them
// above; an empty body follows their class macro in the header.
ZERUZ_REGISTER(Game::ParticleHandle)
ZERUZ_REGISTER(Game::AudioSourceCuller)
ZERUZ_REGISTER(Game::SectionInstance)
ZERUZ_REGISTER(Game::FrameWindowEntry)
ZERUZ_REGISTER(Game::AttachmentEntry)
ZERUZ_REGISTER(Game::AttachmentPairEntry)
ZERUZ_REGISTER(Game::AttachmentSet)
ZERUZ_REGISTER(Game::AttachmentPairSet)
ZERUZ_REGISTER(Game::AttachmentPairSetB)
ZERUZ_REGISTER(Game::MirrorSection)
ZERUZ_REGISTER(Game::ClipTimelineDictionary)
ZERUZ_REGISTER(Game::NamedObjectDictionary)
ZERUZ_REGISTER(Game::NamedScaleHolder)
ZERUZ_REGISTER(Game::IndexHolder)
ZERUZ_REGISTER(Game::TripleHolder)
