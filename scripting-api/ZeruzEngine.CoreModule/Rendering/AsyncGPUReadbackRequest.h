// A GPU read-back request as scripts hold it: the engine's request node and
// the version it had when the request was made; the pair goes stale when
// the engine recycles the node.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine::Rendering
{
struct AsyncGPUReadbackRequest
{
    void* m_Ptr = nullptr;
    int32_t m_Version = 0;

    ZERUZ_STRUCT(AsyncGPUReadbackRequest, ZERUZ_CORE_MODULE, "ZeruzEngine.Rendering", "AsyncGPUReadbackRequest", false)
    {
        b.Field("m_Ptr", &AsyncGPUReadbackRequest::m_Ptr, rt::kFieldPrivate).Field("m_Version", &AsyncGPUReadbackRequest::m_Version, rt::kFieldPrivate);
    }
};
static_assert(sizeof(AsyncGPUReadbackRequest) == 16, "node pointer and version");
}  // namespace ZeruzEngine::Rendering
