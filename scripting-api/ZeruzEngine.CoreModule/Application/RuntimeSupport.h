// Small classes that support the engine and the other managed modules
// rather than game scripts: the memory-snapshot metadata, a clock, the base
// of handle-tracked references and the delegate-creation helpers.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"

namespace ZeruzEngine
{
namespace Profiling::Memory::Experimental
{
// What a metadata callback fills in for a memory snapshot.
struct MetaData : System::Object
{
    Ref<System::String> content;
    Ref<System::String> platform;
    Ref<Texture> screenshot;
    void Ctor() {}
    ZERUZ_CLASS(MetaData, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Profiling.Memory.Experimental", "MetaData")
    {
        b.Field("content", &MetaData::content).Field("platform", &MetaData::platform).Field("screenshot", &MetaData::screenshot).Ctor<&MetaData::Ctor>();
    }
};

struct MemoryProfiler : System::Object
{
    // Nothing in the player assigns them, so both stay null unless a script
    // does.
    static Ref<System::ActionDelegate<Ref<System::String>, bool>> snapshotFinished;
    static Ref<System::ActionDelegate<Ref<MetaData>>> createMetaData;

    // Engine-called: the metadata block of a snapshot (empty without a
    // metadata callback).  Integers are 32-bit little-endian, texts their
    // UTF-16 code units without terminator.
    static Ref<rt::Array<uint8_t>> PrepareMetadata();
    // Engine-called: the snapshot-finished callback, at most once per
    // assignment.
    static void FinalizeSnapshot(Ref<System::String> path, bool result);

    // Return the offset after what they wrote; an offset outside the array
    // raises IndexOutOfRangeException.
    static int32_t WriteIntToByteArray(rt::Array<uint8_t>* array, int32_t offset, int32_t value);
    static int32_t WriteStringToByteArray(rt::Array<uint8_t>* array, int32_t offset, System::String* text);

    ZERUZ_CLASS(MemoryProfiler, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Profiling.Memory.Experimental", "MemoryProfiler")
    {
        b.Method<&MemoryProfiler::PrepareMetadata>("PrepareMetadata").Method<&MemoryProfiler::FinalizeSnapshot>("FinalizeSnapshot");
    }
};
}  // namespace Profiling::Memory::Experimental

struct SystemClock : System::Object
{
    // 1970-01-01 00:00:00 UTC.
    static System::DateTime s_Epoch;
    // The current local date and time.
    static System::DateTime get_now();
    ZERUZ_CLASS(SystemClock, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "SystemClock") {}
};

// The base of managed objects the engine tracks through a handle: the
// native pointer is the first field.
struct TrackedReference : System::Object
{
    void* m_Ptr;

    // Both null: equal; one null: equal when the other's pointer is zero;
    // else equal pointers.
    static bool op_Equality(const TrackedReference* x, const TrackedReference* y);
    static bool op_Inequality(const TrackedReference* x, const TrackedReference* y) { return !op_Equality(x, y); }
    bool Equals(const System::Object* other) const override;
    int32_t GetHashCode() const override;
    ZERUZ_CLASS(TrackedReference, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "TrackedReference")
    {
        b.Field("m_Ptr", &TrackedReference::m_Ptr, rt::kFieldPrivate);
    }
};
}  // namespace ZeruzEngine

namespace ZeruzEngineInternal
{
using rt::Ref;

// Delegate creation for the event machinery and the UI package, over the
// class library's: the method must fit the delegate type's Invoke and its
// target, else ArgumentException.
struct DelegateUtility : System::Object
{
    static Ref<System::Delegate> CreateDelegate(Ref<System::Reflection::MethodInfo> method, Ref<System::Type> delegateType,
                                                Ref<System::Object> target);
    static Ref<System::Delegate> CreateDelegate(Ref<System::Reflection::MethodInfo> method, Ref<System::Type> delegateType);
    static Ref<System::Reflection::MethodInfo> GetMethodInfo(Ref<System::Delegate> d);
    ZERUZ_CLASS(DelegateUtility, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngineInternal", "DelegateUtility") {}
};

// Marks a type-inference rule of a method: the rule's text.
struct TypeInferenceRuleAttribute : System::Attribute
{
    Ref<System::String> _rule;
    void Ctor(Ref<System::String> rule) { _rule = rule; }
    Ref<System::String> ToString() { return _rule; }
    ZERUZ_CLASS(TypeInferenceRuleAttribute, System::Attribute, ZERUZ_CORE_MODULE, "ZeruzEngineInternal", "TypeInferenceRuleAttribute")
    {
        b.Field("_rule", &TypeInferenceRuleAttribute::_rule, rt::kFieldPrivate)
            .Ctor<&TypeInferenceRuleAttribute::Ctor>()
            .Method<&TypeInferenceRuleAttribute::ToString>("ToString");
    }
};
}  // namespace ZeruzEngineInternal
