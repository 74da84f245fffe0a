// The animator's script controls: parameters, layers, state queries, jumps
// and speed, each forwarded to the controller playables of its outputs.
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinema/animationnoderesult.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Strings/Format.h"

namespace
{
// No bound output answers this without asking any playable.
constexpr int kAnimatorNoBoundOutput = 64;

// Runs one parameter operation on every controller playable and joins the answers with a bitwise
// or, so a failure in one playable still shows when the others succeed. With bound outputs but no
// controller playable the result is 0.
template<class Op>
int AnimatorCombineParameterOp(const Animator& animator, Op&& op)
{
    if (animator.GetBoundOutputs().empty())
        return kAnimatorNoBoundOutput;
    int status = 0;
    for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
        status |= op(*playable);
    return status;
}

// Queries are answered by the first controller playable alone, while setters reach all of them.
// Both lists are tested because front() on an empty list is undefined; callers turn the null into
// their own neutral answer.
AnimatorControllerPlayable* AnimatorFirstControllerPlayable(const Animator& animator)
{
    if (animator.GetBoundOutputs().empty() || animator.GetControllerPlayables().empty())
        return nullptr;
    return animator.GetControllerPlayables().front();
}
}  // namespace

// The id is the CRC-32 of the name's bytes, without the terminator, held as a signed number. A
// checksum of 0xFFFFFFFF is therefore id -1, and the setters and getters cast it back to the same
// 32 bits. A null or empty name gives 0.
int32_t Animator::StringToHash(const char* name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    return static_cast<int32_t>(Crc32End(Crc32Feed(Crc32Begin(), name, std::strlen(name))));
}

int Animator::SetFloat(int32_t id, float value)
{
    return AnimatorCombineParameterOp(*this, [&](AnimatorControllerPlayable& p) { return p.SetFloat(static_cast<uint32_t>(id), value); });
}

int Animator::SetBool(int32_t id, bool value)
{
    return AnimatorCombineParameterOp(*this, [&](AnimatorControllerPlayable& p) { return p.SetBool(static_cast<uint32_t>(id), value); });
}

int Animator::SetTrigger(int32_t id)
{
    return AnimatorCombineParameterOp(*this, [&](AnimatorControllerPlayable& p) { return p.SetTrigger(static_cast<uint32_t>(id)); });
}

int Animator::ResetTrigger(int32_t id)
{
    return AnimatorCombineParameterOp(*this, [&](AnimatorControllerPlayable& p) { return p.ResetTrigger(static_cast<uint32_t>(id)); });
}

// Writes the output in every case: it is 0 unless the first playable reports kParameterOK, so a
// caller that ignores the status never reads an old value. No controller playable on a bound
// output gives status 0 and value 0.
int Animator::GetFloat(int32_t id, float& value) const
{
    value = 0.0f;
    if (m_BoundOutputs.empty())
        return kAnimatorNoBoundOutput;
    AnimatorControllerPlayable* first = AnimatorFirstControllerPlayable(*this);
    float read = 0.0f;
    const int status = first ? first->GetFloat(static_cast<uint32_t>(id), read) : 0;
    value = status == kParameterOK ? read : 0.0f;
    return status;
}

// With fromEvaluation set, the value comes from the animator's last evaluated result instead of
// the controller's parameter, which is how a parameter driven by a curve is read. Otherwise the
// call goes to the const overload above.
int Animator::GetFloat(int32_t id, float& value, bool fromEvaluation)
{
    if (!fromEvaluation)
        return static_cast<const Animator&>(*this).GetFloat(id, value);
    value = 0.0f;
    // Binding has to come first, since the search below relies on the parameter curve entries
    // being in place.
    EnsureBound();
    if (m_ParameterCurveEntries.empty())
        return kParameterControllerInvalid;
    for (const AnimationGenericBindingEntry& e : m_ParameterCurveEntries)
    {
        if (e.pathHash != static_cast<uint32_t>(id))
            continue;
        const kinema::ValueArray* values = m_Result != nullptr ? m_Result->m_Values : nullptr;
        // The entry's index is checked against the float count of the result. A known parameter
        // without a result yet, or with an index outside it, still returns kParameterOK and leaves
        // the value at 0.
        if (values != nullptr && e.index < values->m_FloatCount)
            value = values->m_FloatValues[e.index];
        return kParameterOK;
    }
    return kParameterDoesNotExist;
}

int Animator::GetBool(int32_t id, bool& value) const
{
    value = false;
    if (m_BoundOutputs.empty())
        return kAnimatorNoBoundOutput;
    AnimatorControllerPlayable* first = AnimatorFirstControllerPlayable(*this);
    bool read = false;
    const int status = first ? first->GetBool(static_cast<uint32_t>(id), read) : 0;
    // The playable's answer counts only together with kParameterOK; any other status reads as
    // false.
    value = status == kParameterOK && read;
    return status;
}

// Only these three statuses have a text. Any other status, success included, gives an empty
// string, so a caller can test for emptiness to decide whether to report.
core::string Animator::ParameterErrorText(int status, const char* name)
{
    switch (status)
    {
        case kParameterTypeMismatch:
            return FormatString("Parameter type '%s' does not match.", name);
        case kParameterDoesNotExist:
            return FormatString("Parameter '%s' does not exist.", name);
        case kParameterIsControlledByCurve:
            return FormatString("Parameter '%s' is controlled by a curve.", name);
        default:
            return core::string();
    }
}

core::string Animator::ParameterErrorText(int status, int32_t id)
{
    // With only an id at hand, the hash takes the place of the name: id 12 reads "Parameter 'Hash
    // 12' does not exist." The temporary string lives until the inner call has returned.
    return ParameterErrorText(status, FormatString("Hash %d", id).c_str());
}

int Animator::GetLayerCount() const
{
    AnimatorControllerPlayable* first = AnimatorFirstControllerPlayable(*this);
    return first ? first->GetLayerCount() : 0;
}

int Animator::GetLayerIndex(const char* name) const
{
    AnimatorControllerPlayable* first = AnimatorFirstControllerPlayable(*this);
    // -1 stands for no layer, because 0 is a valid layer index.
    return first ? first->GetLayerIndexByName(name) : -1;
}

void Animator::SetLayerWeight(int layer, float weight)
{
    if (m_BoundOutputs.empty())
        return;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->SetLayerWeight(layer, weight);
}

bool Animator::IsInTransition(int layer) const
{
    AnimatorControllerPlayable* first = AnimatorFirstControllerPlayable(*this);
    return first != nullptr && first->IsInTransition(layer);
}

bool Animator::GetAnimatorStateInfo(int layer, int which, AnimationStateInfo& info) const
{
    AnimatorControllerPlayable* first = AnimatorFirstControllerPlayable(*this);
    // Without a controller playable the result is false and info is left untouched, so callers
    // must test the result before reading it.
    return first != nullptr && first->GetAnimatorStateInfo(layer, which, info);
}

bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    AnimatorControllerPlayable* first = AnimatorFirstControllerPlayable(*this);
    return first != nullptr && first->GetAnimatorTransitionInfo(layer, info);
}

namespace
{
// Shared by both jump calls, which differ only in fixedTime. An inactive object, or an animator
// without a controller asset, refuses the jump before any playable is asked; with no controller
// playables the answer is false as well.
bool AnimatorRequestJump(Animator& animator, int layer, int32_t stateID, bool fixedTime, float offset, float duration, float transitionTime)
{
    GameObject* go = animator.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || animator.GetRuntimeAnimatorController() == nullptr)
        return false;
    bool result = false;
    for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
        result = playable->RequestGotoState(layer, static_cast<uint32_t>(stateID), fixedTime, offset, duration, transitionTime);
    return result;
}
}  // namespace

bool Animator::GotoState(int layer, int32_t stateID, float timeOffset, float duration, float transitionTime)
{
    return AnimatorRequestJump(*this, layer, stateID, false, timeOffset, duration, transitionTime);
}

bool Animator::GotoStateInFixedTime(int layer, int32_t stateID, float timeOffset, float duration, float transitionTime)
{
    return AnimatorRequestJump(*this, layer, stateID, true, timeOffset, duration, transitionTime);
}

void Animator::SetSpeed(float speed)
{
    // Only a recorder plays backwards.
    m_Speed = m_RecorderMode != 0 || speed > 0.0f ? speed : 0.0f;
    // The playable receives the limited m_Speed and not the argument, so animator and playable
    // agree.
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetSpeed(m_Speed);
    SyncRecorderHold();
}

// Asks the avatar asset directly and not m_AvatarConstant, so the answer does not depend on the
// animator having created its avatar data.
bool Animator::IsHuman() const
{
    Avatar* avatar = GetAvatar();
    const kinema::AvatarConstant* constant = avatar ? avatar->GetAsset() : nullptr;
    return constant != nullptr && !constant->m_Human.IsNull();
}
