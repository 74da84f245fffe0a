/*
 * Puts a TLS interface on top of mbed TLS: keys, certificate lists, chain verification, client and
 * server contexts, and random bytes. Keys and certificates travel as TlsRef values, the plain
 * addresses of the objects behind them. Calls share a TlsErrorState that keeps its first failure
 * and turns later calls into no-ops, so a caller can chain several and test once. A context is
 * created, given its callbacks, driven by TlsContextProcessHandshake until the handshake ends, and
 * then read and written through the caller's transport callbacks. GetTlsInterface hands the calls
 * out as a table of function pointers.
 */
#include "Modules/tls/TlsInterface.h"

#include <mbedtls/asn1.h>
#include <mbedtls/base64.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/debug.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_ciphersuites.h>
#include <mbedtls/x509_crt.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryMacros.h"
#include "platform/net/URLConnection.h"

// A key's TlsRef is the address of this struct, and the code that receives one casts it straight
// back to TlsKey.
struct TlsKey
{
    mbedtls_pk_context pk;
};

// The chain's head node is the list's first member, so the list's address is
// also the reference of its first certificate and of the chain as a whole.
struct TlsCertList
{
    mbedtls_x509_crt chain;
};

// Everything one connection needs. The library keeps pointers to config, ownChain, ownKey,
// clientCAChain and ciphersuites, and the adapters get the context's own address as user data, so
// a context must not be moved or copied once it is made.
struct TlsContext
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    mbedtls_x509_crt ownChain;
    mbedtls_pk_context ownKey;
    mbedtls_x509_crt clientCAChain;
    TlsCallbacks callbacks;
    // A NUL-terminated copy owned by the context; it stays null for a server.
    char* host;
    size_t hostLength;
    TlsCertificateCallback certificateCallback;
    void* certificateUserData;
    TlsVerifyCallback verifyCallback;
    void* verifyUserData;
    TlsTraceCallback traceCallback;
    void* traceUserData;
    // The leaf's verdict from HandshakeVerifyAdapter, which TlsContextProcessHandshake returns
    // once the handshake is over.
    uint32_t verifyResult;
    // The state of the latest transport callback in each direction. The adapters can only give the
    // library an int, so the callback's own code waits here for StreamResult.
    TlsErrorState readState;
    TlsErrorState writeState;
    bool handshakeDone;
    // Set by the peer's close notification or by a sent one of our own; from then on both reading
    // and writing report a closed stream.
    bool closed;
    bool server;
    bool clientCertificateAsked;  // the certificate step asks once, even when its write is retried
    // A zero-terminated list owned by the context; the library reads it in place.
    int* ciphersuites;
};

namespace
{
// The built-in default key password (this project's own value).
const char kBuiltInKeyPassword[] = "5f2c9e41-7a3d-4b86-9c0e-d15a2b7f8e63";
static_assert(sizeof(kBuiltInKeyPassword) == 37, "a GUID-form text of 36 characters");
// Null means that the built-in password applies. The lock below guards both the pointer and its
// replacement.
std::string* s_DefaultKeyPassword = nullptr;
std::mutex s_DefaultKeyPasswordLock;

// Contexts with a trace callback: the library's threshold is process-wide and
// goes back to 0 when the last of them is freed.
std::mutex s_TraceLock;
// Counts the contexts that have a trace callback, not the calls that set one; s_TraceLock guards
// it together with the threshold.
int s_TracedContexts = 0;
int s_TraceThreshold = 0;

// State shared by the contexts and TlsRandomBytes: the random generator with its entropy source,
// and a certificate chain that stays empty.
struct TlsGlobals
{
    mbedtls_x509_crt emptyChain;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    // A constructor cannot return the seeding result, so it is kept here and TlsRandomBytes
    // reports it.
    int seedResult;
    TlsGlobals()
    {
        mbedtls_x509_crt_init(&emptyChain);
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        seedResult = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
    }
    ~TlsGlobals()
    {
        // The generator holds a pointer to the entropy context, so it goes first.
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
        mbedtls_x509_crt_free(&emptyChain);
    }
};

TlsGlobals& Globals()
{
    // Built on first use; the language makes the initialisation of a local static happen once,
    // even when several threads arrive together.
    static TlsGlobals s_Globals;
    return s_Globals;
}

// The entry test of the calls below. A null state, one that was not made by TlsErrorStateCreate
// (wrong magic) and one that already holds a failure all answer false, and the call then does
// nothing.
bool Usable(const TlsErrorState* e)
{
    return e != nullptr && e->magic == kTlsErrorStateMagic && e->code == 0;
}

// Two values mean "no object": zero and kTlsInvalidRef.
bool Valid(TlsRef ref)
{
    return ref != 0 && ref != kTlsInvalidRef;
}

// Nothing in a reference tells what it points at: a key's reference passed here would be read as a
// certificate. A list's reference works, since its head node sits at the same address.
mbedtls_x509_crt* Crt(TlsRef ref)
{
    return reinterpret_cast<mbedtls_x509_crt*>(ref);
}

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Unlike isspace,
// the answer does not depend on the locale.
bool IsSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// Searches only up to end, so the text needs no terminating NUL. Gives nullptr when the needle is
// absent.
const char* Find(const char* begin, const char* end, const char* needle)
{
    const size_t n = std::strlen(needle);
    const char* at = std::search(begin, end, needle, needle + n);
    return at == end ? nullptr : at;
}

const char kBeginMarker[] = "-----BEGIN ";
const char kEndMarker[] = "-----END ";

// Decodes the PEM block whose begin marker is the first one of the text.
bool DecodePemBlock(const char* text, size_t length, std::vector<uint8_t>& out, TlsErrorState* error)
{
    const char* end = text + length;
    const char* begin = Find(text, end, kBeginMarker);
    const char* close = Find(text, end, kEndMarker);
    if (begin == nullptr || close == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidFormat);
        return false;
    }
    // sizeof counts the terminating NUL, so one is taken off to land on the first character of the
    // label. The loops then pass the label up to its first dash, and after that the dashes and the
    // line break, which leaves p on the first base64 character.
    const char* p = begin + sizeof(kBeginMarker) - 1;
    while (p < close && *p != '-')
        ++p;
    while (p < close && (*p == '-' || IsSpace(*p)))
        ++p;
    const char* stop = p;
    while (stop < close && *stop != '\0')
        ++stop;
    // Also the way out when the first end marker stands before the begin marker: close is then
    // below p, no loop has moved, and stop still equals p.
    if (stop <= p)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidFormat);
        return false;
    }
    const size_t inputLength = static_cast<size_t>(stop - p);
    // Base64 comes in groups of four characters, so anything shorter cannot hold a whole group.
    if (inputLength < 4)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return false;
    }
    const unsigned char* src = reinterpret_cast<const unsigned char*>(p);
    size_t needed = 0;
    // With no buffer the library only measures: it reports "buffer too small" and puts the size in
    // needed. Four characters without padding, for example, need 3 bytes. An invalid character
    // already fails here and skips the second call.
    int r = mbedtls_base64_decode(nullptr, 0, &needed, src, inputLength);
    if (r == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL || r == 0)
    {
        out.resize(needed);
        r = mbedtls_base64_decode(out.data(), out.size(), &needed, src, inputLength);
        // Cuts the vector to the count the second call reported.
        out.resize(needed);
    }
    // A body that decodes to nothing is a format error, so a true result comes with at least one
    // byte.
    if (r == 0 && needed == 0)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidFormat);
        return false;
    }
    if (r != 0)
    {
        TlsErrorStateRaiseRaw(error,
            r == MBEDTLS_ERR_BASE64_INVALID_CHARACTER ? kTlsErrorInvalidFormat :
            r == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL  ? kTlsErrorBufferTooSmall :
                                                        kTlsErrorInternal,
            r);
        return false;
    }
    return true;
}

// Library verification flags as this layer's verify result.
uint32_t ConvertFlags(uint32_t flags)
{
    // The low four library bits (expired, revoked, name mismatch, not trusted) have the same
    // values in this layer and pass through. The other reasons fold into kTlsVerifyOther: 0x4
    // stays 0x4, while 0x104 becomes 0x4 with kTlsVerifyOther added.
    uint32_t result = flags & 0xF;
    if ((flags & 0xFFFF0) != 0)
        result |= kTlsVerifyOther;
    // Catches bits above both masks: 0x100000 alone would otherwise turn into 0 and read as a good
    // certificate.
    if (flags != 0 && result == 0)
        result = kTlsVerifyOther;
    return result;
}

// Carries the caller's callback and its answer through the single user-data pointer the library
// offers; it lives on the stack of TlsVerifyWithExplicitCA for the length of one verification.
struct ExplicitVerify
{
    TlsVerifyCallback callback;
    void* userData;
    TlsErrorState* error;
    uint32_t result;
};

int ExplicitVerifyAdapter(void* data, mbedtls_x509_crt* crt, int, uint32_t* flags)
{
    ExplicitVerify& v = *static_cast<ExplicitVerify*>(data);
    // The last call is the leaf's, so its answer is the one kept.
    v.result = v.callback(v.userData, reinterpret_cast<TlsRef>(crt), ConvertFlags(*flags), v.error);
    if (v.result != 0 || !Usable(v.error))
        *flags |= MBEDTLS_X509_BADCERT_OTHER;
    // A nonzero return would make the library abandon the verification; a refusal is expressed
    // through the flags instead.
    return 0;
}

// A range packs its minimum in the low 32 bits and its maximum in the high 32: 0x0000000200000001
// gives minimum 1 and maximum 2. A reversed range, or one that ends above TLS 1.2, is refused.
bool ValidProtocolRange(TlsProtocolRange range, uint32_t& minimum, uint32_t& maximum)
{
    minimum = static_cast<uint32_t>(range & 0xFFFFFFFFu);
    maximum = static_cast<uint32_t>(range >> 32);
    return maximum >= minimum && maximum <= kTlsProtocolTls12;
}

int SendAdapter(void* data, const unsigned char* bytes, size_t length)
{
    TlsContext& c = *static_cast<TlsContext*>(data);
    // A fresh state for each call, so a would-block from an earlier attempt does not stick to this
    // one.
    c.writeState = TlsErrorStateCreate();
    const size_t n = c.callbacks.write(c.callbacks.userData, bytes, length, &c.writeState);
    // Would-block has to reach the library as its own "want" code, because that one leaves the
    // connection resumable; any other failure becomes a plain -1, with the details left in
    // writeState.
    if (c.writeState.code == kTlsErrorWouldBlock)
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    if (c.writeState.code != 0)
        return -1;
    // The library takes an int, so a larger count is capped at the greatest int and cannot turn
    // negative.
    return static_cast<int>(std::min<size_t>(n, 0x7FFFFFFF));
}

// The reading twin of SendAdapter, with the "want read" code and readState in place of the writing
// ones.
int ReceiveAdapter(void* data, unsigned char* buffer, size_t length)
{
    TlsContext& c = *static_cast<TlsContext*>(data);
    c.readState = TlsErrorStateCreate();
    const size_t n = c.callbacks.read(c.callbacks.userData, buffer, length, &c.readState);
    if (c.readState.code == kTlsErrorWouldBlock)
        return MBEDTLS_ERR_SSL_WANT_READ;
    if (c.readState.code != 0)
        return -1;
    return static_cast<int>(std::min<size_t>(n, 0x7FFFFFFF));
}

int HandshakeVerifyAdapter(void* data, mbedtls_x509_crt* crt, int depth, uint32_t* flags)
{
    TlsContext& c = *static_cast<TlsContext*>(data);
    // Verdicts above the leaf are cleared because the call at depth 0 judges the chain as a whole:
    // the leaf's next pointers lead to the other certificates the peer sent.
    if (depth > 0)
    {
        *flags = 0;
        return 0;
    }
    TlsErrorState state = TlsErrorStateCreate();
    uint32_t answer;
    if (c.verifyCallback != nullptr)
        answer = c.verifyCallback(c.verifyUserData, reinterpret_cast<TlsRef>(crt), ConvertFlags(*flags), &state);
    else
    {
        // A server has no host to expect of its client: a client
        // certificate's name is not checked (a length of all ones).
        answer = TlsVerifyWithSystemTrust(reinterpret_cast<TlsRef>(crt), c.host, c.server ? SIZE_MAX : c.hostLength, nullptr, nullptr, &state);
    }
    // A state that was raised during the check overrules the answer, so a callback that fails and
    // still returns 0 does not count as acceptance. The library only sees "bad" or "not bad"; the
    // precise result stays in verifyResult.
    c.verifyResult = state.code != 0 ? kTlsVerifyFatal : answer;
    *flags = c.verifyResult != 0 ? MBEDTLS_X509_BADCERT_OTHER : 0;
    return 0;
}

void TraceAdapter(void* data, int, const char*, int, const char* text)
{
    TlsContext& c = *static_cast<TlsContext*>(data);
    if (c.traceCallback != nullptr)
        c.traceCallback(c.traceUserData, &c, text, std::strlen(text));
}

// Runs on a server when the client names the host it wants, and lets the certificate callback
// choose a pair for that name. The name comes with a length and is not NUL-terminated.
int ServerNameAdapter(void* data, mbedtls_ssl_context* ssl, const unsigned char* name, size_t length)
{
    TlsContext& c = *static_cast<TlsContext*>(data);
    // Returning 0 goes on with the certificate given at creation.
    if (c.certificateCallback == nullptr)
        return 0;
    TlsErrorState state = TlsErrorStateCreate();
    TlsRef chain = kTlsInvalidRef;
    TlsRef key = kTlsInvalidRef;
    c.certificateCallback(c.certificateUserData, &c, reinterpret_cast<const char*>(name), length, 0, 0, &chain, &key, &state);
    // Both halves are needed. A nonzero return makes the library end the handshake, so an
    // unanswered name does not fall back to the certificate given at creation.
    if (state.code != 0 || !Valid(chain) || !Valid(key))
        return -1;
    // The library keeps these pointers without copying, so the callback's chain and key have to
    // live until the handshake is over.
    return mbedtls_ssl_set_hs_own_cert(ssl, Crt(chain), &reinterpret_cast<TlsKey*>(key)->pk);
}

// Does the part that is common to client and server. The caller still adds its own settings and
// then calls FinishContext; until that has succeeded the context has no transport.
TlsContext* NewContext(TlsProtocolRange range, const TlsCallbacks& callbacks, int endpoint, TlsErrorState* error)
{
    uint32_t minimum, maximum;
    if (callbacks.read == nullptr || callbacks.write == nullptr || !ValidProtocolRange(range, minimum, maximum))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return nullptr;
    }
    TlsGlobals& g = Globals();
    TlsContext* c = ZERUZ_NEW(TlsContext, kMemSecure);
    // Zeroing gives null callbacks, host and ciphersuite list and false flags. With the init calls
    // below it puts each member into a state that TlsContextFree can release, which the failure
    // paths rely on.
    std::memset(static_cast<void*>(c), 0, sizeof(TlsContext));
    mbedtls_ssl_init(&c->ssl);
    mbedtls_ssl_config_init(&c->config);
    mbedtls_x509_crt_init(&c->ownChain);
    mbedtls_pk_init(&c->ownKey);
    mbedtls_x509_crt_init(&c->clientCAChain);
    c->callbacks = callbacks;
    // Not zero, so a handshake in which no peer certificate was verified does not return the value
    // that means "accepted".
    c->verifyResult = 0x80000000u;
    c->readState = TlsErrorStateCreate();
    c->writeState = TlsErrorStateCreate();
    c->server = endpoint == MBEDTLS_SSL_IS_SERVER;
    const int r = mbedtls_ssl_config_defaults(&c->config, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (r != 0)
    {
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
        TlsContextFree(c);
        return nullptr;
    }
    mbedtls_ssl_conf_rng(&c->config, mbedtls_ctr_drbg_random, &g.drbg);
    // This layer's protocol numbers are one below the library's minor version: 0 becomes minor 1,
    // which is TLS 1.0, and 2 becomes minor 3, which is TLS 1.2.
    mbedtls_ssl_conf_min_version(&c->config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(minimum + 1));
    mbedtls_ssl_conf_max_version(&c->config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(maximum + 1));
    // An empty chain, not a null one: the library refuses a handshake with required verification
    // when it has no CA chain at all, and the real decision falls in HandshakeVerifyAdapter.
    mbedtls_ssl_conf_ca_chain(&c->config, &g.emptyChain, nullptr);
    mbedtls_ssl_conf_verify(&c->config, HandshakeVerifyAdapter, c);
    return c;
}

bool FinishContext(TlsContext* c, TlsErrorState* error)
{
    const int r = mbedtls_ssl_setup(&c->ssl, &c->config);
    if (r != 0)
    {
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
        return false;
    }
    // The context is the user data of both adapters. Without a timeout variant, a blocked read is
    // reported back and not waited for.
    mbedtls_ssl_set_bio(&c->ssl, c, SendAdapter, ReceiveAdapter, nullptr);
    return true;
}

// Copies a callback's failure into the caller's state.
void CopyState(const TlsErrorState& from, TlsErrorState* to)
{
    // The guard keeps a good state from being passed on as a failure; if the target already holds
    // one, that one stays.
    if (from.code != 0)
        TlsErrorStateRaiseRaw(to, from.code, from.raw);
}

// Turns a library return value into a byte count and an error. A result of 0 or more is the count;
// everything else returns 0 with a reason in error.
size_t StreamResult(TlsContext* c, int r, const TlsErrorState& callbackState, TlsErrorState* error)
{
    // Goes first because the first failure sticks: the transport callback's own code then wins
    // over the general kTlsErrorInternal that would be raised below.
    CopyState(callbackState, error);
    if (r >= 0)
        return static_cast<size_t>(r);
    if (r == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
    {
        // Remembered, so that the next read or write stops in StreamReady without entering the
        // library.
        c->closed = true;
        TlsErrorStateRaise(error, kTlsErrorStreamClosed);
    }
    else if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE)
        TlsErrorStateRaise(error, kTlsErrorWouldBlock);
    else
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
    return 0;
}

// True only when the library should be called. A length of 0 answers false without raising
// anything, so an empty read or write is a success of 0 bytes.
bool StreamReady(TlsContext* c, size_t length, TlsErrorState* error)
{
    if (c == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return false;
    }
    if (c->closed)
    {
        TlsErrorStateRaise(error, kTlsErrorStreamClosed);
        return false;
    }
    if (!c->handshakeDone)
    {
        TlsErrorStateRaise(error, kTlsErrorNotReady);
        return false;
    }
    return length != 0;
}

// Compares whole DER encodings byte by byte, so two certificates with the same subject and key but
// different contents count as different.
bool ContainsDer(const mbedtls_x509_crt* chain, const std::string& der)
{
    for (const mbedtls_x509_crt* n = chain; n != nullptr; n = n->next)
        if (n->raw.p != nullptr && n->raw.len == der.size() && std::memcmp(n->raw.p, der.data(), der.size()) == 0)
            return true;
    return false;
}
}  // namespace

TlsErrorState TlsErrorStateCreate()
{
    return TlsErrorState{kTlsErrorStateMagic, 0, 0};
}

void TlsErrorStateRaiseRaw(TlsErrorState* error, uint32_t code, int64_t raw)
{
    // The first failure is kept, so the code a caller finds at the end names the cause and not
    // what followed from it. A null state is ignored.
    if (error == nullptr || error->code != 0)
        return;
    error->code = code;
    error->raw = raw;
}

void TlsErrorStateRaise(TlsErrorState* error, uint32_t code)
{
    TlsErrorStateRaiseRaw(error, code, 0);
}

bool TlsErrorStateOK(const TlsErrorState* error)
{
    return Usable(error);
}

void TlsSetDefaultKeyPassword(const char* password)
{
    std::lock_guard<std::mutex> guard(s_DefaultKeyPasswordLock);
    delete s_DefaultKeyPassword;
    // Keeps its own copy, so the caller's buffer may go away. Null brings the built-in password
    // back.
    s_DefaultKeyPassword = password != nullptr ? new std::string(password) : nullptr;
}

// The returned pointer lasts only until the next TlsSetDefaultKeyPassword, which deletes the
// string behind it.
const char* TlsGetDefaultKeyPassword()
{
    std::lock_guard<std::mutex> guard(s_DefaultKeyPasswordLock);
    return s_DefaultKeyPassword != nullptr ? s_DefaultKeyPassword->c_str() : kBuiltInKeyPassword;
}

int TlsGetTraceThreshold()
{
    std::lock_guard<std::mutex> guard(s_TraceLock);
    return s_TraceThreshold;
}

// ---- keys --------------------------------------------------------------------
namespace
{
// An encrypted PKCS#8 container opens with an algorithm SEQUENCE where the plain
// forms open with a version INTEGER. A wrong password decrypts to noise whose CBC
// padding passes by chance about once in 256 tries, and the library then reports
// the noise as a malformed key; for such a container every failure is the password's.
bool IsEncryptedKeyContainer(const uint8_t* bytes, size_t length)
{
    // The library's reader wants a non-const pointer but only moves it forward; the bytes are not
    // written.
    unsigned char* p = const_cast<unsigned char*>(bytes);
    const unsigned char* end = bytes + length;
    size_t inner = 0;
    if (mbedtls_asn1_get_tag(&p, end, &inner, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0)
        return false;
    // After the outer tag p stands on the first inner byte: 0x30 (a SEQUENCE) means encrypted,
    // 0x02 (an INTEGER) one of the plain forms.
    return p < end && *p == (MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE);
}
}

TlsRef TlsKeyGetRef(TlsKey* key, TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsInvalidRef;
    if (key == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsInvalidRef;
    }
    return reinterpret_cast<TlsRef>(key);
}

// Returns a key that the caller must release with TlsKeyFree, or nullptr with the reason in error.
// A missing or empty password is replaced by the default one.
TlsKey* TlsKeyParseDer(const uint8_t* bytes, size_t length, const char* password, size_t passwordLength, TlsErrorState* error)
{
    if (!Usable(error))
        return nullptr;
    if (bytes == nullptr || length == 0)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return nullptr;
    }
    std::string fallback;
    if (password == nullptr || passwordLength == 0)
    {
        // The default is copied into a local string, which keeps the password pointer valid
        // through the parse.
        fallback = TlsGetDefaultKeyPassword();
        password = fallback.c_str();
        passwordLength = fallback.size();
    }
    TlsKey* key = ZERUZ_NEW(TlsKey, kMemSecure);
    mbedtls_pk_init(&key->pk);
    const int r = mbedtls_pk_parse_key(&key->pk, bytes, length, reinterpret_cast<const unsigned char*>(password), passwordLength);
    if (r != 0)
    {
        // An encrypted container that fails as malformed is still reported as
        // kTlsErrorInvalidPassword, while a broken plain key gives kTlsErrorInvalidFormat. The
        // library's own code goes along in raw either way.
        const bool passwordProblem = r == MBEDTLS_ERR_PK_PASSWORD_REQUIRED || r == MBEDTLS_ERR_PK_PASSWORD_MISMATCH ||
                                     IsEncryptedKeyContainer(bytes, length);
        TlsErrorStateRaiseRaw(error, passwordProblem ? kTlsErrorInvalidPassword : kTlsErrorInvalidFormat, r);
        TlsKeyFree(key);
        return nullptr;
    }
    return key;
}

// Strips the PEM frame and leaves the rest to TlsKeyParseDer. Only the first block of the text is
// read, and its label is not looked at.
TlsKey* TlsKeyParsePem(const char* text, size_t length, const char* password, size_t passwordLength, TlsErrorState* error)
{
    if (!Usable(error))
        return nullptr;
    if (text == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return nullptr;
    }
    std::vector<uint8_t> der;
    if (!DecodePemBlock(text, length, der, error))
        return nullptr;
    TlsKey* key = TlsKeyParseDer(der.data(), der.size(), password, passwordLength, error);
    // The buffer holds the key in DER form, and freeing a vector does not clear its memory, so it
    // is wiped first whether or not the parse succeeded.
    mbedtls_platform_zeroize(der.data(), der.size());
    return key;
}

void TlsKeyFree(TlsKey* key)
{
    if (key == nullptr)
        return;
    mbedtls_pk_free(&key->pk);
    ZERUZ_DELETE(key, kMemSecure);
}

// ---- certificate lists ---------------------------------------------------------
size_t TlsX509ExportDer(TlsRef certificate, uint8_t* buffer, size_t capacity, TlsErrorState* error)
{
    if (!Usable(error))
        return 0;
    if (!Valid(certificate) || Crt(certificate)->raw.p == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return 0;
    }
    const mbedtls_x509_buf& raw = Crt(certificate)->raw;
    // Works in two steps: without a buffer the call returns the size, with one it copies. A buffer
    // that is too small gets nothing written and raises an error.
    if (buffer == nullptr)
        return raw.len;
    if (capacity < raw.len)
    {
        TlsErrorStateRaise(error, kTlsErrorBufferTooSmall);
        return 0;
    }
    std::memcpy(buffer, raw.p, raw.len);
    return raw.len;
}

TlsRef TlsCertListGetRef(TlsCertList* list, TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsInvalidRef;
    if (list == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsInvalidRef;
    }
    return reinterpret_cast<TlsRef>(list);
}

// Index 0 is the certificate the reference points at, so this also works from the middle of a
// chain. An index past the end gives kTlsInvalidRef without raising an error: with two
// certificates, index 2 walks off the chain. Callers have to test the reference itself.
TlsRef TlsCertListGetX509(TlsRef list, size_t index, TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsInvalidRef;
    if (!Valid(list))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsInvalidRef;
    }
    mbedtls_x509_crt* n = Crt(list);
    for (size_t i = 0; n != nullptr && i < index; ++i)
        n = n->next;
    // A list that was just created has a head node without data; it counts as no certificate.
    if (n == nullptr || n->raw.p == nullptr)
        return kTlsInvalidRef;
    return reinterpret_cast<TlsRef>(n);
}

TlsCertList* TlsCertListCreate(TlsErrorState* error)
{
    if (!Usable(error))
        return nullptr;
    TlsCertList* list = ZERUZ_NEW(TlsCertList, kMemSecure);
    // The head starts out empty, and the library fills it in place with the first certificate;
    // later ones are allocated and linked behind it. A reference to the list therefore stays the
    // same while it grows.
    mbedtls_x509_crt_init(&list->chain);
    return list;
}

void TlsCertListAppendDer(TlsCertList* list, const uint8_t* bytes, size_t length, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (list == nullptr || bytes == nullptr || length == 0)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    // The library copies the bytes, so the caller may free its buffer afterwards.
    const int r = mbedtls_x509_crt_parse_der(&list->chain, bytes, length);
    if (r != 0)
        TlsErrorStateRaiseRaw(error, kTlsErrorInvalidFormat, r);
}

void TlsCertListAppend(TlsCertList* list, TlsRef certificate, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (list == nullptr || !Valid(certificate) || Crt(certificate)->raw.p == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    // Parses the certificate again from its DER bytes, so the list gets its own node and does not
    // share one with the source chain.
    TlsCertListAppendDer(list, Crt(certificate)->raw.p, Crt(certificate)->raw.len, error);
}

// Returns how many blocks were added. The count and the error are separate answers: with three
// blocks and a bad second one it returns 2, and error holds the second block's failure.
size_t TlsCertListAppendPem(TlsCertList* list, const char* text, size_t length, TlsErrorState* error)
{
    if (!Usable(error))
        return 0;
    if (list == nullptr || (text == nullptr && length != 0))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return 0;
    }
    size_t appended = 0;
    const char* end = text + length;
    // The search goes on just behind the last begin marker, not behind the block's end, so a block
    // without a proper end does not hide the ones after it.
    for (const char* block = Find(text, end, kBeginMarker); block != nullptr;
         block = Find(block + sizeof(kBeginMarker) - 1, end, kBeginMarker))
    {
        // Each block has its own state: one bad block leaves the others.
        TlsErrorState state = TlsErrorStateCreate();
        std::vector<uint8_t> der;
        if (DecodePemBlock(block, static_cast<size_t>(end - block), der, &state))
            TlsCertListAppendDer(list, der.data(), der.size(), &state);
        if (state.code == 0)
            ++appended;
        else
            CopyState(state, error);
    }
    // Blank or empty text is a valid list of none. Text with other content but no usable block is
    // a format error, unless a bad block has already raised its own.
    if (appended == 0 && !std::all_of(text, end, IsSpace))
        TlsErrorStateRaise(error, kTlsErrorInvalidFormat);
    return appended;
}

void TlsCertListFree(TlsCertList* list)
{
    if (list == nullptr)
        return;
    mbedtls_x509_crt_free(&list->chain);
    ZERUZ_DELETE(list, kMemSecure);
}

TlsCertList* TlsCertListParseDer(const uint8_t* bytes, size_t length, TlsErrorState* error)
{
    TlsCertList* list = TlsCertListCreate(error);
    if (list == nullptr)
        return nullptr;
    // A separate state lets each parse failure reach the caller as kTlsErrorInvalidFormat, even
    // null or empty input, which the append itself calls an invalid argument. The raw code is
    // kept.
    TlsErrorState state = TlsErrorStateCreate();
    TlsCertListAppendDer(list, bytes, length, &state);
    if (state.code != 0)
    {
        TlsErrorStateRaiseRaw(error, kTlsErrorInvalidFormat, state.raw);
        TlsCertListFree(list);
        return nullptr;
    }
    return list;
}

// ---- verification --------------------------------------------------------------
uint32_t TlsVerifyWithExplicitCA(TlsRef chain, TlsRef caList, const char* host, size_t hostLength, TlsVerifyCallback callback,
    void* userData, TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsVerifyFatal;
    // A length of SIZE_MAX means that the name is not to be checked, and then the host may be
    // null.
    if (!Valid(chain) || !Valid(caList) || (host == nullptr && hostLength != 0 && hostLength != SIZE_MAX))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsVerifyFatal;
    }
    std::string name;
    // Only SIZE_MAX turns the name check off. A length of 0 still checks, against an empty name.
    // The copy adds the NUL that the library needs and the caller's host may lack.
    const bool checkName = hostLength != SIZE_MAX;
    if (checkName && host != nullptr)
        name.assign(host, hostLength);
    uint32_t flags = 0;
    ExplicitVerify v{callback, userData, error, 0};
    const int r = mbedtls_x509_crt_verify_with_profile(Crt(chain), Crt(caList), nullptr, &mbedtls_x509_crt_profile_default,
        checkName ? name.c_str() : nullptr, &flags, callback != nullptr ? ExplicitVerifyAdapter : nullptr, &v);
    // With a callback its answer is the result and the library's flags only serve as its input;
    // without one the converted flags are.
    const uint32_t result = callback != nullptr ? v.result : ConvertFlags(flags);
    // "Verify failed" is an ordinary outcome whose reasons are already in the flags. Other codes
    // mean that the check itself broke down.
    if (r != 0 && r != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
    if (result == kTlsVerifyFatal)
    {
        TlsErrorStateRaise(error, kTlsErrorVerifyCallbackFatal);
        return kTlsVerifyFatal;
    }
    // A raised error overrides the result. This matters when the library stops before calling the
    // callback: v.result is then still its initial 0, which would read as accepted.
    return Usable(error) ? result : kTlsVerifyFatal;
}

// Lets the platform evaluate the chain first, then uses the last certificate of the path it built
// as the anchor for TlsVerifyWithExplicitCA, which checks the host name and runs the callback.
uint32_t TlsVerifyWithSystemTrust(TlsRef chain, const char* host, size_t hostLength, TlsVerifyCallback callback, void* userData,
    TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsVerifyFatal;
    if (!Valid(chain))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsVerifyFatal;
    }
    // The peer's chain as DER strings, leaf first, the form the platform call takes.
    std::vector<std::string> input;
    for (const mbedtls_x509_crt* n = Crt(chain); n != nullptr; n = n->next)
    {
        if (n->raw.p == nullptr)
        {
            TlsErrorStateRaise(error, kTlsErrorInvalidFormat);
            return kTlsVerifyFatal;
        }
        input.emplace_back(reinterpret_cast<const char*>(n->raw.p), n->raw.len);
    }
    // The platform's basic X.509 policy: chain and dates, not the name, which
    // the explicit verification below checks.
    std::vector<std::string> evaluated;
    const net::TrustResult trust = net::EvaluateServerTrust(input, std::string(), evaluated);
    if (trust != net::kTrustProceed && trust != net::kTrustUnspecified && trust != net::kTrustRecoverableTrustFailure)
    {
        TlsErrorStateRaise(error, kTlsErrorInternal);
        return kTlsVerifyFatal;
    }
    // The anchor first, then the intermediates the platform supplied that
    // the peer did not send.
    TlsCertList* anchors = TlsCertListCreate(error);
    if (anchors == nullptr)
        return kTlsVerifyFatal;
    // With one certificate or none in the platform's path the list stays empty, and the check
    // below finds no anchor.
    if (evaluated.size() > 1)
    {
        TlsErrorState state = TlsErrorStateCreate();
        const std::string& anchor = evaluated.back();
        TlsCertListAppendDer(anchors, reinterpret_cast<const uint8_t*>(anchor.data()), anchor.size(), &state);
        // Walks from the certificate below the anchor towards the leaf and stops at the first one
        // the peer sent. For the path leaf, A, B, root and a peer that sent leaf and A: root is
        // added above, B here, and A ends the loop.
        for (size_t i = evaluated.size() - 1; i-- > 0;)
        {
            if (ContainsDer(Crt(chain), evaluated[i]))
                break;
            TlsCertListAppendDer(anchors, reinterpret_cast<const uint8_t*>(evaluated[i].data()), evaluated[i].size(), &state);
        }
        // If an append failed, this puts error into a failed state, and the call below returns
        // kTlsVerifyFatal without verifying. The list is still freed.
        CopyState(state, error);
    }
    const uint32_t result = TlsVerifyWithExplicitCA(chain, reinterpret_cast<TlsRef>(anchors), host, hostLength, callback, userData, error);
    // Freed before returning, so a verify callback must not keep references to certificates of
    // this list.
    TlsCertListFree(anchors);
    return result;
}

// ---- contexts ------------------------------------------------------------------
// Copies chain and key into the context's own and registers them with its
// configuration, so the caller may free its own.
static void SetOwnCertificate(TlsContext* c, TlsRef chain, TlsRef key, TlsErrorState* error)
{
    // May run once per context, as the library parses a key only into an empty key object. A
    // server gets here at creation; for a client the clientCertificateAsked flag sees to it.
    for (const mbedtls_x509_crt* n = Crt(chain); n != nullptr && n->raw.p != nullptr; n = n->next)
    {
        const int r = mbedtls_x509_crt_parse_der(&c->ownChain, n->raw.p, n->raw.len);
        if (r != 0)
            TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
    }
    // The key is copied through its DER form.
    unsigned char der[5679];
    // The library writes the DER at the end of the buffer and returns its length, so the key
    // begins at sizeof(der) - r: with 1200 bytes that is offset 4479.
    int r = mbedtls_pk_write_key_der(&reinterpret_cast<TlsKey*>(key)->pk, der, sizeof(der));
    if (r > 0)
    {
        r = mbedtls_pk_parse_key(&c->ownKey, der + sizeof(der) - r, static_cast<size_t>(r), nullptr, 0);
        // The configuration stores pointers to ownChain and ownKey, which is why both are members
        // of the context and not locals.
        if (r == 0)
            r = mbedtls_ssl_conf_own_cert(&c->config, &c->ownChain, &c->ownKey);
    }
    else if (r == 0)
        r = MBEDTLS_ERR_PK_BAD_INPUT_DATA;
    // The stack buffer held the private key unencrypted, so it is cleared on success and failure
    // alike.
    mbedtls_platform_zeroize(der, sizeof(der));
    if (r != 0)
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
}

TlsContext* TlsContextCreateServer(TlsProtocolRange range, TlsCallbacks callbacks, TlsRef chain, TlsRef key, TlsErrorState* error)
{
    if (!Usable(error))
        return nullptr;
    if (!Valid(chain) || !Valid(key))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return nullptr;
    }
    TlsContext* c = NewContext(range, callbacks, MBEDTLS_SSL_IS_SERVER, error);
    if (c == nullptr)
        return nullptr;
    // Reports only through error, hence the test of the state on the next line.
    SetOwnCertificate(c, chain, key, error);
    if (!Usable(error) || !FinishContext(c, error))
    {
        TlsContextFree(c);
        return nullptr;
    }
    return c;
}

TlsContext* TlsContextCreateClient(TlsProtocolRange range, TlsCallbacks callbacks, const char* host, size_t hostLength, TlsErrorState* error)
{
    if (!Usable(error))
        return nullptr;
    if (host == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return nullptr;
    }
    TlsContext* c = NewContext(range, callbacks, MBEDTLS_SSL_IS_CLIENT, error);
    if (c == nullptr)
        return nullptr;
    // One byte more than the host's length, for the NUL that mbedtls_ssl_set_hostname needs; the
    // caller's text need not have one.
    c->host = static_cast<char*>(ZERUZ_MALLOC(kMemSecure, hostLength + 1));
    std::memcpy(c->host, host, hostLength);
    c->host[hostLength] = '\0';
    c->hostLength = hostLength;
    // The peer's certificate is always seen by the verification adapter,
    // which decides; the library must not skip it.
    mbedtls_ssl_conf_authmode(&c->config, MBEDTLS_SSL_VERIFY_REQUIRED);
    if (!FinishContext(c, error))
    {
        TlsContextFree(c);
        return nullptr;
    }
    // Sends the host to the server as the requested name. The certificate's name is compared with
    // the same copy in HandshakeVerifyAdapter.
    const int r = mbedtls_ssl_set_hostname(&c->ssl, c->host);
    if (r != 0)
    {
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
        TlsContextFree(c);
        return nullptr;
    }
    return c;
}

void TlsContextRequireClientAuth(TlsContext* context, TlsRef caList, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (context == nullptr || !context->server || !Valid(caList))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    for (const mbedtls_x509_crt* n = Crt(caList); n != nullptr && n->raw.p != nullptr; n = n->next)
    {
        const int r = mbedtls_x509_crt_parse_der(&context->clientCAChain, n->raw.p, n->raw.len);
        if (r != 0)
            TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
    }
    mbedtls_ssl_conf_ca_chain(&context->config, &context->clientCAChain, nullptr);
    // With optional verification a refused or absent client certificate does not end the
    // handshake. The caller has to look at the result of TlsContextProcessHandshake, which is
    // nonzero in both cases.
    mbedtls_ssl_conf_authmode(&context->config, MBEDTLS_SSL_VERIFY_OPTIONAL);
}

void TlsContextSetCertificateCallback(TlsContext* context, TlsCertificateCallback callback, void* userData, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (context == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    context->certificateCallback = callback;
    context->certificateUserData = userData;
    // A server is asked through the library's server-name hook, a client from within
    // TlsContextProcessHandshake. Setting a null callback later leaves the hook in place, and
    // ServerNameAdapter then does nothing.
    if (context->server)
        mbedtls_ssl_conf_sni(&context->config, ServerNameAdapter, context);
}

void TlsContextSetTraceCallback(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (context == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    std::lock_guard<std::mutex> guard(s_TraceLock);
    // Only a change between "no callback" and "a callback" moves the count; replacing one callback
    // with another leaves it, so TlsContextFree can take off exactly one.
    if (context->traceCallback == nullptr && callback != nullptr)
        ++s_TracedContexts;
    else if (context->traceCallback != nullptr && callback == nullptr)
        --s_TracedContexts;
    context->traceCallback = callback;
    context->traceUserData = userData;
    // The trace goes only to the callback, never to the engine's log.
    mbedtls_ssl_conf_dbg(&context->config, callback != nullptr ? TraceAdapter : nullptr, context);
    // 4 is the library's most verbose level. With two traced contexts, dropping one leaves the
    // count at 1 and the level at 4; dropping the second brings it to 0.
    s_TraceThreshold = s_TracedContexts > 0 ? 4 : 0;
    mbedtls_debug_set_threshold(s_TraceThreshold);
}

void TlsContextSetVerifyCallback(TlsContext* context, TlsVerifyCallback callback, void* userData, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (context == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    context->verifyCallback = callback;
    context->verifyUserData = userData;
}

void TlsContextSetSupportedCiphersuites(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (context == nullptr || (suites == nullptr && count != 0))
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    // The whole list is checked before anything is allocated or replaced, so a bad entry leaves
    // the previous suites in force.
    for (size_t i = 0; i < count; ++i)
        if (suites[i] == kTlsInvalidCiphersuite)
        {
            TlsErrorStateRaiseRaw(error, kTlsErrorInvalidArgument, kTlsInvalidCiphersuite);
            return;
        }
    // One entry more than count, since the library finds the end of the list by a 0: two suites
    // take three ints.
    int* list = static_cast<int*>(ZERUZ_MALLOC(kMemSecure, (count + 1) * sizeof(int)));
    for (size_t i = 0; i < count; ++i)
        list[i] = static_cast<int>(suites[i]);
    list[count] = 0;
    // The library stores this pointer, so the new list is installed before the old one is freed.
    mbedtls_ssl_conf_ciphersuites(&context->config, list);
    if (context->ciphersuites != nullptr)
        ZERUZ_FREE(kMemSecure, context->ciphersuites);
    context->ciphersuites = list;
}

uint32_t TlsContextGetCiphersuite(TlsContext* context, TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsInvalidCiphersuite;
    if (context == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsInvalidCiphersuite;
    }
    // Asking too early gives the invalid value without raising an error.
    if (!context->handshakeDone)
        return kTlsInvalidCiphersuite;
    const char* name = mbedtls_ssl_get_ciphersuite(&context->ssl);
    // The library reports the negotiated suite by name here, so the name is looked up again to get
    // its number; an unknown name gives 0 and ends as the invalid value.
    const int id = name != nullptr ? mbedtls_ssl_get_ciphersuite_id(name) : 0;
    return id > 0 ? static_cast<uint32_t>(id) : kTlsInvalidCiphersuite;
}

uint32_t TlsContextGetProtocol(TlsContext* context, TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsProtocolInvalid;
    if (context == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsProtocolInvalid;
    }
    if (!context->handshakeDone || context->ssl.minor_ver < 1)
        return kTlsProtocolInvalid;
    // Reverses the offset from NewContext: minor version 3, TLS 1.2, gives 2. The test above keeps
    // a minor version of 0 from wrapping round to a huge number.
    return static_cast<uint32_t>(context->ssl.minor_ver - 1);
}

// Drives the handshake one step at a time, so that it can step in just before a client sends its
// certificate. It returns kTlsVerifyFatal both on failure and on would-block, so error must be
// read before the result. After would-block it is called again with a fresh state; once finished,
// it returns the stored verdict.
uint32_t TlsContextProcessHandshake(TlsContext* context, TlsErrorState* error)
{
    if (!Usable(error))
        return kTlsVerifyFatal;
    if (context == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return kTlsVerifyFatal;
    }
    while (!context->handshakeDone)
    {
        if (context->ssl.state == MBEDTLS_SSL_HANDSHAKE_OVER)
        {
            context->handshakeDone = true;
            break;
        }
        // A nonzero client_auth means that the server has asked for a certificate.
        if (!context->server && context->ssl.state == MBEDTLS_SSL_CLIENT_CERTIFICATE && context->ssl.client_auth != 0 &&
            context->certificateCallback != nullptr && !context->clientCertificateAsked)
        {
            context->clientCertificateAsked = true;
            TlsErrorState state = TlsErrorStateCreate();
            TlsRef chain = kTlsInvalidRef;
            TlsRef key = kTlsInvalidRef;
            context->certificateCallback(context->certificateUserData, context, context->host, context->hostLength, 0, 0, &chain,
                &key, &state);
            CopyState(state, error);
            // One half without the other is an error. When the callback leaves both invalid, the
            // handshake goes on without a client certificate.
            if (Valid(chain) != Valid(key))
                TlsErrorStateRaise(error, kTlsErrorInternal);
            else if (Valid(chain))
            {
                // The library's per-handshake certificate is read only by a
                // server, so a client's answer goes into its own pair (the
                // context's configuration is its own).
                SetOwnCertificate(context, chain, key, error);
            }
            if (!Usable(error))
                return kTlsVerifyFatal;
        }
        const int r = mbedtls_ssl_handshake_step(&context->ssl);
        // Nothing is lost here: the library keeps its position, and the next call goes on with the
        // same step.
        if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE)
        {
            TlsErrorStateRaise(error, kTlsErrorWouldBlock);
            return kTlsVerifyFatal;
        }
        if (r != 0)
        {
            TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
            return kTlsVerifyFatal;
        }
    }
    return context->verifyResult;
}

size_t TlsContextRead(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* error)
{
    if (!Usable(error) || !StreamReady(context, length, error))
        return 0;
    if (buffer == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return 0;
    }
    // The library can serve a read from data it has already decrypted, without calling
    // ReceiveAdapter. Without this reset StreamResult would then report the failure of an earlier
    // call.
    context->readState = TlsErrorStateCreate();
    const int r = mbedtls_ssl_read(&context->ssl, buffer, length);
    return StreamResult(context, r, context->readState, error);
}

// May take fewer bytes than length, in which case the caller sends the rest itself. After
// would-block the library expects the same data and length again.
size_t TlsContextWrite(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* error)
{
    if (!Usable(error) || !StreamReady(context, length, error))
        return 0;
    if (data == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return 0;
    }
    context->writeState = TlsErrorStateCreate();
    const int r = mbedtls_ssl_write(&context->ssl, data, length);
    return StreamResult(context, r, context->writeState, error);
}

void TlsContextNotifyClose(TlsContext* context, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (context == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    const int r = mbedtls_ssl_close_notify(&context->ssl);
    // Set only once the notification is out; after would-block the stream still counts as open and
    // the call can be repeated.
    if (r == 0)
        context->closed = true;
    else if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE)
        TlsErrorStateRaise(error, kTlsErrorWouldBlock);
    else
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
}

// Accepts null and contexts that were only partly set up, as the create functions use it on their
// failure paths.
void TlsContextFree(TlsContext* context)
{
    if (context == nullptr)
        return;
    if (context->traceCallback != nullptr)
    {
        std::lock_guard<std::mutex> guard(s_TraceLock);
        // A context freed with its trace callback still set has to leave the count here, or the
        // process-wide level would never go back to 0.
        if (--s_TracedContexts == 0)
        {
            s_TraceThreshold = 0;
            mbedtls_debug_set_threshold(0);
        }
    }
    // The configuration only points at these three, so freeing it does not release them.
    mbedtls_pk_free(&context->ownKey);
    mbedtls_x509_crt_free(&context->ownChain);
    mbedtls_x509_crt_free(&context->clientCAChain);
    mbedtls_ssl_free(&context->ssl);
    mbedtls_ssl_config_free(&context->config);
    if (context->host != nullptr)
        ZERUZ_FREE(kMemSecure, context->host);
    if (context->ciphersuites != nullptr)
        ZERUZ_FREE(kMemSecure, context->ciphersuites);
    ZERUZ_DELETE(context, kMemSecure);
}

void TlsRandomBytes(uint8_t* buffer, size_t length, TlsErrorState* error)
{
    if (!Usable(error))
        return;
    if (buffer == nullptr)
    {
        TlsErrorStateRaise(error, kTlsErrorInvalidArgument);
        return;
    }
    TlsGlobals& g = Globals();
    // A failed seeding skips the loop, so no bytes are drawn from an unseeded generator and each
    // call reports the failure.
    int r = g.seedResult;
    for (size_t done = 0; r == 0 && done < length;)
    {
        // The generator refuses requests above its limit, so they go out in pieces: 2500 bytes are
        // drawn as 1024, 1024 and 452. If a piece fails, the buffer is only partly filled.
        const size_t n = std::min<size_t>(1024, length - done);
        r = mbedtls_ctr_drbg_random(&g.drbg, buffer + done, n);
        done += n;
    }
    if (r == MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED || r == MBEDTLS_ERR_CTR_DRBG_REQUEST_TOO_BIG)
        TlsErrorStateRaiseRaw(error, kTlsErrorRandomGenerator, r);
    else if (r != 0)
        TlsErrorStateRaiseRaw(error, kTlsErrorInternal, r);
}

// The table is filled by position, so its order must match the members of TlsInterface.
// TlsContextGetCiphersuite, TlsContextGetProtocol and TlsContextProcessHandshake share one
// signature, and swapping them would still compile.
const TlsInterface& GetTlsInterface()
{
    // TLS 1.2 by default; the older versions only when a caller asks.
    static const TlsInterface s_Interface = {
        kTlsInvalidRef,
        MakeTlsProtocolRange(kTlsProtocolTls12, kTlsProtocolTls12),
        &TlsErrorStateCreate,
        &TlsErrorStateRaise,
        &TlsKeyGetRef,
        &TlsKeyParseDer,
        &TlsKeyParsePem,
        &TlsKeyFree,
        &TlsX509ExportDer,
        &TlsCertListGetRef,
        &TlsCertListGetX509,
        &TlsCertListCreate,
        &TlsCertListAppend,
        &TlsCertListAppendDer,
        &TlsCertListAppendPem,
        &TlsCertListFree,
        &TlsVerifyWithSystemTrust,
        &TlsVerifyWithExplicitCA,
        &TlsContextCreateServer,
        &TlsContextCreateClient,
        &TlsContextRequireClientAuth,
        &TlsContextSetCertificateCallback,
        &TlsContextSetTraceCallback,
        &TlsContextSetVerifyCallback,
        &TlsContextSetSupportedCiphersuites,
        &TlsContextGetCiphersuite,
        &TlsContextGetProtocol,
        &TlsContextProcessHandshake,
        &TlsContextRead,
        &TlsContextWrite,
        &TlsContextNotifyClose,
        &TlsContextFree,
        &TlsRandomBytes,
    };
    return s_Interface;
}
