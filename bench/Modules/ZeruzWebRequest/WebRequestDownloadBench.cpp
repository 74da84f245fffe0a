// A 64 MB download over loopback into DownloadHandlerBuffer, beside the curl
// command-line tool fetching the same URL in the same run.  The server is a
// thread of this program answering every request from one buffer, so both
// sides meet the same sender.  Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/BenchTimeReporter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"

namespace
{
// 64 * 2^20 = 67108864 bytes.
const size_t kBodySize = 64u << 20;

// A minimal HTTP server on the loopback address. One thread accepts, and each connection is
// answered on a detached thread that reads m_Body, so the server has to outlive its connections.
class BodyServer
{
public:
    BodyServer() : m_Body(kBodySize, 'x')
    {
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, which makes the kernel pick a free one; getsockname then reads it
        // back into addr for Url.
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&addr), &len);
        ::listen(m_Listener, 8);
        m_Port = ntohs(addr.sin_port);
        // The thread starts last because Serve uses the listener, which must already be listening.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~BodyServer()
    {
        // The flag is set before the listener is shut down: the shutdown wakes the blocked accept,
        // which fails, and the loop then sees the flag and ends. Without the wake-up, join could
        // wait forever.
        m_Stop = true;
        ::shutdown(m_Listener, SHUT_RDWR);
        ::close(m_Listener);
        m_Thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/body"; }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            const int fd = ::accept(m_Listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            // A thread per connection leaves the accept loop free for the next client while a body
            // is still being sent.
            std::thread([this, fd] { Answer(fd); }).detach();
        }
    }
    void Answer(int fd)
    {
        // The request's head, up to its blank line.
        std::string head;
        char c[4096];
        // The head may arrive in several pieces, and its blank line may be split between two of
        // them, so the search runs over everything received so far. The request itself is not
        // looked at: every path gets the same body.
        while (head.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t n = ::recv(fd, c, sizeof(c), 0);
            if (n <= 0)
                break;
            head.append(c, static_cast<size_t>(n));
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_Body.size()) + "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a client that has gone away into an error result; otherwise SIGPIPE
        // would end the whole program.
        bool ok = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
        // send may take only part of what it is offered, so the loop goes on from the bytes
        // already sent and stops at the first failure.
        for (size_t sent = 0; ok && sent < m_Body.size();)
        {
            const ssize_t n = ::send(fd, m_Body.data() + sent, m_Body.size() - sent, MSG_NOSIGNAL);
            ok = n > 0;
            sent += ok ? static_cast<size_t>(n) : 0;
        }
        ::close(fd);
    }

    std::string m_Body;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// Started at the first call and then shared by both benchmarks, so the URL is the same for each.
BodyServer& Server()
{
    static BodyServer server;
    return server;
}

void BM_WebRequestDownload64MB(benchmark::State& state)
{
    // The job queue is created before the manager is initialised, and the end of the function
    // undoes the two in reverse order.
    CreateBackgroundJobQueue();
    GetZeruzWebRequestManager().Initialize();
    for (auto _ : state)
    {
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        ZeruzWebRequest* request = ZeruzWebRequest::Create();
        request->SetUrl(core::string(Server().Url().c_str()));
        request->SetDownloadHandler(handler);
        request->Begin();
        // Completion is polled, so the measured time can run past the real end by about one sleep
        // of 200 microseconds.
        while (!request->IsFinished())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The check and the releases are kept out of the time. A download counts only if the
        // request ended in the done state with exactly kBodySize bytes.
        state.PauseTiming();
        if (request->GetState() != kWebRequestDone || handler->GetDataLength() != kBodySize)
            state.SkipWithError("the download did not arrive whole");
        request->Release();
        handler->Release();
        state.ResumeTiming();
    }
    GetZeruzWebRequestManager().Shutdown();
    BackgroundJobQueue::Destroy();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_WebRequestDownload64MB)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CurlToolDownload64MB(benchmark::State& state)
{
    // The tool keeps the body too (in memory-backed files), as the request
    // keeps it in its buffer.
    char folder[] = "/dev/shm/zeruz-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string file = std::string(folder) + "/body";
    const std::string command = "curl -s -o '" + file + "' '" + Server().Url() + "'";
    for (auto _ : state)
    {
        // The timed span includes starting a shell and the curl process as well as the transfer.
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
        state.PauseTiming();
        // Removing the file makes each iteration write a new one, and leaves the folder empty for
        // rmdir at the end.
        std::remove(file.c_str());
        state.ResumeTiming();
    }
    ::rmdir(folder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlToolDownload64MB)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys are the full reported names, with the iteration count and the real-time suffix.
    // Changing Iterations or UseRealTime at the registration means changing them here, or the
    // ratio is silently not printed.
    const double ours = reporter.perIteration["BM_WebRequestDownload64MB/iterations:3/real_time"];
    const double peer = reporter.perIteration["BM_CurlToolDownload64MB/iterations:3/real_time"];
    // These are times, so ours goes on top: 90 ms against 60 ms prints 1.50x, and less than 1
    // means the request was faster than the tool.
    if (peer > 0 && ours > 0)
        std::printf("ZeruzWebRequest / curl tool, 64 MB over loopback: %.2fx\n", ours / peer);
    benchmark::Shutdown();
    return 0;
}
