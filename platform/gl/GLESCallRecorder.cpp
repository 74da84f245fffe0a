/*
 * Wraps tables of GL entry points so that calls through them are noted as text or merely counted
 * before the real function runs. RecordingGLESFunctions copies a real table once and puts thunks
 * in place of its non-null entries; a thunk finds the real function in g_Real by its index. Two
 * atomic flags choose what a thunk does, so a wrapped table still forwards calls after both modes
 * end. One mutex guards both the noted calls and the map of tables.
 */
#include "platform/gl/GLESCallRecorder.h"

#include "platform/gl/GLESFunctions.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

namespace
{
// The index ties together a name, a thunk and a real pointer. An extension entry point added here
// needs its name at the same position in kNames and a Wrap line in RecordingGLESFunctions.
enum FunctionIndex
{
#define ZERUZ_GLES_INDEX(name, ret, params) k_##name,
    ZERUZ_GLES_CORE_FUNCTIONS(ZERUZ_GLES_INDEX)
#undef ZERUZ_GLES_INDEX
    k_glDiscardFramebufferEXT,
    k_glRenderbufferStorageMultisampleAPPLE,
    k_glResolveMultisampleFramebufferAPPLE,
    k_glFenceSyncAPPLE,
    k_glClientWaitSyncAPPLE,
    k_glDeleteSyncAPPLE,
    kFunctionCount
};

const char* const kNames[kFunctionCount] = {
#define ZERUZ_GLES_NAME(name, ret, params) #name,
    ZERUZ_GLES_CORE_FUNCTIONS(ZERUZ_GLES_NAME)
#undef ZERUZ_GLES_NAME
    "glDiscardFramebufferEXT",
    "glRenderbufferStorageMultisampleAPPLE",
    "glResolveMultisampleFramebufferAPPLE",
    "glFenceSyncAPPLE",
    "glClientWaitSyncAPPLE",
    "glDeleteSyncAPPLE",
};

using AnyFunction = void (*)();

std::atomic<bool> g_Recording{false};
std::atomic<bool> g_Counting{false};
std::atomic<uint64_t> g_Count{0};
std::mutex g_Lock;
std::vector<std::string> g_Calls;
// The real entry points the thunks call.  Every context's table comes from
// the same library and the same EGL look-ups, so one set serves all of them.
std::atomic<AnyFunction> g_Real[kFunctionCount];
// Keyed by the real table's address. Entries are not erased, so a pointer handed out stays valid
// when recording stops.
std::map<const GLESFunctions*, std::unique_ptr<GLESFunctions>> g_Tables;

// Picks the text form by type at compile time. Integers go through long long, so a GLboolean
// prints as 1 rather than as a character, and an unsigned 64-bit value with all bits set prints as
// -1.
template<class T>
std::string Argument(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return "p";
    else if constexpr (std::is_floating_point_v<T>)
    {
        char text[32];
        snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    else
        return std::to_string(static_cast<long long>(value));
}

void Note(int index, std::initializer_list<std::string> arguments)
{
    // The thunk takes its recording branch first, so with both modes on the call is counted here,
    // and only once.
    if (g_Counting.load(std::memory_order_relaxed))
        g_Count.fetch_add(1, std::memory_order_relaxed);
    // Checked again because recording may have stopped since the thunk looked.
    if (!g_Recording.load(std::memory_order_acquire))
        return;
    std::string call = kNames[index];
    call += '(';
    bool first = true;
    for (const std::string& a : arguments)
    {
        if (!first)
            call += ", ";
        call += a;
        first = false;
    }
    call += ')';
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Calls.push_back(std::move(call));
}

template<int Index, class F>
struct Thunk;

// A GL entry is a plain function pointer with no room for state, so the index is a template
// argument and each entry gets a static Call with its exact signature.
template<int Index, class R, class... A>
struct Thunk<Index, R(GL_APIENTRY*)(A...)>
{
    static R GL_APIENTRY Call(A... a)
    {
        // Arguments become strings only in this branch, which keeps counting free of allocations.
        if (g_Recording.load(std::memory_order_acquire))
            Note(Index, {Argument(a)...});
        else if (g_Counting.load(std::memory_order_relaxed))
            g_Count.fetch_add(1, std::memory_order_relaxed);
        auto real = reinterpret_cast<R(GL_APIENTRY*)(A...)>(g_Real[Index].load(std::memory_order_acquire));
        return real(a...);
    }
};

template<int Index, class F>
void Wrap(F& field)
{
    // An extension function the context lacks stays null, so callers can still test for it.
    if (field == nullptr)
        return;
    AnyFunction expected = nullptr;
    // The first table to arrive sets the real pointer and later ones leave it. This happens before
    // the field is replaced, so a thunk never finds null.
    g_Real[Index].compare_exchange_strong(expected, reinterpret_cast<AnyFunction>(field), std::memory_order_acq_rel);
    field = &Thunk<Index, F>::Call;
}
}

void StartGLESCallRecording()
{
    {
        // Drops calls that a thread may have added just after the previous stop; clearing after
        // the flag is set could lose new ones.
        std::lock_guard<std::mutex> guard(g_Lock);
        g_Calls.clear();
    }
    g_Recording.store(true, std::memory_order_release);
}

std::vector<std::string> StopGLESCallRecording()
{
    g_Recording.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> guard(g_Lock);
    std::vector<std::string> calls;
    calls.swap(g_Calls);
    return calls;
}

void NoteGLESCall(const std::string& call)
{
    if (!g_Recording.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Calls.push_back(call);
}

bool IsGLESCallRecording()
{
    return g_Recording.load(std::memory_order_acquire);
}

void StartGLESCallCounting()
{
    g_Count.store(0, std::memory_order_relaxed);
    g_Counting.store(true, std::memory_order_release);
}

uint64_t StopGLESCallCounting()
{
    g_Counting.store(false, std::memory_order_release);
    return g_Count.exchange(0, std::memory_order_acq_rel);
}

bool IsGLESCallCounting()
{
    return g_Counting.load(std::memory_order_acquire);
}

void CountGLESCall()
{
    g_Count.fetch_add(1, std::memory_order_relaxed);
}

const GLESFunctions* RecordingGLESFunctions(const GLESFunctions* real)
{
    // A table fetched while both modes are off is the real one and stays unwrapped, so a mode must
    // be on before the caller fetches its table.
    if (real == nullptr || !(IsGLESCallRecording() || IsGLESCallCounting()))
        return real;
    std::lock_guard<std::mutex> guard(g_Lock);
    std::unique_ptr<GLESFunctions>& table = g_Tables[real];
    if (!table)
    {
        // Starts as a full copy, so a field that is not wrapped below keeps its real pointer.
        table = std::make_unique<GLESFunctions>(*real);
        GLESFunctions& t = *table;
#define ZERUZ_GLES_WRAP(name, ret, params) Wrap<k_##name>(t.name);
        ZERUZ_GLES_CORE_FUNCTIONS(ZERUZ_GLES_WRAP)
#undef ZERUZ_GLES_WRAP
        Wrap<k_glDiscardFramebufferEXT>(t.glDiscardFramebufferEXT);
        Wrap<k_glRenderbufferStorageMultisampleAPPLE>(t.glRenderbufferStorageMultisampleAPPLE);
        Wrap<k_glResolveMultisampleFramebufferAPPLE>(t.glResolveMultisampleFramebufferAPPLE);
        Wrap<k_glFenceSyncAPPLE>(t.glFenceSyncAPPLE);
        Wrap<k_glClientWaitSyncAPPLE>(t.glClientWaitSyncAPPLE);
        Wrap<k_glDeleteSyncAPPLE>(t.glDeleteSyncAPPLE);
    }
    return table.get();
}
