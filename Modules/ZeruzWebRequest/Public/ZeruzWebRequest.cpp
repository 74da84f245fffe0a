#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"

WebRequestError ZeruzWebRequest::SetRequestHeader(HeaderHelper& headers, core::string_ref name, core::string_ref value, bool replace)
{
    const WebRequestError error = CheckRequestHeader(name, value);
    if (error == kWebErrorOK)
        headers.Set(name, value, replace);
    return error;
}
