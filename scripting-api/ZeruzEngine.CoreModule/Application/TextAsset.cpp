/*
 * Fetches a text asset's content from the engine on each call, as a string or as raw bytes.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"

namespace ZeruzEngine
{
namespace
{
typedef System::String* TextFn(System::Object*);
typedef System::Array* BytesFn(System::Object*);
}  // namespace

Ref<System::String> TextAsset::get_text() { return ZERUZ_INTERNAL_CALL(TextFn, "ZeruzEngine.TextAsset::get_text()")(this); }
Ref<rt::Array<uint8_t>> TextAsset::get_bytes()
{
    // The cast is unchecked and relies on the engine returning an array of bytes.
    return reinterpret_cast<rt::Array<uint8_t>*>(ZERUZ_INTERNAL_CALL(BytesFn, "ZeruzEngine.TextAsset::get_bytes()")(this));
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::TextAsset)
