// Stream access for native code and the class library's start-up.
#include <gtest/gtest.h>

#include "scripting-api/ZeruzEngine.CoreModule/Application/ClassLibrarySupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Assertions.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

using namespace ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

namespace
{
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
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ManagedStreamLength(nullptr, &position); }), "ArgumentNullException");
    EXPECT_EQ(position, -1);
    Ref<System::IO::Stream> plain = rt::New<System::IO::Stream>();
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ValidateLoadFromStream(plain); }), "ArgumentException");

    auto* buffer = rt::NewArray<uint8_t>(8);
    ManagedStreamHelpers::ManagedStreamRead(buffer, 1, 3, asStream, &read);
    EXPECT_EQ(read, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data()) + 1, 3), "hel");
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ManagedStreamRead(buffer, 6, 3, asStream, &read); }), "ArgumentException");
    EXPECT_EQ(read, 3);  // nothing stored after a failure
    ManagedStreamHelpers::ManagedStreamSeek(0, 2, asStream, &position);
    EXPECT_EQ(position, 5);
    ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 8, asStream, &read);
    EXPECT_EQ(read, 0);  // at the end
    ManagedStreamHelpers::ManagedStreamSeek(-2, 1, asStream, &position);
    EXPECT_EQ(position, 3);
    ManagedStreamHelpers::ManagedStreamLength(asStream, &position);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(Thrown([&] { ManagedStreamHelpers::ManagedStreamSeek(-9, 0, asStream, &position); }), "IOException");
}

TEST(ClassLibraryInitializer, InstallsTheConsoleWriter)
{
    ClassLibraryInitializer::Init();
    EXPECT_NE(dynamic_cast<ZeruzLogWriter*>(System::Console::get_Out().Get()), nullptr);
}
