/*
 * Sends the script callbacks that follow a particle update and empties the trigger lists.
 * SendCollisionMessages relies on the events being sorted by receiver, so that duplicates stand
 * next to each other; SendTriggerMessage lets the callback run first and then limits the ages it
 * may have changed.
 */
#include "Runtime/ParticleSystem/Modules/ParticleModuleMessages.h"

#include <algorithm>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void SendCollisionMessages(ParticleSystemParticles& ps, ParticleSystem& system)
{
    GameObject* own = system.GetGameObjectPtr();
    if (own == nullptr)
        return;
    bool served = false;
    int32_t lastReceiver = 0;
    // Scripts may change the list: its length is read again every time.
    for (size_t i = 0; i < ps.collisionEvents.size(); ++i)
    {
        const int32_t receiver = ps.collisionEvents[i].receiverInstanceID;
        // The served flag tells a real last receiver from the initial 0. For receivers 5, 5, 9 the
        // second 5 is skipped and two pairs go out.
        if (served && receiver == lastReceiver)
            continue;
        Zeruz::Component* component = dynamic_cast<Zeruz::Component*>(Object::IDToPointer(receiver));
        GameObject* other = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (other == nullptr)
            continue;
        MessageData toOwn;
        toOwn.SetData(other, TypeOf<GameObject>());
        own->SendMessageAny(kOnParticleCollision, toOwn);
        MessageData toOther;
        toOther.SetData(own, TypeOf<GameObject>());
        other->SendMessageAny(kOnParticleCollision, toOther);
        served = true;
        lastReceiver = receiver;
    }
}

void SendTriggerMessage(ParticleSystem& system, ParticleSystemParticles& ps)
{
    MessageData data;
    system.SendMessage(kOnParticleTrigger, data);
    // Read after the message, since the callback may have changed the particle count.
    const size_t count = ps.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
        ps.agePercent[i] = std::min(ps.agePercent[i], 100.00001f);
}

void ClearTriggerLists(ParticleSystemParticles& ps)
{
    ps.triggerInside.clear();
    ps.triggerOutside.clear();
    ps.triggerEnter.clear();
    ps.triggerExit.clear();
}
