// Decides whether a server certificate the platform's trust evaluation
// could not vouch for (or did) is accepted for one web request.  Shared and
// counted like the body handlers.
#pragma once
#include <atomic>
#include <cstdint>

#include "Modules/tls/TlsInterface.h"

class CertificateHandler
{
public:
    CertificateHandler();
    CertificateHandler(const CertificateHandler&) = delete;
    CertificateHandler& operator=(const CertificateHandler&) = delete;
    virtual ~CertificateHandler() = default;

    // certificates refers to a TLS-layer list whose first entry is the
    // server's leaf certificate; answers true to accept it.
    virtual bool ValidateCertificate(TlsRef certificates) = 0;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_RefCount;
};

// Parses the leaf's DER bytes into a list and asks the handler; a handler
// missing or bytes that do not parse reject.
bool ValidateServerCertificate(CertificateHandler* handler, const uint8_t* der, uint32_t length);
