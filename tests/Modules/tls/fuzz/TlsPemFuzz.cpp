// Fuzz target for the TLS layer's PEM and DER readers.  The first byte
// picks the reader: 0 a certificate list from PEM text, 1 one certificate
// from DER bytes, 2 a private key from PEM text, 3 a private key from DER.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Modules/tls/TlsInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    const char* text = reinterpret_cast<const char*>(body);
    TlsErrorState e = TlsErrorStateCreate();
    switch (data[0] % 4)
    {
        case 0:
        {
            TlsCertList* list = TlsCertListCreate(&e);
            const size_t appended = TlsCertListAppendPem(list, text, length, &e);
            // Every appended certificate is in the list and exports whole.
            TlsErrorState fresh = TlsErrorStateCreate();
            const TlsRef ref = TlsCertListGetRef(list, &fresh);
            for (size_t i = 0; i < appended; ++i)
            {
                TlsErrorState x = TlsErrorStateCreate();
                const TlsRef cert = TlsCertListGetX509(ref, i, &x);
                const size_t n = TlsX509ExportDer(cert, nullptr, 0, &x);
                std::vector<uint8_t> der(n);
                if (cert == kTlsInvalidRef || n == 0 || TlsX509ExportDer(cert, der.data(), der.size(), &x) != n || x.code != 0)
                    std::abort();
            }
            if (TlsCertListGetX509(ref, appended, &fresh) != kTlsInvalidRef || fresh.code != 0)
                std::abort();
            const bool blank = std::all_of(text, text + length, [](char c) { return c == ' ' || (c >= 9 && c <= 13); });
            if (appended == 0 && !blank && e.code == 0)
                std::abort();
            TlsCertListFree(list);
            break;
        }
        case 1:
        {
            TlsCertList* list = TlsCertListParseDer(body, length, &e);
            if ((list == nullptr) != (e.code != 0))
                std::abort();
            TlsCertListFree(list);
            break;
        }
        default:
        {
            TlsKey* key = data[0] % 4 == 2 ? TlsKeyParsePem(text, length, nullptr, 0, &e) : TlsKeyParseDer(body, length, nullptr, 0, &e);
            if ((key == nullptr) != (e.code != 0))
                std::abort();
            TlsKeyFree(key);
            break;
        }
    }
    return 0;
}
