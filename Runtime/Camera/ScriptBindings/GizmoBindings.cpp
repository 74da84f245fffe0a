// The gizmo calls of scripts.  The player draws no gizmos: each call is
// accepted and does nothing; the colour goes through the 8-bit form it
// would be kept in, and reads back as white.
#include <cstdint>

#include "Runtime/Export/BindingFrame.h"

namespace
{
struct ManagedGizmoVector3
{
    float x, y, z;
};
struct ManagedGizmoColor
{
    float r, g, b, a;
};

uint8_t GizmoColorByte(float v)
{
    const float clamped = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

void Gizmos_DrawLine_Injected(const ManagedGizmoVector3*, const ManagedGizmoVector3*) {}
void Gizmos_DrawWireCube_Injected(const ManagedGizmoVector3*, const ManagedGizmoVector3*) {}
void Gizmos_DrawCube_Injected(const ManagedGizmoVector3*, const ManagedGizmoVector3*) {}
void Gizmos_set_matrix_Injected(const float*) {}

// The name is converted to a core string inside BindingCall and the result dropped; the position
// and the last argument are not read.
void Gizmos_DrawIcon_Injected(const ManagedGizmoVector3*, ScriptingStringPtr name, int32_t)
{
    BindingCall([&](ScriptingExceptionPtr*) {
        ScriptingStringArgument converted(name);
        (void)converted.ToCoreString();
    });
}

void Gizmos_set_color_Injected(const ManagedGizmoColor* color)
{
    if (color != nullptr)
    {
        const uint8_t kept[4] = {GizmoColorByte(color->r), GizmoColorByte(color->g), GizmoColorByte(color->b), GizmoColorByte(color->a)};
        (void)kept;
    }
}

// Does not depend on what Gizmos_set_color_Injected was given, since that keeps no state.
// GizmoColorByte(1.0f) is 255 and 255 / 255.0f is exactly 1, so all four channels, alpha included,
// read 1. A null out is left alone.
void Gizmos_get_color_Injected(ManagedGizmoColor* out)
{
    const uint8_t white = GizmoColorByte(1.0f);
    if (out != nullptr)
        *out = ManagedGizmoColor{white / 255.0f, white / 255.0f, white / 255.0f, white / 255.0f};
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gizmos::DrawLine_Injected", Gizmos_DrawLine_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gizmos::DrawWireCube_Injected", Gizmos_DrawWireCube_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gizmos::DrawCube_Injected", Gizmos_DrawCube_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gizmos::DrawIcon_Injected", Gizmos_DrawIcon_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gizmos::get_color_Injected", Gizmos_get_color_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gizmos::set_color_Injected", Gizmos_set_color_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gizmos::set_matrix_Injected", Gizmos_set_matrix_Injected)
