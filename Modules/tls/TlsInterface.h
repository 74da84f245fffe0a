// The engine's TLS layer: keys, X.509 certificate lists, certificate
// verification, client and server contexts over caller-supplied read and
// write callbacks, and random bytes.  Every function reports problems in a
// caller-owned error state (the first error wins) and returns a neutral value.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t
{
    kTlsErrorStateMagic = 0x06CBFAC7u,
};

enum TlsErrorCode : uint32_t
{
    kTlsErrorSuccess = 0,
    kTlsErrorInvalidArgument = 1,
    kTlsErrorInvalidFormat = 2,
    kTlsErrorInvalidPassword = 3,
    kTlsErrorNotReady = 4,
    kTlsErrorBufferTooSmall = 5,
    kTlsErrorInternal = 7,
    kTlsErrorRandomGenerator = 9,
    kTlsErrorStreamClosed = 10,
    kTlsErrorWouldBlock = 0x100001,
    kTlsErrorVerifyCallbackFatal = 0x100004,
};

// Layout fixed: the managed side reads it by offset.
struct TlsErrorState
{
    uint32_t magic;
    uint32_t code;
    int64_t raw;
};
static_assert(sizeof(TlsErrorState) == 16, "TlsErrorState crosses the managed boundary");

// Verify result flags.
enum : uint32_t
{
    kTlsVerifySuccess = 0,
    kTlsVerifyExpired = 0x1,
    kTlsVerifyRevoked = 0x2,
    kTlsVerifyHostMismatch = 0x4,
    kTlsVerifyNotTrusted = 0x8,
    kTlsVerifyOther = 0x8000000,
    kTlsVerifyFatal = 0xFFFFFFFFu,
};

// Protocol codes: 0 TLS 1.0, 1 TLS 1.1, 2 TLS 1.2, 3 invalid.
enum : uint32_t
{
    kTlsProtocolTls10 = 0,
    kTlsProtocolTls11 = 1,
    kTlsProtocolTls12 = 2,
    kTlsProtocolInvalid = 3,
};
enum : uint32_t
{
    kTlsInvalidCiphersuite = 0xFFFFFF,
};

// A key, a certificate list or one certificate of a list, by address; 1 is
// the invalid reference.
typedef uintptr_t TlsRef;
enum : uintptr_t
{
    kTlsInvalidRef = 1,
};

// {minimum, maximum}, the minimum in the low half.
typedef uint64_t TlsProtocolRange;
inline TlsProtocolRange MakeTlsProtocolRange(uint32_t minimum, uint32_t maximum)
{
    return static_cast<uint64_t>(minimum) | (static_cast<uint64_t>(maximum) << 32);
}

struct TlsKey;
struct TlsCertList;
struct TlsContext;

// Answer the byte count; a call to retry raises kTlsErrorWouldBlock.
typedef size_t (*TlsReadCallback)(void* userData, uint8_t* buffer, size_t length, TlsErrorState* error);
typedef size_t (*TlsWriteCallback)(void* userData, const uint8_t* data, size_t length, TlsErrorState* error);
struct TlsCallbacks
{
    TlsReadCallback read;
    TlsWriteCallback write;
    void* userData;
};
typedef uint32_t (*TlsVerifyCallback)(void* userData, TlsRef certificate, uint32_t verifyResult, TlsErrorState* error);
typedef void (*TlsCertificateCallback)(void* userData, TlsContext* context, const char* host, size_t hostLength, uintptr_t reserved0,
    uintptr_t reserved1, TlsRef* chain, TlsRef* key, TlsErrorState* error);
typedef void (*TlsTraceCallback)(void* userData, TlsContext* context, const char* text, size_t length);

TlsErrorState TlsErrorStateCreate();
void TlsErrorStateRaise(TlsErrorState* error, uint32_t code);
// Raises code with the library's code, unless a failure is already held.
void TlsErrorStateRaiseRaw(TlsErrorState* error, uint32_t code, int64_t raw);
bool TlsErrorStateOK(const TlsErrorState* error);

TlsRef TlsKeyGetRef(TlsKey* key, TlsErrorState* error);
TlsKey* TlsKeyParseDer(const uint8_t* bytes, size_t length, const char* password, size_t passwordLength, TlsErrorState* error);
TlsKey* TlsKeyParsePem(const char* text, size_t length, const char* password, size_t passwordLength, TlsErrorState* error);
void TlsKeyFree(TlsKey* key);
size_t TlsX509ExportDer(TlsRef certificate, uint8_t* buffer, size_t capacity, TlsErrorState* error);
TlsRef TlsCertListGetRef(TlsCertList* list, TlsErrorState* error);
TlsRef TlsCertListGetX509(TlsRef list, size_t index, TlsErrorState* error);
TlsCertList* TlsCertListCreate(TlsErrorState* error);
void TlsCertListAppend(TlsCertList* list, TlsRef certificate, TlsErrorState* error);
void TlsCertListAppendDer(TlsCertList* list, const uint8_t* bytes, size_t length, TlsErrorState* error);
size_t TlsCertListAppendPem(TlsCertList* list, const char* text, size_t length, TlsErrorState* error);
void TlsCertListFree(TlsCertList* list);
// A new list holding the one certificate; null (and 2) when it does not parse.
TlsCertList* TlsCertListParseDer(const uint8_t* bytes, size_t length, TlsErrorState* error);

// A host name length of all ones skips the host name check.
uint32_t TlsVerifyWithSystemTrust(TlsRef chain, const char* host, size_t hostLength, TlsVerifyCallback callback, void* userData,
    TlsErrorState* error);
uint32_t TlsVerifyWithExplicitCA(TlsRef chain, TlsRef caList, const char* host, size_t hostLength, TlsVerifyCallback callback,
    void* userData, TlsErrorState* error);

TlsContext* TlsContextCreateServer(TlsProtocolRange range, TlsCallbacks callbacks, TlsRef chain, TlsRef key, TlsErrorState* error);
TlsContext* TlsContextCreateClient(TlsProtocolRange range, TlsCallbacks callbacks, const char* host, size_t hostLength,
    TlsErrorState* error);
void TlsContextRequireClientAuth(TlsContext* context, TlsRef caList, TlsErrorState* error);
void TlsContextSetCertificateCallback(TlsContext* context, TlsCertificateCallback callback, void* userData, TlsErrorState* error);
void TlsContextSetTraceCallback(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* error);
void TlsContextSetVerifyCallback(TlsContext* context, TlsVerifyCallback callback, void* userData, TlsErrorState* error);
void TlsContextSetSupportedCiphersuites(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* error);
uint32_t TlsContextGetCiphersuite(TlsContext* context, TlsErrorState* error);
uint32_t TlsContextGetProtocol(TlsContext* context, TlsErrorState* error);
uint32_t TlsContextProcessHandshake(TlsContext* context, TlsErrorState* error);
size_t TlsContextRead(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* error);
size_t TlsContextWrite(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* error);
void TlsContextNotifyClose(TlsContext* context, TlsErrorState* error);
void TlsContextFree(TlsContext* context);
void TlsRandomBytes(uint8_t* buffer, size_t length, TlsErrorState* error);

// The password keys are parsed with when the caller gives none: 36
// characters in GUID form.  Setting null restores the built-in one.
void TlsSetDefaultKeyPassword(const char* password);
const char* TlsGetDefaultKeyPassword();
// The library's debug threshold now in force (0 when no context traces).
int TlsGetTraceThreshold();

// The record the managed runtime's TLS provider receives, in its fixed order.
struct TlsInterface
{
    TlsRef invalidRef;
    TlsProtocolRange defaultProtocolRange;
    TlsErrorState (*ErrorStateCreate)();
    void (*ErrorStateRaise)(TlsErrorState*, uint32_t);
    decltype(&TlsKeyGetRef) KeyGetRef;
    decltype(&TlsKeyParseDer) KeyParseDer;
    decltype(&TlsKeyParsePem) KeyParsePem;
    decltype(&TlsKeyFree) KeyFree;
    decltype(&TlsX509ExportDer) X509ExportDer;
    decltype(&TlsCertListGetRef) CertListGetRef;
    decltype(&TlsCertListGetX509) CertListGetX509;
    decltype(&TlsCertListCreate) CertListCreate;
    decltype(&TlsCertListAppend) CertListAppend;
    decltype(&TlsCertListAppendDer) CertListAppendDer;
    decltype(&TlsCertListAppendPem) CertListAppendPem;
    decltype(&TlsCertListFree) CertListFree;
    decltype(&TlsVerifyWithSystemTrust) VerifyWithSystemTrust;
    decltype(&TlsVerifyWithExplicitCA) VerifyWithExplicitCA;
    decltype(&TlsContextCreateServer) ContextCreateServer;
    decltype(&TlsContextCreateClient) ContextCreateClient;
    decltype(&TlsContextRequireClientAuth) ContextRequireClientAuth;
    decltype(&TlsContextSetCertificateCallback) ContextSetCertificateCallback;
    decltype(&TlsContextSetTraceCallback) ContextSetTraceCallback;
    decltype(&TlsContextSetVerifyCallback) ContextSetVerifyCallback;
    decltype(&TlsContextSetSupportedCiphersuites) ContextSetSupportedCiphersuites;
    decltype(&TlsContextGetCiphersuite) ContextGetCiphersuite;
    decltype(&TlsContextGetProtocol) ContextGetProtocol;
    decltype(&TlsContextProcessHandshake) ContextProcessHandshake;
    decltype(&TlsContextRead) ContextRead;
    decltype(&TlsContextWrite) ContextWrite;
    decltype(&TlsContextNotifyClose) ContextNotifyClose;
    decltype(&TlsContextFree) ContextFree;
    decltype(&TlsRandomBytes) RandomBytes;
};

const TlsInterface& GetTlsInterface();
