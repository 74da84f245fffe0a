// Stream access for native code and the class library's start-up.
#include <gtest/gtest.h>

#include "scripting-api/ZeruzEngine.CoreModule/Application/ClassLibrarySupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Assertions.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"
#include "tests/support/TempDir.h"

using namespace ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

namespace
{
// Copies the text without its terminator, so "hello" makes a stream of 5 bytes. The length comes
// from strlen, so the text cannot contain a zero byte.
Ref<System::IO::MemoryStream> StreamOf(const char* bytes)
{
    size_t n = std::strlen(bytes);
    auto* data = rt::NewArray<uint8_t>(static_cast<int64_t>(n));
    std::memcpy(data->data(), bytes, n);
    return rt::New<System::IO::MemoryStream>(Ref<rt::Array<uint8_t>>(data));
}
}  // namespace

TEST(ManagedStreamHelpers, ValidationOrderReadsSeeksAndLengths)
{
    Ref<System::IO::MemoryStream> stream = StreamOf("hello");
    Ref<System::IO::Stream> asStream(stream.Get());
    int32_t read = -1;
    int64_t position = -1;
    // The zero result address is tested before the stream.
    EXPECT_EQ(Thrown([] { ManagedStreamHelpers::ManagedStreamLength(nullptr, nullptr); }), "ArgumentException");
    // With a valid result address the null stream is what gets reported, and the result keeps its
    // -1.
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ManagedStreamLength(nullptr, &position); }), "ArgumentNullException");
    EXPECT_EQ(position, -1);
    // A bare base-class stream offers no abilities of its own, so validation refuses it.
    Ref<System::IO::Stream> plain = rt::New<System::IO::Stream>();
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ValidateLoadFromStream(plain); }), "ArgumentException");

    auto* buffer = rt::NewArray<uint8_t>(8);
    // Offset 1 applies to the buffer, not the stream: the first three stream bytes land in
    // buffer[1] to buffer[3], and the stream then stands at 3.
    ManagedStreamHelpers::ManagedStreamRead(buffer, 1, 3, asStream, &read);
    EXPECT_EQ(read, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data()) + 1, 3), "hel");
    // Offset 6 plus count 3 needs 9 bytes and the buffer has 8.
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ManagedStreamRead(buffer, 6, 3, asStream, &read); }), "ArgumentException");
    EXPECT_EQ(read, 3);  // nothing stored after a failure
    // Origin 2 counts from the end: 5 + 0 = 5.
    ManagedStreamHelpers::ManagedStreamSeek(0, 2, asStream, &position);
    EXPECT_EQ(position, 5);
    ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 8, asStream, &read);
    EXPECT_EQ(read, 0);  // at the end
    // Origin 1 counts from the current position: 5 - 2 = 3.
    ManagedStreamHelpers::ManagedStreamSeek(-2, 1, asStream, &position);
    EXPECT_EQ(position, 3);
    // The length is the whole stream's 5 bytes, although the position is now 3.
    ManagedStreamHelpers::ManagedStreamLength(asStream, &position);
    EXPECT_EQ(position, 5);
    // Origin 0 counts from the start, so -9 would land before the first byte.
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ManagedStreamSeek(-9, 0, asStream, &position); }), "IOException");
}

// A file stream of this class library reads but cannot seek; one open for
// writing cannot read.  Each is refused with its own message, naming the
// stream parameter.
TEST(ManagedStreamHelpers, AFileStreamIsRefusedForTheAbilityItLacks)
{
    zeruz_test::TempDir dir;
    const std::string path = dir.Write("data.bin", "abc");
    // Gives the parameter name and message of the refusal, or "accepted", so that one comparison
    // checks both and a missing exception shows up as a mismatch.
    auto message = [](Ref<System::IO::Stream> stream) -> std::string {
        try
        {
            ManagedStreamHelpers::ValidateLoadFromStream(stream);
        }
        catch (System::ArgumentException* e)
        {
            return rt::ToUtf8(e->m_paramName.Get()) + ": " + rt::ToUtf8(e->_message.Get());
        }
        return "accepted";
    };
    // Mode 3 opens the existing file for reading; mode 2, used further down, creates the file for
    // writing.
    Ref<System::IO::FileStream> reading = rt::New<System::IO::FileStream>(Api::Str(path.c_str()), 3);
    EXPECT_EQ(message(Ref<System::IO::Stream>(reading.Get())),
              "stream: ManagedStream object must be seekable (the CanSeek property must return true)");
    int64_t length = -1;
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ManagedStreamLength(Ref<System::IO::Stream>(reading.Get()), &length); }),
              "ArgumentException");
    EXPECT_EQ(length, -1);  // nothing stored
    reading->Dispose();
    // Once disposed, the stream can neither read nor seek. Getting the message about reading shows
    // that readability is tested before seekability.
    EXPECT_EQ(message(Ref<System::IO::Stream>(reading.Get())),
              "stream: ManagedStream object must be readable (the CanRead property must return true)");
    Ref<System::IO::FileStream> writing = rt::New<System::IO::FileStream>(Api::Str(dir.File("out.bin").c_str()), 2);
    EXPECT_EQ(message(Ref<System::IO::Stream>(writing.Get())),
              "stream: ManagedStream object must be readable (the CanRead property must return true)");
    writing->Dispose();
}

TEST(ClassLibraryInitializer, InstallsTheConsoleWriter)
{
    ClassLibraryInitializer::Init();
    // The cast gives null if the console's writer is of an unrelated class, so this checks the
    // kind of writer and not merely that one is set.
    EXPECT_NE(dynamic_cast<ZeruzLogWriter*>(System::Console::get_Out().Get()), nullptr);
}
