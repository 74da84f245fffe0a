/*
 * Swaps the pointers in a GL function table for generated thunks that note or count a call and
 * then forward it. One entry list expands into the index enum, the name table and the wrapping
 * code, so an index means the same function in all three. Wrap keeps the real pointer in g_Real,
 * and the thunk with that index reads it back on each call.
 */
#include "Runtime/GfxDevice/opengles/GlesCallRecorder.h"

#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "platform/gl/GLESCallRecorder.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <type_traits>

namespace
{
enum EntryIndex
{
#define ZERUZ_GLES_ENTRY_INDEX(name, ret, params) k_##name,
    ZERUZ_GLES_ALL_ENTRIES(ZERUZ_GLES_ENTRY_INDEX)
#undef ZERUZ_GLES_ENTRY_INDEX
    kEntryCount
};

const char* const kEntryNames[kEntryCount] = {
#define ZERUZ_GLES_ENTRY_NAME(name, ret, params) #name,
    ZERUZ_GLES_ALL_ENTRIES(ZERUZ_GLES_ENTRY_NAME)
#undef ZERUZ_GLES_ENTRY_NAME
};

using AnyFunction = void (*)();
// The real functions behind the thunks.  Every table is loaded from the same
// library and the same look-ups, so one set serves all of them.
std::atomic<AnyFunction> g_Real[kEntryCount];

template<class T>
void AppendArgument(std::string& call, T value)
{
    if constexpr (std::is_pointer_v<T>)
        call += 'p';
    else if constexpr (std::is_floating_point_v<T>)
    {
        char text[32];
        snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        call += text;
    }
    else if constexpr (std::is_unsigned_v<T>)
        call += std::to_string(static_cast<unsigned long long>(value));
    else
        call += std::to_string(static_cast<long long>(value));
}

template<class... A>
void Note(int index, A... a)
{
    std::string call = kEntryNames[index];
    call += '(';
    // The first argument sees n at 0 and so gets no comma before it.
    int n = 0;
    ((call += (n++ ? ", " : ""), AppendArgument(call, a)), ...);
    call += ')';
    NoteGLESCall(call);
}

template<int Index, class F>
struct Thunk;

// The partial specialization splits a function pointer type into result and arguments, and Index
// gives entries with equal signatures separate thunks.
template<int Index, class R, class... A>
struct Thunk<Index, R(GL_APIENTRY*)(A...)>
{
    static R GL_APIENTRY Call(A... a)
    {
        if (IsGLESCallRecording())
            Note(Index, a...);
        else if (IsGLESCallCounting())
            CountGLESCall();
        auto real = reinterpret_cast<R(GL_APIENTRY*)(A...)>(g_Real[Index].load(std::memory_order_acquire));
        return real(a...);
    }
};

template<int Index, class F>
void Wrap(F& entry)
{
    // Wrapping a table twice must change nothing: storing a thunk as its own real function would
    // make it call itself forever.
    if (entry == nullptr || entry == &Thunk<Index, F>::Call)
        return;
    g_Real[Index].store(reinterpret_cast<AnyFunction>(entry), std::memory_order_release);
    entry = &Thunk<Index, F>::Call;
}
}

void WrapGlesFunctionTableForRecording(GlesFunctionTable& table)
{
#define ZERUZ_GLES_WRAP_ENTRY(name, ret, params) Wrap<k_##name>(table.name);
    ZERUZ_GLES_ALL_ENTRIES(ZERUZ_GLES_WRAP_ENTRY)
#undef ZERUZ_GLES_WRAP_ENTRY
}
