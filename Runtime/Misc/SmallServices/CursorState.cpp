/*
 * Holds one lazily created CursorState for the process; setting a default cursor also makes it the
 * current one and flags it to be applied.
 */
#include "Runtime/Misc/SmallServices/CursorState.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
LazyStatic<CursorState> s_CursorState(kMemDefault, "", "CursorState");
}

CursorState& GetCursorState()
{
    return *s_CursorState;
}

bool IsCursorStateCreated()
{
    return s_CursorState.IsCreated();
}

void SetDefaultCursor(const Object* texture, float hotspotX, float hotspotY)
{
    CursorState& state = GetCursorState();
    if (texture == nullptr)
        return;
    // Keeps the texture's instance id, not its pointer, so the record does not depend on the
    // object's address.
    state.defaultCursor = CursorData{0, texture->GetInstanceID(), hotspotX, hotspotY};
    state.currentCursor = state.defaultCursor;
    state.changed = true;
}
