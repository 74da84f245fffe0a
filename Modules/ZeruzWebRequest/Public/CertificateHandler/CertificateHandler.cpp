/*
 * Counts references to certificate handlers and puts a server's certificate before one; the
 * creator holds the first reference.
 */
#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"

#include "Runtime/Memory/MemoryMacros.h"

CertificateHandler::CertificateHandler() : m_RefCount(1) {}

void CertificateHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, kMemWebRequest);
}

bool ValidateServerCertificate(CertificateHandler* handler, const uint8_t* der, uint32_t length)
{
    if (handler == nullptr)
        return false;
    TlsErrorState error = TlsErrorStateCreate();
    TlsCertList* list = TlsCertListParseDer(der, length, &error);
    if (list == nullptr)
        return false;
    const bool accepted = handler->ValidateCertificate(TlsCertListGetRef(list, &error));
    // Freed only after the handler has answered, since the reference it was given points into this
    // list.
    TlsCertListFree(list);
    return accepted;
}
