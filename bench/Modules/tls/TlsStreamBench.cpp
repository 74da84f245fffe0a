// 64 MB through the TLS layer's ContextWrite and ContextRead over a socket
// pair, beside mbed TLS's own write and read loop with the same
// configuration (TLS 1.2, one ECDHE-ECDSA AES-128-GCM suite, the same
// certificate) in the same run.  Each run includes its handshake.  Prints
// the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/BenchTimeReporter.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Modules/tls/TlsInterface.h"

namespace
{
const size_t kTotal = 64u << 20;
// 16 KiB is the most plaintext one TLS record can carry, and 64 MB is 4096 such blocks.
const size_t kBlock = 16u << 10;
const int kSuite = 0xC02B;  // ECDHE-ECDSA with AES-128-GCM and SHA-256

struct Material
{
    std::string certPem;
    std::string keyPem;
};

// Makes a self-signed certificate and its key on the first call and keeps them for the whole run.
// If any step fails the strings stay empty, which main checks before it runs a benchmark.
const Material& Keys()
{
    static Material m = [] {
        Material out;
        char folder[] = "/tmp/zeruz-tls-bench-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return out;
        const std::string f = folder;
        // The key is on the P-256 curve because the one suite in use signs with ECDSA. It is
        // written unencrypted, so both sides parse it without a password.
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + f + "/k.pem -out " + f +
                                    "/c.pem -days 2 -subj /CN=localhost 2>/dev/null";
        if (std::system(command.c_str()) == 0)
        {
            std::stringstream c, k;
            // The temporary file stream lives until the end of the full statement, so its buffer
            // is still valid while it is copied.
            c << std::ifstream(f + "/c.pem").rdbuf();
            k << std::ifstream(f + "/k.pem").rdbuf();
            out.certPem = c.str();
            out.keyPem = k.str();
        }
        // Runs after a failure too, so that the folder is empty and rmdir can remove it.
        std::remove((f + "/k.pem").c_str());
        std::remove((f + "/c.pem").c_str());
        ::rmdir(folder);
        return out;
    }();
    return m;
}

// ---- through the layer --------------------------------------------------------
size_t LayerRead(void* u, uint8_t* b, size_t n, TlsErrorState* e)
{
    // The user pointer leads to one end of the socket pair, an int in LayerRun's fds array.
    const ssize_t r = ::recv(*static_cast<int*>(u), b, n, 0);
    // A failed recv is reported through the error state, since the returned count can't be
    // negative; the transfer loops stop when they see the code.
    if (r < 0)
        TlsErrorStateRaise(e, kTlsErrorInternal);
    return r < 0 ? 0 : static_cast<size_t>(r);
}
size_t LayerWrite(void* u, const uint8_t* b, size_t n, TlsErrorState* e)
{
    const ssize_t r = ::send(*static_cast<int*>(u), b, n, MSG_NOSIGNAL);
    if (r < 0)
        TlsErrorStateRaise(e, kTlsErrorInternal);
    return r < 0 ? 0 : static_cast<size_t>(r);
}
// The certificate is self-signed, so the client takes whatever it is shown. The raw side does the
// same with MBEDTLS_SSL_VERIFY_NONE.
uint32_t AcceptAny(void*, TlsRef, uint32_t, TlsErrorState*)
{
    return 0;
}

// One complete transfer, from a client on the calling thread to a server on a second thread. It
// succeeds only if the client saw no error and the server counted all the bytes.
bool LayerRun()
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    const Material& m = Keys();
    TlsErrorState e = TlsErrorStateCreate();
    TlsCertList* chain = TlsCertListCreate(&e);
    TlsCertListAppendPem(chain, m.certPem.data(), m.certPem.size(), &e);
    TlsKey* key = TlsKeyParsePem(m.keyPem.data(), m.keyPem.size(), nullptr, 0, &e);
    const TlsProtocolRange range = MakeTlsProtocolRange(kTlsProtocolTls12, kTlsProtocolTls12);
    const uint32_t suite = kSuite;
    bool serverOk = false;
    std::thread server([&] {
        // The server thread has an error state of its own, so the two threads never write to the
        // same one.
        TlsErrorState s = TlsErrorStateCreate();
        // The server works with references to the chain, the key and the descriptors of the
        // enclosing function, which is why those are released only after the join.
        TlsContext* c = TlsContextCreateServer(range, TlsCallbacks{LayerRead, LayerWrite, &fds[1]}, TlsCertListGetRef(chain, &s),
            TlsKeyGetRef(key, &s), &s);
        // The suite has to be set before the handshake, which is where it is negotiated.
        TlsContextSetSupportedCiphersuites(c, &suite, 1, &s);
        TlsContextProcessHandshake(c, &s);
        std::vector<uint8_t> buffer(kBlock);
        size_t got = 0;
        while (s.code == 0 && got < kTotal)
            got += TlsContextRead(c, buffer.data(), buffer.size(), &s);
        serverOk = got == kTotal;
        TlsContextFree(c);
    });
    // 9 is the length of "localhost", the name the certificate was made for.
    TlsContext* c = TlsContextCreateClient(range, TlsCallbacks{LayerRead, LayerWrite, &fds[0]}, "localhost", 9, &e);
    TlsContextSetSupportedCiphersuites(c, &suite, 1, &e);
    TlsContextSetVerifyCallback(c, AcceptAny, nullptr, &e);
    TlsContextProcessHandshake(c, &e);
    std::vector<uint8_t> block(kBlock, 0x5a);
    // The count returned by each write moves the loop forward. Every byte of the block is the
    // same, so each write can start again at the block's beginning.
    for (size_t sent = 0; e.code == 0 && sent < kTotal;)
        sent += TlsContextWrite(c, block.data(), block.size(), &e);
    const bool clientOk = e.code == 0;
    // The server may still be reading when the client has finished writing, so nothing it uses may
    // be freed or closed before this.
    server.join();
    TlsContextFree(c);
    TlsKeyFree(key);
    TlsCertListFree(chain);
    ::close(fds[0]);
    ::close(fds[1]);
    return clientOk && serverOk;
}

// ---- the library's own loop -----------------------------------------------------
int RawSend(void* u, const unsigned char* b, size_t n)
{
    const ssize_t r = ::send(*static_cast<int*>(u), b, n, MSG_NOSIGNAL);
    // mbed TLS takes any negative result as a failure, which ends the handshake or the transfer
    // loop.
    return r < 0 ? -1 : static_cast<int>(r);
}
int RawRecv(void* u, unsigned char* b, size_t n)
{
    const ssize_t r = ::recv(*static_cast<int*>(u), b, n, 0);
    return r < 0 ? -1 : static_cast<int>(r);
}

// One end of a raw connection with everything it needs. The library keeps pointers from ssl to
// conf and from conf to suites, cert and key, so they live together as members and the object must
// stay where it was built.
struct RawEnd
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config conf;
    mbedtls_x509_crt cert;
    mbedtls_pk_context key;
    // The library reads the list up to its terminating zero and doesn't copy it.
    int suites[2] = {kSuite, 0};
    RawEnd(int endpoint, mbedtls_ctr_drbg_context* drbg, int* fd)
    {
        // All four structures are initialised first, so the destructor can free them even where
        // one was never filled, such as the client's certificate.
        mbedtls_ssl_init(&ssl);
        mbedtls_ssl_config_init(&conf);
        mbedtls_x509_crt_init(&cert);
        mbedtls_pk_init(&key);
        // The defaults come before the other settings because they would overwrite them.
        mbedtls_ssl_config_defaults(&conf, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
        mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, drbg);
        // Major version 3 with minor version 3 is how TLS 1.2 is numbered; the same value as
        // minimum and maximum allows nothing else.
        mbedtls_ssl_conf_min_version(&conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        mbedtls_ssl_conf_max_version(&conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        mbedtls_ssl_conf_ciphersuites(&conf, suites);
        if (endpoint == MBEDTLS_SSL_IS_SERVER)
        {
            const Material& m = Keys();
            // For PEM text the parser wants the length to include the terminating zero, hence
            // c_str() and the + 1.
            mbedtls_x509_crt_parse(&cert, reinterpret_cast<const unsigned char*>(m.certPem.c_str()), m.certPem.size() + 1);
            mbedtls_pk_parse_key(&key, reinterpret_cast<const unsigned char*>(m.keyPem.c_str()), m.keyPem.size() + 1, nullptr, 0);
            mbedtls_ssl_conf_own_cert(&conf, &cert, &key);
        }
        else
            mbedtls_ssl_conf_authmode(&conf, MBEDTLS_SSL_VERIFY_NONE);
        // The context is set up from the finished configuration, which must not change from here
        // on.
        mbedtls_ssl_setup(&ssl, &conf);
        if (endpoint == MBEDTLS_SSL_IS_CLIENT)
            mbedtls_ssl_set_hostname(&ssl, "localhost");
        // The library stores the descriptor's address, so RawRun's array has to outlive this
        // object. The last argument is a receive function with a timeout, which isn't used.
        mbedtls_ssl_set_bio(&ssl, fd, RawSend, RawRecv, nullptr);
    }
    ~RawEnd()
    {
        // The context goes first, since it still refers to the configuration, which in turn refers
        // to the certificate and key.
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&conf);
        mbedtls_x509_crt_free(&cert);
        mbedtls_pk_free(&key);
    }
};

bool RawRun(mbedtls_ctr_drbg_context* drbg)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    bool serverOk = false;
    std::thread server([&] {
        RawEnd s(MBEDTLS_SSL_IS_SERVER, drbg, &fds[1]);
        if (mbedtls_ssl_handshake(&s.ssl) != 0)
            return;
        std::vector<unsigned char> buffer(kBlock);
        size_t got = 0;
        // Starts at 1 only to enter the loop; a read that returns zero or less then ends it, and
        // the total decides whether the run succeeded.
        int r = 1;
        while (r > 0 && got < kTotal)
        {
            r = mbedtls_ssl_read(&s.ssl, buffer.data(), buffer.size());
            got += r > 0 ? static_cast<size_t>(r) : 0;
        }
        serverOk = got == kTotal;
    });
    bool clientOk = false;
    {
        RawEnd c(MBEDTLS_SSL_IS_CLIENT, drbg, &fds[0]);
        if (mbedtls_ssl_handshake(&c.ssl) == 0)
        {
            std::vector<unsigned char> block(kBlock, 0x5a);
            size_t sent = 0;
            int r = 1;
            while (r > 0 && sent < kTotal)
            {
                // A write may take fewer bytes than offered, so the returned count is added up.
                r = mbedtls_ssl_write(&c.ssl, block.data(), block.size());
                sent += r > 0 ? static_cast<size_t>(r) : 0;
            }
            clientOk = sent == kTotal;
        }
    }
    // Both descriptors stay open until the server thread is done with its end.
    server.join();
    ::close(fds[0]);
    ::close(fds[1]);
    return clientOk && serverOk;
}

void BM_TlsLayerStream64MB(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The time covers the socket pair, parsing the certificate and key, the handshake and the
        // transfer, just as RawRun's does on the other side.
        if (!LayerRun())
            state.SkipWithError("the layer's transfer failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_TlsLayerStream64MB)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MbedTlsStream64MB(benchmark::State& state)
{
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    // The generator is seeded once, outside the timing. It keeps a pointer to the entropy source,
    // so it is freed before that source below.
    mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
    for (auto _ : state)
    {
        if (!RawRun(&drbg))
            state.SkipWithError("the library's transfer failed");
    }
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_MbedTlsStream64MB)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // This first call also runs openssl ahead of the benchmarks, so making the certificate is
    // never part of a measured time.
    if (Keys().certPem.empty())
    {
        std::fprintf(stderr, "openssl could not make the bench's certificate\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    BenchTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // As the keys hold the iteration count and the time suffix, they must follow any change to the
    // two registrations.
    const double ours = reporter.perIteration["BM_TlsLayerStream64MB/iterations:3/real_time"];
    const double peer = reporter.perIteration["BM_MbedTlsStream64MB/iterations:3/real_time"];
    // A time of 300 ms for the layer against 250 ms for the plain loop prints 1.20x.
    if (peer > 0 && ours > 0)
        std::printf("TLS layer / mbed TLS loop, 64 MB over a socket pair: %.2fx\n", ours / peer);
    benchmark::Shutdown();
    return 0;
}
