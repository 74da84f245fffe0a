// A text asset as scripts read it: its text and its bytes.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct TextAsset : Object
{
    Ref<System::String> get_text();
    // A new array on every call.
    Ref<rt::Array<uint8_t>> get_bytes();
    // Its string form is its text.
    Ref<System::String> ToString() { return get_text(); }
    ZERUZ_CLASS(TextAsset, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "TextAsset")
    {
        b.Method<&TextAsset::get_text>("get_text").Method<&TextAsset::get_bytes>("get_bytes").Method<&TextAsset::ToString>("ToString");
    }
};
}  // namespace ZeruzEngine
