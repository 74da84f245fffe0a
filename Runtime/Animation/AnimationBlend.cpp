// The sampling half of the legacy Animation component: curves of all its
// states' clips bound by path and attribute under its game object, one bound
// curve per distinct curve, weights normalised per layer, values blended and
// written straight into their targets.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectUnregisterCount.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/open_hash_map.h"

// What kind of clip curve an identity came from; the curve arrays hold
// pointers of that kind.
enum LegacyCurveKind : uint8_t
{
    // Rotation curves only; this kind makes the stored pointer an AnimationCurveQuat. The kind,
    // through the bind type it allows in BindCurves, is what the evaluators rely on when they cast
    // the untyped pointer back.
    kLegacyCurveQuaternion,
    // Shared by position, scale and euler curves, each read back as an AnimationCurveVec3.
    kLegacyCurveVector3,
    kLegacyCurveFloat,
};

// The key under which curves of different clips count as one: two clips that animate the same
// path, type, attribute, script and kind share a single bound curve and are blended there.
struct LegacyCurveID
{
    core::string path;
    const RuntimeTypeRecord* type = nullptr;
    core::string attribute;
    // Instance ID of the curve's script reference; the transform curves pass 0.
    int32_t script = 0;
    // Filled in by MakeLegacyCurveID and compared first, so an ID built by hand with another hash
    // would never equal one made there.
    uint32_t hash = 0;
    LegacyCurveKind kind = kLegacyCurveFloat;

    bool operator==(const LegacyCurveID& o) const
    {
        // The cheap integer and pointer tests come before the two string compares, which run only
        // for IDs that already agree on everything else.
        return hash == o.hash && type == o.type && script == o.script && kind == o.kind && path == o.path && attribute == o.attribute;
    }
};

namespace
{
struct LegacyCurveIDHash
{
    size_t operator()(const LegacyCurveID& id) const { return id.hash; }
};
// Maps an ID to its index in the list of distinct curves. That index is also the slot in
// m_BoundCurves and in every state's curve array.
typedef std::unordered_map<LegacyCurveID, size_t, LegacyCurveIDHash> LegacyCurveIDSet;

const int32_t kLegacyTransformClassID = 4;

LegacyCurveID MakeLegacyCurveID(const core::string& path, const RuntimeTypeRecord* type, const char* attribute, int32_t script, LegacyCurveKind kind)
{
    LegacyCurveID id;
    id.path = path;
    id.type = type;
    id.attribute = attribute;
    id.script = script;
    id.kind = kind;
    // Only path and attribute vary the hash; type, script and kind do not enter it. IDs that
    // differ just in those land in the same bucket and are told apart by operator==.
    uint32_t h = ComputeStringHash32(path.c_str(), path.size()) ^ ComputeStringHash32(id.attribute.c_str(), id.attribute.size()) ^
                 uint32_t(kLegacyTransformClassID);
    // Hash values 0 and 1 are never handed out; both become 2.
    id.hash = h < 2 ? 2 : h;
    return id;
}

// Visits every curve of the clip with its identity.
template<class Visit>
void ForEachLegacyClipCurve(AnimationClip& clip, Visit&& visit)
{
    // Rebind walks each clip twice through here, first to collect IDs and then to look them up, so
    // both walks must build identical IDs. The visitor gets an untyped pointer to the curve
    // itself, not a copy, and the ID's kind tells which curve class it is.
    const RuntimeTypeRecord* transform = TypeOf<Transform>();
    for (const QuaternionCurve& c : clip.GetRotationCurves())
        visit(MakeLegacyCurveID(c.path, transform, "m_LocalRotation", 0, kLegacyCurveQuaternion), (void*)&c.curve, c.curve.GetKeyCount(),
            c.curve.GetRange());
    for (const Vector3Curve& c : clip.GetEulerCurves())
        visit(MakeLegacyCurveID(c.path, transform, "m_LocalEuler", 0, kLegacyCurveVector3), (void*)&c.curve, c.curve.GetKeyCount(), c.curve.GetRange());
    for (const Vector3Curve& c : clip.GetPositionCurves())
        visit(MakeLegacyCurveID(c.path, transform, "m_LocalPosition", 0, kLegacyCurveVector3), (void*)&c.curve, c.curve.GetKeyCount(),
            c.curve.GetRange());
    for (const Vector3Curve& c : clip.GetScaleCurves())
        visit(MakeLegacyCurveID(c.path, transform, "m_LocalScale", 0, kLegacyCurveVector3), (void*)&c.curve, c.curve.GetKeyCount(), c.curve.GetRange());
    for (const FloatCurve& c : clip.GetFloatCurves())
        visit(MakeLegacyCurveID(c.path, c.classID, c.attribute.c_str(), c.script.m_InstanceID, kLegacyCurveFloat), (void*)&c.curve, c.curve.GetKeyCount(),
            c.curve.GetRange());
}

bool LegacyIsTransformAttribute(const core::string& a)
{
    return a == "m_LocalRotation" || a == "m_LocalEuler" || a == "m_LocalPosition" || a == "m_LocalScale";
}

// "[slot." name "." component: the material slot, property and component.
bool ParseLegacyMaterialAttribute(const core::string& attribute, LegacyBoundCurve& bc)
{
    // Examples: "_Cutoff" is a float in slot 0, "_Color.g" is component 1 in slot 0, and
    // "[1]._Color.g" is the same component in slot 1. A false return can leave bc partly filled,
    // so the caller has to reset it.
    const char* text = attribute.c_str();
    uint32_t slot = 0;
    if (text[0] == '[')
    {
        const char* dot = std::strchr(text, '.');
        if (dot == nullptr)
            return false;
        // strtol stops at the first character that is not a digit, so "[2." and "[2]." both give
        // slot 2, and a bracket without digits gives slot 0.
        const long v = std::strtol(text + 1, nullptr, 10);
        if (v < 0)
            return false;
        slot = uint32_t(v);
        text = dot + 1;
    }
    // Searched again from the new start of the text, so the dot that ended the slot prefix is not
    // taken for the one before the component.
    const char* dot = std::strchr(text, '.');
    bc.materialSlot = slot;
    if (dot == nullptr || dot[1] == '\0')
    {
        // Without a component the whole remaining text names a float property; a lone trailing dot
        // is cut off, so "_Cutoff." binds the same property as "_Cutoff".
        bc.bound.bindType = kLegacyBindMaterialFloat;
        bc.materialProperty = FastPropertyName(core::string(text, dot != nullptr ? size_t(dot - text) : std::strlen(text)).c_str());
        bc.materialComponent = 0;
        return true;
    }
    bc.materialProperty = FastPropertyName(core::string(text, size_t(dot - text)).c_str());
    const char c = dot[1];
    // The suffix has at least one character here, so the attribute is not empty and back() is
    // valid.
    const char last = attribute.back();
    switch (c)
    {
        case 'r':
            // Only "r" has to stand alone; the other letters are decided by the first character of
            // the suffix.
            if (dot[2] != '\0')
                return false;
            [[fallthrough]];
        case 'x':
            bc.materialComponent = 0;
            break;
        case 'g':
        case 'y':
            bc.materialComponent = 1;
            break;
        case 'b':
        case 'z':
            bc.materialComponent = 2;
            break;
        case 'a':
        case 'w':
            bc.materialComponent = 3;
            break;
        case 'o':
            // Scale and offset share one four-part value: scale x and y are components 0 and 1,
            // offset x and y are 2 and 3. "_MainTex.offset.x" ends in x and gives 2, while
            // "_MainTex.offset.y" gives 3.
            bc.bound.bindType = kLegacyBindMaterialScaleOffset;
            bc.materialComponent = last == 'x' ? 2 : 3;
            return true;
        case 's':
            bc.bound.bindType = kLegacyBindMaterialScaleOffset;
            bc.materialComponent = last == 'x' ? 0 : 1;
            return true;
        default:
            return false;
    }
    bc.bound.bindType = kLegacyBindMaterialComponent;
    return true;
}

// Euler curves hold degrees; the factor is pi / 180, so 90 becomes about 1.5708 radians before the
// conversion in ZXY order.
Quaternionf LegacyEulerDegreesToQuaternion(const Vector3f& degrees) { return EulerToQuaternion(degrees * 0.017453292f, kRotationOrderZXY); }

Quaternionf LegacyNormalizeOrIdentity(const Quaternionf& q)
{
    // A quaternion this short has no usable direction, and dividing by its length would blow up or
    // give NaN, so the identity stands in for it.
    const float m = Magnitude(q);
    return m < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : q * (1.0f / m);
}

// Per-layer normalisation: a layer whose weights reach 1 takes everything,
// lower layers get what a partly weighted higher layer leaves.  States are
// in sorted order; contributes[i] says whether state i drives this curve.
void ComputeLegacyBlendWeights(AnimationState* const* states, size_t count, const bool* contributes, float* weights)
{
    // Sums, group indices and factors live on the stack for up to 32 states; only a longer list
    // goes to the heap. There is at most one group per state, so count + 1 entries are always
    // enough.
    float groupSums[Animation::kMaxActiveStates + 1];
    std::vector<float> bigSums;
    float* sums = groupSums;
    if (count > size_t(Animation::kMaxActiveStates))
    {
        bigSums.assign(count + 1, 0.0f);
        sums = bigSums.data();
    }
    else
        std::fill(groupSums, groupSums + count + 1, 0.0f);
    std::vector<int> groupsBig;
    int groupsSmall[Animation::kMaxActiveStates + 1];
    int* groups = groupsSmall;
    if (count > size_t(Animation::kMaxActiveStates))
    {
        groupsBig.assign(count, 0);
        groups = groupsBig.data();
    }
    // Index of the current layer group. The states arrive with the highest layer first, so group 0
    // is the one that gets its share first.
    int g = 0;
    int32_t previousLayer = count > 0 ? states[0]->GetLayer() : 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Every layer change in the list opens a group, also at a state that
        // does not drive this curve: a lower layer never joins a higher
        // one's group because a state between them animates something else.
        const int32_t layer = states[i]->GetLayer();
        if (layer != previousLayer)
            ++g;
        previousLayer = layer;
        if (contributes[i])
        {
            // groups[i] is written only for contributing states and is read below only for those,
            // so the stack array needs no initial values.
            sums[g] += states[i]->GetWeight();
            groups[i] = g;
        }
    }
    float factors[Animation::kMaxActiveStates + 1];
    std::vector<float> bigFactors;
    float* factor = factors;
    if (count > size_t(Animation::kMaxActiveStates))
    {
        bigFactors.assign(count + 1, 0.0f);
        factor = bigFactors.data();
    }
    // The share not yet claimed by higher layers. Example: a higher layer at 0.25 over a lower one
    // at 1.0 gives factors 1 and 0.75, so the weights come out as 0.25 and 0.75.
    float remaining = 1.0f;
    for (int k = 0; k <= g; ++k)
    {
        // Weights are scaled down only when a layer sums to more than 1: two states at 1.0 each
        // get 0.5, whereas a layer summing to 0.25 keeps that value and leaves the rest to the
        // layers below.
        factor[k] = remaining / std::max(sums[k], 1.0f);
        remaining = remaining - sums[k] * remaining;
        // A layer summing to more than 1 would drive the remainder negative (1 - 2 = -1) and give
        // lower layers negative weights. The negated test also turns NaN into 0.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        weights[i] = contributes[i] ? states[i]->GetWeight() * factor[groups[i]] : 0.0f;
        total += weights[i];
    }
    // The final division makes the weights sum to 1 whenever anything contributes. A lone state at
    // weight 0.3 therefore writes its full value rather than 30 percent of it; fading needs a
    // second state to fade against. Non-contributing states stay at exactly 0, which
    // WriteBoundCurve depends on.
    for (size_t i = 0; i < count; ++i)
        weights[i] = total > 1e-4f ? weights[i] / total : 0.0f;
}

bool LegacyMixingAccepts(const AnimationState& state, Transform* target)
{
    // Maps a transform's instance ID to whether the entry also covers its descendants. A state
    // with no entries drives every transform.
    const std::map<int32_t, bool>& mix = state.GetMixingTransforms();
    if (mix.empty())
        return true;
    if (target == nullptr)
        return false;
    // The transform itself is accepted whatever its flag says; the flag matters only to the
    // transforms below it.
    if (mix.count(target->GetInstanceID()) != 0)
        return true;
    // Climbs to the root looking for an entry that includes children. An ancestor listed with
    // false does not end the search, since one further up may still accept.
    for (Transform* t = target; t != nullptr; t = t->GetParent())
    {
        auto at = mix.find(t->GetInstanceID());
        if (at != mix.end() && at->second)
            return true;
    }
    return false;
}

Transform* FindLegacyTarget(Transform& root, const core::string& path)
{
    // An empty path means the animated game object itself.
    if (path.empty())
        return &root;
    return root.FindRelativeTransformWithPath(path.c_str());
}

// Components that run in the physics step tell the systems that follow
// animated transforms there.
uint64_t LegacyTransformExtraMask(bool animatePhysics)
{
    if (!animatePhysics)
        return 0;
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    return dispatch != nullptr ? dispatch->GetKindMask(kTransformChangeAnimation) : 0;
}

inline float LegacyEvaluateFloat(void* curve, float t) { return static_cast<AnimationCurve*>(curve)->Evaluate(t); }
inline Vector3f LegacyEvaluateVector(void* curve, float t) { return static_cast<AnimationCurveVec3*>(curve)->Evaluate(t); }
inline Quaternionf LegacyEvaluateRotation(void* curve, uint32_t bindType, float t)
{
    // Euler curves are turned into quaternions after evaluation, so the keys are interpolated as
    // angles while states are still blended as rotations.
    if (bindType == kLegacyBindEuler)
        return LegacyEulerDegreesToQuaternion(static_cast<AnimationCurveVec3*>(curve)->Evaluate(t));
    return static_cast<AnimationCurveQuat*>(curve)->Evaluate(t);
}
}  // namespace

void Animation::SortStates()
{
    // Highest layer first, as ComputeLegacyBlendWeights expects: it opens a new group at each
    // layer change and hands the remainder downwards. Within a layer names run in descending
    // order, and the stable sort keeps states of equal name in their present order.
    std::stable_sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return b->GetName() < a->GetName();
    });
    m_Dirty &= ~kResort;
    // The bits of each stateMask are positions in the active list, so a new order must make
    // BuildActiveList compute them again.
    m_ActiveCount = 0;
}

void Animation::BindCurves(const std::vector<LegacyCurveID>& ids)
{
    // Dereferenced below without a test: Rebind calls this only when the game object has a
    // Transform.
    Transform* root = GetGameObject().QueryComponent<Transform>();
    // Entry i belongs to ids[i] for good. A curve that finds no target keeps a default entry
    // instead of being removed, because the states' curve arrays use the same indices.
    m_BoundCurves.assign(ids.size(), LegacyBoundCurve());
    m_AnimatedTransforms.clear();
    std::vector<Transform*> marked;
    bool previousMarked = false;
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const LegacyCurveID& id = ids[i];
        LegacyBoundCurve& bc = m_BoundCurves[i];
        Transform* t = FindLegacyTarget(*root, id.path);
        if (t == nullptr || id.type == nullptr)
            continue;
        if (id.type->persistentTypeID == kClipBuildAnimatorTypeID)
            continue;  // such curves belong to the state-machine animator
        bool bound = false;
        const bool isTransform = id.type->IsDerivedFrom(TypeOf<Transform>());
        if (isTransform && LegacyIsTransformAttribute(id.attribute))
        {
            // Only position, rotation and scale curves drive these; a float
            // curve of the same name stays unbound.
            const LegacyCurveKind wanted = id.attribute == "m_LocalRotation" ? kLegacyCurveQuaternion : kLegacyCurveVector3;
            if (id.kind == wanted)
            {
                bc.bound.bindType = id.attribute == "m_LocalPosition" ? kLegacyBindPosition
                                    : id.attribute == "m_LocalScale"  ? kLegacyBindScale
                                    : id.attribute == "m_LocalRotation" ? kLegacyBindRotation
                                                                        : kLegacyBindEuler;
                bc.bound.targetObject = t;
                // For the transform bind types the target is always a Transform; the casts in
                // Rebind, WriteBoundCurve and AdditivePass rest on that.
                bc.bound.targetAddress = t;
                bound = true;
            }
        }
        else if (id.kind != kLegacyCurveFloat)
            bound = false;
        else if (id.type == TypeOf<GameObject>() && id.attribute == "m_IsActive")
        {
            bc.bound = BoundCurve{nullptr, kBindGameObjectActive, nullptr, t->GetGameObjectPtr()};
            bound = true;
        }
        else if (id.type == TypeOf<Material>())
        {
            // Material curves are bound to the Renderer, not to a material. The material is looked
            // up from the slot at each write, so a changed slot is picked up without a rebind.
            Renderer* renderer = t->GetGameObject().QueryComponent<Renderer>();
            if (renderer != nullptr && ParseLegacyMaterialAttribute(id.attribute, bc))
            {
                bc.bound.targetObject = renderer;
                bound = true;
            }
        }
        else
        {
            const GenericBinding binding = cache.MakeBinding(id.path, id.type, id.script, id.attribute, false);
            bound = cache.BindValue(binding, *t, bc.bound) != nullptr && bc.bound.bindType != kUnbound;
        }
        if (!bound)
        {
            // Drops whatever a failed attempt left behind, such as a slot or bind type from an
            // attribute that was only half parsed.
            bc = LegacyBoundCurve();
            continue;
        }
        // Kept beside the pointer so that Sample can tell whether the object still exists without
        // touching the object's memory.
        bc.targetInstanceID = bc.bound.targetObject != nullptr ? bc.bound.targetObject->GetInstanceID() : 0;
        if (isTransform)
        {
            const bool mark = LegacyIsTransformAttribute(id.attribute) || previousMarked;
            if (mark)
                marked.push_back(t);
            previousMarked = mark;
        }
    }
    m_BoundTargets.clear();
    for (const LegacyBoundCurve& bc : m_BoundCurves)
    {
        if (bc.bound.bindType == kUnbound)
            continue;
        const LegacyBoundTarget target{bc.targetInstanceID, bc.bound.targetObject};
        if (std::find(m_BoundTargets.begin(), m_BoundTargets.end(), target) == m_BoundTargets.end())
            m_BoundTargets.push_back(target);
    }
    // The top-most animated transforms: their hierarchies are queued once.
    if (!marked.empty())
    {
        // Sorted by address only to allow the binary search; the same transform may appear several
        // times, once per curve, without harm.
        std::sort(marked.begin(), marked.end());
        std::vector<Transform*> stack{root};
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            if (std::binary_search(marked.begin(), marked.end(), t))
            {
                // The walk does not go below a marked transform, so no entry lies beneath another.
                // If a hip and its knee are both animated, only the hip is listed.
                m_AnimatedTransforms.push_back(t);
                continue;
            }
            const dynamic_array<Transform*>& children = t->GetChildren();
            // Pushed in reverse so that the stack pops the children in their own order.
            for (size_t k = children.size(); k-- > 0;)
                stack.push_back(children[k]);
        }
    }
}

void Animation::Rebind()
{
    // First pass: gives each distinct curve an index in order of first appearance. The second pass
    // fills each state's array at those indices, so a slot left null there means that the state
    // does not drive the curve.
    std::vector<LegacyCurveID> ids;
    LegacyCurveIDSet set;
    set.reserve(2048);
    for (AnimationState* s : m_States)
    {
        if (s->GetClip() == nullptr)
            continue;
        ForEachLegacyClipCurve(*s->GetClip(), [&](LegacyCurveID&& id, void*, int, std::pair<float, float>) {
            if (set.find(id) == set.end())
            {
                // The ID is copied into the map before it is moved into the list, and ids.size()
                // is read before the push, so the stored value is the index the ID is about to
                // get.
                set.emplace(id, ids.size());
                ids.push_back(std::move(id));
            }
        });
    }
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->QueryComponent<Transform>() != nullptr)
    {
        BindCurves(ids);
        for (AnimationState* s : m_States)
        {
            // Done for states without a clip too, so that every state's array matches the new
            // number of bound curves.
            s->AllocateCurves(ids.size());
            if (s->GetClip() == nullptr)
                continue;
            AnimationState::CurveArray& curves = *s->GetCurves();
            ForEachLegacyClipCurve(*s->GetClip(), [&](LegacyCurveID&& id, void* curve, int keys, std::pair<float, float> range) {
                // A curve without keys or with an infinite or NaN time range cannot be sampled, so
                // its slot is left alone and the state does not count as a contributor.
                // AdditivePass relies on this when it reads key 0.
                if (keys < 1 || !std::isfinite(range.first) || !std::isfinite(range.second))
                    return;
                auto at = set.find(id);
                if (at == set.end())
                    return;
                const LegacyBoundCurve& bc = m_BoundCurves[at->second];
                // Mixing transforms restrict only position, rotation, scale and euler curves;
                // float, material and active-flag curves of the state are used regardless.
                if (bc.bound.bindType >= kLegacyBindPosition && bc.bound.bindType <= kLegacyBindEuler &&
                    !LegacyMixingAccepts(*s, static_cast<Transform*>(bc.bound.targetObject)))
                    return;
                // If a clip holds two curves with the same identity, the later one replaces the
                // earlier.
                curves[at->second] = curve;
            });
        }
    }
    // Without this, an unchanged set of active states would pass the equality test in
    // BuildActiveList, and the new bound curves would keep a stateMask of 0 and never be written.
    m_ActiveCount = 0;
    m_Dirty &= ~kRebind;
}

bool Animation::BuildActiveList()
{
    // Collected locally first, so that a false return leaves m_ActiveStates and the masks matching
    // each other.
    AnimationState* list[kMaxActiveStates];
    int count = 0;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* s = m_States[i];
        // Writing the weight test as a negated comparison rejects NaN as well. Additive states are
        // left to AdditivePass.
        if (s->GetClip() == nullptr || !s->GetEnabled() || !(s->GetWeight() > 1e-4f) || s->GetBlendMode() != kAnimationBlend)
            continue;
        if (count == kMaxActiveStates)
            return false;
        list[count++] = s;
        // The list is full while states remain, so the caller takes the path without masks even if
        // the rest turn out to be inactive. Exactly 32 active states still fit when the last of
        // them is also the last in m_States.
        if (count == kMaxActiveStates && i + 1 < m_States.size())
            return false;
    }
    // The usual case between updates: the same states in the same order, so the masks still hold.
    // Weight changes do not matter here, because Blend computes the weights anew on each call.
    if (count == m_ActiveCount && std::equal(list, list + count, m_ActiveStates))
        return true;
    std::copy(list, list + count, m_ActiveStates);
    m_ActiveCount = count;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        // Bit k is set when active state k has a curve for this slot. With states 0 and 2
        // contributing, the mask is 5. The limit of 32 states is what lets it fit in 32 bits.
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
        {
            const AnimationState::CurveArray* curves = list[k]->GetCurves();
            if (curves != nullptr && c < curves->size() && (*curves)[c] != nullptr)
                mask |= 1u << k;
        }
        m_BoundCurves[c].stateMask = mask;
    }
    return true;
}

void Animation::WriteBoundCurve(LegacyBoundCurve& bc, AnimationState* const* states, const float* weights, size_t stateCount, size_t index,
    Object*& lastAwakeTarget)
{
    const uint32_t type = bc.bound.bindType;
    const uint64_t extra = LegacyTransformExtraMask(m_AnimatePhysics);
    if (type == kLegacyBindPosition || type == kLegacyBindScale)
    {
        // The sum needs no division afterwards, as the weights already add up to 1. A weight other
        // than 0 also guarantees a non-null curve pointer, so the test guards the dereference as
        // well as saving work.
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < stateCount; ++k)
            if (weights[k] != 0.0f)
                sum = sum + LegacyEvaluateVector((*states[k]->GetCurves())[index], states[k]->GetWrappedTime()) * weights[k];
        Transform* t = static_cast<Transform*>(bc.bound.targetObject);
        if (type == kLegacyBindPosition)
            t->SetLocalPositionWithExtra(sum, extra);
        else
            t->SetLocalScaleWithExtra(sum, extra);
        return;
    }
    if (type == kLegacyBindRotation || type == kLegacyBindEuler)
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < stateCount; ++k)
        {
            if (weights[k] == 0.0f)
                continue;
            Quaternionf q = LegacyEvaluateRotation((*states[k]->GetCurves())[index], type, states[k]->GetWrappedTime());
            // q and -q are the same rotation, but adding them with opposite signs cancels out:
            // identity and its negative at 0.5 each would sum to zero. Each is turned to the side
            // of the running sum; the first one meets a zero sum and is kept as it is.
            if (Dot(q, sum) < 0.0f)
                q = -q;
            sum = sum + q * weights[k];
        }
        // The transform stores the rotation normalised: only the identity
        // for a vanishing sum is decided here.
        if (Dot(sum, sum) < 1e-10f)
            sum = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        static_cast<Transform*>(bc.bound.targetObject)->SetLocalRotationWithExtra(sum, extra);
        return;
    }
    // Object references cannot be averaged, so nothing is written for them here.
    if (type < kBindFloat || type == kBindScriptObjectReference || type == kLegacyBindMaterialPPtr || type == kLegacyBindSpritePPtr)
        return;
    float value = 0.0f;
    if (type == kBindFloatToEnum)
    {
        // An average of enum values may name something unrelated: half of 1 and half of 3 would
        // give 2. The state with the largest weight supplies the value alone, and on a tie the
        // earlier one in sorted order wins.
        float best = 1e-4f;
        for (size_t k = 0; k < stateCount; ++k)
            if (weights[k] > best)
            {
                best = weights[k];
                value = LegacyEvaluateFloat((*states[k]->GetCurves())[index], states[k]->GetWrappedTime());
            }
    }
    else
        for (size_t k = 0; k < stateCount; ++k)
            if (weights[k] != 0.0f)
                value += LegacyEvaluateFloat((*states[k]->GetCurves())[index], states[k]->GetWrappedTime()) * weights[k];
    if (type < kLegacyBindMaterialFloat || bc.bound.customBinding != nullptr)
    {
        SetBoundCurveFloatValue(bc.bound, value);
        if (type == kBindFloat || type == kBindFloatToBool || type == kBindFloatToInt || type == kBindFloatToEnum)
        {
            // The object learns of animated fields once per run of writes.
            if (lastAwakeTarget != nullptr && lastAwakeTarget != bc.bound.targetObject)
                lastAwakeTarget->AwakeFromLoad(16);
            // Remembers whom to notify later. The notice goes out when a write to a different
            // object begins; the last object has no such successor, so the callers send its notice
            // after their loop.
            lastAwakeTarget = bc.bound.targetObject;
        }
        return;
    }
    Renderer* renderer = static_cast<Renderer*>(bc.bound.targetObject);
    // Checked at every write, because the renderer's material count can shrink after the curve was
    // bound.
    if (bc.materialSlot >= renderer->GetMaterialCount())
        return;
    Material* material = dynamic_cast<Material*>(Object::IDToPointer(renderer->GetInstantiatedMaterialAt(bc.materialSlot)));
    // Also covers an ID that resolves to an object of another class, for which the dynamic_cast
    // gives null.
    if (material == nullptr)
        return;
    if (type == kLegacyBindMaterialFloat)
        material->SetFloat(bc.materialProperty, value);
    else if (type == kLegacyBindMaterialComponent)
        material->SetColorComponent(bc.materialProperty, bc.materialComponent, value);
    else if (type == kLegacyBindMaterialScaleOffset)
        material->SetTextureScaleAndOffsetComponent(bc.materialProperty, bc.materialComponent, value);
}

void Animation::Blend()
{
    AnimationState* const* states = m_ActiveStates;
    const size_t count = size_t(m_ActiveCount);
    float weights[kMaxActiveStates];
    bool contributes[kMaxActiveStates];
    uint32_t previousMask = 0;
    bool haveWeights = false;
    Object* lastAwakeTarget = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        LegacyBoundCurve& bc = m_BoundCurves[c];
        if (bc.stateMask == 0 || bc.bound.bindType == kUnbound)
            continue;
        // Within one call the weights depend only on which states contribute, so neighbouring
        // curves with the same mask, such as those of one clip, share a single computation.
        if (!haveWeights || bc.stateMask != previousMask)
        {
            for (size_t k = 0; k < count; ++k)
                contributes[k] = (bc.stateMask & (1u << k)) != 0;
            ComputeLegacyBlendWeights(states, count, contributes, weights);
            previousMask = bc.stateMask;
            haveWeights = true;
        }
        WriteBoundCurve(bc, states, weights, count, c, lastAwakeTarget);
    }
    if (lastAwakeTarget != nullptr)
        lastAwakeTarget->AwakeFromLoad(16);
}

void Animation::BlendManyStates()
{
    // Uses the same conditions as BuildActiveList but without a limit on the number of states.
    // Contributors are read from the curve arrays for each curve, since a 32-bit mask could not
    // hold them all.
    std::vector<AnimationState*> states;
    for (AnimationState* s : m_States)
        if (s->GetClip() != nullptr && s->GetEnabled() && s->GetWeight() > 1e-4f && s->GetBlendMode() == kAnimationBlend)
            states.push_back(s);
    std::vector<float> weights(states.size(), 0.0f);
    // A plain bool array, because std::vector<bool> packs its bits and cannot supply the const
    // bool pointer that the weight function takes.
    std::unique_ptr<bool[]> contributes(new bool[states.size() + 1]);
    Object* lastAwakeTarget = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        LegacyBoundCurve& bc = m_BoundCurves[c];
        if (bc.bound.bindType == kUnbound)
            continue;
        bool any = false;
        for (size_t k = 0; k < states.size(); ++k)
        {
            const AnimationState::CurveArray* curves = states[k]->GetCurves();
            contributes[k] = curves != nullptr && c < curves->size() && (*curves)[c] != nullptr;
            any = any || contributes[k];
        }
        if (!any)
            continue;
        ComputeLegacyBlendWeights(states.data(), states.size(), contributes.get(), weights.data());
        WriteBoundCurve(bc, states.data(), weights.data(), states.size(), c, lastAwakeTarget);
    }
    if (lastAwakeTarget != nullptr)
        lastAwakeTarget->AwakeFromLoad(16);
}

void Animation::AdditivePass()
{
    // Adds each state's movement away from its first key onto what the transform holds now, so it
    // has to run after the normal blend has written. Layers and normalisation play no part: each
    // state counts with its own weight, clamped to 0..1.
    std::vector<AnimationState*> states;
    for (AnimationState* s : m_States)
        if (s->GetBlendMode() == kAnimationAdditive && s->GetClip() != nullptr && s->GetEnabled() && s->GetWeight() > 1e-4f)
            states.push_back(s);
    if (states.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        LegacyBoundCurve& bc = m_BoundCurves[c];
        const uint32_t type = bc.bound.bindType;
        // Only transform curves are additive; float and material curves of additive states have no
        // effect.
        if (type < kLegacyBindPosition || type > kLegacyBindEuler)
            continue;
        Transform* t = static_cast<Transform*>(bc.bound.targetObject);
        bool contributed = false;
        if (type == kLegacyBindPosition || type == kLegacyBindScale)
        {
            Vector3f value = type == kLegacyBindPosition ? t->GetLocalPosition() : t->GetLocalScale();
            for (AnimationState* s : states)
            {
                const AnimationState::CurveArray* curves = s->GetCurves();
                if (curves == nullptr || c >= curves->size() || (*curves)[c] == nullptr)
                    continue;
                AnimationCurveVec3* curve = static_cast<AnimationCurveVec3*>((*curves)[c]);
                const float w = std::clamp(s->GetWeight(), 0.0f, 1.0f);
                // Example: with x at 1 in the first key, 3 at the current time and a weight of
                // 0.5, the state adds 1 to the transform's x.
                value = value + (curve->Evaluate(s->GetWrappedTime()) - curve->GetKey(0).value) * w;
                contributed = true;
            }
            // Without a contributor the transform is not written, which avoids a needless change
            // notice.
            if (contributed)
            {
                if (type == kLegacyBindPosition)
                    t->SetLocalPositionWithExtra(value, LegacyTransformExtraMask(m_AnimatePhysics));
                else
                    t->SetLocalScaleWithExtra(value, LegacyTransformExtraMask(m_AnimatePhysics));
            }
            continue;
        }
        Quaternionf rotation = t->GetLocalRotation();
        for (AnimationState* s : states)
        {
            const AnimationState::CurveArray* curves = s->GetCurves();
            if (curves == nullptr || c >= curves->size() || (*curves)[c] == nullptr)
                continue;
            void* curve = (*curves)[c];
            Quaternionf first = type == kLegacyBindEuler ? LegacyEulerDegreesToQuaternion(static_cast<AnimationCurveVec3*>(curve)->GetKey(0).value)
                                                         : static_cast<AnimationCurveQuat*>(curve)->GetKey(0).value;
            // The rotation that leads from the first key to the current pose. The conjugate equals
            // the inverse only for a unit quaternion, hence the normalisation before it.
            Quaternionf delta = Conjugate(LegacyNormalizeOrIdentity(first)) * LegacyEvaluateRotation(curve, type, s->GetWrappedTime());
            // Picks the sign nearer to the identity, so that the mix below takes the short way
            // round instead of passing close to zero.
            if (delta.w < 0.0f)
                delta = -delta;
            const float w = std::clamp(s->GetWeight(), 0.0f, 1.0f);
            // Mixes from no rotation towards the full delta and brings the result back to unit
            // length: weight 1 gives the whole delta, and small weights stay near the identity.
            const Quaternionf weighted = LegacyNormalizeOrIdentity(delta * w + Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) * (1.0f - w));
            // Multiplied on the right, so each delta turns in the frame left by the states before
            // it; the order of the states affects the result.
            rotation = rotation * weighted;
            contributed = true;
        }
        if (contributed)
            t->SetLocalRotationWithExtra(LegacyNormalizeOrIdentity(rotation), LegacyTransformExtraMask(m_AnimatePhysics));
    }
}

void Animation::Sample()
{
    // A state whose clip changed or went away must not be sampled through
    // its old curves.
    for (AnimationState* s : m_States)
        m_Dirty |= s->TakeDirtyBits();
    // Many curves share a target: each distinct one is looked up once, and
    // only after some object has left the registry.
    const uint64_t unregistered = GetObjectUnregisterCount();
    if (unregistered != m_BoundTargetsAliveAt)
    {
        for (const LegacyBoundTarget& target : m_BoundTargets)
        {
            // Compares the registered object with the stored pointer and never dereferences the
            // latter, so it works for an object that is already destroyed.
            if (Object::IDToPointer(target.instanceID) != target.object)
            {
                // Also sets kRebind, so the curves are bound again a few lines below, within this
                // same sample.
                FreeBoundCurves();
                break;
            }
        }
        // Targets bound from here on are live objects at this count too.
        m_BoundTargetsAliveAt = unregistered;
    }
    // Has to come before any evaluation: it replaces the curve pointers of states whose clips
    // changed. It does not depend on the order of the states, so the sort may follow it.
    if ((m_Dirty & kRebind) != 0)
        Rebind();
    if ((m_Dirty & kResort) != 0)
        SortStates();
    if (m_BoundCurves.empty())
        return;
    // With no active blend state Blend is skipped, and the transforms keep their values for the
    // additive states to build on.
    if (!BuildActiveList())
        BlendManyStates();
    else if (m_ActiveCount != 0)
        Blend();
    AdditivePass();
    // Comes after all writes, so each top-most animated hierarchy is queued once per sample with
    // its final values rather than once per curve.
    for (Transform* t : m_AnimatedTransforms)
        t->QueueChanges();
}
