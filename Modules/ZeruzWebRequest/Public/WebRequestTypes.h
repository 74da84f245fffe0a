// The result codes and states shared by web requests, their handlers and
// their transports.
#pragma once
#include <cstdint>

enum WebRequestError : int32_t
{
    kWebErrorOK = 0,
    kWebErrorNoConnect = 1,  // not a failure, but no further connection is opened
    kWebErrorUnknown = 2,
    kWebErrorCannotConnect = 8,  // refused, or the connection was lost
    kWebErrorHTTPError = 10,
    kWebErrorReadError = 12,
    kWebErrorTimeout = 14,
    kWebErrorSecureConnectionFailed = 16,
    kWebErrorAborted = 17,
    kWebErrorRedirectLimitExceeded = 18,
    kWebErrorServerCertificateProblem = 23,
    kWebErrorInvalidRedirectLimit = 29,
    kWebErrorNoRedirectLocation = 30,
    kWebErrorNotCreated = 31,
    kWebErrorHeaderNameContainsInvalidCharacters = 32,
    kWebErrorHeaderValueContainsInvalidCharacters = 33,
    kWebErrorHeaderNotAllowed = 34,
    kWebErrorAlreadyStarted = 35,
    kWebErrorLocalFileMethodNotGet = 36,
};

// Codes 0 and 1 are not failures; every other code is.
inline bool IsWebRequestFailure(int64_t code) { return code >= 2; }

enum WebRequestState : int32_t
{
    kWebRequestCreated = 1,
    kWebRequestRunning = 2,
    kWebRequestDone = 3,
    kWebRequestFailed = 4,
    kWebRequestHttpFailed = 5,
};

enum WebRequestMethod : uint32_t
{
    kWebMethodGET = 0,
    kWebMethodPOST = 1,
    kWebMethodPUT = 2,
    kWebMethodHEAD = 3,
    kWebMethodCustom = 4,
};
