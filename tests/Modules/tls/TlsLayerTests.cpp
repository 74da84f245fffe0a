#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Modules/tls/TlsInterface.h"
#include "platform/net/URLConnection.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace
{
using services_test::Certificates;
using services_test::ServerProcess;

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

class TlsLayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new zeruz_test::TempDir();
        s_Certs = new Certificates();
        std::string error;
        ASSERT_TRUE(services_test::MakeCertificates(s_Dir->Path(), *s_Certs, error)) << error;
        const std::string f = "'" + s_Dir->Path() + "'";
        // The good key encrypted twice: with a password of the test's, and
        // with the layer's built-in default password.
        const std::string encrypt = "openssl pkcs8 -topk8 -v2 des3 -v2prf hmacWithSHA1 -in " + f + "/good.key";
        ASSERT_EQ(services_test::RunCommand(encrypt + " -passout pass:secret -out " + f + "/secret.key"), 0);
        ASSERT_EQ(services_test::RunCommand(encrypt + " -passout pass:" +
                                            std::string(TlsGetDefaultKeyPassword()) + " -out " + f + "/default.key"),
            0);
        net::SetTrustAnchorsFile(s_Certs->caFile);
    }
    static void TearDownTestSuite()
    {
        net::SetTrustAnchorsFile("");
        delete s_Certs;
        delete s_Dir;
    }

    static std::string Text(const std::string& path) { return zeruz_test::ReadFile(path); }

    // A list holding the PEM file's certificates.
    static TlsCertList* List(const std::string& pemPath)
    {
        TlsErrorState e = TlsErrorStateCreate();
        TlsCertList* list = TlsCertListCreate(&e);
        const std::string pem = Text(pemPath);
        EXPECT_EQ(TlsCertListAppendPem(list, pem.data(), pem.size(), &e), 1u);
        EXPECT_EQ(e.code, 0u);
        return list;
    }
    static TlsRef Ref(TlsCertList* list)
    {
        TlsErrorState e = TlsErrorStateCreate();
        return TlsCertListGetRef(list, &e);
    }

    static zeruz_test::TempDir* s_Dir;
    static Certificates* s_Certs;
};
zeruz_test::TempDir* TlsLayer::s_Dir = nullptr;
Certificates* TlsLayer::s_Certs = nullptr;

TEST(TlsErrorState, FirstErrorWinsAndUnusableStatesStopEveryCall)
{
    TlsErrorState e = TlsErrorStateCreate();
    EXPECT_EQ(e.magic, 0x06CBFAC7u);
    EXPECT_EQ(e.code, 0u);
    TlsErrorStateRaise(&e, kTlsErrorInvalidFormat);
    TlsErrorStateRaiseRaw(&e, kTlsErrorInternal, -5);
    EXPECT_EQ(e.code, 2u);
    EXPECT_EQ(e.raw, 0);

    // A failed or foreign state: nothing runs, the neutral value returns.
    EXPECT_EQ(TlsCertListCreate(&e), nullptr);
    TlsErrorState foreign = {0x12345678u, 0, 0};
    EXPECT_EQ(TlsCertListCreate(&foreign), nullptr);
    EXPECT_EQ(foreign.code, 0u);
    EXPECT_EQ(TlsCertListCreate(nullptr), nullptr);

    const TlsInterface& tls = GetTlsInterface();
    EXPECT_EQ(tls.invalidRef, 1u);
    // TLS 1.2 only unless a caller asks for older versions.
    EXPECT_EQ(tls.defaultProtocolRange, MakeTlsProtocolRange(2, 2));
    EXPECT_EQ(tls.ErrorStateCreate().magic, kTlsErrorStateMagic);
}

TEST(TlsRandom, FillsInBlocksAndRefusesNull)
{
    TlsErrorState e = TlsErrorStateCreate();
    std::vector<uint8_t> a(5000), b(5000);
    TlsRandomBytes(a.data(), a.size(), &e);
    TlsRandomBytes(b.data(), b.size(), &e);
    EXPECT_EQ(e.code, 0u);
    EXPECT_NE(a, b);
    // Past the first 1024-byte block too.
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 4000, a.end()), std::vector<uint8_t>(1000, 0));
    TlsRandomBytes(nullptr, 4, &e);
    EXPECT_EQ(e.code, 1u);
}

TEST_F(TlsLayer, PemListsAndExport)
{
    const std::string good = Text(s_Certs->Pem("good"));
    const std::string ca = Text(s_Certs->caFile);
    const std::string der = Text(s_Certs->Der("good"));
    struct Case { std::string text; size_t appended; uint32_t code; };
    const Case cases[] = {
        {good + ca, 2, 0},
        {" \r\n\t \n", 0, 0},
        {"", 0, 0},
        {"not a certificate", 0, 2},
        // A damaged block is reported but the good one still appended.
        {"-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n" + good, 1, 2},
        {"-----BEGIN CERTIFICATE-----\nab\n-----END CERTIFICATE-----\n", 0, 1},
        {"-----BEGIN CERTIFICATE-----\nno end marker", 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 40));
        TlsErrorState e = TlsErrorStateCreate();
        TlsCertList* list = TlsCertListCreate(&e);
        EXPECT_EQ(TlsCertListAppendPem(list, c.text.data(), c.text.size(), &e), c.appended);
        EXPECT_EQ(e.code, c.code);
        TlsCertListFree(list);
    }

    TlsErrorState e = TlsErrorStateCreate();
    TlsCertList* list = TlsCertListCreate(&e);
    TlsCertListAppendPem(list, (good + ca).data(), good.size() + ca.size(), &e);
    const TlsRef leaf = TlsCertListGetX509(Ref(list), 0, &e);
    EXPECT_EQ(leaf, Ref(list));
    EXPECT_NE(TlsCertListGetX509(Ref(list), 1, &e), kTlsInvalidRef);
    EXPECT_EQ(TlsCertListGetX509(Ref(list), 2, &e), kTlsInvalidRef);
    EXPECT_EQ(e.code, 0u);
    EXPECT_EQ(TlsX509ExportDer(leaf, nullptr, 0, &e), der.size());
    std::vector<uint8_t> out(der.size());
    EXPECT_EQ(TlsX509ExportDer(leaf, out.data(), out.size(), &e), der.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), der);
    uint8_t one = 0;
    EXPECT_EQ(TlsX509ExportDer(leaf, &one, 1, &e), 0u);
    EXPECT_EQ(e.code, 5u);

    // A copy by reference, DER parsing and its failures.
    e = TlsErrorStateCreate();
    TlsCertList* copy = TlsCertListCreate(&e);
    TlsCertListAppend(copy, leaf, &e);
    EXPECT_EQ(TlsX509ExportDer(Ref(copy), nullptr, 0, &e), der.size());
    TlsCertListAppendDer(copy, Bytes(der), 0, &e);
    EXPECT_EQ(e.code, 1u);
    e = TlsErrorStateCreate();
    EXPECT_EQ(TlsCertListParseDer(Bytes(der), der.size() - 1, &e), nullptr);
    EXPECT_EQ(e.code, 2u);
    EXPECT_NE(e.raw, 0);
    e = TlsErrorStateCreate();
    EXPECT_EQ(TlsCertListGetX509(kTlsInvalidRef, 0, &e), kTlsInvalidRef);
    EXPECT_EQ(e.code, 1u);
    TlsCertListFree(copy);
    TlsCertListFree(list);
}

TEST_F(TlsLayer, KeysAndPasswords)
{
    struct Case { const char* file; const char* password; uint32_t code; };
    const Case cases[] = {
        {"good.key", nullptr, 0},    // unencrypted: no password needed
        {"good.key", "ignored", 0},
        {"secret.key", "secret", 0},
        {"secret.key", "wrong", 3},
        {"secret.key", nullptr, 3},  // the default password is not this one
        {"default.key", nullptr, 0}, // ...but is used when none is given
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + (c.password ? c.password : "(none)"));
        const std::string pem = Text(s_Dir->File(c.file));
        ASSERT_FALSE(pem.empty());
        TlsErrorState e = TlsErrorStateCreate();
        TlsKey* key = TlsKeyParsePem(pem.data(), pem.size(), c.password, c.password ? std::strlen(c.password) : 0, &e);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(key != nullptr, c.code == 0);
        if (c.code != 0)
        {
            EXPECT_NE(e.raw, 0);
        }
        else
        {
            EXPECT_EQ(TlsKeyGetRef(key, &e), reinterpret_cast<TlsRef>(key));
        }
        TlsKeyFree(key);
    }
    // This key's salt makes the wrong password "wrong" decrypt to bytes whose
    // padding passes; the failure is still the password's, not the format's.
    static const char kPaddingPassesKey[] =
        "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
        "MIHVMEAGCSqGSIb3DQEFDTAzMBsGCSqGSIb3DQEFDDAOBAjl+EtJSM62zwICCAAw\n"
        "FAYIKoZIhvcNAwcECMSyt02OfDLPBIGQ2OSKcZwrKgeYZEh1d0QOnj5OMFk7fzsi\n"
        "NPRXTov01GymSr8hXtAwD7LvrOnvd0H8EfV8Whh6UsQQppiDmA7cpobGI4jak0w2\n"
        "CVxlYPx5Gj/wyJL6utQM9xuKeVf17TWVXNn4aHeTxrDIQqhBWEI3SA0fLYfSpRO+\n"
        "6RjdWA7VR7Xv9Fv8Z+mqo2/gIFOeIOJ+\n"
        "-----END ENCRYPTED PRIVATE KEY-----\n";
    {
        TlsErrorState e = TlsErrorStateCreate();
        EXPECT_EQ(TlsKeyParsePem(kPaddingPassesKey, sizeof(kPaddingPassesKey), "wrong", 5, &e), nullptr);
        EXPECT_EQ(e.code, 3u);
        e = TlsErrorStateCreate();
        TlsKey* key = TlsKeyParsePem(kPaddingPassesKey, sizeof(kPaddingPassesKey), "secret", 6, &e);
        EXPECT_EQ(e.code, 0u);
        EXPECT_NE(key, nullptr);
        TlsKeyFree(key);
    }

    const std::string text(TlsGetDefaultKeyPassword());
    ASSERT_EQ(text.size(), 36u);
    for (size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(text[i], '-');

    TlsErrorState e = TlsErrorStateCreate();
    EXPECT_EQ(TlsKeyParseDer(nullptr, 0, nullptr, 0, &e), nullptr);
    EXPECT_EQ(e.code, 1u);
    e = TlsErrorStateCreate();
    EXPECT_EQ(TlsKeyParsePem("junk", 4, nullptr, 0, &e), nullptr);
    EXPECT_EQ(e.code, 2u);
    e = TlsErrorStateCreate();
    EXPECT_EQ(TlsKeyGetRef(nullptr, &e), kTlsInvalidRef);
    EXPECT_EQ(e.code, 1u);
}

TEST_F(TlsLayer, VerificationAgainstAnExplicitCAAndTheSystemTrust)
{
    TlsCertList* ca = List(s_Certs->caFile);
    struct Case { const char* kind; const char* host; uint32_t explicitResult; };
    const Case cases[] = {
        {"good", "localhost", 0},
        {"good", "wrong.example", kTlsVerifyHostMismatch},
        {"expired", "localhost", kTlsVerifyExpired},
        {"notyet", "localhost", kTlsVerifyOther},
        {"wronghost", "localhost", kTlsVerifyHostMismatch},
        {"wronghost", "wrong.example", 0},
        {"selfsigned", "localhost", kTlsVerifyNotTrusted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.host);
        TlsCertList* chain = List(s_Certs->Pem(c.kind));
        TlsErrorState e = TlsErrorStateCreate();
        EXPECT_EQ(TlsVerifyWithExplicitCA(Ref(chain), Ref(ca), c.host, std::strlen(c.host), nullptr, nullptr, &e), c.explicitResult);
        EXPECT_EQ(e.code, 0u);
        // The platform's anchors are the same CA, so the system trust gives
        // the same answers.
        EXPECT_EQ(TlsVerifyWithSystemTrust(Ref(chain), c.host, std::strlen(c.host), nullptr, nullptr, &e), c.explicitResult);
        EXPECT_EQ(e.code, 0u);
        // All ones as the length: no host name check.
        const uint32_t noName = TlsVerifyWithExplicitCA(Ref(chain), Ref(ca), "ignored", SIZE_MAX, nullptr, nullptr, &e);
        EXPECT_EQ(noName, c.explicitResult & ~kTlsVerifyHostMismatch);
        TlsCertListFree(chain);
    }

    // A callback sees the leaf last and its answer is the result.
    TlsCertList* expired = List(s_Certs->Pem("expired"));
    struct Seen { std::vector<uint32_t> results; std::vector<TlsRef> refs; uint32_t answer; } seen{{}, {}, 0};
    TlsVerifyCallback callback = [](void* u, TlsRef cert, uint32_t result, TlsErrorState*) -> uint32_t {
        Seen& s = *static_cast<Seen*>(u);
        s.refs.push_back(cert);
        s.results.push_back(result);
        return s.answer;
    };
    TlsErrorState e = TlsErrorStateCreate();
    EXPECT_EQ(TlsVerifyWithExplicitCA(Ref(expired), Ref(ca), nullptr, SIZE_MAX, callback, &seen, &e), 0u);
    ASSERT_FALSE(seen.refs.empty());
    EXPECT_EQ(seen.refs.back(), Ref(expired));
    EXPECT_EQ(seen.results.back(), kTlsVerifyExpired);
    seen.answer = kTlsVerifyFatal;
    EXPECT_EQ(TlsVerifyWithExplicitCA(Ref(expired), Ref(ca), nullptr, SIZE_MAX, callback, &seen, &e), kTlsVerifyFatal);
    EXPECT_EQ(e.code, kTlsErrorVerifyCallbackFatal);
    TlsCertListFree(expired);
    TlsCertListFree(ca);
}

// ---- contexts over sockets ---------------------------------------------------
size_t SocketRead(void* u, uint8_t* buffer, size_t length, TlsErrorState* e)
{
    const ssize_t n = ::recv(*static_cast<int*>(u), buffer, length, 0);
    if (n < 0)
        TlsErrorStateRaise(e, kTlsErrorInternal);
    return n < 0 ? 0 : static_cast<size_t>(n);
}
size_t SocketWrite(void* u, const uint8_t* data, size_t length, TlsErrorState* e)
{
    const ssize_t n = ::send(*static_cast<int*>(u), data, length, MSG_NOSIGNAL);
    if (n < 0)
        TlsErrorStateRaise(e, kTlsErrorInternal);
    return n < 0 ? 0 : static_cast<size_t>(n);
}

int Connect(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint32_t Handshake(TlsContext* c, TlsErrorState& e)
{
    uint32_t result = kTlsVerifyFatal;
    for (int i = 0; i < 100; ++i)
    {
        e = TlsErrorStateCreate();
        result = TlsContextProcessHandshake(c, &e);
        if (e.code != kTlsErrorWouldBlock)
            break;
    }
    return result;
}

struct Trace
{
    int lines = 0;
};

TEST_F(TlsLayer, ClientContextTalksToAnOpenSslServer)
{
    struct Case { const char* kind; const char* host; uint32_t verify; };
    const Case cases[] = {
        {"good", "localhost", 0},
        {"expired", "localhost", kTlsVerifyExpired},
        {"wronghost", "localhost", kTlsVerifyHostMismatch},
        {"selfsigned", "localhost", kTlsVerifyNotTrusted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ServerProcess server;
        ASSERT_TRUE(server.StartOpenSSL(s_Certs->Pem(c.kind), s_Certs->Key(c.kind)));
        int fd = Connect(server.Port());
        ASSERT_GE(fd, 0);
        TlsErrorState e = TlsErrorStateCreate();
        TlsContext* client = TlsContextCreateClient(MakeTlsProtocolRange(2, 2), TlsCallbacks{SocketRead, SocketWrite, &fd}, c.host,
            std::strlen(c.host), &e);
        ASSERT_NE(client, nullptr);
        // Only the one suite offered; a list holding the invalid suite is
        // refused and leaves it.
        const uint32_t suites[] = {0xC02F, kTlsInvalidCiphersuite};
        TlsContextSetSupportedCiphersuites(client, suites, 1, &e);
        TlsContextSetSupportedCiphersuites(client, suites, 2, &e);
        EXPECT_EQ(e.code, 1u);
        e = TlsErrorStateCreate();
        Trace trace;
        TlsContextSetTraceCallback(client, [](void* u, TlsContext*, const char*, size_t) { ++static_cast<Trace*>(u)->lines; }, &trace, &e);
        EXPECT_EQ(TlsGetTraceThreshold(), 4);

        uint8_t buffer[4096];
        EXPECT_EQ(TlsContextRead(client, buffer, sizeof(buffer), &e), 0u);
        EXPECT_EQ(e.code, kTlsErrorNotReady);
        EXPECT_EQ(TlsContextGetCiphersuite(client, &e), kTlsInvalidCiphersuite);

        const uint32_t verify = Handshake(client, e);
        if (c.verify != 0)
        {
            // The library refuses a peer its verification rejected; the
            // stored result says why.
            EXPECT_EQ(verify, kTlsVerifyFatal);
            EXPECT_EQ(e.code, kTlsErrorInternal);
            EXPECT_EQ(e.raw, -0x2700);  // the library's verification failure
        }
        else
        {
            EXPECT_EQ(e.code, 0u);
            EXPECT_EQ(verify, c.verify);
            EXPECT_EQ(TlsContextGetProtocol(client, &e), kTlsProtocolTls12);
            EXPECT_EQ(TlsContextGetCiphersuite(client, &e), 0xC02Fu);
            const char request[] = "GET / HTTP/1.0\r\n\r\n";
            EXPECT_EQ(TlsContextWrite(client, reinterpret_cast<const uint8_t*>(request), sizeof(request) - 1, &e), sizeof(request) - 1);
            EXPECT_EQ(TlsContextWrite(client, buffer, 0, &e), 0u);
            std::string reply;
            for (int i = 0; i < 1000 && e.code == 0; ++i)
            {
                const size_t n = TlsContextRead(client, buffer, sizeof(buffer), &e);
                reply.append(reinterpret_cast<const char*>(buffer), n);
            }
            EXPECT_EQ(reply.rfind("HTTP/1.0 200 ok", 0), 0u) << reply.substr(0, 80);
            EXPECT_EQ(e.code, kTlsErrorStreamClosed);
            TlsErrorState after = TlsErrorStateCreate();
            EXPECT_EQ(TlsContextRead(client, buffer, sizeof(buffer), &after), 0u);
            EXPECT_EQ(after.code, kTlsErrorStreamClosed);
        }
        EXPECT_GT(trace.lines, 0);
        TlsContextFree(client);
        EXPECT_EQ(TlsGetTraceThreshold(), 0);
        ::close(fd);
    }
}

TEST_F(TlsLayer, ClientVerifyCallbackOverridesTheSystemTrust)
{
    ServerProcess server;
    ASSERT_TRUE(server.StartOpenSSL(s_Certs->Pem("selfsigned"), s_Certs->Key("selfsigned")));
    int fd = Connect(server.Port());
    ASSERT_GE(fd, 0);
    TlsErrorState e = TlsErrorStateCreate();
    TlsContext* client = TlsContextCreateClient(GetTlsInterface().defaultProtocolRange, TlsCallbacks{SocketRead, SocketWrite, &fd}, "localhost", 9, &e);
    ASSERT_NE(client, nullptr);
    TlsRef seen = kTlsInvalidRef;
    TlsContextSetVerifyCallback(client, [](void* u, TlsRef cert, uint32_t, TlsErrorState*) -> uint32_t {
        *static_cast<TlsRef*>(u) = cert;
        return 0;
    }, &seen, &e);
    EXPECT_EQ(Handshake(client, e), 0u);
    EXPECT_EQ(e.code, 0u);
    ASSERT_NE(seen, kTlsInvalidRef);
    EXPECT_EQ(TlsX509ExportDer(seen, nullptr, 0, &e), Text(s_Certs->Der("selfsigned")).size());
    TlsContextFree(client);
    ::close(fd);
}

// openssl s_client against a listener of the test's: its input is one line,
// its output kept in a file; Finish waits for it and answers the output.
class OpenSslClient
{
public:
    bool Start(const zeruz_test::TempDir& dir, const std::string& arguments)
    {
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_Listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_Listener, 1) != 0)
            return false;
        socklen_t len = sizeof(addr);
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&addr), &len);
        const std::string input = dir.Write("client-input.txt", "ping from the client\n");
        m_Output = dir.File("client-output.txt");
        m_Pid = ::fork();
        if (m_Pid == 0)
        {
            const std::string command = "openssl s_client -quiet -connect 127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + " " + arguments +
                                        " < '" + input + "' > '" + m_Output + "' 2>/dev/null";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        fd = ::accept(m_Listener, nullptr, nullptr);
        return fd >= 0;
    }
    std::string Finish()
    {
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        int status = 0;
        if (m_Pid > 0)
            ::waitpid(m_Pid, &status, 0);
        if (fd >= 0)
            ::close(fd);
        if (m_Listener >= 0)
            ::close(m_Listener);
        fd = m_Listener = -1;
        m_Pid = -1;
        return zeruz_test::ReadFile(m_Output);
    }
    ~OpenSslClient() { Finish(); }

    int fd = -1;

private:
    int m_Listener = -1;
    pid_t m_Pid = -1;
    std::string m_Output;
};

// Reads the client's line and answers it; false when either way failed.
bool PingPong(TlsContext* server, TlsErrorState& e)
{
    uint8_t buffer[256];
    std::string got;
    while (got.find('\n') == std::string::npos && e.code == 0)
    {
        const size_t n = TlsContextRead(server, buffer, sizeof(buffer), &e);
        got.append(reinterpret_cast<const char*>(buffer), n);
    }
    const char reply[] = "pong from the server\n";
    return got == "ping from the client\n" &&
           TlsContextWrite(server, reinterpret_cast<const uint8_t*>(reply), sizeof(reply) - 1, &e) == sizeof(reply) - 1;
}

TEST_F(TlsLayer, ServerContextTalksToAnOpenSslClient)
{
    TlsCertList* chain = List(s_Certs->Pem("good"));
    const std::string keyPem = Text(s_Certs->Key("good"));
    TlsErrorState e = TlsErrorStateCreate();
    TlsKey* key = TlsKeyParsePem(keyPem.data(), keyPem.size(), nullptr, 0, &e);
    ASSERT_NE(key, nullptr);
    OpenSslClient client;
    ASSERT_TRUE(client.Start(*s_Dir, "-CAfile '" + s_Certs->caFile + "'"));
    TlsContext* server = TlsContextCreateServer(MakeTlsProtocolRange(2, 2), TlsCallbacks{SocketRead, SocketWrite, &client.fd}, Ref(chain),
        TlsKeyGetRef(key, &e), &e);
    ASSERT_NE(server, nullptr);
    // The context keeps its own copies of chain and key.
    TlsKeyFree(key);
    TlsCertListFree(chain);
    Handshake(server, e);
    EXPECT_EQ(e.code, 0u);
    EXPECT_TRUE(PingPong(server, e));
    TlsContextNotifyClose(server, &e);
    EXPECT_EQ(e.code, 0u);
    // Closed: reads and writes are refused.
    uint8_t byte = 0;
    EXPECT_EQ(TlsContextWrite(server, &byte, 1, &e), 0u);
    EXPECT_EQ(e.code, kTlsErrorStreamClosed);
    EXPECT_EQ(client.Finish(), "pong from the server\n");
    TlsContextFree(server);
}

// What a context's callback was shown.
struct Seen
{
    int calls = 0;
    uint32_t flags = 0;
    size_t derLength = 0;
    std::string host;
    TlsRef chain = kTlsInvalidRef;
    TlsRef key = kTlsInvalidRef;
};

// A certificate callback answering with the pair the test put in Seen.
void AnswerCertificate(void* u, TlsContext*, const char* host, size_t length, uintptr_t, uintptr_t, TlsRef* chain, TlsRef* key, TlsErrorState*)
{
    Seen& s = *static_cast<Seen*>(u);
    ++s.calls;
    s.host.assign(host, length);
    *chain = s.chain;
    *key = s.key;
}

TEST_F(TlsLayer, ServerRequiringClientAuthReportsTheClientsCertificate)
{
    TlsCertList* chain = List(s_Certs->Pem("good"));
    TlsCertList* ca = List(s_Certs->caFile);
    const std::string keyPem = Text(s_Certs->Key("good"));
    TlsErrorState e = TlsErrorStateCreate();
    TlsKey* key = TlsKeyParsePem(keyPem.data(), keyPem.size(), nullptr, 0, &e);
    ASSERT_NE(key, nullptr);

    // A client context cannot ask for a client certificate.
    int unused = -1;
    TlsContext* notServer = TlsContextCreateClient(MakeTlsProtocolRange(2, 2), TlsCallbacks{SocketRead, SocketWrite, &unused}, "localhost", 9, &e);
    TlsContextRequireClientAuth(notServer, Ref(ca), &e);
    EXPECT_EQ(e.code, kTlsErrorInvalidArgument);
    TlsContextFree(notServer);

    struct Case { const char* certificate; bool callback; int calls; uint32_t flags; uint32_t verify; };
    const Case cases[] = {
        {"good", true, 1, 0, 0},
        // Optional verification: the handshake goes on and reports why.
        {"selfsigned", true, 1, kTlsVerifyNotTrusted, kTlsVerifyNotTrusted},
        {"expired", true, 1, kTlsVerifyExpired, kTlsVerifyExpired},
        // Nothing presented: nothing verified, the initial result stays.
        {nullptr, true, 0, 0, 0x80000000u},
        // Without a callback the system trust decides, on the chain alone: a
        // server expects no host name of its clients.
        {"good", false, 0, 0, 0},
        {"selfsigned", false, 0, 0, kTlsVerifyNotTrusted},
        {"expired", false, 0, 0, kTlsVerifyExpired},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.certificate != nullptr ? c.certificate : "none") + (c.callback ? "" : " without a callback"));
        std::string arguments = "-CAfile '" + s_Certs->caFile + "'";
        if (c.certificate != nullptr)
            arguments += " -cert '" + s_Certs->Pem(c.certificate) + "' -key '" + s_Certs->Key(c.certificate) + "'";
        OpenSslClient client;
        ASSERT_TRUE(client.Start(*s_Dir, arguments));
        e = TlsErrorStateCreate();
        TlsContext* server = TlsContextCreateServer(MakeTlsProtocolRange(2, 2), TlsCallbacks{SocketRead, SocketWrite, &client.fd},
            Ref(chain), TlsKeyGetRef(key, &e), &e);
        ASSERT_NE(server, nullptr);
        TlsContextRequireClientAuth(server, Ref(ca), &e);
        Seen seen;
        // The callback sees the library's verdict against the client CA list.
        if (c.callback)
            TlsContextSetVerifyCallback(server, [](void* u, TlsRef certificate, uint32_t flags, TlsErrorState* error) -> uint32_t {
                Seen& s = *static_cast<Seen*>(u);
                ++s.calls;
                s.flags = flags;
                s.derLength = TlsX509ExportDer(certificate, nullptr, 0, error);
                return flags;
            }, &seen, &e);
        EXPECT_EQ(e.code, 0u);
        EXPECT_EQ(Handshake(server, e), c.verify);
        EXPECT_EQ(e.code, 0u);
        EXPECT_EQ(seen.calls, c.calls);
        EXPECT_EQ(seen.flags, c.flags);
        if (c.certificate != nullptr && c.callback)
        {
            EXPECT_EQ(seen.derLength, Text(s_Certs->Der(c.certificate)).size());
        }
        EXPECT_TRUE(PingPong(server, e));
        TlsContextNotifyClose(server, &e);
        EXPECT_EQ(client.Finish(), "pong from the server\n");
        TlsContextFree(server);
    }
    TlsKeyFree(key);
    TlsCertListFree(ca);
    TlsCertListFree(chain);
}

TEST_F(TlsLayer, TheServerNameCallbackChoosesTheServersCertificate)
{
    // The context starts with the self-signed certificate, which the client
    // refuses; only the callback's choice lets the handshake through.
    TlsCertList* selfsigned = List(s_Certs->Pem("selfsigned"));
    TlsCertList* good = List(s_Certs->Pem("good"));
    TlsErrorState e = TlsErrorStateCreate();
    const std::string selfKeyPem = Text(s_Certs->Key("selfsigned"));
    const std::string goodKeyPem = Text(s_Certs->Key("good"));
    TlsKey* selfKey = TlsKeyParsePem(selfKeyPem.data(), selfKeyPem.size(), nullptr, 0, &e);
    TlsKey* goodKey = TlsKeyParsePem(goodKeyPem.data(), goodKeyPem.size(), nullptr, 0, &e);
    ASSERT_EQ(e.code, 0u);

    struct Case { const char* name; const char* arguments; bool answer; int calls; bool succeeds; };
    const Case cases[] = {
        {"named, answered", "-servername localhost", true, 1, true},
        {"named, no answer", "-servername localhost", false, 1, false},
        {"not named", "-noservername", true, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpenSslClient client;
        ASSERT_TRUE(client.Start(*s_Dir, std::string(c.arguments) + " -verify_return_error -verify_hostname localhost -CAfile '" + s_Certs->caFile + "'"));
        e = TlsErrorStateCreate();
        TlsContext* server = TlsContextCreateServer(MakeTlsProtocolRange(2, 2), TlsCallbacks{SocketRead, SocketWrite, &client.fd},
            Ref(selfsigned), TlsKeyGetRef(selfKey, &e), &e);
        ASSERT_NE(server, nullptr);
        Seen seen;
        seen.chain = c.answer ? Ref(good) : kTlsInvalidRef;
        seen.key = c.answer ? TlsKeyGetRef(goodKey, &e) : kTlsInvalidRef;
        TlsContextSetCertificateCallback(server, AnswerCertificate, &seen, &e);
        Handshake(server, e);
        EXPECT_EQ(seen.calls, c.calls);
        if (c.calls != 0)
        {
            EXPECT_EQ(seen.host, "localhost");
        }
        if (c.succeeds)
        {
            EXPECT_EQ(e.code, 0u);
            EXPECT_TRUE(PingPong(server, e));
            TlsContextNotifyClose(server, &e);
            EXPECT_EQ(client.Finish(), "pong from the server\n");
        }
        else
        {
            EXPECT_EQ(e.code, kTlsErrorInternal);
            EXPECT_EQ(client.Finish(), "");
        }
        TlsContextFree(server);
    }
    TlsKeyFree(goodKey);
    TlsKeyFree(selfKey);
    TlsCertListFree(good);
    TlsCertListFree(selfsigned);
}

TEST_F(TlsLayer, ClientCertificateStepAnswersAServerThatAsksForOne)
{
    TlsCertList* good = List(s_Certs->Pem("good"));
    TlsErrorState e = TlsErrorStateCreate();
    const std::string keyPem = Text(s_Certs->Key("good"));
    TlsKey* key = TlsKeyParsePem(keyPem.data(), keyPem.size(), nullptr, 0, &e);
    ASSERT_NE(key, nullptr);

    struct Case { const char* name; bool serverAsks; bool giveChain; bool giveKey; int calls; bool succeeds; };
    const Case cases[] = {
        {"both given", true, true, true, 1, true},
        // Nothing sent: this server insists on a certificate.
        {"neither given", true, false, false, 1, false},
        // A chain without its key is refused before anything is sent.
        {"chain alone", true, true, false, 1, false},
        {"server does not ask", false, true, true, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServerProcess server;
        std::vector<std::string> extra;
        if (c.serverAsks)
            extra = {"-Verify", "1", "-CAfile", s_Certs->caFile};
        ASSERT_TRUE(server.StartOpenSSL(s_Certs->Pem("good"), s_Certs->Key("good"), extra));
        int fd = Connect(server.Port());
        ASSERT_GE(fd, 0);
        e = TlsErrorStateCreate();
        TlsContext* client = TlsContextCreateClient(MakeTlsProtocolRange(2, 2), TlsCallbacks{SocketRead, SocketWrite, &fd}, "localhost", 9, &e);
        ASSERT_NE(client, nullptr);
        Seen seen;
        seen.chain = c.giveChain ? Ref(good) : kTlsInvalidRef;
        seen.key = c.giveKey ? TlsKeyGetRef(key, &e) : kTlsInvalidRef;
        TlsContextSetCertificateCallback(client, AnswerCertificate, &seen, &e);
        const uint32_t verify = Handshake(client, e);
        EXPECT_EQ(seen.calls, c.calls);
        if (c.calls != 0)
        {
            EXPECT_EQ(seen.host, "localhost");
        }
        if (c.succeeds)
        {
            EXPECT_EQ(verify, 0u);
            EXPECT_EQ(e.code, 0u) << e.raw;
            const char request[] = "GET / HTTP/1.0\r\n\r\n";
            EXPECT_EQ(TlsContextWrite(client, reinterpret_cast<const uint8_t*>(request), sizeof(request) - 1, &e), sizeof(request) - 1);
            std::string reply;
            uint8_t buffer[4096];
            for (int i = 0; i < 1000 && e.code == 0; ++i)
            {
                const size_t n = TlsContextRead(client, buffer, sizeof(buffer), &e);
                reply.append(reinterpret_cast<const char*>(buffer), n);
            }
            // The server's page tells whether it was shown a certificate.
            EXPECT_EQ(reply.find("no client certificate available") == std::string::npos, c.serverAsks) << reply.substr(0, 200);
        }
        else
        {
            EXPECT_EQ(e.code, kTlsErrorInternal);
            if (!c.giveKey && c.giveChain)
            {
                EXPECT_EQ(e.raw, 0);
            }
            else
            {
                EXPECT_NE(e.raw, 0);
            }
        }
        TlsContextFree(client);
        ::close(fd);
    }
    TlsKeyFree(key);
    TlsCertListFree(good);
}

TEST(TlsContext, CreationArgumentsAreChecked)
{
    int fd = -1;
    const TlsCallbacks io{SocketRead, SocketWrite, &fd};
    struct Case { TlsProtocolRange range; TlsCallbacks callbacks; const char* host; uint32_t code; };
    const Case cases[] = {
        {MakeTlsProtocolRange(0, 2), io, "h", 0},
        {MakeTlsProtocolRange(2, 1), io, "h", 1},
        {MakeTlsProtocolRange(2, 3), io, "h", 1},
        {MakeTlsProtocolRange(0, 2), TlsCallbacks{nullptr, SocketWrite, &fd}, "h", 1},
        {MakeTlsProtocolRange(0, 2), io, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        TlsErrorState e = TlsErrorStateCreate();
        TlsContext* context = TlsContextCreateClient(c.range, c.callbacks, c.host, c.host ? 1 : 0, &e);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(context != nullptr, c.code == 0);
        if (context != nullptr)
        {
            // Client authentication is for server contexts only.
            TlsContextRequireClientAuth(context, kTlsInvalidRef, &e);
            EXPECT_EQ(e.code, 1u);
        }
        TlsContextFree(context);
    }
}
}  // namespace
