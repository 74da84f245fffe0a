// Fuzz target for the binary curve and string records: the input is a run
// of records, its first byte saying which kind each one is (bit i of the
// byte, repeated).  Records are read until the data ends; every curve read
// is written again and must read back with the same keys.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/services/ObjectFactory.h"
#include "tests/game/fuzz/RecordsFuzzSupport.h"

namespace
{
namespace Z = ZeruzEngine;
using rt::Ref;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "record fuzz: %s\n", what);
    std::abort();
}

void CheckCurveRoundTrip(Ref<Z::AnimationCurve> curve)
{
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    Game::ObjectFactory::WriteCurve(rt::New<System::IO::BinaryWriter>(out), curve);
    out->set_Position(0);
    Ref<Z::AnimationCurve> back;
    Game::ObjectFactory::ReadCurve(rt::New<System::IO::BinaryReader>(out), &back);
    // Keys at NaN times have no order to keep.
    for (int32_t i = 0; i < curve->get_length(); ++i)
        if (curve->GetKey(i).m_Time != curve->GetKey(i).m_Time)
            return;
    if (back->get_length() != curve->get_length())
        Fail("a written curve reads back with another key count");
    for (int32_t i = 0; i < curve->get_length(); ++i)
    {
        const Z::Keyframe a = curve->GetKey(i), b = back->GetKey(i);
        if (std::memcmp(&a.m_Time, &b.m_Time, 4) != 0 || std::memcmp(&a.m_Value, &b.m_Value, 4) != 0)
            Fail("a written curve reads back with other keys");
    }
}
}  // namespace

__attribute__((noinline)) static int RunInput(const uint8_t* data, size_t size)
{
    gamefuzz::StartRuntime();
    if (size < 1)
        return 0;
    const uint8_t kinds = data[0];
    Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(static_cast<int64_t>(size - 1));
    if (size > 1)
        std::memcpy(bytes->data(), data + 1, size - 1);
    Ref<System::IO::BinaryReader> reader = rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(bytes));
    try
    {
        for (int record = 0; reader->m_stream->get_Position() < reader->m_stream->get_Length(); ++record)
        {
            if ((kinds >> (record % 8)) & 1)
            {
                Ref<System::String> text;
                Game::ObjectFactory::ReadString(reader, &text);
                if (text.Get() == nullptr || text->get_Length() < 0)
                    Fail("a string read as null");
            }
            else
            {
                Ref<Z::AnimationCurve> curve;
                Game::ObjectFactory::ReadCurve(reader, &curve);
                CheckCurveRoundTrip(curve);
            }
        }
    }
    catch (System::Exception* e)
    {
        // Only the end of the data may stop a reader.
        if (std::strcmp(e->rt_class->name.c_str(), "EndOfStreamException") != 0)
        {
            std::fprintf(stderr, "record fuzz: %s raised: %s\n", e->rt_class->name.c_str(), rt::ToUtf8(e->get_Message().Get()).c_str());
            std::abort();
        }
    }
    return 0;
}

// The wrappers an input made hold native records: they are collected when
// the input ends, from below its frame, so the leak check (which cannot see
// the collector's heap) finds none left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = RunInput(data, size);
    gamefuzz::CollectAtInputEnd();
    return result;
}
