// Graphics.DrawTexture: the managed argument record forwarded to the GUI
// texture drawing.  Its rectangle is in GUI pixels; a draw made outside a
// GUI pass (from a camera's "OnPostRender", say), where nothing has set up
// the GUI pixel space, gets the pixel space of the active target for the
// draw.
#include <cstdint>
#include <cstring>
#include <optional>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Shaders/Material.h"

namespace
{
struct ManagedDrawTextureArguments
{
    float screenRect[4];
    float sourceRect[4];
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    float color[4];
    float borderWidths[4];
    float cornerRadiuses[4];
    int32_t pass;
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
};

void Graphics_Internal_DrawTexture(const ManagedDrawTextureArguments* args)
{
    BindingCall([&](ScriptingExceptionPtr*) {
        if (args == nullptr)
            return;
        const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(ColorRGBAf(args->color[0], args->color[1], args->color[2], args->color[3]));
        uint32_t packed = 0;
        static_assert(sizeof(ColorRGBA32) == sizeof(uint32_t), "the colour travels as 32 bits");
        std::memcpy(&packed, &color, sizeof(packed));
        const GUIPoint screen = GetGUIScreenSize();
        const bool inGUIPass = screen.x > 0.0f && screen.y > 0.0f;
        int width = 0, height = 0;
        if (!inGUIPass)
            GetActiveGUITargetSize(GetGfxDevice(), width, height);
        std::optional<GUIPixelSpaceScope> pixelSpace;
        if (!inGUIPass && width > 0 && height > 0)
            pixelSpace.emplace(GetGfxDevice(), width, height);
        DrawGUITexture(GUIRect{args->screenRect[0], args->screenRect[1], args->screenRect[2], args->screenRect[3]},
                       BindingOptionalObject<Object>(args->texture),
                       GUIRect{args->sourceRect[0], args->sourceRect[1], args->sourceRect[2], args->sourceRect[3]}, args->leftBorder,
                       args->rightBorder, args->topBorder, args->bottomBorder, packed,
                       GUIVector4{args->borderWidths[0], args->borderWidths[1], args->borderWidths[2], args->borderWidths[3]},
                       GUIVector4{args->cornerRadiuses[0], args->cornerRadiuses[1], args->cornerRadiuses[2], args->cornerRadiuses[3]},
                       BindingOptionalObject<Material>(args->material), args->pass);
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::Internal_DrawTexture", Graphics_Internal_DrawTexture)
