/*
 * Registers the header's read-back request struct with the scripting runtime.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/AsyncGPUReadbackRequest.h"

ZERUZ_REGISTER(ZeruzEngine::Rendering::AsyncGPUReadbackRequest)
