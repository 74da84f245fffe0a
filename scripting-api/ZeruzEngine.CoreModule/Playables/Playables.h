// The values scripts hold for nodes and outputs of the engine's playable
// graphs, the base classes script assets and behaviours derive from, and
// the two asset methods the engine calls by name.  The engine owns and
// evaluates the graph; these values only carry its handles.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Playables/PlayableHandle.h"

namespace ZeruzEngine::Playables
{
struct Playable
{
    PlayableHandle m_Handle;

    Playable() = default;
    explicit Playable(PlayableHandle handle) : m_Handle(handle) {}
    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(Playable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
    static Playable get_Null() { return m_NullPlayable; }

    static const Playable m_NullPlayable;

    ZERUZ_STRUCT(Playable, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "Playable", false)
    {
        b.Field("m_Handle", &Playable::m_Handle, rt::kFieldPrivate)
            .Method<&Playable::GetHandle>("GetHandle")
            .Method<&Playable::get_Null>("get_Null");
    }
};

// The handle of a graph output: the same pair and the same rules as a
// playable's handle, as a type of its own.
struct PlayableOutputHandle
{
    void* m_Handle = nullptr;
    uint32_t m_Version = 0;

    static bool CompareVersion(const PlayableOutputHandle& lhs, const PlayableOutputHandle& rhs)
    {
        return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
    }
    bool Equals(PlayableOutputHandle other) const { return CompareVersion(*this, other); }
    // False unless p is a boxed PlayableOutputHandle (exactly that type).
    bool Equals(const System::Object* p) const;
    int32_t GetHashCode() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Handle)) ^ m_Version);
    }
    static bool op_Equality(PlayableOutputHandle lhs, PlayableOutputHandle rhs) { return CompareVersion(lhs, rhs); }
    static bool op_Inequality(PlayableOutputHandle lhs, PlayableOutputHandle rhs) { return !CompareVersion(lhs, rhs); }
    static PlayableOutputHandle get_Null() { return m_Null; }

    static const PlayableOutputHandle m_Null;

    ZERUZ_STRUCT(PlayableOutputHandle, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "PlayableOutputHandle", false)
    {
        b.Field("m_Handle", &PlayableOutputHandle::m_Handle, rt::kFieldPrivate)
            .Field("m_Version", &PlayableOutputHandle::m_Version, rt::kFieldPrivate)
            .Method<&PlayableOutputHandle::op_Equality>("op_Equality")
            .Method<&PlayableOutputHandle::op_Inequality>("op_Inequality")
            .Method<&PlayableOutputHandle::GetHashCode>("GetHashCode")
            .Method<&PlayableOutputHandle::get_Null>("get_Null");
    }
};

struct PlayableOutput
{
    PlayableOutputHandle m_Handle;

    PlayableOutput() = default;
    explicit PlayableOutput(PlayableOutputHandle handle) : m_Handle(handle) {}
    PlayableOutputHandle GetHandle() const { return m_Handle; }
    bool Equals(PlayableOutput other) const { return PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle); }
    static PlayableOutput get_Null() { return m_NullPlayableOutput; }

    static const PlayableOutput m_NullPlayableOutput;

    ZERUZ_STRUCT(PlayableOutput, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "PlayableOutput", false)
    {
        b.Field("m_Handle", &PlayableOutput::m_Handle, rt::kFieldPrivate)
            .Method<&PlayableOutput::GetHandle>("GetHandle")
            .Method<&PlayableOutput::get_Null>("get_Null");
    }
};

// A graph's handle, passed through to the methods that make playables.
struct PlayableGraph
{
    void* m_Handle = nullptr;
    uint32_t m_Version = 0;

    ZERUZ_STRUCT(PlayableGraph, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "PlayableGraph", false)
    {
        b.Field("m_Handle", &PlayableGraph::m_Handle, rt::kFieldPrivate).Field("m_Version", &PlayableGraph::m_Version, rt::kFieldPrivate);
    }
};

// What the graph tells a behaviour about the frame, in the order the
// engine lays it out.
struct FrameData
{
    uint64_t m_FrameID = 0;
    double m_DeltaTime = 0.0;
    float m_Weight = 0.0f;
    float m_EffectiveWeight = 0.0f;
    double m_EffectiveParentDelay = 0.0;
    float m_EffectiveParentSpeed = 0.0f;
    float m_EffectiveSpeed = 0.0f;
    uint32_t m_Flags = 0;
    PlayableOutput m_Output;

    ZERUZ_STRUCT(FrameData, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "FrameData", false)
    {
        b.Field("m_FrameID", &FrameData::m_FrameID, rt::kFieldPrivate)
            .Field("m_DeltaTime", &FrameData::m_DeltaTime, rt::kFieldPrivate)
            .Field("m_Weight", &FrameData::m_Weight, rt::kFieldPrivate)
            .Field("m_EffectiveWeight", &FrameData::m_EffectiveWeight, rt::kFieldPrivate)
            .Field("m_EffectiveParentDelay", &FrameData::m_EffectiveParentDelay, rt::kFieldPrivate)
            .Field("m_EffectiveParentSpeed", &FrameData::m_EffectiveParentSpeed, rt::kFieldPrivate)
            .Field("m_EffectiveSpeed", &FrameData::m_EffectiveSpeed, rt::kFieldPrivate)
            .Field("m_Flags", &FrameData::m_Flags, rt::kFieldPrivate)
            .Field("m_Output", &FrameData::m_Output, rt::kFieldPrivate);
    }
};

// The callbacks the graph makes on a script behaviour.
struct IPlayableBehaviour
{
    virtual void OnGraphStart(Playable playable) = 0;
    virtual void OnGraphStop(Playable playable) = 0;
    virtual void OnPlayableCreate(Playable playable) = 0;
    virtual void OnPlayableDestroy(Playable playable) = 0;
    virtual void OnBehaviourPlay(Playable playable, FrameData info) = 0;
    virtual void OnBehaviourPause(Playable playable, FrameData info) = 0;
    virtual void PrepareFrame(Playable playable, FrameData info) = 0;
    virtual void ProcessFrame(Playable playable, FrameData info, Ref<System::Object> playerData) = 0;
    ZERUZ_INTERFACE(IPlayableBehaviour, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "IPlayableBehaviour")
    {
        b.Method<&IPlayableBehaviour::OnGraphStart>("OnGraphStart")
            .Method<&IPlayableBehaviour::OnGraphStop>("OnGraphStop")
            .Method<&IPlayableBehaviour::OnPlayableCreate>("OnPlayableCreate")
            .Method<&IPlayableBehaviour::OnPlayableDestroy>("OnPlayableDestroy")
            .Method<&IPlayableBehaviour::OnBehaviourPlay>("OnBehaviourPlay")
            .Method<&IPlayableBehaviour::OnBehaviourPause>("OnBehaviourPause")
            .Method<&IPlayableBehaviour::PrepareFrame>("PrepareFrame")
            .Method<&IPlayableBehaviour::ProcessFrame>("ProcessFrame");
    }
};

// The base of script behaviours: no fields, empty callbacks.  The interface
// is a plain base so that a script behaviour's own fields follow the whole
// base part.
struct PlayableBehaviour : System::Object, IPlayableBehaviour
{
    void Ctor() {}
    void OnGraphStart(Playable) override {}
    void OnGraphStop(Playable) override {}
    void OnPlayableCreate(Playable) override {}
    void OnPlayableDestroy(Playable) override {}
    void OnBehaviourPlay(Playable, FrameData) override {}
    void OnBehaviourPause(Playable, FrameData) override {}
    void PrepareFrame(Playable, FrameData) override {}
    void ProcessFrame(Playable, FrameData, Ref<System::Object>) override {}
    // A shallow member-wise copy of the behaviour, of its own class.
    Ref<System::Object> Clone();

    ZERUZ_CLASS(PlayableBehaviour, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "PlayableBehaviour")
    {
        b.Ctor<&PlayableBehaviour::Ctor>()
            .Implements<IPlayableBehaviour>()
            .Method<&PlayableBehaviour::OnGraphStart>("OnGraphStart")
            .Method<&PlayableBehaviour::OnGraphStop>("OnGraphStop")
            .Method<&PlayableBehaviour::OnPlayableCreate>("OnPlayableCreate")
            .Method<&PlayableBehaviour::OnPlayableDestroy>("OnPlayableDestroy")
            .Method<&PlayableBehaviour::OnBehaviourPlay>("OnBehaviourPlay")
            .Method<&PlayableBehaviour::OnBehaviourPause>("OnBehaviourPause")
            .Method<&PlayableBehaviour::PrepareFrame>("PrepareFrame")
            .Method<&PlayableBehaviour::ProcessFrame>("ProcessFrame")
            .Method<&PlayableBehaviour::Clone>("Clone");
    }
};

struct PlayableOutputBinding;

// Makes the output a binding stands for, in a graph, under a name.
struct CreateOutputMethod : System::MulticastDelegate
{
    PlayableOutput Invoke(PlayableGraph graph, Ref<System::String> name);
    template<auto F>
    static CreateOutputMethod* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<CreateOutputMethod*>(Delegates::CreateWithResult(rt::ClassOf<CreateOutputMethod>(), Params(),
                                                                            rt::TypeOf<PlayableOutput>(), target.GetObject(),
                                                                            Delegates::MethodOf<F>()));
    }
    static std::vector<const rt::RuntimeType*> Params() { return {rt::TypeOf<PlayableGraph>(), rt::TypeOf<Ref<System::String>>()}; }
    ZERUZ_NESTED_CLASS(CreateOutputMethod, System::MulticastDelegate, PlayableOutputBinding, ZERUZ_CORE_MODULE, "CreateOutputMethod")
    {
        b.Method<&CreateOutputMethod::Invoke>("Invoke");
    }
};

// One output an asset's playable wants bound: its name, the object it
// comes from, the type of target it drives and how to make its output.
struct PlayableOutputBinding
{
    Ref<System::String> m_StreamName;
    Ref<ZeruzEngine::Object> m_SourceObject;
    Ref<System::Type> m_SourceBindingType;
    Ref<CreateOutputMethod> m_CreateOutputMethod;

    Ref<System::String> get_streamName() const { return m_StreamName; }
    Ref<ZeruzEngine::Object> get_sourceObject() const { return m_SourceObject; }
    Ref<System::Type> get_outputTargetType() const { return m_SourceBindingType; }
    // The output for graph under the binding's name (NullReferenceException
    // without a creation method).
    PlayableOutput CreateOutput(PlayableGraph graph) const;

    // The empty binding array every default asset answers.
    static Ref<rt::Array<PlayableOutputBinding>> None;
    // Positive infinity: no fixed duration.
    static const double DefaultDuration;

    ZERUZ_STRUCT(PlayableOutputBinding, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "PlayableOutputBinding", true)
    {
        b.Field("m_StreamName", &PlayableOutputBinding::m_StreamName, rt::kFieldPrivate)
            .Field("m_SourceObject", &PlayableOutputBinding::m_SourceObject, rt::kFieldPrivate)
            .Field("m_SourceBindingType", &PlayableOutputBinding::m_SourceBindingType, rt::kFieldPrivate)
            .Field("m_CreateOutputMethod", &PlayableOutputBinding::m_CreateOutputMethod, rt::kFieldPrivate)
            .StaticField("None", &PlayableOutputBinding::None, rt::kFieldPublic)
            .Method<&PlayableOutputBinding::get_streamName>("get_streamName")
            .Method<&PlayableOutputBinding::get_sourceObject>("get_sourceObject")
            .Method<&PlayableOutputBinding::get_outputTargetType>("get_outputTargetType");
    }
};

// The base of script assets that make playables for a graph.
struct PlayableAsset : ScriptableObject
{
    void Ctor() { ScriptableObject::Ctor(); }
    // The playable the asset makes for graph, owned by owner.
    virtual Playable CreatePlayable(PlayableGraph graph, Ref<GameObject> owner) = 0;
    // Positive infinity unless the asset says otherwise.
    virtual double get_duration() { return PlayableOutputBinding::DefaultDuration; }
    // The same empty array on every call unless the asset says otherwise.
    virtual Ref<rt::Array<PlayableOutputBinding>> get_outputs();

    // Engine-called: the asset's playable (the null playable for a null or
    // destroyed asset, which is never called) written to destination.
    static void Internal_CreatePlayable(Ref<PlayableAsset> asset, PlayableGraph graph, Ref<GameObject> go, System::IntPtr destination);
    // Engine-called: the asset's duration written to destination as a
    // double; NullReferenceException for a null asset.
    static void Internal_GetPlayableAssetDuration(Ref<PlayableAsset> asset, System::IntPtr destination);

    ZERUZ_CLASS(PlayableAsset, ScriptableObject, ZERUZ_CORE_MODULE, "ZeruzEngine.Playables", "PlayableAsset")
    {
        b.Ctor<&PlayableAsset::Ctor>()
            .Method<&PlayableAsset::CreatePlayable>("CreatePlayable")
            .Method<&PlayableAsset::get_duration>("get_duration")
            .Method<&PlayableAsset::get_outputs>("get_outputs")
            .Method<&PlayableAsset::Internal_CreatePlayable>("Internal_CreatePlayable")
            .Method<&PlayableAsset::Internal_GetPlayableAssetDuration>("Internal_GetPlayableAssetDuration");
    }
};
}  // namespace ZeruzEngine::Playables

namespace ZeruzEngine::Experimental::Playables
{
// The experimental rendering playables: one handle each, equal when the
// handles are.
#define ZERUZ_EXPERIMENTAL_PLAYABLE_VALUE(Name)                                                                              \
    struct Name                                                                                                              \
    {                                                                                                                        \
        ZeruzEngine::Playables::PlayableHandle m_Handle;                                                                     \
        ZeruzEngine::Playables::PlayableHandle GetHandle() const { return m_Handle; }                                        \
        bool Equals(Name other) const { return ZeruzEngine::Playables::PlayableHandle::CompareVersion(m_Handle, other.m_Handle); } \
        ZERUZ_STRUCT(Name, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Playables", #Name, false)                            \
        {                                                                                                                    \
            b.Field("m_Handle", &Name::m_Handle, rt::kFieldPrivate).Method<&Name::GetHandle>("GetHandle");                   \
        }                                                                                                                    \
    };
ZERUZ_EXPERIMENTAL_PLAYABLE_VALUE(CameraPlayable)
ZERUZ_EXPERIMENTAL_PLAYABLE_VALUE(MaterialEffectPlayable)
ZERUZ_EXPERIMENTAL_PLAYABLE_VALUE(TextureMixerPlayable)
#undef ZERUZ_EXPERIMENTAL_PLAYABLE_VALUE
}  // namespace ZeruzEngine::Experimental::Playables
