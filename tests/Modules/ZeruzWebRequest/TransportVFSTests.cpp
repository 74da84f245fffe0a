/*
 * Checks the transport that answers file URLs from disk: how a URL becomes a path, which folders
 * may be read, and what the download handler is told. The fixture lays out a small app tree in a
 * temporary folder, points the shell path provider at it and then creates the file system, because
 * the allowed folders come from that provider. The tests start a transfer through Get and read the
 * outcome as soon as it returns, so no pumping or waiting is needed. Handlers belong to the test,
 * which releases them after looking at what they collected.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/TransportVFS.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/ShellPaths.h"
#include "tests/support/TempDir.h"
#include "tests/Modules/ZeruzWebRequest/WebRequestTestSupport.h"

namespace
{
using namespace web_test;

TEST(TransportVFS, LocalUrlTable)
{
    const struct
    {
        const char* url;
        bool local;
        const char* path;
    } cases[] = {
        {"file:///var/data/a.txt", true, "/var/data/a.txt"},
        {"FILE://localhost/var/data/a.txt", true, "/var/data/a.txt"},
        {"File://LOCALHOST/var/data/a.txt", true, "/var/data/a.txt"},
        {"file://127.0.0.1/var/data/a.txt", true, "/var/data/a.txt"},
        {"file:////server/share/a.txt", false, "//server/share/a.txt"},
        {"file://server/share/a.txt", false, "server/share/a.txt"},
        {"file://", false, ""},
        {"file:/", false, "file:/"},
        {"http://localhost/a", false, "http://localhost/a"},
        {"/plain/path", false, "/plain/path"},
        {"file:///with%20space", true, "/with%20space"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsLocalUrl(c.url), c.local);
        EXPECT_EQ(S(LocalPathFromUrl(c.url)), c.path);
    }
}

// Counts the calls the transport makes and may refuse or abort part-way.
struct RecordingHandler : DownloadHandlerBuffer
{
    int receiveCalls = 0;
    int contentLengthCalls = 0;
    uint64_t announced = 0;
    // Both triggers hold a zero-based call number. The default of -1 never matches, since the
    // counter starts at 0.
    int refuseOnCall = -1;
    int abortOnCall = -1;
    // Borrowed, and needed only with abortOnCall; it has to be set before the transfer starts.
    ZeruzWebRequestTransport* transport = nullptr;

    size_t ReceiveData(const void* data, size_t length) override
    {
        const int call = receiveCalls++;
        // The abort comes from inside the transport's own call, and the block is then still taken
        // in full. An aborted result is thus owed to the abort and not to a short count.
        if (call == abortOnCall)
            transport->Abort();
        const size_t taken = DownloadHandlerBuffer::ReceiveData(data, length);
        // The base class has already stored the bytes; only the returned count is one too small,
        // which is how a handler signals refusal.
        return call == refuseOnCall ? taken - 1 : taken;
    }
    void OnContentLength(uint64_t length) override
    {
        ++contentLengthCalls;
        announced = length;
        DownloadHandlerBuffer::OnContentLength(length);
    }
};

// The provider is filled with static member functions, which have no fixture object to read from.
// The folders they report therefore live in statics that SetUp assigns anew for each test.
class TransportVFSFiles : public ::testing::Test
{
protected:
    static const char* Documents() { return s_Documents.c_str(); }
    static const char* Caches() { return s_Caches.c_str(); }

    // The .keep files put the three folders in place before the file system is created. The
    // provider is registered by address, so m_Provider has to outlive its registration, which
    // TearDown ends.
    void SetUp() override
    {
        s_Dir = &m_Dir;
        s_Documents = m_Dir.File("Home/Documents");
        s_Caches = m_Dir.File("Home/Library/Caches");
        m_Data = m_Dir.File("App/Data");
        m_Dir.Write("App/Data/.keep", "");
        m_Dir.Write("Home/Documents/.keep", "");
        m_Dir.Write("Home/Library/Caches/.keep", "");
        m_Provider.appBundlePath = &TransportVFSFiles::BundlePath;
        m_Provider.documentsPath = &TransportVFSFiles::Documents;
        m_Provider.cachesPath = &TransportVFSFiles::Caches;
        SetShellPathProvider(&m_Provider);
        CreateFileSystem();
    }
    void TearDown() override
    {
        // The file system goes first, while the provider it was created with is still registered;
        // s_Dir is cleared last because BundlePath reads it.
        DestroyFileSystem();
        SetShellPathProvider(nullptr);
        s_Dir = nullptr;
    }
    // The static string keeps the returned pointer valid after the call, until the next call
    // overwrites it. The path is that of App itself, although only its Data folder is open to the
    // transport.
    static const char* BundlePath()
    {
        static std::string path;
        path = s_Dir->File("App");
        return path.c_str();
    }

    // Runs one GET (or another method) of the URL into the handler.
    WebRequestError Get(const std::string& url, DownloadHandler* handler, TransportVFS& transport, uint32_t method = kWebMethodGET)
    {
        TransportStartParams params;
        params.url = core::string(url.c_str(), url.size());
        params.method = method;
        // May be null. The caller keeps its own reference and releases it after the checks.
        params.downloadHandler = handler;
        return transport.Start(params);
    }

    // The i / 251 term breaks the period of 256 that i * 131 has by itself: byte 0 is 0, but byte
    // 256 is 1. Data shifted by 256 bytes thus does not compare equal.
    static std::string Pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 251) & 0xff);
        return bytes;
    }

    zeruz_test::TempDir m_Dir;
    std::string m_Data;
    ShellPathProvider m_Provider{};
    // Points at the m_Dir of the running test, so it is valid only between SetUp and TearDown.
    static zeruz_test::TempDir* s_Dir;
    static std::string s_Documents;
    static std::string s_Caches;
};
zeruz_test::TempDir* TransportVFSFiles::s_Dir = nullptr;
std::string TransportVFSFiles::s_Documents;
std::string TransportVFSFiles::s_Caches;

TEST_F(TransportVFSFiles, AbsolutePathAndLocalhostFormReadTheSameFileInBlocks)
{
    // Three full blocks and a tail of 1234 bytes make four ReceiveData calls, whereas the length
    // is announced once for the whole file.
    const std::string bytes = Pattern(3 * TransportVFS::kBlockSize + 1234);
    const std::string path = m_Dir.Write("App/Data/level.bin", bytes);
    for (const std::string& url : {"file://" + path, "FILE://localhost" + path})
    {
        SCOPED_TRACE(url);
        TransportVFS transport;
        RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
        EXPECT_EQ(Get(url, handler, transport), kWebErrorOK);
        EXPECT_EQ(transport.GetResponseCode(), 200);
        EXPECT_EQ(transport.GetError(), kWebErrorOK);
        EXPECT_EQ(handler->contentLengthCalls, 1);
        EXPECT_EQ(handler->announced, bytes.size());
        EXPECT_EQ(handler->receiveCalls, 4);
        // Has to stop the test on a mismatch, because the next line reads bytes.size() bytes from
        // the handler.
        ASSERT_EQ(handler->GetDataLength(), bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->GetData()), bytes.size()), bytes);
        handler->Release();
    }
}

// Links and ".." are no obstacle in themselves; what counts is where the path ends up. The link
// lies in the Data folder and leads to Documents, and both are allowed.
TEST_F(TransportVFSFiles, EveryAllowedFolderAndLinksWithinThem)
{
    const std::string inDocuments = m_Dir.Write("Home/Documents/save.json", "{\"a\":1}");
    const std::string inCaches = m_Dir.Write("Home/Library/Caches/sub/c.txt", "cached");
    ASSERT_EQ(::symlink(inDocuments.c_str(), (m_Data + "/link.json").c_str()), 0);
    const struct
    {
        std::string url;
        const char* body;
    } cases[] = {
        {"file://" + inDocuments, "{\"a\":1}"},
        {"file://127.0.0.1" + inCaches, "cached"},
        {"file://" + m_Data + "/link.json", "{\"a\":1}"},
        {"file://" + m_Dir.File("Home/Library/Caches/sub/../sub/c.txt"), "cached"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        TransportVFS transport;
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        EXPECT_EQ(Get(c.url, handler, transport), kWebErrorOK);
        EXPECT_EQ(transport.GetResponseCode(), 200);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->GetData()), handler->GetDataLength()), c.body);
        handler->Release();
    }
}

// Forbidden, missing and not a file all give the same answer, a 404 with kWebErrorHTTPError, so
// the result does not reveal which one it was.
TEST_F(TransportVFSFiles, OutsideTheAllowedFoldersIsNotFound)
{
    const std::string outside = m_Dir.Write("secret.txt", "secret");
    m_Dir.Write("App/DataExtra/x.txt", "x");
    m_Dir.Write("App/Info.txt", "bundle, not its data");
    ASSERT_EQ(::symlink(outside.c_str(), (m_Data + "/escape.txt").c_str()), 0);
    // The first rows name files that do exist, so their 404 is a refusal. "/../../secret.txt"
    // climbs from App/Data to the temporary root, and escape.txt gets there through a link.
    // DataExtra shares its first letters with Data, so comparing path prefixes without regard to
    // the folder boundary would let it in.
    const std::string cases[] = {
        "file://" + outside,
        "file://" + m_Data + "/../../secret.txt",
        "file://" + m_Data + "/escape.txt",
        "file://" + m_Dir.File("App/DataExtra/x.txt"),
        "file://" + m_Dir.File("App/Info.txt"),
        "file://" + m_Data + "/missing.bin",
        "file://" + m_Data,
        "file:///etc/passwd",
        "file://localhost/dev/zero",
    };
    for (const std::string& url : cases)
    {
        SCOPED_TRACE(url);
        TransportVFS transport;
        RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
        EXPECT_EQ(Get(url, handler, transport), kWebErrorHTTPError);
        EXPECT_EQ(transport.GetResponseCode(), 404);
        // The handler hears nothing at all, neither a length nor a body for the 404.
        EXPECT_EQ(handler->contentLengthCalls, 0);
        EXPECT_EQ(handler->receiveCalls, 0);
        handler->Release();
    }
}

// An empty file is a success: its length of 0 is announced, but ReceiveData is not called with an
// empty block.
TEST_F(TransportVFSFiles, EmptyFileGivesOkAndNoData)
{
    const std::string path = m_Dir.Write("App/Data/empty.txt", "");
    TransportVFS transport;
    RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
    EXPECT_EQ(Get("file://" + path, handler, transport), kWebErrorOK);
    EXPECT_EQ(transport.GetResponseCode(), 200);
    EXPECT_EQ(handler->contentLengthCalls, 1);
    EXPECT_EQ(handler->announced, 0u);
    EXPECT_EQ(handler->receiveCalls, 0);
    handler->Release();

    // Without a download handler the file is still read through.
    TransportVFS bare;
    const std::string full = m_Dir.Write("App/Data/full.txt", Pattern(70000));
    EXPECT_EQ(Get("file://" + full, nullptr, bare), kWebErrorOK);
    EXPECT_EQ(bare.GetResponseCode(), 200);
}

TEST_F(TransportVFSFiles, OtherMethodsFailWithoutTouchingTheFile)
{
    // The file exists and is readable with GET, so the method alone causes the failure.
    const std::string path = m_Dir.Write("App/Data/a.txt", "abc");
    for (uint32_t method : {kWebMethodPOST, kWebMethodPUT, kWebMethodHEAD, kWebMethodCustom})
    {
        TransportVFS transport;
        RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
        EXPECT_EQ(Get("file://" + path, handler, transport, method), kWebErrorLocalFileMethodNotGet);
        // Not even looked up: the code stays 0, not 200 or 404.
        EXPECT_EQ(transport.GetResponseCode(), 0);
        EXPECT_EQ(handler->contentLengthCalls, 0);
        handler->Release();
    }
}

TEST_F(TransportVFSFiles, RefusedBytesAndAbortEndWithAborted)
{
    // Three blocks leave something to withhold after the first or second call; the tiny file below
    // covers the case with no further block.
    const std::string path = m_Dir.Write("App/Data/big.bin", Pattern(3 * TransportVFS::kBlockSize));
    const std::string small = m_Dir.Write("App/Data/small.bin", "tiny");
    {
        // Refusing part of the first block: the next block is not handed over.
        TransportVFS transport;
        RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
        handler->refuseOnCall = 0;
        EXPECT_EQ(Get("file://" + path, handler, transport), kWebErrorAborted);
        EXPECT_EQ(handler->receiveCalls, 1);
        EXPECT_EQ(transport.GetError(), kWebErrorAborted);
        handler->Release();
    }
    {
        // Refusing the only block is no success either.
        TransportVFS transport;
        RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
        // No later block follows at which the stop could be noticed, so the short count of the
        // last call has to decide the result itself.
        handler->refuseOnCall = 0;
        EXPECT_EQ(Get("file://" + small, handler, transport), kWebErrorAborted);
        handler->Release();
    }
    {
        // An abort from another party between blocks.
        TransportVFS transport;
        RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
        // Call 1 is the second block: the first two arrive and the third is held back, hence
        // receiveCalls is 2. The code is already 200, since the file was opened before the abort.
        handler->abortOnCall = 1;
        handler->transport = &transport;
        EXPECT_EQ(Get("file://" + path, handler, transport), kWebErrorAborted);
        EXPECT_EQ(handler->receiveCalls, 2);
        EXPECT_EQ(transport.GetResponseCode(), 200);
        handler->Release();
    }
    {
        TransportVFS transport;
        // An abort made before Start has to survive it. The transfer ends before the lookup, which
        // is why the code stays 0 and no length is announced.
        transport.Abort();
        RecordingHandler* handler = ZERUZ_NEW(RecordingHandler, kMemWebRequest);
        EXPECT_EQ(Get("file://" + path, handler, transport), kWebErrorAborted);
        EXPECT_EQ(transport.GetResponseCode(), 0);
        EXPECT_EQ(handler->contentLengthCalls, 0);
        handler->Release();
    }
}
}
