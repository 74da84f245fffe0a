/*
 * Downloads a URL into memory and serves it as a ByteSource while it is still arriving. The
 * connection's callbacks fill m_Data and set the state flags under m_Mutex, then signal m_Changed;
 * Read and WaitForResponse sleep on that condition until their bytes or the response are there.
 * OpenHttpSource hands a source out only once m_Size is known, so readers can rely on Size. Finish
 * is the one place that ends a download, whether it completed or failed.
 */
#include "platform/video/HttpSource.h"

#include "platform/net/URLConnection.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace video
{
namespace
{
constexpr double kIdleTimeout = 60.0;

class HttpSource final : public ByteSource, public net::URLConnectionDelegate
{
public:
    explicit HttpSource(const std::string& url) : m_URL(url)
    {
        net::URLRequest request;
        request.url = url;
        request.timeoutInterval = kIdleTimeout;
        m_Connection = std::make_unique<net::URLConnection>(request, this);
        m_Connection->Start();
    }
    ~HttpSource() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the lock so that a reader between testing its condition and going to sleep
            // cannot miss the wake-up.
            m_Closing = true;
        }
        m_Changed.notify_all();
        // The mutex is free again at this point, so a callback waiting for it can run to its end
        // while the connection is cancelled.
        m_Connection->Cancel();
    }

    bool WaitForResponse(std::string* error)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, std::chrono::duration<double>(kIdleTimeout), [this] { return m_Size >= 0 || m_Ended; });
        if (m_Size >= 0)
            return true;
        // m_Error is still empty only when the wait timed out; an end before the response leaves a
        // reason there.
        if (error != nullptr)
            *error = m_Error.empty() ? "no response from " + m_URL : m_Error;
        return false;
    }

    int64_t Size() const override { return m_Size; }
    std::string Name() const override { return m_URL; }
    int64_t Available() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return static_cast<int64_t>(m_Data.size());
    }

    // Waits until a byte at `offset` has arrived (or the download ended),
    // then answers what is there of the range.
    int64_t Read(int64_t offset, void* dst, int64_t size) const override
    {
        if (offset < 0 || size < 0)
            return -1;
        // m_Size is atomic, so this test needs no lock and a read at the end returns at once.
        if (offset >= m_Size || size == 0)
            return 0;
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return static_cast<int64_t>(m_Data.size()) > offset || m_Ended || m_Closing; });
        const int64_t have = static_cast<int64_t>(m_Data.size());
        // Bytes that did arrive are served even after a failure; the error appears only to a read
        // that starts beyond them.
        if (have <= offset)
            return m_Failed ? -1 : 0;
        // With 80 bytes held, a read of 100 at offset 50 returns 30.
        const int64_t n = std::min(size, have - offset);
        std::memcpy(dst, m_Data.data() + offset, static_cast<size_t>(n));
        return n;
    }

private:
    void Finish(const std::string& error)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ended = true;
            m_Failed = !error.empty();
            // The first reason is kept, since a later callback may report a mere consequence of
            // it.
            if (m_Error.empty())
                m_Error = error;
        }
        m_Changed.notify_all();
    }
    void WillSendRequestForRedirect(net::URLConnection&, const std::string& target, const net::URLResponse&) override
    {
        // A redirect ends the download here: m_Ended makes DidReceiveData drop whatever body
        // follows.
        Finish("the server redirects " + m_URL + " to " + target);
    }
    void DidReceiveResponse(net::URLConnection&, const net::URLResponse& response) override
    {
        if (response.statusCode != 200 || response.expectedContentLength < 0)
        {
            Finish(response.statusCode != 200 ? "HTTP status " + std::to_string(response.statusCode) + " for " + m_URL : "no length given for " + m_URL);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Size = response.expectedContentLength;
            // The reservation stops at 64 MiB, so a huge announced length does not claim its
            // memory up front; longer downloads grow the string as data comes.
            m_Data.reserve(static_cast<size_t>(std::min<int64_t>(m_Size, int64_t(64) << 20)));
        }
        m_Changed.notify_all();
    }
    void DidReceiveData(net::URLConnection&, const void* bytes, size_t length) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Size < 0 || m_Ended)
                return;
            // Never more than the length the response gave.
            const size_t room = static_cast<size_t>(m_Size) - std::min(m_Data.size(), static_cast<size_t>(m_Size));
            // With 10 bytes announced and 8 held, a block of 5 adds only 2.
            m_Data.append(static_cast<const char*>(bytes), std::min(length, room));
        }
        m_Changed.notify_all();
    }
    void DidFail(net::URLConnection&, int64_t code, const std::string& description) override
    {
        Finish("download of " + m_URL + " failed (" + std::to_string(code) + "): " + description);
    }
    void DidFinishLoading(net::URLConnection&) override
    {
        bool whole;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // A connection can close normally before the announced length has arrived, which
            // counts as a failure. With no accepted response m_Size is -1 and never matches.
            whole = static_cast<int64_t>(m_Data.size()) == m_Size;
        }
        Finish(whole ? std::string() : "download of " + m_URL + " ended short");
    }
    void DidSendBodyData(net::URLConnection&, int64_t, int64_t, int64_t) override {}
    net::ChallengeAnswer WillSendRequestForAuthenticationChallenge(net::URLConnection&, const net::AuthenticationChallenge&) override { return {}; }

    std::string m_URL;
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::string m_Data;
    std::atomic<int64_t> m_Size{-1};
    bool m_Ended = false, m_Failed = false, m_Closing = false;
    std::string m_Error;
    std::unique_ptr<net::URLConnection> m_Connection;
};
}  // namespace

bool IsHttpURL(const std::string& url)
{
    auto starts = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (url.size() < n)
            return false;
        // Only the URL's side is lowered, so the prefixes passed in must be lower case.
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

std::shared_ptr<ByteSource> OpenHttpSource(const std::string& url, std::string* error)
{
    auto source = std::make_shared<HttpSource>(url);
    if (!source->WaitForResponse(error))
        return nullptr;
    return source;
}
}
