/*
 * Checks how web request handlers take in and hand out bytes, count references and keep hold of
 * their scripting object. The download tests feed headers and blocks to a buffer handler and
 * compare its length, capacity, progress and remaining time with hand-worked values. The upload
 * tests read one buffer in pieces and past its end. Handlers live on the heap and start with one
 * reference, so each test ends with a Release that destroys them. The tests that count
 * destructions or record host calls use globals, which they clear before they measure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"

namespace
{
TEST(ContentLength, ParseTable)
{
    // Leading white space and a plus sign are skipped, and reading stops at the first character
    // that is not a digit, so "4 2" gives 4. A minus sign gives 0 instead of wrapping round to a
    // huge length. The longest entry is the largest value that fits in 64 bits.
    const struct
    {
        const char* text;
        uint64_t expected;
    } cases[] = {
        {"42", 42},
        {"  42abc", 42},
        {"\t\n\v\f\r 7", 7},
        {"+9", 9},
        {"-5", 0},
        {"-0", 0},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"4 2", 4},
        {"18446744073709551615", 18446744073709551615ull},
        {"000123", 123},
    };
    for (const auto& c : cases)
    {
        // Adds the text of the case to a failure message, as the loop would otherwise not show
        // which row failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseContentLength(c.text), c.expected);
    }
}

TEST(DownloadHandlerBuffer, HeadersGiveTypeAndLength)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    EXPECT_FALSE(handler->IsContentLengthKnown());
    HeaderHelper headers;
    headers.Set("content-type", "text/plain", true);
    handler->OnHeaders(headers);
    EXPECT_EQ(std::string(handler->GetContentType().c_str()), "text/plain");
    // A content type alone does not make the length known.
    EXPECT_FALSE(handler->IsContentLengthKnown());

    headers.Set("CONTENT-LENGTH", "  42abc", true);
    handler->OnHeaders(headers);
    EXPECT_TRUE(handler->IsContentLengthKnown());
    EXPECT_EQ(handler->GetExpectedLength(), 42u);

    // Header names ignore case, so this replaces the CONTENT-LENGTH set above. OnHeaders may run
    // again, and the newer value wins: "-5" parses to 0.
    headers.Set("Content-Length", "-5", true);
    handler->OnHeaders(headers);
    EXPECT_EQ(handler->GetExpectedLength(), 0u);
    handler->Release();
}

TEST(DownloadHandlerBuffer, KeepsBytesAndReportsProgressOfItsArray)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    EXPECT_EQ(handler->GetProgress(), 0.0f);
    EXPECT_EQ(handler->OnStart(), kWebErrorOK);

    std::vector<uint8_t> sent;
    float lastProgress = 0.0f;
    bool fell = false;
    for (int i = 0; i < 40; ++i)
    {
        // The three bytes follow different patterns, so a lost, repeated or misplaced block shows
        // up in the comparison. 40 blocks make 120 bytes.
        uint8_t block[3] = {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)};
        EXPECT_EQ(handler->ReceiveData(block, sizeof(block)), sizeof(block));
        sent.insert(sent.end(), block, block + 3);
        const float progress = handler->GetProgress();
        // With no announced length, progress is the share of the array in use, so it drops each
        // time the array grows.
        EXPECT_FLOAT_EQ(progress, float(double(handler->GetDataLength()) / double(handler->GetCapacity())));
        EXPECT_LE(progress, 1.0f);
        fell = fell || progress < lastProgress;
        lastProgress = progress;
    }
    // Without a known length the array's growth makes the progress fall.
    EXPECT_TRUE(fell);
    EXPECT_EQ(handler->GetReceivedBytes(), sent.size());
    ASSERT_EQ(handler->GetDataLength(), sent.size());
    EXPECT_EQ(std::memcmp(handler->GetData(), sent.data(), sent.size()), 0);
    EXPECT_FALSE(handler->IsDone());
    // Complete sets progress to 1 however full the array is.
    handler->Complete();
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    handler->Release();
}

TEST(DownloadHandlerBuffer, ContentLengthReservesExactlyAndNeverShrinks)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    handler->OnContentLength(1000);
    EXPECT_EQ(handler->GetCapacity(), 1000u);
    // A smaller announcement after a larger one leaves the capacity alone.
    handler->OnContentLength(10);
    EXPECT_EQ(handler->GetCapacity(), 1000u);

    std::vector<uint8_t> bytes(250, 0x5a);
    handler->ReceiveData(bytes.data(), bytes.size());
    // 250 of the 1000 reserved bytes are filled, which gives 0.25.
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.25f);
    EXPECT_EQ(handler->GetCapacity(), 1000u);
    // Beyond the capacity the array at least doubles.
    std::vector<uint8_t> more(800, 1);
    handler->ReceiveData(more.data(), more.size());
    // 250 + 800 = 1050 bytes do not fit in 1000, and doubling gives 2000, which is enough.
    EXPECT_EQ(handler->GetCapacity(), 2000u);
    EXPECT_EQ(handler->GetDataLength(), 1050u);
    handler->Release();
}

TEST(DownloadHandlerBuffer, AbsurdAnnouncedLengthReservesNothing)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    // Both lengths are refused without an allocation. The handler stays usable, and its array
    // grows from empty when real bytes arrive.
    handler->OnContentLength(UINT64_MAX);
    handler->OnContentLength(1ull << 40);
    EXPECT_EQ(handler->GetCapacity(), 0u);
    uint8_t byte = 9;
    EXPECT_EQ(handler->ReceiveData(&byte, 1), 1u);
    EXPECT_EQ(handler->GetData()[0], 9);
    handler->Release();
}

TEST(DownloadHandlerBuffer, RemainingTimeUsesSixtyFourBitCounts)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    handler->OnStart();
    // With no length known there is nothing to estimate, so the time is 0.
    EXPECT_EQ(handler->GetRemainingTime(), 0.0);
    HeaderHelper headers;
    // 6000000000 does not fit in 32 bits; cut to 32 bits it would become 1705032704.
    headers.Set("Content-Length", "6000000000", true);
    handler->OnHeaders(headers);
    // The length is known but no byte has arrived, so the rate is zero and the time infinite.
    EXPECT_TRUE(std::isinf(handler->GetRemainingTime()));
    std::vector<uint8_t> bytes(1000, 0);
    handler->ReceiveData(bytes.data(), bytes.size());
    // 5999999000 bytes left at 1000 bytes per at most 0.1 s of elapsed time.
    const double remaining = handler->GetRemainingTime();
    EXPECT_TRUE(std::isfinite(remaining));
    // The bound is about 599400 seconds. With the length cut to 32 bits the same sum would give
    // about 170503 and fail.
    EXPECT_GE(remaining, 5999999000.0 / 1000.0 * 0.1 * 0.999);
    handler->Release();
}

TEST(DownloadHandler, AbortFlagAndBaseDefaults)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    EXPECT_FALSE(handler->IsAborted());
    handler->OnAbort();
    EXPECT_TRUE(handler->IsAborted());
    // Aborting only sets the flag; the error code stays as it was.
    EXPECT_EQ(handler->GetError(), kWebErrorOK);
    EXPECT_FALSE(handler->IsBusy());
    EXPECT_FALSE(handler->NeedsMainThreadCompletion());
    handler->Release();
}

// Counts destructions, to see the last Release free the handler.
int g_Destroyed = 0;
struct CountedBuffer : DownloadHandlerBuffer
{
    ~CountedBuffer() override { ++g_Destroyed; }
};
struct CountedRaw : UploadHandlerRaw
{
    CountedRaw() : UploadHandlerRaw("ab", 2) {}
    ~CountedRaw() override { ++g_Destroyed; }
};

TEST(Handlers, LastReleaseDestroys)
{
    g_Destroyed = 0;
    // Created on the heap because the last Release destroys the object; a handler on the stack
    // would then be destroyed twice.
    CountedBuffer* download = ZERUZ_NEW(CountedBuffer, kMemWebRequest);
    CountedRaw* upload = ZERUZ_NEW(CountedRaw, kMemWebRequest);
    EXPECT_EQ(download->GetRefCount(), 1);
    download->AddRef();
    upload->AddRef();
    download->Release();
    upload->Release();
    // Each handler had two references and has dropped one, so neither may be gone yet.
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(download->GetRefCount(), 1);
    download->Release();
    upload->Release();
    EXPECT_EQ(g_Destroyed, 2);
}

// A host that records what the handlers ask of it.
std::vector<std::string> g_Calls;
// The wrappers in these tests are C strings, and the handle is simply the same pointer. That lets
// the log name the object and lets TestGetTarget turn a handle back.
intptr_t TestAcquire(ScriptingObjectPtr wrapper, ScriptingGCHandleWeakness)
{
    g_Calls.push_back("acquire " + std::string(static_cast<const char*>(wrapper)));
    return reinterpret_cast<intptr_t>(wrapper);
}
ScriptingObjectPtr TestGetTarget(intptr_t handle) { return reinterpret_cast<ScriptingObjectPtr>(handle); }
void TestRelease(intptr_t handle) { g_Calls.push_back("release " + std::string(reinterpret_cast<const char*>(handle))); }

struct HookedBuffer : DownloadHandlerBuffer
{
    // The hook gets the object that comes next, which is null when the handler is only being
    // cleared.
    void OnReleaseScriptingObject(ScriptingObjectPtr next) override { g_Calls.push_back(std::string("release hook ") + (next ? static_cast<const char*>(next) : "null")); }
    void OnSetScriptingObject(ScriptingObjectPtr object) override { g_Calls.push_back("set hook " + std::string(static_cast<const char*>(object))); }
};

TEST(Handlers, ScriptingObjectHandleIsSwappedAndDroppedOnDestruction)
{
    ScriptingObjectHooks hooks;
    hooks.acquire = TestAcquire;
    hooks.getTarget = TestGetTarget;
    hooks.release = TestRelease;
    SetScriptingObjectHooks(&hooks);
    g_Calls.clear();
    static char first[] = "first";
    static char second[] = "second";
    HookedBuffer* handler = ZERUZ_NEW(HookedBuffer, kMemWebRequest);
    EXPECT_EQ(handler->GetScriptingObject(), nullptr);
    handler->SetScriptingObject(first);
    EXPECT_EQ(handler->GetScriptingObject(), first);
    handler->SetScriptingObject(second);
    EXPECT_EQ(handler->GetScriptingObject(), second);
    handler->SetScriptingObject(nullptr);
    EXPECT_EQ(handler->GetScriptingObject(), nullptr);
    handler->SetScriptingObject(first);
    handler->Release();
    // A swap first calls the release hook with the new object, then drops the old handle, acquires
    // the new one and calls the set hook. Clearing with null stops after the drop, so there is no
    // set hook for it.
    const std::vector<std::string> expected = {
        "acquire first",  "set hook first", "release hook second", "release first", "acquire second", "set hook second",
        "release hook null", "release second", "acquire first", "set hook first",
    };
    // The destructor drops the last handle (the derived hooks are gone by then).
    std::vector<std::string> tail(expected);
    tail.push_back("release first");
    EXPECT_EQ(g_Calls, tail);

    UploadHandlerRaw* upload = UploadHandlerRaw::Create("x", 1);
    g_Calls.clear();
    upload->SetScriptingObject(second);
    EXPECT_EQ(upload->GetScriptingObject(), second);
    upload->Release();
    // This handler has no recording hooks, so only the handle's own acquire and release appear.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"acquire second", "release second"}));
    // The hooks are a local variable, so the global pointer to them is cleared before they go out
    // of scope.
    SetScriptingObjectHooks(nullptr);
}

TEST(UploadHandlerRaw, EmptyHandler)
{
    UploadHandlerRaw* handler = UploadHandlerRaw::Create(nullptr, 0);
    uint8_t out[4];
    // With no data at all Read returns 4294967295, the largest 32-bit value. A handler whose data
    // has been used up returns 0 instead.
    EXPECT_EQ(handler->Read(out, 1, 4), 4294967295u);
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    EXPECT_EQ(handler->GetRemaining(), 0u);
    EXPECT_EQ(handler->GetDataPointer(), nullptr);
    // The length goes both ways: the caller passes the most it wants and gets back what is there,
    // here 0.
    size_t length = 10;
    EXPECT_EQ(handler->GetData(length), nullptr);
    EXPECT_EQ(length, 0u);
    handler->Release();
}

TEST(UploadHandlerRaw, ReadsACopyInPieces)
{
    char source[] = "0123456789";
    UploadHandlerRaw* handler = UploadHandlerRaw::Create(source, 10);
    handler->SetContentType("application/json");
    source[0] = 'X';  // the handler holds its own copy
    EXPECT_EQ(std::string(handler->GetContentType().c_str()), "application/json");
    EXPECT_EQ(handler->GetProgress(), 0.0f);

    char out[32] = {};
    // Read takes an element size and a count but returns bytes: 2 * 2 = 4.
    EXPECT_EQ(handler->Read(out, 2, 2), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(handler->GetPosition(), 4u);
    EXPECT_EQ(handler->GetRemaining(), 6u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.4f);

    size_t length = 3;
    // GetData shows the unread bytes without moving the position, so the next call still starts at
    // '4' and finds six bytes.
    const uint8_t* unread = handler->GetData(length);
    ASSERT_NE(unread, nullptr);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(unread), 3), "456");
    length = 100;
    handler->GetData(length);
    EXPECT_EQ(length, 6u);
    // Consume moves the position from 4 to 5, which is why the next read starts at '5'.
    handler->Consume(1);

    // More than remains: only the rest, then 0.
    EXPECT_EQ(handler->Read(out, 1, 100), 5u);
    EXPECT_EQ(std::string(out, 5), "56789");
    EXPECT_EQ(handler->Read(out, 1, 100), 0u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    length = 5;
    EXPECT_EQ(handler->GetData(length), nullptr);
    EXPECT_EQ(length, 0u);

    // Going back to the start makes all 10 bytes readable again, even after the data was used up.
    handler->Rewind();
    EXPECT_EQ(handler->GetRemaining(), 10u);
    // An element size times count beyond 64 bits reads what remains.
    EXPECT_EQ(handler->Read(out, SIZE_MAX, 2), 10u);
    EXPECT_EQ(std::string(out, 10), "0123456789");

    handler->Rewind();
    // Consuming more than remains stops at the end; otherwise the unsigned remainder would wrap
    // round to a huge number.
    handler->Consume(50);
    EXPECT_EQ(handler->GetRemaining(), 0u);
    EXPECT_EQ(handler->Read(out, 1, 1), 0u);
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    handler->Release();
}
}
