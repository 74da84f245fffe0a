#include "scripting-api/ZeruzEngine.CoreModule/Application/RuntimeSupport.h"

#include <cstring>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/DateValues.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Assertions.h"

namespace ZeruzEngine
{
namespace Profiling::Memory::Experimental
{
namespace
{
// The screenshot's texture queries (the texture classes' own calls).
typedef System::Array* RawDataFn(System::Object*);
typedef int32_t IntFn(System::Object*);
}  // namespace

Ref<System::ActionDelegate<Ref<System::String>, bool>> MemoryProfiler::snapshotFinished;
Ref<System::ActionDelegate<Ref<MetaData>>> MemoryProfiler::createMetaData;

int32_t MemoryProfiler::WriteIntToByteArray(rt::Array<uint8_t>* array, int32_t offset, int32_t value)
{
    // Bounds of the whole run first: nothing is written past the end.
    (*array)[offset];
    (*array)[offset + 3];
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int32_t i = 0; i < 4; ++i)
        array->data()[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    return offset + 4;
}

int32_t MemoryProfiler::WriteStringToByteArray(rt::Array<uint8_t>* array, int32_t offset, System::String* text)
{
    const int32_t length = text != nullptr ? text->get_Length() : 0;
    if (length == 0)
        return offset;
    const int32_t bytes = 2 * length;
    // Bounds of the whole run first: nothing is written past the end.
    (*array)[offset];
    (*array)[offset + bytes - 1];
    std::memcpy(array->data() + offset, &text->m_firstChar, static_cast<size_t>(bytes));
    return offset + bytes;
}

Ref<rt::Array<uint8_t>> MemoryProfiler::PrepareMetadata()
{
    Ref<System::ActionDelegate<Ref<MetaData>>> callback = createMetaData;
    if (callback.Get() == nullptr)
        return rt::NewArray<uint8_t>(0);

    Ref<MetaData> data = rt::New<MetaData>();
    callback->Invoke(data);
    if (data->content.Get() == nullptr)
        data->content = Api::Str("");
    if (data->platform.Get() == nullptr)
        data->platform = Api::Str("");

    Ref<rt::Array<uint8_t>> raw;
    if (data->screenshot)
        raw = reinterpret_cast<rt::Array<uint8_t>*>(
            ZERUZ_INTERNAL_CALL(RawDataFn, "ZeruzEngine.Texture2D::GetRawTextureData()")(data->screenshot.GetObject()));
    const int32_t contentLength = data->content->get_Length();
    const int32_t platformLength = data->platform->get_Length();
    const int32_t rawLength = raw.Get() != nullptr ? raw->get_Length() : 0;
    const bool withScreenshot = static_cast<bool>(data->screenshot);
    const int32_t total = 2 * (contentLength + platformLength) + (withScreenshot ? rawLength + 24 : 12);

    Ref<rt::Array<uint8_t>> block = rt::NewArray<uint8_t>(total);
    int32_t offset = 0;
    offset = WriteIntToByteArray(block.Get(), offset, contentLength);
    offset = WriteStringToByteArray(block.Get(), offset, data->content.Get());
    offset = WriteIntToByteArray(block.Get(), offset, platformLength);
    offset = WriteStringToByteArray(block.Get(), offset, data->platform.Get());
    if (withScreenshot)
    {
        System::Object* texture = data->screenshot.GetObject();
        offset = WriteIntToByteArray(block.Get(), offset, rawLength);
        if (rawLength > 0)
        {
            std::memcpy(block->data() + offset, raw->data(), static_cast<size_t>(rawLength));
            offset += rawLength;
        }
        offset = WriteIntToByteArray(block.Get(), offset, ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Texture::GetDataWidth()")(texture));
        offset = WriteIntToByteArray(block.Get(), offset, ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Texture::GetDataHeight()")(texture));
        offset = WriteIntToByteArray(block.Get(), offset, ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Texture2D::get_format()")(texture));
    }
    else
    {
        offset = WriteIntToByteArray(block.Get(), offset, 0);
    }
    Assertions::Assert::AreEqual(total, offset);
    return block;
}

void MemoryProfiler::FinalizeSnapshot(Ref<System::String> path, bool result)
{
    Ref<System::ActionDelegate<Ref<System::String>, bool>> callback = snapshotFinished;
    if (callback.Get() == nullptr)
        return;
    snapshotFinished = nullptr;
    callback->Invoke(path, result);
}
}  // namespace Profiling::Memory::Experimental

System::DateTime SystemClock::s_Epoch = Api::MakeDateTime(1970, 1, 1, 0, 0, 0, Api::DateTimeKind::Utc);

System::DateTime SystemClock::get_now()
{
    return Api::DateTimeNowLocal();
}

bool TrackedReference::op_Equality(const TrackedReference* x, const TrackedReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_Ptr == nullptr;
    if (y == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReference::Equals(const System::Object* other) const
{
    return op_Equality(dynamic_cast<const TrackedReference*>(other), this);
}

int32_t TrackedReference::GetHashCode() const
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_Ptr));
}
}  // namespace ZeruzEngine

namespace ZeruzEngineInternal
{
namespace
{
// The delegate type's Invoke: its parameters and result are what a method
// must take and give.
rt::RuntimeMethod* InvokeOf(rt::RuntimeClass* delegateClass)
{
    for (rt::RuntimeClass* k = delegateClass; k != nullptr; k = k->parent)
        for (rt::RuntimeMethod* m : k->methods)
            if (m->name == "Invoke")
                return m;
    return nullptr;
}
}  // namespace

Ref<System::Delegate> DelegateUtility::CreateDelegate(Ref<System::Reflection::MethodInfo> method, Ref<System::Type> delegateType,
                                                      Ref<System::Object> target)
{
    if (delegateType.Get() == nullptr)
        ZeruzEngine::Api::RaiseArgumentNull("type");
    if (method.Get() == nullptr)
        ZeruzEngine::Api::RaiseArgumentNull("method");
    rt::RuntimeClass* klass = delegateType->_impl;
    rt::RuntimeMethod* invoke = klass != nullptr && RuntimeClassIsSubclassOf(klass, rt::ClassOf<System::MulticastDelegate>(), false)
                                    ? InvokeOf(klass)
                                    : nullptr;
    if (invoke == nullptr)
        ZeruzEngine::Api::RaiseArgument("Type must derive from Delegate.");
    const bool returnsNothing = invoke->returnType == nullptr || invoke->returnType->kind == rt::kTypeVoid;
    return ZeruzEngine::Delegates::CreateWithResult(klass, invoke->params, returnsNothing ? nullptr : invoke->returnType, target.Get(),
                                                    method->_impl);
}

Ref<System::Delegate> DelegateUtility::CreateDelegate(Ref<System::Reflection::MethodInfo> method, Ref<System::Type> delegateType)
{
    return CreateDelegate(method, delegateType, nullptr);
}

Ref<System::Reflection::MethodInfo> DelegateUtility::GetMethodInfo(Ref<System::Delegate> d)
{
    return System::Reflection::MethodInfo::For(d->method);
}
}  // namespace ZeruzEngineInternal

ZERUZ_REGISTER(ZeruzEngine::Profiling::Memory::Experimental::MetaData)
ZERUZ_REGISTER(ZeruzEngine::Profiling::Memory::Experimental::MemoryProfiler)
ZERUZ_REGISTER(ZeruzEngine::SystemClock)
ZERUZ_REGISTER(ZeruzEngine::TrackedReference)
ZERUZ_REGISTER(ZeruzEngineInternal::DelegateUtility)
ZERUZ_REGISTER(ZeruzEngineInternal::TypeInferenceRuleAttribute)
