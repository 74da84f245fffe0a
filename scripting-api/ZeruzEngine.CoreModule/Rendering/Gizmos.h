// Debug drawing of lines, boxes and icons.  The player draws no gizmos: the
// calls are accepted and draw nothing, and the colour reads white.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
// Static entry points with no state of their own; the short forms below reduce to the full
// DrawLine and DrawIcon.
struct Gizmos : System::Object
{
    static void DrawLine(Vector3 from, Vector3 to);
    // The direction is an offset and is not normalised, so its length sets the line's length: from
    // (1, 0, 0) with direction (0, 2, 0), the line ends at (1, 2, 0).
    static void DrawRay(Vector3 from, Vector3 direction) { DrawLine(from, from + direction); }
    static void DrawWireCube(Vector3 center, Vector3 size);
    static void DrawCube(Vector3 center, Vector3 size);
    static void DrawIcon(Vector3 center, Ref<System::String> name, bool allowScaling);
    static void DrawIcon(Vector3 center, Ref<System::String> name) { DrawIcon(center, name, true); }
    static Color get_color();
    static void set_color(Color value);
    static void set_matrix(Matrix4x4 value);

    ZERUZ_CLASS(Gizmos, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Gizmos")
    {
        // DrawIcon is overloaded, so the cast is needed to pick one signature. It names the
        // three-argument form, which makes the scaling flag explicit for callers that come through
        // this table.
        b.Method<&Gizmos::DrawLine>("DrawLine")
            .Method<&Gizmos::DrawRay>("DrawRay")
            .Method<&Gizmos::DrawWireCube>("DrawWireCube")
            .Method<&Gizmos::DrawCube>("DrawCube")
            .Method<static_cast<void (*)(Vector3, Ref<System::String>, bool)>(&Gizmos::DrawIcon)>("DrawIcon")
            .Method<&Gizmos::get_color>("get_color")
            .Method<&Gizmos::set_color>("set_color")
            .Method<&Gizmos::set_matrix>("set_matrix");
    }
};
}  // namespace ZeruzEngine
