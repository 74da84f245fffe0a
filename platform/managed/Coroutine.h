// Script coroutines: C++20 coroutines behind a managed IEnumerator.  The
// frame is collector memory and scanned, so objects held by a suspended
// coroutine's locals stay alive while its enumerator is reachable.
#pragma once
#include <coroutine>

#include "platform/managed/Corlib.h"

namespace rt
{
struct CoroutineEnumerator : System::Object, virtual System::Collections::IEnumerator
{
    void* frame;  // the coroutine frame (collector memory)

    bool MoveNext() override;
    Ref<System::Object> get_Current() override;
    ZERUZ_CLASS(CoroutineEnumerator, System::Object, "mscorlib.dll", "System.Runtime.CompilerServices", "CoroutineEnumerator")
    {
        b.Implements<System::Collections::IEnumerator>()
            .Method<&CoroutineEnumerator::MoveNext>("MoveNext")
            .Method<&CoroutineEnumerator::get_Current>("get_Current");
    }
};

// Return type of a coroutine function: `rt::Coroutine Fade() { co_yield x; }`.
class Coroutine
{
public:
    struct promise_type
    {
        Ref<System::Object> current;

        static void* operator new(size_t size) { return AllocateManaged(size, true); }
        static void operator delete(void*) noexcept {}  // the collector reclaims frames
        Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(Ref<System::Object> v)
        {
            current = v;
            return {};
        }
        void return_void() { current = nullptr; }
        // A managed exception leaves through MoveNext.
        void unhandled_exception() { throw; }
    };

    Ref<CoroutineEnumerator> GetEnumerator() const { return m_Enumerator; }
    operator Ref<System::Collections::IEnumerator>() const { return Ref<System::Collections::IEnumerator>(m_Enumerator.Get()); }

private:
    explicit Coroutine(std::coroutine_handle<promise_type> h)
    {
        CoroutineEnumerator* e = New<CoroutineEnumerator>();
        e->frame = h.address();
        m_Enumerator = e;
    }
    Ref<CoroutineEnumerator> m_Enumerator;
};

inline bool CoroutineEnumerator::MoveNext()
{
    auto h = std::coroutine_handle<Coroutine::promise_type>::from_address(frame);
    if (h.done())
        return false;
    h.resume();
    return !h.done();
}

inline Ref<System::Object> CoroutineEnumerator::get_Current()
{
    return std::coroutine_handle<Coroutine::promise_type>::from_address(frame).promise().current;
}
}  // namespace rt
