/*
 * Keeps a controller's dependents informed and links it to the clips it uses. Users hear of
 * changes by message, holders of its constant by callback, and RelinkClipUsers rebuilds the clip
 * links from the list the derived class supplies.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

RuntimeTypeRecord RuntimeAnimatorController::s_TypeRecord;

void RegisterRuntimeAnimatorControllerClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&RuntimeAnimatorController::s_TypeRecord, {"RuntimeAnimatorController", "", 93, TypeOf<NamedObject>(), true, false}, nullptr,
                        sizeof(RuntimeAnimatorController), "Animation");
}

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label)
    : NamedObject(label), m_Users(this, kMemDynamicArray), m_ClipUsers(this, kMemDynamicArray)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // Animators and override controllers drop what they built from this
    // controller while it is still whole.
    NotifyUsers(kOnDidModifyAnimatorController);
    // The links go after the message, since the message travels along m_Users.
    ClearLinks(m_Users);
    ClearLinks(m_ClipUsers);
    m_DependencyCallbacks.NotifyDeleted();
    NamedObject::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RelinkClipUsers()
{
    // Old links are dropped first, so calling this again does not link a clip twice over.
    ClearLinks(m_ClipUsers);
    const dynamic_array<PPtr<AnimationClip>> clips = GetClipsToLink();
    Reserve(m_ClipUsers, clips.size());
    for (const PPtr<AnimationClip>& ref : clips)
    {
        Object* o = InstanceIDToObject(ref.m_InstanceID);
        // References that resolve to nothing or to another type are skipped; the type check is
        // what makes the static_cast valid.
        if (o != nullptr && o->IsDerivedFromType(TypeOf<AnimationClip>()))
            LinkBoth(m_ClipUsers, static_cast<AnimationClip*>(o)->GetUserList());
    }
}

void RuntimeAnimatorController::NotifyUsers(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToLinked(m_Users, message, data);
}
