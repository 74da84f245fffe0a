/*
 * Builds a character from a model prefab and a rig prefab under one node tree, then places,
 * lights, resets and sounds it. Construction gathers the renderers into property blocks and, in
 * play mode, sorts the audio sources into loops and groups. ApplyCheckpoint chooses the track and
 * the starting state by way of Reset, and MoveAlongTrack turns a track time into position,
 * rotation and animator inputs. The look setters write into the blocks, and ApplyPropertyBlocks
 * then runs each block's Apply. InitClass fills the shared animator hashes and has to run before
 * those are read.
 */
#include "game/character/Character.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/NameTables.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace CharacterTypes;

namespace
{
// Shader property table entries of the character's blocks.
constexpr int32_t kTintEntry = 5;
// These numbers are positions in the ShaderPropertyIds table and not shader ids, so each use
// passes through ShaderPropertyIds::Get first.
constexpr int32_t kGlowEntry = 6;
constexpr int32_t kFadeEntryA = 12;
constexpr int32_t kFadeEntryB = 4;
constexpr int32_t kPartEntry = 13;
// The smallest positive float there is. As an animator step it is not zero yet moves nothing
// visibly, and as a lower limit it keeps a division by a time step away from zero.
constexpr float kSmallestFloat = 1.401298e-45f;

Ref<System::String> Str(const char* text)
{
    return rt::NewString(text);
}

// Folds byte by byte, so only single-byte letters change case. The unsigned char parameter
// matters: tolower has no defined result for the negative values a plain char may hold. A null
// string gives an empty one.
std::string Lower(Ref<System::String> s)
{
    std::string text = s ? rt::ToUtf8(s.Get()) : std::string();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The source itself must not be null, but it may lack a clip, which gives an empty name.
std::string ClipName(Source source)
{
    Ref<Z::AudioClip> clip = source->get_clip();
    return clip ? Lower(clip->get_name()) : std::string();
}

// A null root gives null, so lookups can be chained and tested once at the end.
Ref<Z::GameObject> ChildOf(Ref<Z::GameObject> root, const char* name)
{
    return root ? SceneUtil::FindChildByName(root, Str(name), true) : nullptr;
}

// Gives a list even for a null object, an empty one then, so callers can loop over it without a
// test.
Sources SourcesOf(Ref<Z::GameObject> go)
{
    Sources list = rt::New<List<Ref<Z::AudioSource>>>();
    if (go)
        go->GetComponents<Z::AudioSource>(list.Get());
    return list;
}

// Needs a root that is not null. The finds are added as plain renderers, which lets mesh and
// skinned mesh renderers end up in one list.
template<class T>
void AppendInChildren(Ref<Z::GameObject> root, bool includeInactive, Renderers out)
{
    Ref<rt::Array<Ref<T>>> found = root->GetComponentsInChildren<T>(includeInactive);
    for (int32_t i = 0; i < found->get_Length(); ++i)
        out->Add((*found)[i]);
}

// Gives null both for a missing part and for a part without a renderer, so one test covers the two
// cases.
Ref<Z::Renderer> RendererOf(PartObject part)
{
    return part ? part->GetComponent<Z::Renderer>() : nullptr;
}

float MoveTowards(float current, float target, float maxDelta)
{
    return std::fabs(target - current) <= maxDelta ? target : current + (target > current ? maxDelta : -maxDelta);
}

void StopIfPlaying(Source s)
{
    if (s && s->get_isPlaying())
        s->Stop();
}
}  // namespace

// --- sound groups ------------------------------------------------------------

void SoundGroup::Ctor()
{
    // With -1 a group may play at once, even straight after Stop, since an elapsed time of 0 is
    // already greater.
    m_fInterval = -1.0f;
    m_hOrder = rt::New<List<int32_t>>();
    m_hSources = rt::New<List<Ref<Z::AudioSource>>>();
    m_fVolume = 1.0f;
    m_fElapsed = 0.0f;
    m_iNext = 0;
}

// Gives a number from 0 to bound - 1, or 0 when the bound is not positive. The random state moves
// on in either case.
int32_t SoundGroup::NextBelow(int32_t bound)
{
    // xorshift32: small, seedable and the same on every platform.
    uint32_t x = s_uRandomState;
    // The state must never be 0: shifts and xors of zero stay zero, and from then on each draw
    // would be 0.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s_uRandomState = x;
    // The remainder is taken unsigned, because a signed value with its top bit set would give a
    // negative index.
    return bound > 0 ? static_cast<int32_t>(x % static_cast<uint32_t>(bound)) : 0;
}

void SoundGroup::Stop()
{
    // A group with a positive interval has to wait it out again after a stop.
    m_fElapsed = 0.0f;
    for (int32_t i = 0; i < m_hSources->get_Count(); ++i)
        if (Source s = m_hSources->get_Item(i))
            s->Stop();
    // Draws a fresh order for the next round; a single source has nothing to mix.
    if (m_hSources->get_Count() >= 2)
        Shuffle();
}

void SoundGroup::Shuffle()
{
    // The order is filled once and only rearranged afterwards, so a source added after the first
    // shuffle would never get an index. BuildAudio therefore adds the sources before it shuffles.
    if (m_hOrder->get_Count() == 0)
        for (int32_t i = 0; i < m_hSources->get_Count(); ++i)
            m_hOrder->Add(i);
    // Fisher-Yates from the top: each pass swaps a random entry of the first k into place k - 1.
    // With three sources k runs 3, then 2, and any order can come up.
    for (int32_t k = m_hOrder->get_Count(); k >= 2; --k)
    {
        const int32_t j = NextBelow(k);
        const int32_t swap = m_hOrder->get_Item(j);
        // get_Item returns a reference, so assigning to the call writes into the list.
        m_hOrder->get_Item(j) = m_hOrder->get_Item(k - 1);
        m_hOrder->get_Item(k - 1) = swap;
    }
    m_iNext = 0;
}

// Only counts time and stores the volume; a source gets that volume when TryPlay next starts one.
void SoundGroup::Tick(float dt, float volume)
{
    m_fVolume = volume;
    m_fElapsed += dt;
}

void SoundGroup::TryPlay()
{
    const int32_t count = m_hSources->get_Count();
    // An empty group does nothing, nor does one whose elapsed time has only just reached its
    // interval, as the comparison is strict.
    if (count < 1 || !(m_fElapsed > m_fInterval))
        return;
    // A group of one is never shuffled: its order may still be empty.
    Source s = m_hSources->get_Item(m_hOrder->get_Count() > m_iNext ? m_hOrder->get_Item(m_iNext) : 0);
    // A source that still sounds from its last turn is stopped, so that it starts over from the
    // beginning.
    if (s->get_isPlaying())
        s->Stop();
    m_fElapsed = 0.0f;
    s->Play();
    GameUtil::SetAudioVolume(s, m_fVolume);
    // Once the order is used up a new one is drawn, which also sets m_iNext back to 0. Each source
    // thus plays once per round, though the last of one round may open the next.
    if (count >= 2 && ++m_iNext >= count)
        Shuffle();
}

// --- class-wide values ---------------------------------------------------------

void Character::InitClass()
{
    // The state table doubles as the done flag, so later calls cost a single test and callers may
    // call this freely.
    if (s_hStateHashes)
        return;
    // "Land" fills both entry 1 and entry 8, so a hash cannot be turned back into a single
    // position.
    static const char* const kStates[10] = {"TakeOff", "Land", "StepUp", "Lean", "Turn", "Ride", "Jump", "Fall", "Land", "Idle"};
    // Positions count here: Reset and MoveAlongTrack pick parameters by index, 0 for Lean, 1 for
    // Turn, 3 for OnSegment and 4 for Speed. Reordering the names would quietly drive the wrong
    // ones.
    static const char* const kParameters[5] = {"Lean", "Turn", "Segment", "OnSegment", "Speed"};
    s_iDefaultState = Z::Animator::StringToHash(rt::NewString("Ride"));
    StaticStateHash2 = Z::Animator::StringToHash(rt::NewString("RowCheer"));
    s_hStateHashes = rt::NewArray<int32_t>(10);
    for (int32_t i = 0; i < 10; ++i)
        (*s_hStateHashes)[i] = Z::Animator::StringToHash(rt::NewString(kStates[i]));
    s_hParameterHashes = rt::NewArray<int32_t>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*s_hParameterHashes)[i] = Z::Animator::StringToHash(rt::NewString(kParameters[i]));
    s_hLeanName = Str("Lean");
    s_iLeanHash = Z::Animator::StringToHash(s_hLeanName.Get());
    s_hSegmentName = Str("Segment");
    s_iSegmentHash = Z::Animator::StringToHash(s_hSegmentName.Get());
    s_hScratchState = rt::New<TransformState>();
}

// --- construction ----------------------------------------------------------------

void Character::Ctor()
{
    ZERUZ_CHARACTER_FIELDS(ZERUZ_CHARACTER_INIT)
    m_iSecondaryIndex = -1;
}

// Builds the tree root, pivot, body, and hangs both rig and model under the body, so turning or
// scaling the body carries the two along. The object factory and the audio service must be ready,
// and in play mode the tunables too.
void Character::Ctor(int32_t index, bool alternateSession, bool defaultModel)
{
    // The defaults go in first; run later, they would overwrite the values set below.
    Ctor();
    InitClass();
    m_iIndex = index;
    // A project without the wall layer has no wall rays.
    const int32_t wallLayer = Z::LayerMask::NameToLayer(Str(kWallLayer));
    // Turns a layer number into a bit mask: layer 9 gives 1 << 9, which is 512. An unknown layer
    // name gives -1, and shifting by a negative count is undefined, hence the test.
    m_iWallMask = wallLayer >= 0 ? 1 << wallLayer : 0;
    m_bDefaultModel = defaultModel;
    m_bAltSession = alternateSession;
    // The tables' index error comes before anything is made.
    if (!defaultModel && (index < 0 || index >= NameTables::kCharacterCount))
        rt::RaiseIndexOutOfRange();
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();

    // A default model never reads the two name tables, which is why the check above lets it have
    // any index.
    m_hRootNode = util->CreateNode(Str(defaultModel ? kDefaultRootName : NameTables::kCharacterNodeNames[index]), nullptr);
    const std::string modelName = std::string(kPrefabPrefix) + (defaultModel ? NameTables::kDefaultModelName : NameTables::kCharacterModelNames[index]);
    m_hModelNode = util->InstantiateNamedPrefab(Str(modelName.c_str()));
    Ref<Z::GameObject> modelObject = m_hModelNode->m_hGameObject;
    const std::string name = rt::ToUtf8(modelObject->get_name().Get());
    const std::string trimmed = WithoutCloneSuffix(name);
    if (trimmed != name)
        modelObject->set_name(Str(trimmed.c_str()));
    m_hModel = modelObject->GetComponent<CharacterModel>();

    m_hPivotNode = util->CreateNode(Str(kPivotName), m_hRootNode->m_hGameObject);
    m_hBodyNode = util->CreateNode(Str(kBodyName), m_hPivotNode->m_hGameObject);
    // The rig prefab is named by the model's component, so the model has to be made first. The
    // component is used unchecked: a model prefab without one does not work here.
    m_hRigNode = util->InstantiatePrefabAtRoot(m_hModel->m_hRigPrefab);
    Ref<Z::GameObject> rigObject = m_hRigNode->m_hGameObject;
    rigObject->set_name(Str(kRigName));
    // Passing false keeps the local pose and not the world pose, so the rig takes its place in the
    // body's frame.
    m_hRigNode->m_hTransform->SetParent(m_hBodyNode->m_hTransform, false);
    m_hWheelNodeA = util->FindNode(rigObject, Str(kWheelNameA), true);
    m_hWheelNodeB = util->FindNode(rigObject, Str(kWheelNameB), true);
    m_hSteerNode = util->FindNode(rigObject, Str(kSteerName), true);
    m_hRig = rigObject->GetComponent<CharacterRig>();

    if (m_hRig->m_hLight)
    {
        // Only character 0 with its own model has the rig light on. The light's authored angles
        // are stored as the base that SetGlow adds the jitter to.
        m_hRig->m_hLight->set_enabled(index == 0 && !defaultModel);
        m_vRigPartEuler = m_hRig->m_hLight->get_transform()->get_localEulerAngles();
    }
    // ClearBursts does nothing while this flag is false.
    m_bRigPartActive = m_hRig->m_hPartObject && m_hRig->m_hPartObject->get_activeInHierarchy();

    // Both renderer lists must be complete before BuildBlocks groups them by material. Renderers
    // on inactive objects are left out.
    AppendInChildren<Z::Renderer>(modelObject, false, m_hModelRenderers);
    AppendInChildren<Z::MeshRenderer>(rigObject, false, m_hRigRenderers);
    AppendInChildren<Z::SkinnedMeshRenderer>(rigObject, false, m_hRigRenderers);
    BuildBlocks();

    m_hModelNode->m_hTransform->SetParent(m_hBodyNode->m_hTransform, false);
    m_hModelNode->m_hTransform->set_localRotation(Q::get_identity());
    // The node's state record is set along with the engine transform so that the two agree.
    m_hModelNode->m_hTransformState->m_position = V3();
    m_hModelNode->m_hTransform->set_localPosition(V3());
    m_hModel->AttachRig(m_hRig);

    if (!Z::Application::get_isPlaying())
    {
        // An editor preview: the animators keep their state when disabled
        // and the tree stays out of saved scenes.
        if (m_hModel->m_hAnimator)
            m_hModel->m_hAnimator->set_keepAnimatorControllerStateOnDisable(true);
        if (m_hRig->m_hAnimator)
            m_hRig->m_hAnimator->set_keepAnimatorControllerStateOnDisable(true);
        util->SetHideFlagsRecursively(m_hRootNode->m_hTransform, static_cast<Z::HideFlags>(4));
    }
    else
    {
        // Only play mode gets here, so a preview has no sound groups and no loops, and its effect
        // is not started.
        m_hPresentationTunables = Services::GetTunables()->GetPresentationTunables();
        m_hRig->Init();
        m_hModel->Init(modelObject, this);
        // The effect takes the model's block list, which BuildBlocks has filled by now.
        if (m_hModel->m_hFx)
            m_hModel->m_hFx->Init(m_iIndex, m_hModelBlocks);
        if (m_hModel->m_hFacePart)
            m_hFaceRenderer = m_hModel->m_hFacePart->GetComponent<Z::SkinnedMeshRenderer>();
        BuildAudio();
    }

    Ref<GameAudioManager> audio = Services::GetAudio();
    // Matched to kSoundNames by position, so the two lists must keep the same order. This part
    // runs for previews as well.
    int32_t* ids[6] = {&m_iLandSoundCar, &m_iJumpSoundCar, &m_iLandSoundBoard, &m_iJumpSoundBoard, &m_iLandSoundSurf, &m_iJumpSoundSurf};
    for (int32_t i = 0; i < 6; ++i)
        *ids[i] = audio->GetSoundId(Str(kSoundNames[i]));
}

std::string Character::WithoutCloneSuffix(const std::string& name)
{
    const std::string suffix = kCloneSuffix;
    // The suffix is looked for anywhere, but the cut takes its length off the end, so this relies
    // on the suffix being the last part of the name.
    if (name.find(suffix) == std::string::npos)
        return name;
    std::string cut = name.substr(0, name.size() - suffix.size());
    const char* space = " \t\r\n";
    // For a name of blanks only, find_last_not_of gives npos; adding 1 wraps to 0, and the erase
    // then empties the whole string.
    cut.erase(cut.find_last_not_of(space) + 1);
    cut.erase(0, std::min(cut.size(), cut.find_first_not_of(space)));
    return cut;
}

// Groups the renderers so that one write to a block serves those that share a material. Character
// 0's watched parts are taken out first and get blocks of their own, so they can be driven apart
// from the rest.
void Character::BuildBlocks()
{
    if (m_iIndex == 0)
    {
        Ref<rt::Array<PartObject>> parts = m_hRig->GetWatchedParts();
        // The parts are not put back into this list later. SetVisibility walks the same list, so
        // it does not switch them on or off.
        for (int32_t i = 0; i < parts->get_Length(); ++i)
            if (Ref<Z::Renderer> r = RendererOf((*parts)[i]))
                ListRemoveFirst(m_hRigRenderers, r);
    }
    // One block per shared material, across model and rig.
    std::unordered_map<Z::Material*, Ref<RendererPropertyBlock>> byMaterial;
    byMaterial.reserve(64);
    // Keyed by the material's address, with renderers that have no material sharing the null key.
    // A new block goes into the list passed with the first renderer that needs it; a later
    // renderer with that material joins the block, even when another list was passed.
    auto blockFor = [&](Ref<Z::Renderer> r, Blocks into) {
        Ref<Z::Material> material = r->get_sharedMaterial();
        auto found = byMaterial.find(material.Get());
        if (found != byMaterial.end())
            return found->second;
        Block block = rt::New<RendererPropertyBlock>();
        into->Add(block);
        byMaterial.emplace(material.Get(), block);
        return block;
    };
    // The model goes first, so a material used by both lands in the model's blocks. SetFadeA and
    // SetFadeB, which write to the model's blocks, then reach those rig renderers too.
    for (int32_t i = 0; i < m_hModelRenderers->get_Count(); ++i)
        blockFor(m_hModelRenderers->get_Item(i), m_hModelBlocks)->AddRenderer(m_hModelRenderers->get_Item(i));
    for (int32_t i = 0; i < m_hRigRenderers->get_Count(); ++i)
        blockFor(m_hRigRenderers->get_Item(i), m_hRigBlocks)->AddRenderer(m_hRigRenderers->get_Item(i));
    if (m_iIndex == 0)
    {
        Ref<rt::Array<PartObject>> parts = m_hRig->GetWatchedParts();
        // The first renderer found makes the block and the others join it, so missing parts are
        // skipped. A group without a renderer gives null and adds nothing. The calls below reach
        // index 7, so the rig of character 0 needs eight watched parts.
        auto groupBlock = [&](int32_t first, int32_t count) {
            Block block;
            for (int32_t k = first; k < first + count; ++k)
                if (Ref<Z::Renderer> r = RendererOf((*parts)[k]))
                {
                    if (!block)
                        block = rt::New<RendererPropertyBlock>(r);
                    else
                        block->AddRenderer(r);
                }
            if (block)
                m_hRigBlocks->Add(block);
            return block;
        };
        // Parts 0 to 2 share one block and parts 3 to 5 another, and both are kept in fields.
        // Parts 6 and 7 get a block each that is reached through the rig's list.
        m_hRigPartBlockA = groupBlock(0, 3);
        m_hRigPartBlockB = groupBlock(3, 3);
        groupBlock(6, 1);
        groupBlock(7, 1);
    }
    if (Ref<CharacterFx> rigFx = m_hRig->m_hFx)
    {
        // The rig's own effect works on the rig that holds it; content
        // written in one pass cannot name the rig back from the effect.
        if (!rigFx->m_hRig)
            rigFx->m_hRig = m_hRig;
        // Comes after the watched parts' blocks, so the list handed to the effect already holds
        // them.
        rigFx->Init(m_iIndex, m_hRigBlocks);
    }
    // Joins an existing block when the material is already known; otherwise the new block goes to
    // the extras.
    if (Ref<Z::Renderer> watched = m_hModel->m_hWatchedRenderer)
        blockFor(watched, m_hExtraBlocks)->AddRenderer(watched);
    // Searches by renderer where blockFor goes by material. A renderer that no block holds gets a
    // new one in the extra list, so ApplyPropertyBlocks still handles it.
    auto containing = [&](Ref<Z::Renderer> r, Blocks in) {
        for (int32_t i = 0; i < in->get_Count(); ++i)
            if (in->get_Item(i)->ContainsRenderer(r))
                return in->get_Item(i);
        Block block = rt::New<RendererPropertyBlock>(r);
        m_hExtraBlocks->Add(block);
        return block;
    };
    // SetGlow colours this block, and SetPartValue writes to it when its first argument is true.
    // The model's block below serves the false case.
    if (Ref<Z::Renderer> glow = m_hRig->m_hGlowRenderer)
        m_hRigPartBlock = containing(glow, m_hRigBlocks);
    if (Ref<Z::Renderer> part = m_hModel->m_hPartRenderer)
        m_hModelPartBlock = containing(part, m_hModelBlocks);
}

// Finds the sources by child name and sorts them by clip name. A child that is not there leaves a
// null source or an empty list instead of failing.
void Character::BuildAudio()
{
    Ref<Z::GameObject> modelObject = m_hModelNode->m_hGameObject;
    Sources voices = SourcesOf(ChildOf(modelObject, kModelAudioChild));
    for (int32_t i = 0; i < voices->get_Count(); ++i)
    {
        // The clip name is in lower case, so the words it is matched with must be too. When
        // several sources match the same word, the last one is kept.
        const std::string clip = ClipName(voices->get_Item(i));
        if (clip.find(kModelClipWordA) != std::string::npos)
            m_hModelLoopA = voices->get_Item(i);
        else if (clip.find(kModelClipWordB) != std::string::npos)
            m_hModelLoopB = voices->get_Item(i);
    }
    Ref<Z::GameObject> rigObject = m_hRigNode->m_hGameObject;
    Ref<Z::GameObject> container = ChildOf(rigObject, kSoundContainer);
    Ref<Z::GameObject> second = ChildOf(rigObject, kSecondRigNode);
    if (Ref<Z::GameObject> a = ChildOf(container, kRigLoopChildA))
        m_hRigLoopA = a->GetComponent<Z::AudioSource>();
    if (Ref<Z::GameObject> b = ChildOf(second, kRigLoopChildB))
        m_hRigLoopB = b->GetComponent<Z::AudioSource>();
    m_hLoopsA = SourcesOf(ChildOf(container, kSourceListChildren[0]));
    m_hLoopsD = SourcesOf(ChildOf(container, kSourceListChildren[1]));
    m_hEngineLoops = SourcesOf(ChildOf(container, kSourceListChildren[2]));
    m_hWindLoops = SourcesOf(ChildOf(container, kSourceListChildren[3]));
    // The groups are all made before any is filled, because the clips below are placed by a
    // computed index.
    for (int32_t i = 0; i < kSoundGroupCount; ++i)
        m_hSoundGroups->Add(rt::New<SoundGroup>());
    for (int32_t c = 0; c < 3; ++c)
    {
        Sources shots = SourcesOf(ChildOf(container, kOneShotChildren[c]));
        for (int32_t i = 0; i < shots->get_Count(); ++i)
        {
            const std::string clip = ClipName(shots->get_Item(i));
            // The group number is the child times three plus the word: child 1 with word 2 fills
            // group 5, and the three children together cover groups 0 to 8. The break stops at the
            // first match, so the order of the words decides for a name that holds two.
            for (int32_t w = 0; w < 3; ++w)
                if (clip.find(kOneShotWords[w]) != std::string::npos)
                {
                    m_hSoundGroups->get_Item(c * 3 + w)->m_hSources->Add(shots->get_Item(i));
                    break;
                }
        }
    }
    Sources limited = SourcesOf(ChildOf(container, kLimitedChild));
    if (limited->get_Count() >= 1)
    {
        // Group 9 is the one given an interval here, so its sounds cannot follow each other faster
        // than that. Without sources it keeps its empty list.
        m_hSoundGroups->get_Item(9)->m_fInterval = kLimitedInterval;
        m_hSoundGroups->get_Item(9)->m_hSources = limited;
    }
    for (int32_t i = 0; i < kSoundGroupCount; ++i)
        m_hSoundGroups->get_Item(i)->Shuffle();

    Ref<AudioSettings3D> settings = container ? container->GetComponent<AudioSettings3D>() : nullptr;
    // Without the settings component the sources keep what the prefab gave them.
    if (!settings)
        return;
    Curve rolloff;
    float maxDistance = 0.0f;
    if (settings->m_hRolloffCurve && settings->m_hRolloffCurve->get_length() > 0)
    {
        // The time of the last key is how far the curve reaches, and it becomes the maximum
        // distance: keys at 0, 10 and 40 give 40. Without keys the curve stays null, and
        // SetupAudioSource then sets the spatial blend alone.
        maxDistance = settings->m_hRolloffCurve->get_Item(settings->m_hRolloffCurve->get_length() - 1).m_Time;
        rolloff = rt::New<Z::AnimationCurve>(settings->m_hRolloffCurve->get_keys());
    }
    if (settings->m_hSecondCurve)
        m_hRolloffCurveB = rt::New<Z::AnimationCurve>(settings->m_hSecondCurve->get_keys());
    auto setup = [&](Source s) { SetupAudioSource(s, settings, rolloff, maxDistance); };
    setup(m_hModelLoopA);
    setup(m_hModelLoopB);
    // Only the first two sources of this list take part, the same limit that ResetSounds and
    // Prepare use.
    for (int32_t i = 0; i < std::min(2, m_hLoopsA->get_Count()); ++i)
        setup(m_hLoopsA->get_Item(i));
    setup(m_hRigLoopA);
    setup(m_hRigLoopB);
    for (Sources list : {m_hEngineLoops, m_hWindLoops, m_hLoopsD})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            setup(list->get_Item(i));
    for (int32_t g = 0; g < m_hSoundGroups->get_Count(); ++g)
        for (int32_t i = 0; i < m_hSoundGroups->get_Item(g)->m_hSources->get_Count(); ++i)
            setup(m_hSoundGroups->get_Item(g)->m_hSources->get_Item(i));
}

void Character::SetupAudioSource(Source source, Ref<AudioSettings3D> settings, Curve rolloff, float maxDistance)
{
    if (!source)
        return;
    source->set_spatialBlend(settings->m_fSpatialBlend);
    if (rolloff)
    {
        // A custom rolloff curve is heard only in Custom mode, so mode, distance and curve are set
        // together.
        source->set_rolloffMode(Z::AudioRolloffMode::Custom);
        source->set_maxDistance(maxDistance);
        source->SetCustomCurve(Z::AudioSourceCurveType::CustomRolloff, rolloff);
    }
}

// --- operations ----------------------------------------------------------------------

void Character::Tick(float dt, float t)
{
    // Without a checkpoint there is no level to pose on.  Nothing else
    // steps a character's trails, so the base step runs them after the pose.
    if (m_hCheckpoint && m_hCheckpoint->trackMode == 0)
        UpdatePose(true, dt, t, 0.0f, 0.0f, 0.0f, 0.0f);
    UpdateTrails(dt);
}

void Character::ApplyPropertyBlocks()
{
    // Belongs after the frame's setters, such as SetTint and SetFadeA, so that Apply sees their
    // values. The rig effect's after-image blocks follow last.
    for (Blocks list : {m_hModelBlocks, m_hRigBlocks, m_hExtraBlocks})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            list->get_Item(i)->Apply();
    if (m_hRig && m_hRig->m_hFx)
        m_hRig->m_hFx->ApplyAfterImageBlocks();
}

void Character::Dispose()
{
    // The full reset comes first, while the nodes still exist, to stop the sounds and clear the
    // particles.
    Reset(false);
    if (m_hRootNode)
        m_hRootNode->Destroy();
}

// With keepAnimators the animator states, the glow, the fades and the limb pose are left alone.
// Movement, track, hold, offset, sound and particle state is cleared either way.
void Character::Reset(bool keepAnimators)
{
    // The animator hashes are needed only once there are animators.
    if (m_hModel || m_hRig)
        InitClass();
    if (!keepAnimators)
    {
        SetGlow(0.0f, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        m_fFactorC = m_fFactorD = 1.0f;
        if (m_hModel)
        {
            m_hModel->SetAttachPointActive(false);
            if (Ref<Z::Animator> a = m_hModel->m_hAnimator)
            {
                // Layer -1 and minus infinity are the engine's defaults for Play: the layer is
                // found from the state, and no start time is forced.
                a->Play(s_iDefaultState, -1, -INFINITY);
                a->SetFloat(s_iLeanHash, 0.0f);
                a->SetFloat(s_iSegmentHash, 0.0f);
                a->SetFloat((*s_hParameterHashes)[1], 0.0f);
                const int32_t layer = a->GetLayerIndex(rt::NewString("Upper"));
                // The lookup gives -1 when the controller has no such layer, and a weight must not
                // be set then.
                if (layer >= 0)
                    a->SetLayerWeight(layer, 1.0f);
            }
        }
        SetFadeB(1.0f);
        SetFadeA(1.0f);
        if (m_hModel)
            m_hModel->DisableIKWeight();
        if (m_hRig && m_hRig->m_hLimbs && m_hModel)
        {
            m_hRig->m_hLimbs->SetBlend(0.0f);
            m_hRig->m_hLimbs->RestoreEffectorTargets();
            // The index comes from the model but the poses belong to the rig, so it is checked
            // against the rig's list. An index of -1 or one past the end leaves the restored
            // targets as they are.
            if (m_hModel->m_iLimbPose >= 0 && m_hModel->m_iLimbPose < m_hRig->m_hLimbs->m_hPoses->get_Count())
                m_hRig->m_hLimbs->ApplyPoseA(m_hModel->m_iLimbPose);
            m_hModel->SetFlagA(false);
        }
        if (m_hRig && m_hRig->m_hAnimator)
        {
            m_hRig->m_hAnimator->Play(s_iDefaultState, -1, -INFINITY);
            m_hRig->m_hAnimator->SetFloat(s_iSegmentHash, 0.0f);
            if (m_iIndex == 0)
                m_hRig->m_hAnimator->SetFloat((*s_hParameterHashes)[4], 0.0f);
        }
        if (m_iIndex == 0 && m_hModel && m_hModel->m_hAnimator)
        {
            m_hModel->m_hAnimator->SetFloat((*s_hParameterHashes)[4], 0.0f);
            m_hModel->m_hAnimator->SetFloat((*s_hParameterHashes)[0], 0.0f);
        }
        // The tiny step makes the animators take up the states and values set above at once,
        // without moving time on.
        if (m_hModel && m_hModel->m_hAnimator)
            m_hModel->m_hAnimator->Update(kSmallestFloat);
        if (m_hRig && m_hRig->m_hAnimator)
            m_hRig->m_hAnimator->Update(kSmallestFloat);
    }
    m_fRadius = 0.42f;
    m_fEdgeZone = 2.5f;
    m_bUseLeadRoute = false;
    m_iWallSide = 0;
    m_eRideMode = 0;
    m_hSway->Reset();
    m_fPushHoldTime = m_fCurvePush = m_fCurvePushPeak = 0.0f;
    m_hSlideSpring = LerpedFloat(6.0f);
    m_eReaderMode = 0;
    m_bEdgeZoneOverride = false, m_fEdgeZoneOverride = 0.0f;
    m_bMoveOverride = false, m_fMoveSpeedOverride = m_fMoveLerpOverride = 0.0f;

    m_fLean = m_fTurnTarget = m_fLeanAngle = m_fTurnAngle = m_fDragonTurn = m_fDragonLean = m_fDragonPitch = 0.0f;
    m_fSlide = m_fSlideSmooth = m_fSteer = m_fVerticalSteer = m_fMoveX = m_fMoveY = m_fMoveXSmooth = m_fMoveYSmooth = 0.0f;
    m_fSteerWeight = 1.0f;
    m_fCurrent = m_fCurrentDrift = 0.0f;
    m_bFastSlideReturn = false;
    m_fWheelSpinScale = 1.0f, m_fSideSpeed = 0.0f, m_fForwardSpeed = 1.0f, m_fFactorA = m_fFactorB = 1.0f;
    m_vJitter = m_vJitterTimers = V3();
    m_fScaleC = m_fPoseScale = 1.0f;
    m_vInputScale = V2(1.0f, 1.0f);
    m_vEdgeFactors = V4(1.0f, 1.0f, 1.0f, 1.0f);

    m_iZone = m_iSegmentId = -1;
    m_bSegmentActive = m_bOnSegment = m_bQuietLanding = false;
    m_fSegmentElapsed = m_fSegmentDuration = 0.0f;
    m_fGroundTime = kMaxFloat;
    m_fSquashTime = 0.0f, m_fSquashAmount = 1.0f, m_fSquashDuration = 0.0f;
    m_bSquashActive = m_bSquashInverted = false;
    m_bIgnoreZones = m_bZonesDisabled = m_bFreezeSteerNode = m_bFreezeWheels = m_bDetachModel = false;
    m_fPoseBlendTime = kMaxFloat;
    m_bNoBlink = false;

    m_fPrevTrackTime = m_fTrackTime = m_fSegmentTime = m_fTrackTimeOffset = 0.0f;
    m_fForwardBlend = m_fUpBlend = 1.0f;
    m_fTrackSpeed = m_fHeldStepTime = 0.0f;
    m_bLeavingHold = false;
    m_vTrackPosition = V3();
    m_vTrackUp = m_vUp = V3::get_up();
    m_vTrackForward = m_vForward = m_vLookAhead = V3::get_forward();
    // The bounds are wide open until MoveAlongTrack reads real ones from the track, so up to then
    // the clamps let practically any offset through.
    m_vBounds = V4(-kMaxFloat, kMaxFloat, -kMaxFloat, kMaxFloat);
    // A negative time means not running. MoveAlongTrack tests both with >= 0, so resetting them to
    // 0 would hold the character and suspend its zones.
    m_fZoneSuspendTime = m_fHoldTime = -1.0f;
    m_bHoldKeepsOffset = m_bPoseDirty = m_bHoldFollowsAnchor = m_bHoldUsesTrackSpeed = false;
    m_hHoldDriver = nullptr;
    m_hHoldAnchor = nullptr;
    m_vHoldPosition = V3(), m_vHoldUp = V3::get_up(), m_vHoldForward = V3::get_forward(), m_vHoldOffset = V3();

    m_vOffsetDelta = V2();
    m_fLeanTargetOffset = 0.0f, m_bLeanTowardsOffset = false;
    m_fShiftTime = m_fShiftTo = m_fShiftFrom = m_fShiftDuration = 0.0f, m_bShifting = false, m_hShiftCurve = nullptr;
    m_fRiseTime = m_fRiseTo = m_fRiseFrom = m_fRiseDuration = 0.0f, m_bRising = false, m_hRiseCurve = nullptr;
    m_fShiftMoveScale = m_fRiseMoveScale = 1.0f;
    m_fPushTime = m_fPushFrom = m_fPushTo = m_fPushValue = m_fPushDuration = 0.0f, m_bPushing = false;
    m_fHopTime = m_fHopAmount = m_fExtraLateralOffset = 0.0f, m_bHopping = false;
    m_fSwerveSide = 0.0f, m_bSwerving = false;
    m_fGroundHeight = m_fPosedGroundHeight = m_fSurfaceHeight = m_fPosedSurfaceHeight = 0.0f;
    m_bSurfaceTiltActive = false, m_vSurfaceOffset = V3(), m_qSurfaceRoll = Q::get_identity();
    m_fWallStep = m_fWallOffset = 0.0f;
    m_fTargetLateralOffset = m_fTargetHeightOffset = m_fLateralOffset = m_fHeightOffset = 0.0f;
    m_fLateralVelocity = m_fHeightVelocity = 0.0f;

    if (m_hBodyNode)
    {
        // Squash scale and lean live on the body's transform, so clearing the fields above is not
        // enough to undo them.
        Ref<Z::Transform> body = m_hBodyNode->m_hTransform;
        body->set_localScale(V3::get_one());
        body->set_localPosition(V3());
        body->set_localRotation(Q::get_identity());
    }
    m_qBodyTurn = Q::get_identity();
    m_hSidePlane = Z::Plane();
    m_qRotation = Q::get_identity();

    ClearBursts();
    // MoveAlongTrack sets OnSegment to true for character 0, so it is cleared here even when the
    // animators are kept.
    if (m_iIndex == 0)
    {
        if (m_hModel && m_hModel->m_hAnimator)
            m_hModel->m_hAnimator->SetBool((*s_hParameterHashes)[3], false);
        if (m_hRig && m_hRig->m_hAnimator)
            m_hRig->m_hAnimator->SetBool((*s_hParameterHashes)[3], false);
    }
    if (m_hRig)
    {
        if (m_hRig->m_hFx)
            m_hRig->m_hFx->Reset(false, false, 0.0f);
        for (Ref<Z::ParticleSystem> trail : {m_hRig->m_hTrailLeft, m_hRig->m_hTrailRight})
            if (trail)
                trail->Clear();
    }
    ResetSounds();
    if (m_hRig && m_hRig->m_hResetSystems)
        for (int32_t i = 0; i < m_hRig->m_hResetSystems->get_Length(); ++i)
            if (Ref<Z::ParticleSystem> p = (*m_hRig->m_hResetSystems)[i])
                p->Clear();
}

void Character::ResetSounds()
{
    m_iPrevWindLoop = m_iWindLoop = -1;
    m_iSoundSet = 0;
    m_fGroupVolume = 1.0f;
    m_fLoopA = m_fLoopB = m_fEngineLevel = m_fLoopC = 0.0f;
    m_fModelLoopVolume = 1.0f;
    m_fLoopD = m_fSecondLoopLevel = 0.0f;
    m_fRigLoopVolume = 1.0f;
    // Stop also draws a new play order for groups of two or more, so no group carries its old
    // order on.
    for (int32_t i = 0; i < m_hSoundGroups->get_Count(); ++i)
        m_hSoundGroups->get_Item(i)->Stop();
    for (int32_t i = 0; i < std::min(2, m_hLoopsA->get_Count()); ++i)
        StopIfPlaying(m_hLoopsA->get_Item(i));
    for (int32_t i = 0; i < m_hLoopsD->get_Count(); ++i)
        StopIfPlaying(m_hLoopsD->get_Item(i));
    // Going through SetLoopVolume brings the source's volume to 0 as well, so no old level is left
    // on it.
    for (Source s : {m_hModelLoopA, m_hModelLoopB, m_hRigLoopA, m_hRigLoopB})
        SetLoopVolume(s, 0.0f);
    for (Sources list : {m_hEngineLoops, m_hWindLoops})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            SetLoopVolume(list->get_Item(i), 0.0f);
}

void Character::ClearBursts()
{
    if (!m_bRigPartActive || !m_hRig)
        return;
    for (ParticleList list : {m_hRig->m_hBurstSystemsA, m_hRig->m_hBurstSystemsB})
        if (list)
            for (int32_t i = 0; i < list->get_Count(); ++i)
                if (Ref<Z::ParticleSystem> p = list->get_Item(i))
                    p->Clear(true);
}

// Silences the sounds as well as the glow, which the name does not tell; with keep set it does
// nothing.
void Character::ResetGlow(bool keep)
{
    if (keep)
        return;
    ResetSounds();
    SetGlow(0.0f, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

void Character::ApplyCheckpoint(Ref<CheckpointRecord> checkpoint, bool keepState)
{
    // The old track is dropped first, so a character that leaves through the early return below
    // does not go on following the last level.
    m_hTrack = nullptr;
    m_hReader.SetTrack(nullptr);
    m_hCheckpoint = checkpoint;
    // The record's slot state is this character's entry: the slot's lead
    // flag and kept state, its shown flag for model and rig (a shown rig
    // starts without its effect), its two animator states and its fade as
    // the rig effect's override.
    Ref<PlayerCheckpointState> entry;
    const bool found = checkpoint && checkpoint->playerStates->TryGetValue(m_iIndex, &entry) && entry;
    // The animators are kept only when both the caller and the entry's flag ask for it; either one
    // alone still gives the full reset.
    const bool keep = found && keepState && entry->secondFlag;
    Reset(keep);
    Ref<CharacterFx> modelFx = m_hModel ? m_hModel->m_hFx : nullptr;
    if (!found)
    {
        // This hides the rig's renderers too, since the rig shows only on an active character. The
        // true merely keeps the rig's effect and light colour from being reset.
        SetVisibility(false, true);
        if (modelFx)
            modelFx->Reset(false, false, 0.0f);
        return;
    }
    m_bUseLeadRoute = entry->followsMainPlayer;
    Ref<LevelTrack> track;
    // Without a track for this slot m_hTrack stays null, and MoveAlongTrack then returns at once.
    if (checkpoint->playerTracks->TryGetValue(m_iIndex, &track))
        m_hTrack = track;
    m_hReader.SetTrack(m_hTrack);
    if (!keep)
    {
        SetVisibility(entry->shown, entry->shown);
        if (modelFx)
            modelFx->Reset(false, false, 0.0f);
        // Runs after SetVisibility, which resets the same effect for a hidden rig, so the state
        // set here is the one that stays.
        if (Ref<CharacterFx> rigFx = m_hRig ? m_hRig->m_hFx : nullptr)
        {
            if (entry->fading)
                rigFx->Reset(entry->fadeTarget, true, entry->fadeProgress);
            else
                rigFx->Reset(!entry->shown, false, 0.0f);
        }
        // A hash of -1 means there is no state to play. After Play, the tiny update puts the
        // animator into the pose for the given time right away.
        auto play = [](Ref<Z::Animator> a, int32_t hash, float time) {
            if (!a || hash == -1)
                return;
            a->Play(hash, 0, time);
            a->Update(kSmallestFloat);
        };
        if (m_hModel)
            play(m_hModel->m_hAnimator, entry->baseStateHash, entry->baseStateTime);
        if (m_hRig)
            play(m_hRig->m_hAnimator, entry->secondStateHash, entry->secondStateTime);
    }
    if (m_hModelNode)
    {
        // The model goes back to the body's centre even when its animators are kept.
        m_hModelNode->m_hTransform->set_localRotation(Q::get_identity());
        m_hModelNode->m_hTransform->set_localPosition(V3());
        m_hModelNode->m_hTransformState->m_rotation = Q::get_identity();
        m_hModelNode->m_hTransformState->m_position = V3();
    }
    // Off the tracks the character stands where its slot's entry puts it:
    // nothing moves it along a track afterwards.
    if (checkpoint->trackMode == 1 && m_hRootNode)
    {
        // The start offset is written to the node, to its state record and to the engine
        // transform, so that none of them still holds the old place.
        m_hRootNode->m_localPosition = entry->startOffset;
        if (m_hRootNode->m_hTransformState)
            m_hRootNode->m_hTransformState->m_position = entry->startOffset;
        m_hRootNode->m_hTransform->set_localPosition(entry->startOffset);
    }
}

void Character::SetVisibility(bool active, bool rigVisible)
{
    m_bActive = active;
    // The rig shows only when both arguments are true. The renderers follow these two flags, while
    // the effect and light at the end go by rigVisible alone.
    m_bRigVisible = active && rigVisible;
    // A hidden model is centred again, so it does not come back at an old offset.
    if (!active && m_hModelNode)
    {
        m_hModelNode->m_hTransform->set_localRotation(Q::get_identity());
        m_hModelNode->m_hTransform->set_localPosition(V3());
        m_hModelNode->m_hTransformState->m_rotation = Q::get_identity();
        m_hModelNode->m_hTransformState->m_position = V3();
    }
    for (int32_t i = 0; i < m_hModelRenderers->get_Count(); ++i)
        if (Ref<Z::Renderer> r = m_hModelRenderers->get_Item(i))
            r->set_enabled(m_bActive);
    for (int32_t i = 0; i < m_hRigRenderers->get_Count(); ++i)
        if (Ref<Z::Renderer> r = m_hRigRenderers->get_Item(i))
            r->set_enabled(m_bRigVisible);
    if (!rigVisible && m_hRig)
    {
        if (m_hRig->m_hFx)
            m_hRig->m_hFx->Reset(true, false, 0.0f);
        if (m_hRig->m_hLight)
            m_hRig->m_hLight->set_color(Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

void Character::SetModelEuler(V3 euler)
{
    m_hModelNode->m_hTransform->set_localEulerAngles(euler);
}

void Character::SetPoseScale(float v)
{
    m_fPoseScale = Z::Mathf::Clamp01(v);
}

void Character::SetGlow(float intensity, Z::Color colour)
{
    if (!m_hRig || !m_hRig->m_hLight)
        return;
    Ref<Z::Light> light = m_hRig->m_hLight;
    const float effect = m_hRig->m_hFx ? m_hRig->m_hFx->GetBlend() : 0.0f;
    // The colour is set even when the intensity below comes out as 0, for a hidden rig for
    // example.
    light->set_color(colour);
    // The effect's blend takes light away: intensity 2 at blend 0.25 gives 1.5, and at blend 1 the
    // light is out.
    light->set_intensity(m_bRigVisible ? (1.0f - effect) * intensity : 0.0f);
    // Adds the jitter to the stored base angles and not to the current ones, so it does not build
    // up from call to call.
    light->get_transform()->set_localEulerAngles(m_vRigPartEuler + m_vJitter);
    if (m_hRigPartBlock)
    {
        const float glow = m_hRig->m_hGlowCurve ? m_hRig->m_hGlowCurve->Evaluate(effect) : 1.0f;
        // Reads the intensity back from the light, so the glow already includes the effect's blend
        // and a hidden rig. It is limited to 1 before the curve's factor: 1.5 with a factor of 0.5
        // gives 0.5.
        const float k = Z::Mathf::Clamp01(light->get_intensity()) * glow;
        m_hRigPartBlock->SetColor(ShaderPropertyIds::Get(kGlowEntry), Z::Color(k, k, k, k));
    }
}

void Character::SetTint(Z::Color colour)
{
    // Tints model and rig together; blocks in the extra list are not touched.
    for (Blocks list : {m_hModelBlocks, m_hRigBlocks})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            list->get_Item(i)->SetColor(ShaderPropertyIds::Get(kTintEntry), colour);
}

Z::Color Character::GetTint()
{
    // The first model block speaks for the rest, as SetTint writes one colour to them all. Without
    // model blocks the result is transparent black.
    return m_hModelBlocks->get_Count() > 0 ? m_hModelBlocks->get_Item(0)->GetColor(ShaderPropertyIds::Get(kTintEntry)) : Z::Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void Character::SetOnBlocks(Blocks blocks, int32_t entry, float value)
{
    for (int32_t i = 0; i < blocks->get_Count(); ++i)
        blocks->get_Item(i)->SetFloat(ShaderPropertyIds::Get(entry), value);
}

void Character::SetFadeA(float v)
{
    SetOnBlocks(m_hModelBlocks, kFadeEntryA, v);
}

void Character::SetFadeB(float v)
{
    SetOnBlocks(m_hModelBlocks, kFadeEntryB, v);
}

void Character::StartLateralShift(Curve curve, float to, float duration)
{
    m_hShiftCurve = curve;
    // Starts from the present offset, so a new shift joins on without a jump even while another
    // one is running.
    m_fShiftFrom = m_fLateralOffset;
    m_fShiftTo = to;
    m_fShiftDuration = duration;
    m_fShiftTime = 0.0f;
    m_bShifting = true;
    // A timed shift takes over from the lean and the push.
    m_bLeanTowardsOffset = false;
    m_bPushing = false;
}

void Character::StartPush(float to, float duration)
{
    m_bPushing = true;
    m_fPushTime = 0.0f;
    // The running value begins at the present offset too, so a read before the first step does not
    // give an old push's value.
    m_fPushFrom = m_fPushValue = m_fLateralOffset;
    m_fPushTo = to;
    m_fPushDuration = duration;
}

void Character::SetTargetLateralOffset(float v, bool immediate)
{
    // The target is stored already clamped, so the immediate case cannot put the character outside
    // the bounds.
    m_fTargetLateralOffset = ClampLateral(v);
    if (immediate)
        m_fLateralOffset = m_fTargetLateralOffset;
}

void Character::SetTargetHeightOffset(float v, bool immediate)
{
    // The z and w of the bounds limit height as x and y limit the sides, each drawn in by the
    // radius: bounds 0 to 5 with radius 0.42 allow 0.42 to 4.58.
    m_fTargetHeightOffset = Z::Mathf::Clamp(v, m_vBounds.z + m_fRadius, m_vBounds.w - m_fRadius);
    if (immediate)
        m_fHeightOffset = m_fTargetHeightOffset;
}

float Character::ClampLateral(float x)
{
    const float lo = m_vBounds.x, hi = m_vBounds.y, r = m_fRadius;
    // In a gap narrower than the character the two limits would cross, so the middle is used: 0 to
    // 0.6 with radius 0.42 gives 0.3. Bounds of -3 to 3 clamp to -2.58 and 2.58.
    if (std::fabs(lo - hi) < 2.0f * r)
        return lo + (hi - lo) * 0.5f;
    return Z::Mathf::Clamp(x, lo + r, hi - r);
}

float Character::DecayTrackTimeOffset(float offset, float timeScale, float dt)
{
    if (offset == 0.0f)
        return offset;
    // Track time multiplied by the time scale is distance, so the offset shrinks by 2 units of
    // distance a second on any track. With scale 20 and dt 0.1 the step is 0.01, and 0.05 becomes
    // 0.04. The max and min stop it at exactly 0.
    const float step = (2.0f / timeScale) * dt;
    return offset > 0.0f ? std::max(offset - step, 0.0f) : std::min(offset + step, 0.0f);
}

// Blends between the world's axes and the track's: with both blends at 0 the result is no
// rotation, and with both at 1 it is the track's own frame.
Q Character::BlendedFrame(V3 trackUp, V3 forward, float upBlend, float forwardBlend, V3* lookOut, V3* upOut)
{
    const V3 n = V3::Normalize(V3::Slerp(V3::get_up(), trackUp, upBlend));
    // Turns the forward direction by the same amount as the up axis, so the direction keeps its
    // relation to the surface. The next line removes what is left along the up axis, which puts
    // the two at right angles.
    const V3 w = Q::FromToRotation(trackUp, n) * forward;
    const V3 f = V3::Normalize(w - n * V3::Dot(w, n));
    const V3 look = V3::Normalize(V3::Slerp(V3::get_forward(), f, forwardBlend));
    *lookOut = look;
    *upOut = n;
    // The look direction is kept exactly, while the up axis only steers the roll, as the blend
    // towards world forward may have brought the two out of square again.
    return Q::LookRotation(look, n);
}

// Works in stages: hold, zone and segment choice, track sample, ground probe, look-ahead, and last
// the pose. A placement goes through to the pose, while an ordinary step stops before it unless
// m_bPoseDirty is set.
void Character::MoveAlongTrack(bool placement, bool hasTilt, V3 tilt, int32_t zoneOverride, float dt, float t0, float forwardBlend, float upBlend)
{
    InitClass();
    if (!m_hCheckpoint || !m_hTrack || m_bExternallyDriven)
        return;
    m_hReader.SetTrack(m_hTrack);
    if (Reader::IsMirrorMode(m_eReaderMode))
        m_hReader.SetMirror(m_eReaderMode, m_vMirrorPivot, m_vMirrorNormal);
    else
        m_hReader.SetMode(m_eReaderMode);

    if (m_fHoldTime >= 0.0f)
    {
        // Makes the first step after the hold write the full pose, even when that step is not a
        // placement.
        m_bPoseDirty = true;
        m_bOnSegment = m_bSurfaceTiltActive = false;
        m_qSurfaceRoll = Q::get_identity();
        m_vSurfaceOffset = V3();
        m_fGroundHeight = m_fPosedGroundHeight = m_fSurfaceHeight = m_fPosedSurfaceHeight = 0.0f;
        // The track time stands still while held; the first step after the
        // hold takes its speed from the time this step would have had, not
        // from the whole held span in one step.
        m_fHeldStepTime = m_fTrackTimeOffset + t0;
        m_bLeavingHold = true;
        // Without an anchor the stored hold pose takes the place of the track's values; with one
        // they are left as they are here.
        if (!m_hHoldAnchor)
        {
            m_vTrackPosition = m_vHoldPosition;
            m_vTrackUp = m_vUp = m_vHoldUp;
            m_vTrackForward = m_vForward = m_vHoldForward;
        }
        return;
    }
    // Character 0's offset is fitted to the track's bounds before it serves to look up zones and
    // ground below.
    if (m_iIndex == 0 && placement)
    {
        m_vBounds = m_hTrack->EvaluateBounds(t0);
        m_fTargetLateralOffset = m_fLateralOffset = ClampLateral(m_fLateralOffset);
    }

    float t = m_fTrackTimeOffset + t0;
    // A placement takes the current time as the previous one, so rate and track speed come out as
    // 0 and not as a leap from the old place.
    const float prev = placement ? t : m_fTrackTime;
    m_fPrevTrackTime = prev;
    m_fTrackTime = m_fSegmentTime = t;
    const float from = m_bLeavingHold && !placement ? m_fHeldStepTime : prev;
    m_bLeavingHold = false;
    // The lower limit keeps a dt of 0 from making 0 / 0; with no change in track time the rate is
    // then simply 0.
    const float rate = (t - from) / std::max(dt, kSmallestFloat);
    const float s = m_hTrack->GetTimeScale();
    m_fTrackSpeed = rate * s;
    // On the lead route the character reads the zones and segments of route 0 and not those of its
    // own index.
    const int32_t route = m_bUseLeadRoute ? 0 : m_iIndex;
    // The time t was taken before this, so the step still uses the old offset and the next one
    // gets the smaller.
    m_fTrackTimeOffset = DecayTrackTimeOffset(m_fTrackTimeOffset, s, dt);

    bool landed = false;
    if (m_bZonesDisabled || m_fZoneSuspendTime >= 0.0f)
    {
        // Zone -1 stands for the plain track without a zone.
        m_iZone = -1;
        m_bOnSegment = false;
    }
    else
    {
        if (zoneOverride != -1)
            m_iZone = zoneOverride;
        bool landedInZone = false;
        if (m_bOnSegment)
        {
            // While a segment carries the character, u is the current time mapped by that segment,
            // and the zone search uses it. The position p is still taken on the path at t.
            const float u = m_hTrack->RemapSegmentTime(route, m_iZone, t);
            m_fSegmentTime = u;
            const int32_t z = m_hTrack->FindZone(route, false, true, u, m_fLateralOffset);
            const V3 p = m_hTrack->GetPathPosition(route, m_iZone, m_iZone == -1, t, m_fLateralOffset);
            // Both must hold: another zone lies at the remapped time, and the path has come down
            // to that zone's surface. Until then the character stays on the segment.
            if (z != m_iZone && m_hTrack->IsOnOrBelowZoneSurface(z, p))
            {
                // The jump from t to u is moved into the time offset, so later steps go on from
                // the landing place while the offset decays. With t = 0.50 and u = 0.52 the offset
                // grows by 0.02, and the track time becomes 0.52.
                const float j = u - t;
                m_fTrackTimeOffset += j;
                m_fTrackTime += j;
                m_fSegmentTime = m_fTrackTime;
                t += j;
                m_iZone = z;
                m_bOnSegment = false;
                landedInZone = true;
            }
        }
        if (!landedInZone)
        {
            m_bOnSegment = m_hTrack->HasRouteSegment(route, m_iZone, t);
            if (m_bOnSegment)
            {
                // In spite of its name, landed is true while a segment carries the character, and
                // it stays false in the step that comes down into a zone.
                landed = true;
            }
            else
            {
                // Without a segment in the current zone the zone is looked up afresh, and the
                // segment question is asked again because the new zone may have one at this same
                // time.
                m_iZone = m_hTrack->FindZone(route, false, m_iZone != -1, t, m_fLateralOffset);
                m_bOnSegment = m_hTrack->HasRouteSegment(route, m_iZone, t);
                landed = m_bOnSegment;
            }
        }
    }

    TrackFrame sample;
    // Zones are also left out of the sample while the character is on a segment that belongs to no
    // zone.
    m_hReader.Sample(TrackFrame::kAll, &sample, route, m_iZone, m_bIgnoreZones || (landed && m_iZone == -1), t, m_fLateralOffset);
    m_vTrackRight = sample.right;
    m_vTrackPosition = sample.position;
    m_vTrackUp = sample.up;
    m_fForwardBlend = forwardBlend;
    m_fUpBlend = upBlend;

    if (hasTilt)
    {
        // The tilt vector carries two things: x and y shift the character within its frame, and z
        // is a roll in degrees about the look direction.
        m_bSurfaceTiltActive = V3::SqrMagnitude(tilt) > 0.0f;
        V3 look, n;
        // Here m_vForward is still the direction of the last pose; this step's sampled direction
        // is taken over further down.
        const Q frame = BlendedFrame(m_vTrackUp, m_vForward, m_fUpBlend, m_fForwardBlend, &look, &n);
        m_vSurfaceOffset = frame * V3(tilt.x, tilt.y, 0.0f);
        m_vTrackPosition = m_vTrackPosition + m_vSurfaceOffset;
        m_qSurfaceRoll = Q::AngleAxis(tilt.z, look);
    }
    else
    {
        m_bSurfaceTiltActive = false;
        m_qSurfaceRoll = Q::get_identity();
        m_vSurfaceOffset = V3();
    }
    m_vTrackForward = sample.forward;

    if (m_bOnSegment)
    {
        m_fGroundHeight = m_fSurfaceHeight = 0.0f;
    }
    else
    {
        const float g0 = m_fGroundHeight;
        Z::RaycastHit hit;
        // The ray starts 5 units above the track point and is 10 long, so it finds ground from 5
        // above to 5 below. A hit at distance 4.7 gives a height of 0.3.
        const V3 origin = m_vTrackPosition + m_vTrackRight * m_fLateralOffset + m_vTrackUp * 5.0f;
        const int32_t layer = Z::LayerMask::NameToLayer(Str(kGroundLayer));
        if (layer >= 0 && Z::Physics::Raycast(origin, -m_vTrackUp, &hit, 10.0f, 1 << layer))
        {
            m_fGroundHeight = 5.0f - hit.get_distance();
            // The ground's normal replaces the track's up only within 30 degrees, so a steep face
            // under the ray does not tip the character over.
            if (V3::Angle(m_vTrackUp, hit.get_normal()) < 30.0f)
                m_vTrackUp = hit.get_normal();
        }
        else
        {
            m_fGroundHeight = 0.0f;
        }
        if (m_iIndex == 0)
        {
            const float rise = m_fGroundHeight - g0;
            // A change of more than 0.04 since the last step plays a step animation on layer 2.
            // Segments store a height of 0, so coming down from one onto raised ground counts as a
            // step up.
            const char* state = rise > 0.04f ? kStepUpState : rise < -0.04f ? kStepDownState : nullptr;
            if (state)
                for (Ref<Z::Animator> a : {m_hModel ? m_hModel->m_hAnimator : nullptr, m_hRig ? m_hRig->m_hAnimator : nullptr})
                    if (a)
                        a->CrossFadeInFixedTime(Str(state).Get(), 0.08f, 2);
        }
    }
    // Looks 0.12 seconds ahead at the present rate.
    float lookAheadTime = t + rate * 0.12f;
    m_vLookAhead = m_hReader.GetDirection(lookAheadTime);

    // An ordinary step ends here: the sampled track values are new, while the posed copies, the
    // root and the lean are untouched.
    if (!placement && !m_bPoseDirty)
    {
        m_bPoseDirty = false;
        return;
    }
    m_vRight = m_vTrackRight;
    m_vUp = m_vTrackUp;
    m_vForward = m_vTrackForward;
    m_fPosedGroundHeight = m_fGroundHeight;
    if (!m_bOnSegment && !m_bSurfaceTiltActive)
    {
        float h = 0.0f;
        // When the measurement fails, the earlier surface height stays in use.
        if (m_hTrack->MeasureSurfaceHeight(m_iIndex, m_iZone, false, &h, t, m_fLateralOffset, m_vTrackPosition + m_vTrackRight * m_fLateralOffset, m_vUp))
            m_fSurfaceHeight = h;
    }
    m_fPosedSurfaceHeight = m_fSurfaceHeight;

    V3 look, n;
    m_qRotation = BlendedFrame(GetTrackUp(), m_vForward, m_fUpBlend, m_fForwardBlend, &look, &n);
    Ref<Z::Transform> root = m_hRootNode->m_hTransform;
    root->set_localRotation(m_qRotation);
    // The root's up axis is read after its new rotation was set, so the heights follow the blended
    // frame. The lateral offset goes along the track's right instead.
    V3 position = m_vTrackPosition + root->get_up() * (m_fHeightOffset + m_fPosedGroundHeight + m_fPosedSurfaceHeight) + GetTrackRight() * m_fLateralOffset;
    m_hRootNode->m_hTransformState->m_position = position;
    root->set_localPosition(position);
    // The plane stands upright through the character with its normal to the left, so points on the
    // left have a positive distance.
    m_hSidePlane = Z::Plane(-root->get_right(), position);

    // A placement has no rate of its own: it looks ahead by the track speed
    // the checkpoint recorded for this character.
    Ref<PlayerCheckpointState> entry;
    // Dividing the recorded distance rate by the time scale gives track time per second, the
    // reverse of how m_fTrackSpeed is made. A rate of 20 on a scale of 400 adds 0.05 * 0.12, or
    // 0.006, to t.
    if (placement && m_hCheckpoint->playerStates->TryGetValue(m_iIndex, &entry) && entry)
        lookAheadTime = t + entry->distanceRate / std::max(s, kSmallestFloat) * 0.12f;
    m_vLookAhead = m_hReader.GetDirection(lookAheadTime);
    const float d = m_hSidePlane.GetDistanceToPoint(position + m_vLookAhead);
    // A look-ahead 0.1 to one side already gives the full lean of 48 * 0.4, which is 19.2 degrees.
    // With d = 0.05, a bend to the left, the lean is -9.6.
    const float lean = Z::Mathf::Clamp(d / -0.1f, -1.0f, 1.0f) * 48.0f * 0.4f;
    m_fLean = m_fLeanAngle = lean;
    // Dividing by 19.2 brings the lean back to the range -1 to 1 before the steering is added, so
    // the two 0.4 and 48 factors above and this number must change together.
    if (m_hModel && m_hModel->m_hAnimator)
        m_hModel->m_hAnimator->SetFloat(s_iLeanHash, Z::Mathf::Clamp(m_fSteer + lean / 19.2f, -1.0f, 1.0f));
    // Replaces the whole local rotation, so the turn gathered by TurnBody has to be multiplied in
    // again.
    m_hBodyNode->m_hTransform->set_localRotation(Q::Euler(0.0f, 0.0f, -m_fLeanAngle) * m_qBodyTurn);

    if (m_bOnSegment)
    {
        m_hTrack->GetSegmentProgress(route, m_iZone, m_hSegmentProgress, t);
        for (Ref<Z::Animator> a : {m_hModel ? m_hModel->m_hAnimator : nullptr, m_hRig ? m_hRig->m_hAnimator : nullptr})
            if (a)
            {
                // The OnSegment flag is written for character 0 only, whereas the segment's
                // progress goes to the animators of any character.
                if (m_iIndex == 0)
                    a->SetBool((*s_hParameterHashes)[3], true);
                a->SetFloat(s_iSegmentHash, m_hSegmentProgress->value);
            }
    }
    for (Ref<Z::Animator> a : {m_hModel ? m_hModel->m_hAnimator : nullptr, m_hRig ? m_hRig->m_hAnimator : nullptr})
        if (a)
            a->Update(kSmallestFloat);
    m_bPoseDirty = false;
}

void Character::TurnBody(Q turn)
{
    // The turn is kept in the field and also applied to the transform, so it shows now and
    // survives the next pose.
    m_qBodyTurn = m_qBodyTurn * turn;
    Ref<Z::Transform> body = m_hBodyNode->m_hTransform;
    body->set_localRotation(body->get_localRotation() * turn);
}

void Character::StartSquash(bool inverted, float amount)
{
    Curve curve = m_hModel ? m_hModel->m_hPulseCurve : nullptr;
    // A curve without keys has no last key to take the duration from, so no squash starts.
    if (!curve || curve->get_length() == 0)
        return;
    m_fSquashTime = 0.0f;
    m_fSquashAmount = amount;
    // The squash lasts until the time of the curve's last key.
    m_fSquashDuration = curve->get_Item(curve->get_length() - 1).m_Time;
    m_bSquashActive = true;
    m_bSquashInverted = inverted;
}

void Character::UpdateSquash(float dt, float)
{
    if (!m_bSquashActive)
        return;
    m_fSquashTime += dt;
    // The model and its curve are used unchecked, because StartSquash sets the active flag only
    // after finding both.
    const float c = m_hModel->m_hPulseCurve->Evaluate(m_fSquashTime) * m_fSquashAmount;
    Ref<Z::Transform> body = m_hBodyNode->m_hTransform;
    // Width and height go opposite ways: c = 0.2 gives 1.2, 0.8, 1.2, and inverted 0.8, 1.2, 0.8.
    body->set_localScale(m_bSquashInverted ? V3(1.0f - c, 1.0f + c, 1.0f - c) : V3(1.0f + c, 1.0f - c, 1.0f + c));
    if (m_fSquashTime > m_fSquashDuration)
    {
        m_bSquashActive = false;
        // Sets the scale back to exactly one, so a curve that does not end at 0 leaves no lasting
        // stretch.
        body->set_localScale(V3::get_one());
    }
}

void Character::UpdateTrails(float dt)
{
    if (m_hModel)
        m_hModel->UpdateLimbs();
    if (!m_hRig || !m_hRig->m_hTrailLeft || !m_hRig->m_hTrailRight)
        return;
    // The trails are wanted only from a visible rig that is not on a segment.
    const float towards = m_bRigVisible && !m_bOnSegment ? 1.0f : 0.0f;
    // Fades over a twelfth of a second: at 60 steps a second each one moves 0.2, so on to off
    // takes five steps.
    m_fFactorD = Z::Mathf::Clamp01(MoveTowards(m_fFactorD, towards, dt * 12.0f));
    const float effect = m_hRig->m_hFx ? m_hRig->m_hFx->GetBlend() : 0.0f;
    struct Trail
    {
        Ref<Z::ParticleSystem> system;
        float side;
        float velocity;
    };
    // The left trail takes factor B and the right one factor A, with a different base velocity for
    // each side.
    const Trail trails[2] = {{m_hRig->m_hTrailLeft, m_fFactorB, -2.0f}, {m_hRig->m_hTrailRight, m_fFactorA, -2.5f}};
    const Q rootRotation = m_hRootNode ? m_hRootNode->m_hTransform->get_rotation() : Q::get_identity();
    for (const Trail& t : trails)
    {
        // The factors are multiplied, so any one at 0 stops the emission. The effect's blend does
        // so from 0.5 on, and a side speed of 1 leaves a quarter of the rate.
        t.system->get_emission().set_rateOverTimeMultiplier(t.side * m_fForwardSpeed * 60.0f * m_fFactorC * m_fFactorD *
                                                            Z::Mathf::Clamp01(1.0f - 2.0f * effect) * (1.0f - std::fabs(m_fSideSpeed * 0.75f)));
        t.system->get_velocityOverLifetime().set_z(Z::ParticleSystem::MinMaxCurve(t.velocity * m_fForwardSpeed * (1.0f - std::fabs(m_fSideSpeed * 0.25f))));
        t.system->get_forceOverLifetime().set_xMultiplier(m_fSideSpeed * -7.0f);
        t.system->get_transform()->set_rotation(rootRotation);
        // Advances the particles by dt without a restart, so they keep to the character's own time
        // step.
        t.system->Simulate(dt, false, false, false);
    }
}

void Character::Prepare()
{
    Reset(false);
    if (m_hModel)
        m_hModel->UpdateLimbs();
    // Asks for the clip data ahead of time, so the first play of a sound need not wait for it. The
    // lists are those that BuildAudio filled.
    for (Source s : {m_hModelLoopA, m_hModelLoopB, m_hRigLoopA})
        LoadClipData(s);
    for (int32_t i = 0; i < std::min(2, m_hLoopsA->get_Count()); ++i)
        LoadClipData(m_hLoopsA->get_Item(i));
    LoadClipData(m_hRigLoopB);
    for (Sources list : {m_hEngineLoops, m_hWindLoops, m_hLoopsD})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            LoadClipData(list->get_Item(i));
    for (int32_t g = 0; g < m_hSoundGroups->get_Count(); ++g)
        for (int32_t i = 0; i < m_hSoundGroups->get_Item(g)->m_hSources->get_Count(); ++i)
            LoadClipData(m_hSoundGroups->get_Item(g)->m_hSources->get_Item(i));
}

Ref<GameSessionState> Character::GetSession()
{
    return Services::GetSession(m_bAltSession);
}

bool Character::IsFirstOnScreen()
{
    if (m_iIndex != 0)
        return false;
    Ref<GameSessionState> session = GetSession();
    return session != nullptr && session->IsCharacterOnScreen(0);
}

void Character::SetPartValue(bool second, float value)
{
    // A character without that part has no block, and the value is simply dropped.
    if (Block block = second ? m_hRigPartBlock : m_hModelPartBlock)
        block->SetFloat(ShaderPropertyIds::Get(kPartEntry), value);
}

void Character::SetQuietLanding()
{
    // Counts only during an active segment; a call at another time is ignored, and Reset clears
    // the flag.
    if (m_bSegmentActive)
        m_bQuietLanding = true;
}

void Character::LoadClipData(Source source)
{
    if (!source)
        return;
    if (Ref<Z::AudioClip> clip = source->get_clip())
        clip->LoadAudioData();
}

void Character::SetLoopVolume(Source source, float volume)
{
    if (!source)
        return;
    // Volume decides whether the loop runs. It is started only when it is not playing yet, so
    // calling this each frame does not restart the sound.
    if (volume > kLoopThreshold)
    {
        if (!source->get_isPlaying())
            source->Play();
    }
    else if (source->get_isPlaying())
    {
        source->Stop();
    }
    GameUtil::SetAudioVolume(source, volume);
}

void Character::PlayLoopSource(int32_t i)
{
    Source s = m_hLoopsA->get_Item(i);
    // The stop comes before the cue check, so with cues switched off the call still silences the
    // source. The index must lie within the list.
    StopIfPlaying(s);
    if (Services::GetSession(false)->CuesEnabled())
        s->Play();
}

void Character::PlayNextLoopD()
{
    // Goes round the list in turn: with three sources, a counter of 4 plays source 1. The list
    // must not be empty, as a remainder by 0 is undefined.
    m_hLoopsD->get_Item(m_iLoopDCounter % m_hLoopsD->get_Count())->Play();
    ++m_iLoopDCounter;
}

Ref<Z::GameObject> Character::FindRigChild()
{
    return SceneUtil::FindChildByName(m_hRigNode->m_hGameObject, Str(kRigChildName), true);
}
}  // namespace Game

ZERUZ_REGISTER(Game::SoundGroup)
ZERUZ_REGISTER(Game::AudioSettings3D)
ZERUZ_REGISTER(Game::Character)
ZERUZ_REGISTER(Game::HitInfo)
ZERUZ_REGISTER(Game::ExtraCharacter)
