// The web request.  For now it offers the validating header setter that the
// request and its callers share.
#pragma once
#include "Modules/ZeruzWebRequest/Public/HeaderHelper.h"

class ZeruzWebRequest
{
public:
    // Checks the header (32, 33 or 34 on refusal, leaving the list as it
    // was) and stores it with HeaderHelper::Set.
    static WebRequestError SetRequestHeader(HeaderHelper& headers, core::string_ref name, core::string_ref value, bool replace);
};
