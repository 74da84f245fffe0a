// The two image conversion calls scripts make by name: encoding a texture
// as PNG bytes and loading PNG or JPEG bytes into a texture.
#include <cstring>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// A missing texture or a failed encode gives null without an exception; an unreadable texture or a
// missing byte class sets one.
ScriptingArrayPtr ImageConversion_EncodeToPNG(ScriptingObjectPtr tex)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Texture2D* texture = BindingOptionalObject<Texture2D>(tex);
        if (texture == nullptr)
            return nullptr;
        if (!texture->IsReadable())
        {
            *exception = CreateArgumentException(
                "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the "
                "Texture Import Settings.",
                texture->GetName());
            return nullptr;
        }
        // The file is built in native memory first, so the managed array can be created once at
        // its exact length.
        std::vector<uint8_t> bytes;
        if (!EncodeTo(*texture, bytes, kTextureEncodePNG, 0))
            return nullptr;
        // The byte class is needed to create the array, and is checked here because the runtime
        // may not have it.
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr || manager->GetCommonClasses().byteClass == nullptr)
        {
            *exception = CreateArgumentException("Cannot unmarshal. No scripting class type for element!");
            return nullptr;
        }
        ScriptingArrayPtr array = ScriptingArrayNew(manager->GetCommonClasses().byteClass, 1, bytes.size());
        if (array != nullptr && !bytes.empty())
            std::memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes.data(), bytes.size());
        return array;
    });
}

// Unlike EncodeToPNG, the texture is required here: when it cannot be resolved the call answers 0
// and the exception slot has been passed along. Missing or empty data still reaches LoadImage,
// with a size of 0.
int32_t ImageConversion_LoadImage(ScriptingObjectPtr tex, ScriptingArrayPtr data, int32_t markNonReadable)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture2D* texture = BindingRequiredObject<Texture2D>(tex, "tex", exception);
        if (texture == nullptr)
            return 0;
        // A native copy of the bytes; a null array reads as none.
        const uintptr_t length = data != nullptr ? ScriptingArrayLength(data) : 0;
        std::vector<uint8_t> bytes(length);
        if (length != 0)
            std::memcpy(bytes.data(), ScriptingArrayElementPtr(data, 0, 1), length);
        // Read before LoadImage, which is given the texture to change. Stored formats 10, 11 and
        // 12 ask for the loaded picture to be compressed; any other format does not.
        const int format = texture->GetStoredTextureFormat();
        const bool compress = format == 10 || format == 11 || format == 12;
        return BindingBoolResult(LoadImage(*texture, bytes.data(), bytes.size(), compress, markNonReadable != 0));
    });
}
} // namespace

// Scripts find these functions by the exact strings, so a renamed script method needs its string
// changed too.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ImageConversion::EncodeToPNG", ImageConversion_EncodeToPNG)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ImageConversion::LoadImage", ImageConversion_LoadImage)
