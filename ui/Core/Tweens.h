// Colour and float tweens, and the driver that runs one at a time as a
// coroutine of its host behaviour.
//
// Thread rule: main thread.
#pragma once
#include "platform/managed/Coroutine.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "ui/Core/UIAssembly.h"

namespace ZeruzUI
{
using ZeruzEngine::Color;

inline constexpr const char kTweenDriverNoHostWarning[] = "A tween driver was asked to play before it was bound to a host behaviour.";

// Picks which channels move; the others keep the start colour's value. ColorTween::Apply tests for
// RGB and Alpha only, so any other value behaves as All.
enum class ColorTweenChannels : int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::ColorTweenChannels, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI.Tweens", "ColorTweenChannels")

namespace ZeruzUI
{
struct ColorTweenCallback : ZeruzEngine::Events::ZeruzEvent<Color>
{
    ZERUZ_CLASS(ColorTweenCallback, ZeruzEngine::Events::ZeruzEvent<Color>, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI.Tweens", "ColorTweenCallback") {}
};

struct FloatTweenCallback : ZeruzEngine::Events::ZeruzEvent<float>
{
    ZERUZ_CLASS(FloatTweenCallback, ZeruzEngine::Events::ZeruzEvent<float>, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI.Tweens", "FloatTweenCallback") {}
};

// A value type that is copied into the driver and its coroutine. The copies share one callback
// object through m_Target, so a listener added to one copy is also called by the others, while the
// colours and duration are separate in each copy.
struct ColorTween
{
    Ref<ColorTweenCallback> m_Target;
    Color m_From;
    Color m_To;
    ColorTweenChannels m_Channels;
    float m_Duration;
    bool m_UseUnscaledTime;

    void Apply(float fraction)
    {
        if (!HasTarget())
            return;
        // Clamped here as well as in the driver, so a direct caller cannot push the colour past
        // either end.
        const float t = ZeruzEngine::Mathf::Clamp01(fraction);
        Color c(m_From.r + (m_To.r - m_From.r) * t, m_From.g + (m_To.g - m_From.g) * t, m_From.b + (m_To.b - m_From.b) * t,
                m_From.a + (m_To.a - m_From.a) * t);
        // The full blend is computed first and the unwanted channels are then put back. From (0,
        // 0, 0, 1) to (1, 1, 1, 0) at 0.25, All gives (0.25, 0.25, 0.25, 0.75), RGB gives (0.25,
        // 0.25, 0.25, 1) and Alpha gives (0, 0, 0, 0.75).
        if (m_Channels == ColorTweenChannels::RGB)
            c.a = m_From.a;
        else if (m_Channels == ColorTweenChannels::Alpha)
            c = Color(m_From.r, m_From.g, m_From.b, c.a);
        m_Target->Invoke(c);
    }
    bool HasTarget() const { return m_Target.Get() != nullptr; }
    void SetTarget(Ref<ZeruzEngine::Events::ZeruzAction<Color>> callback)
    {
        // The event is created on the first call only. Later calls add to it, so an earlier
        // callback stays registered and is called too.
        if (m_Target.Get() == nullptr)
            m_Target = rt::New<ColorTweenCallback>();
        m_Target->AddListener(callback);
    }
    float get_duration() const { return m_Duration; }
    bool get_ignoreTimeScale() const { return m_UseUnscaledTime; }

    ZERUZ_STRUCT(ColorTween, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI.Tweens", "ColorTween", true)
    {
        // Registered as private with the runtime although the C++ members are public.
        b.Field("m_Target", &ColorTween::m_Target, rt::kFieldPrivate)
            .Field("m_From", &ColorTween::m_From, rt::kFieldPrivate)
            .Field("m_To", &ColorTween::m_To, rt::kFieldPrivate)
            .Field("m_Channels", &ColorTween::m_Channels, rt::kFieldPrivate)
            .Field("m_Duration", &ColorTween::m_Duration, rt::kFieldPrivate)
            .Field("m_UseUnscaledTime", &ColorTween::m_UseUnscaledTime, rt::kFieldPrivate);
    }
};

// The single-value counterpart of ColorTween. Both offer Apply, HasTarget, get_duration and
// get_ignoreTimeScale, which are the members TweenDriver calls on its Tween parameter; a new tween
// type needs the same four.
struct FloatTween
{
    Ref<FloatTweenCallback> m_Target;
    float m_From;
    float m_To;
    float m_Duration;
    bool m_UseUnscaledTime;

    void Apply(float fraction)
    {
        if (!HasTarget())
            return;
        // Linear blend: from 10 to 20 at fraction 0.25 the listeners receive 12.5.
        m_Target->Invoke(m_From + (m_To - m_From) * ZeruzEngine::Mathf::Clamp01(fraction));
    }
    bool HasTarget() const { return m_Target.Get() != nullptr; }
    void SetTarget(Ref<ZeruzEngine::Events::ZeruzAction<float>> callback)
    {
        if (m_Target.Get() == nullptr)
            m_Target = rt::New<FloatTweenCallback>();
        m_Target->AddListener(callback);
    }
    float get_duration() const { return m_Duration; }
    bool get_ignoreTimeScale() const { return m_UseUnscaledTime; }

    ZERUZ_STRUCT(FloatTween, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI.Tweens", "FloatTween", true)
    {
        b.Field("m_Target", &FloatTween::m_Target, rt::kFieldPrivate)
            .Field("m_From", &FloatTween::m_From, rt::kFieldPrivate)
            .Field("m_To", &FloatTween::m_To, rt::kFieldPrivate)
            .Field("m_Duration", &FloatTween::m_Duration, rt::kFieldPrivate)
            .Field("m_UseUnscaledTime", &FloatTween::m_UseUnscaledTime, rt::kFieldPrivate);
    }
};

// Call Bind before Play. m_Running holds the coroutine last started and is cleared only by Stop,
// so it stays set after a tween has finished and does not show whether one is still playing.
template<class Tween>
struct TweenDriver : System::Object
{
    Ref<ZeruzEngine::MonoBehaviour> m_Host;
    Ref<System::Collections::IEnumerator> m_Running;

    void Bind(Ref<ZeruzEngine::MonoBehaviour> host) { m_Host = host; }
    void Play(Tween tween)
    {
        // This test comes before Stop, so a call without a host logs, drops the new tween and
        // leaves m_Running as it was.
        if (m_Host.IsNull())
        {
            ZeruzEngine::Debug::LogWarning(Ref<System::Object>(rt::NewString(kTweenDriverNoHostWarning)));
            return;
        }
        // Ends the earlier tween before anything else, even when the host turns out to be
        // inactive; otherwise two coroutines could write to the same target in turn.
        Stop();
        // With the host inactive in the hierarchy no coroutine is started. The end value is
        // applied at once, so the target still arrives where the tween was heading.
        if (!m_Host->get_gameObject()->get_activeInHierarchy())
        {
            tween.Apply(1.0f);
            return;
        }
        // Stored before it is handed to the host, because Stop must pass the very same object to
        // StopCoroutine.
        m_Running = Start(tween);
        m_Host->StartCoroutine(m_Running.Get());
    }
    void Stop()
    {
        if (m_Running.Get() == nullptr)
            return;
        // With the host gone there is nothing to call, but the reference below is dropped all the
        // same.
        if (!m_Host.IsNull())
            m_Host->StopCoroutine(m_Running.Get());
        m_Running = nullptr;
    }

    // Time is added before each application, so the first applied fraction
    // is already one frame's worth; a non-positive duration applies the end
    // value on the first step.
    static rt::Coroutine Start(Tween tween)
    {
        // Without a target no step would have an effect, so the coroutine ends without taking any
        // frames. The tween is taken by value because the coroutine outlives the call that started
        // it.
        if (!tween.HasTarget())
            co_return;
        float elapsed = 0.0f;
        // With a duration of 0.5 and steps of 0.2 the applied fractions are 0.4, 0.8 and 1, the
        // last clamped from 1.2. The loop test also keeps a duration of 0 away from the division.
        while (elapsed < tween.get_duration())
        {
            elapsed += tween.get_ignoreTimeScale() ? ZeruzEngine::Time::get_unscaledDeltaTime() : ZeruzEngine::Time::get_deltaTime();
            tween.Apply(ZeruzEngine::Mathf::Clamp01(elapsed / tween.get_duration()));
            co_yield nullptr;
        }
        // Reached on the resume after the last step, so the listeners usually get the end value
        // twice and must tolerate the repeat.
        tween.Apply(1.0f);
    }

    typedef rt::TypeList<Tween> rt_GenericArgs;
    ZERUZ_GENERIC_CLASS(TweenDriver, System::Object, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI.Tweens", "TweenDriver`1", 1)
    {
        b.Field("m_Host", &TweenDriver::m_Host, rt::kFieldFamily)
            .Field("m_Running", &TweenDriver::m_Running, rt::kFieldFamily);
    }
};
}  // namespace ZeruzUI
