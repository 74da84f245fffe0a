/*
 * Feeds the listener's position, velocity and orientation to the audio manager and puts the
 * filters of its game object into the manager's effect channel group. Enabling registers the
 * listener, inserts the filters and sends the first attributes. After that Update or FixedUpdate
 * sends them, depending on the update mode. A component added later triggers ApplyFilters again
 * through a message callback, so that method has to cope with units already in the chain.
 */
#include "Modules/Audio/Public/AudioListener.h"

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/AudioReverbZone.h"

#include <cstring>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

RuntimeTypeRecord AudioListener::s_TypeRecord;

namespace
{
Vector3f ListenerAxis(Transform& t, const Vector3f& axis)
{
    const Vector3f d = t.TransformDirection(axis);
    const float length = Magnitude(d);
    // A transform scaled to nothing gives a direction of almost no length; the zero vector is
    // answered instead of dividing by it.
    return length > 1e-5f ? d / length : Vector3f(0, 0, 0);
}
}

AudioListener::AudioListener(MemLabelId label) : AudioBehaviour(label), m_Position(0, 0, 0), m_Velocity(0, 0, 0) {}

// Unlinks the node, so that no list keeps a pointer into a destroyed listener.
AudioListener::~AudioListener() { m_AudioNode.RemoveFromList(); }

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(AudioListener)

void AudioListener::Reset()
{
    AudioBehaviour::Reset();
    m_ExtensionProperties.clear();
}

void AudioListener::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    // Seeds the last position, so that UpdateAttributes below finds no movement and the first
    // velocity is zero. Otherwise the step from the old position would count as a sudden jump.
    if (Transform* t = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
        m_Position = t->GetPosition();
    manager->AddAudioListener(this);
    ApplyFilters();
    UpdateAttributes();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::Update()
{
    // The mode is settled anew on each call. Mode 2 sends attributes from here and mode 1 from
    // FixedUpdate, so one mode does not send from both.
    DecideAudioUpdateMode(GetGameObjectPtr(), m_UpdateMode);
    if (m_UpdateMode == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    DecideAudioUpdateMode(GetGameObjectPtr(), m_UpdateMode);
    if (m_UpdateMode == 1)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    if (!t)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    const Vector3f p = t->GetPosition();
    std::memcpy(m_Matrix, t->GetWorldToLocalMatrix().m_Data, sizeof(m_Matrix));
    // Distance moved times the inverse time step: from x = 1 to x = 1.5 at 50 steps per second
    // gives 25 units per second. Without a manager the velocity is zero.
    m_Velocity = (p - m_Position) * (manager ? manager->GetInvDeltaTime() : 0.0f);
    const Vector3f up = ListenerAxis(*t, Vector3f(0, 1, 0));
    const Vector3f forward = ListenerAxis(*t, Vector3f(0, 0, 1));
    if (manager)
        manager->UpdateListenerAttributes(FMOD_VECTOR{p.x, p.y, p.z}, FMOD_VECTOR{m_Velocity.x, m_Velocity.y, m_Velocity.z},
                                          FMOD_VECTOR{forward.x, forward.y, forward.z}, FMOD_VECTOR{up.x, up.y, up.z});
    // Stored only after the velocity has been worked out from the previous value.
    m_Position = p;
    if (AudioLowPassFilter* filter = go->QueryComponent<AudioLowPassFilter>())
        if (FMOD::DSP* dsp = filter->GetDSP())
        {
            const AnimationCurve& curve = filter->m_LowpassLevelCustomCurve;
            // The listener has no distance to evaluate the curve at, so the first key alone sets
            // the cutoff, as in GetCutoffFrequency. It is sent on each update, which is how a
            // changed curve reaches the unit.
            dsp->setParameter(0, LowPassCutoffFromLevel(curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f));
        }
}

void AudioListener::ApplyFilters()
{
    GameObject* go = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    // Without the effect group there is nowhere to insert units, so none are created either.
    if (!go || !manager || !manager->GetChannelGroup_FX_IgnoreVolume())
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Zeruz::Component* component = go->ComponentAt(i);
        AudioFilter* filter = dynamic_cast<AudioFilter*>(component);
        AudioCustomFilter* custom = nullptr;
        // Built-in filters supply their own unit. Other components are asked for a script filter,
        // which is made if needed; the answer is null for those that have none.
        FMOD::DSP* dsp = filter ? filter->GetOrCreateDSP() : ScriptFilterDSPOf(component, true, &custom);
        if (!dsp)
            continue;
        if (custom)
        {
            // A script filter has a single unit, which can sit in one chain only. One already
            // claimed by a source stays there, and this listener passes it over with a warning.
            if (custom->m_PlayingSource)
            {
                AudioWarningWithContext(GetInstanceID(), "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener at a time. In this case it was attached to the AudioSource firstly, so it remains connected to that.");
                continue;
            }
            // Records which listener's chain holds the unit; built-in filters carry no such mark.
            custom->m_Listener = this;
        }
        // Taken out of its present place first, because this method runs again for each added
        // component and the unit may already be in the chain.
        FMOD_CHECK(dsp->remove());
        FMOD_CHECK(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    // Covers built-in filters only; script filters let their units go through
    // AudioCustomFilter::SaveBypassAndReleaseAll.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(go->ComponentAt(i)))
            filter->ReleaseDSP();
}

namespace
{
// A filter added to the listener's game object joins the chain at once.
void ListenerDidAddComponent(void* receiver, int, MessageData&)
{
    // Goes through all components again, not just the new one.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void AudioListenerTypeInit()
{
    // Registered for the component base type; ApplyFilters itself passes over components that
    // supply no unit.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AudioListener>(), kOnDidAddComponent, &ListenerDidAddComponent, TypeOf<Zeruz::Component>());
}
}  // namespace

void RegisterAudioListenerClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The last argument hands over the type's init function, which registers the message callback
    // above.
    RegisterObjectClass(&AudioListener::s_TypeRecord, {"AudioListener", "", 81, TypeOf<AudioBehaviour>(), false, true},
        &ProduceObjectOfClass<AudioListener>, sizeof(AudioListener), "Audio", &AudioListenerTypeInit);
}

void RegisterAudioClasses()
{
    RegisterAudioManagerClass();
    // Also registers AudioBehaviour, which the listener's registration below names as its base,
    // and so comes before it.
    RegisterAudioFilterClasses();
    RegisterAudioClipClasses();
    RegisterAudioSourceClass();
    RegisterAudioListenerClass();
    RegisterAudioMixerClasses();
    RegisterAudioReverbZoneClass();
}
