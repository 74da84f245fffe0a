/*
 * Runs HTTPS GETs against a local server process and checks who decides on its certificate: the
 * platform's trust without a handler, the handler's answer with one. The suite makes one set of
 * certificates and installs their CA file as trust anchors; the fixture then starts the job queue
 * and the request manager and parses the same CA for the handlers. Get pumps a request to its end,
 * so the server must be listening before the call. The last test calls the validation function
 * directly with bytes that are no certificate, and needs none of that setup.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Modules/tls/TlsInterface.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "platform/net/URLConnection.h"
#include "tests/Modules/ZeruzWebRequest/WebRequestTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace
{
using services_test::Certificates;
using services_test::ServerProcess;

// Decides through the TLS layer: the leaf must chain to the test CA; the
// expiry and the name may be waived.  Records the DER it was shown.
class CheckingHandler : public CertificateHandler
{
public:
    enum Policy { kAcceptAll, kRejectAll, kTestCAOnly };
    CheckingHandler(Policy policy, TlsCertList* ca) : m_Policy(policy), m_CA(ca) {}
    bool ValidateCertificate(TlsRef certificates) override
    {
        TlsErrorState e = TlsErrorStateCreate();
        const TlsRef leaf = TlsCertListGetX509(certificates, 0, &e);
        // Exported twice: the call without a buffer returns the length that sizes the vector, the
        // next one fills it.
        std::vector<uint8_t> der(TlsX509ExportDer(leaf, nullptr, 0, &e));
        TlsX509ExportDer(leaf, der.data(), der.size(), &e);
        // Recorded before the policy is applied, so a refusing handler also shows which leaf it
        // was given.
        seen.assign(der.begin(), der.end());
        ++calls;
        switch (m_Policy)
        {
            case kAcceptAll:
                return true;
            case kRejectAll:
                return false;
            case kTestCAOnly:
                break;
        }
        const uint32_t result = TlsVerifyWithExplicitCA(certificates, TlsCertListGetRef(m_CA, &e), nullptr, SIZE_MAX, nullptr, nullptr, &e);
        // The steps above share e, so acceptance also needs its code to be still 0. The mask
        // waives just two findings: a result with only kTlsVerifyExpired set becomes 0 and passes,
        // while any further bit stays and refuses the chain.
        return e.code == 0 && (result & ~(kTlsVerifyExpired | kTlsVerifyOther)) == 0;
    }
    std::string seen;
    int calls = 0;

private:
    Policy m_Policy;
    // Borrowed from the fixture, which frees it in TearDown, so no handler may be asked after
    // that.
    TlsCertList* m_CA;
};

class WebRequestTls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new zeruz_test::TempDir();
        s_Certs = new Certificates();
        std::string error;
        ASSERT_TRUE(services_test::MakeCertificates(s_Dir->Path(), *s_Certs, error)) << error;
        // Set ahead of the first request: the good certificate passes without a handler only
        // because its CA is an anchor.
        net::SetTrustAnchorsFile(s_Certs->caFile);
    }
    static void TearDownTestSuite()
    {
        // The setting is changed before s_Dir goes, since it named a file made under that
        // directory.
        net::SetTrustAnchorsFile("");
        delete s_Certs;
        delete s_Dir;
    }
    void SetUp() override
    {
        CreateBackgroundJobQueue();
        GetZeruzWebRequestManager().Initialize();
        TlsErrorState e = TlsErrorStateCreate();
        m_CA = TlsCertListCreate(&e);
        const std::string pem = zeruz_test::ReadFile(s_Certs->caFile);
        ASSERT_EQ(TlsCertListAppendPem(m_CA, pem.data(), pem.size(), &e), 1u);
    }
    void TearDown() override
    {
        // The manager closes while the job queue still exists, the reverse of SetUp. m_CA goes
        // last because handlers keep a bare pointer to it.
        GetZeruzWebRequestManager().Shutdown();
        BackgroundJobQueue::Destroy();
        TlsCertListFree(m_CA);
    }

    // One GET to the server's root, to its end.
    static ZeruzWebRequest* Get(int port, CertificateHandler* handler, DownloadHandler* download)
    {
        // The caller owns the returned request and must release it. It also keeps its own
        // references to handler and download, as the request takes separate ones.
        ZeruzWebRequest* request = ZeruzWebRequest::Create();
        request->SetUrl(core::string(("https://127.0.0.1:" + std::to_string(port) + "/").c_str()));
        request->SetCertificateHandler(handler);
        request->SetDownloadHandler(download);
        EXPECT_EQ(request->Begin(), kWebErrorOK);
        // Up to 15000 rounds with a 1 ms sleep in each, so a stuck connection ends the wait after
        // some 15 seconds instead of hanging the run.
        web_test::PumpUntilFinished(*request, 15000);
        EXPECT_TRUE(request->IsFinished());
        return request;
    }

    TlsCertList* m_CA = nullptr;
    static zeruz_test::TempDir* s_Dir;
    static Certificates* s_Certs;
};
zeruz_test::TempDir* WebRequestTls::s_Dir = nullptr;
Certificates* WebRequestTls::s_Certs = nullptr;

TEST_F(WebRequestTls, CertificatesAreRefusedUnlessTheHandlerAccepts)
{
    // Without a handler the platform's trust decides (23: certificate
    // problems); with one the handler does, and sees the leaf's DER.
    struct Case { const char* kind; bool trusted; bool testCAAccepts; };
    // The two flags differ where the leaf chains to the test CA but has a fault that kTestCAOnly
    // waives: expired, not yet valid or made for another host. The self-signed leaf does not chain
    // to that CA, so both refuse it.
    const Case cases[] = {
        {"good", true, true},
        {"expired", false, true},
        {"notyet", false, true},
        {"wronghost", false, true},
        {"selfsigned", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ServerProcess server;
        ASSERT_TRUE(server.StartOpenSSL(s_Certs->Pem(c.kind), s_Certs->Key(c.kind)));
        const std::string der = zeruz_test::ReadFile(s_Certs->Der(c.kind));

        DownloadHandlerBuffer* body = DownloadHandlerBuffer::Create();
        ZeruzWebRequest* plain = Get(server.Port(), nullptr, body);
        EXPECT_EQ(plain->GetState(), c.trusted ? kWebRequestDone : kWebRequestFailed);
        EXPECT_EQ(plain->GetError(), c.trusted ? kWebErrorOK : kWebErrorServerCertificateProblem);
        if (c.trusted)
        {
            // The length of 6 limits the comparison to the start of the page and spares the buffer
            // from needing a terminator.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(body->GetData()), 6), "<HTML>");
        }
        plain->Release();
        body->Release();

        const CheckingHandler::Policy policies[] = {CheckingHandler::kAcceptAll, CheckingHandler::kRejectAll, CheckingHandler::kTestCAOnly};
        for (CheckingHandler::Policy policy : policies)
        {
            SCOPED_TRACE(policy);
            // For the expired leaf the three policies give true, false, true; for the self-signed
            // one true, false, false.
            const bool accepts = policy == CheckingHandler::kAcceptAll || (policy == CheckingHandler::kTestCAOnly && c.testCAAccepts);
            CheckingHandler* handler = ZERUZ_NEW(CheckingHandler, kMemWebRequest, policy, m_CA);
            ZeruzWebRequest* request = Get(server.Port(), handler, nullptr);
            // Exactly one question per request, after a refusal too: the challenge is not put
            // again.
            EXPECT_EQ(handler->calls, 1);
            EXPECT_EQ(handler->seen, der);
            EXPECT_EQ(request->GetState(), accepts ? kWebRequestDone : kWebRequestFailed);
            if (accepts)
            {
                EXPECT_EQ(request->GetResponse(request->GetResponseCount() - 1).GetCode(), 200u);
            }
            else
            {
                EXPECT_EQ(request->GetError(), kWebErrorUnknown);  // the refused challenge
            }
            // The request holds its own reference until it goes.
            EXPECT_EQ(handler->GetRefCount(), 2);
            // Its worker publishes the final state before it drops its own
            // reference to the request: once that run has ended, this
            // release is the last.
            const JobWaitHandle worker = request->GetLastJobFence();
            ASSERT_NE(worker.group, nullptr);
            GetBackgroundJobQueue()->GetQueue().WaitForJobGroup(worker.group, worker.version);
            request->Release();
            EXPECT_EQ(handler->GetRefCount(), 1);
            // Gives up the test's own reference, the last one by the count just checked.
            handler->Release();
        }
    }
}

TEST(CertificateHandler, BytesThatDoNotParseAreRejectedWithoutAsking)
{
    struct Counting : CertificateHandler
    {
        bool ValidateCertificate(TlsRef) override
        {
            ++calls;
            return true;
        }
        int calls = 0;
    };
    Counting* handler = ZERUZ_NEW(Counting, kMemWebRequest);
    const uint8_t junk[] = {0x30, 0x03, 0x01, 0x01};
    // This handler would accept anything, so false together with zero calls shows that parsing
    // decides first. A missing handler and empty input must end the same way.
    EXPECT_FALSE(ValidateServerCertificate(handler, junk, sizeof(junk)));
    EXPECT_FALSE(ValidateServerCertificate(nullptr, junk, sizeof(junk)));
    EXPECT_FALSE(ValidateServerCertificate(handler, nullptr, 0));
    EXPECT_EQ(handler->calls, 0);
    handler->Release();
}
}  // namespace
