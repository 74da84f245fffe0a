/*
 * Collects the bytes of a response and hands out the bytes of a request body, in objects that live
 * by an atomic reference count. A download handler keeps its start time, the announced length and
 * a count of received bytes, and derives progress and remaining time from them. The raw upload
 * handler keeps its own copy of the body and a read position, so the same body can be rewound and
 * sent again. Both kinds link to their managed wrapper through one shared helper.
 */
#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/TimeSinceStartup.h"

// A response may announce any length: the buffer reserves up front only
// below this, and grows with the bytes that really arrive above it.
static const uint64_t kMaxContentLengthReservation = 128ull * 1024 * 1024;

// A large body is written once, front to back, into fresh memory: asking for
// 2 MiB pages over the buffer takes one fault per 2 MiB instead of one per
// 4 KiB, which on loopback costs about as much as the transfer itself.
static void AdviseLargePages(void* data, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    const uintptr_t kLargePage = 2u << 20;
    // The start is rounded up and the end down, so only whole 2 MiB pages inside the buffer are
    // named. A buffer of 10 MiB at address 3 MiB ends at 13 MiB and gives the range from 4 to 12
    // MiB. One too small to hold a whole page gives an end at or below the start, and no call.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// "  +120, 7" skips the blanks and the sign and stops at the comma with 120; "-5" reads 5 but
// returns 0.
uint64_t ParseContentLength(core::string_ref text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && (*p == ' ' || (*p >= 9 && *p <= 13)))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }
    uint64_t value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    return negative ? 0 : value;
}

// The old handle is given back before a new one is taken, so a record never holds two. A null
// object only detaches.
template<class Handler>
static void SetWrapper(Handler& handler, ScriptingGCHandle& record, ScriptingObjectPtr object)
{
    if (record.HasTarget())
    {
        handler.OnReleaseScriptingObject(object);
        ScriptingGCHandleOps::Release(record);
    }
    if (object != nullptr)
    {
        // Weak: the wrapper owns this handler, and a strong handle back would
        // keep both alive for good.
        ScriptingGCHandleOps::Acquire(record, object, kScriptingGCHandleWeak);
        handler.OnSetScriptingObject(object);
    }
}

DownloadHandler::DownloadHandler()
    : m_Done(false), m_HeadersReceived(false), m_ContentLengthKnown(0), m_Aborted(0), m_RefCount(1), m_ReceivedBytes(0), m_ExpectedLength(0),
      m_StartTime(0.0), m_ContentType(kMemWebRequest)
{
}

DownloadHandler::~DownloadHandler()
{
    // The derived part is already destroyed here, so the virtual hooks reached through this call
    // are the base class's own, not an override's.
    SetScriptingObject(nullptr);
}

void DownloadHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder. The acquire
    // and release order makes the other holders' writes visible to the thread that deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, kMemWebRequest);
}

void DownloadHandler::SetScriptingObject(ScriptingObjectPtr object)
{
    SetWrapper(*this, m_Wrapper, object);
}

ScriptingObjectPtr DownloadHandler::GetScriptingObject() const
{
    return m_Wrapper.HasTarget() ? ScriptingGCHandleOps::GetTarget(m_Wrapper) : nullptr;
}

WebRequestError DownloadHandler::OnStart()
{
    m_StartTime = GetTimeSinceStartup();
    return kWebErrorOK;
}

void DownloadHandler::OnAbort()
{
    m_Aborted.store(1, std::memory_order_release);
}

void DownloadHandler::OnHeaders(const HeaderHelper& headers)
{
    if (const core::string* type = headers.GetValue("Content-Type"))
        m_ContentType.assign(type->c_str(), type->size());
    if (const core::string* length = headers.GetValue("Content-Length"))
    {
        // The length is stored before the flag is released, so a thread that sees the flag also
        // sees the length.
        m_ExpectedLength = ParseContentLength(*length);
        m_ContentLengthKnown.store(1, std::memory_order_release);
    }
}

double DownloadHandler::GetRemainingTime() const
{
    // 64-bit counts throughout; the announced length, once known, is what
    // the transfer still works towards.
    const uint64_t received = GetReceivedBytes();
    const uint64_t total = IsContentLengthKnown() ? m_ExpectedLength : GetDataLength();
    const uint64_t remaining = total > received ? total - received : 0;
    if (remaining == 0)
        return 0.0;
    if (received == 0)
        return std::numeric_limits<double>::infinity();
    // With 1000 bytes announced, 250 received and 5 seconds gone, 750 remain at 50 a second, which
    // gives 15 seconds. The floor of 0.1 seconds avoids a division by zero right after the start.
    const double elapsed = std::max(GetTimeSinceStartup() - m_StartTime, 0.1);
    return static_cast<double>(remaining) / (static_cast<double>(received) / elapsed);
}

DownloadHandlerBuffer* DownloadHandlerBuffer::Create()
{
    return ZERUZ_NEW(DownloadHandlerBuffer, kMemWebRequest);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(kMemWebRequest) {}

DownloadHandlerBuffer::~DownloadHandlerBuffer() = default;

size_t DownloadHandlerBuffer::ReceiveData(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    const size_t old = m_Data.size();
    // Not exact: at least twice the capacity, so appends stay linear.
    m_Data.reserve(old + length, false);
    m_Data.resize_uninitialized(old + length);
    std::memcpy(m_Data.data() + old, data, length);
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::OnContentLength(uint64_t length)
{
    if (length > m_Data.capacity() && length <= kMaxContentLengthReservation)
    {
        // An exact reservation makes size over capacity in GetProgress the share of the announced
        // body. The advice comes before the bytes are written, since it only helps page faults
        // still to come.
        m_Data.reserve(static_cast<size_t>(length), true);
        AdviseLargePages(m_Data.data() + m_Data.size(), m_Data.capacity() - m_Data.size());
    }
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (m_Done)
        return 1.0f;
    if (m_Data.capacity() == 0)
        return 0.0f;
    // Without a reservation the capacity grows with the data, so the ratio can drop: 60 of 64
    // bytes is 0.94, but 70 bytes after doubling to 128 is 0.55.
    return std::min(static_cast<float>(static_cast<double>(m_Data.size()) / static_cast<double>(m_Data.capacity())), 1.0f);
}

UploadHandler::UploadHandler() : m_RefCount(1), m_ContentType(kMemWebRequest) {}

UploadHandler::~UploadHandler()
{
    SetScriptingObject(nullptr);
}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, kMemWebRequest);
}

void UploadHandler::SetScriptingObject(ScriptingObjectPtr object)
{
    SetWrapper(*this, m_Wrapper, object);
}

ScriptingObjectPtr UploadHandler::GetScriptingObject() const
{
    return m_Wrapper.HasTarget() ? ScriptingGCHandleOps::GetTarget(m_Wrapper) : nullptr;
}

UploadHandlerRaw* UploadHandlerRaw::Create(const void* bytes, size_t length)
{
    return ZERUZ_NEW(UploadHandlerRaw, kMemWebRequest, bytes, length);
}

UploadHandlerRaw::UploadHandlerRaw(const void* bytes, size_t length) : m_Data(kMemWebRequest), m_Position(0)
{
    if (length != 0)
    {
        m_Data.resize_uninitialized(length);
        std::memcpy(m_Data.data(), bytes, length);
    }
}

size_t UploadHandlerRaw::Read(void* destination, size_t elementSize, size_t count)
{
    // An empty body and one read to its end differ for the caller: the first gives kNoData, the
    // second 0.
    if (m_Data.empty())
        return kNoData;
    const uint64_t remaining = GetRemaining();
    if (remaining == 0)
        return 0;
    // A product beyond 64 bits asks for more than remains anyway.
    const uint64_t wanted = (elementSize != 0 && count > std::numeric_limits<uint64_t>::max() / elementSize) ? remaining : static_cast<uint64_t>(elementSize) * count;
    // Bytes are counted, not whole elements: 10 elements of 4 bytes ask for 40, and with 30 left
    // 30 are copied.
    const size_t copied = static_cast<size_t>(std::min(wanted, remaining));
    if (copied != 0)
        std::memcpy(destination, m_Data.data() + m_Position, copied);
    m_Position += copied;
    return copied;
}

const uint8_t* UploadHandlerRaw::GetData(size_t& length)
{
    const uint64_t remaining = GetRemaining();
    if (remaining == 0)
    {
        length = 0;
        return nullptr;
    }
    length = static_cast<size_t>(std::min<uint64_t>(length, remaining));
    return m_Data.data() + m_Position;
}

uint64_t UploadHandlerRaw::GetRemaining() const
{
    // Consume can put the position past the end. With 10 bytes and position 12 a bare unsigned
    // subtraction would wrap round to a huge count.
    return m_Position < m_Data.size() ? m_Data.size() - m_Position : 0;
}

float UploadHandlerRaw::GetProgress() const
{
    if (m_Data.empty())
        return 1.0f;
    return static_cast<float>(static_cast<double>(std::min<uint64_t>(m_Position, m_Data.size())) / static_cast<double>(m_Data.size()));
}
