// The process's cursor state: the default cursor the player settings define
// and the cursor in effect.  Main thread.
#pragma once
#include <cstdint>
#include <map>

class Object;

struct CursorData
{
    int32_t kind = 0;
    int32_t textureInstanceID = 0;
    float hotspotX = 0.0f;
    float hotspotY = 0.0f;
};
static_assert(sizeof(CursorData) == 16, "16-byte cursor records");

struct CursorState
{
    CursorData defaultCursor;
    CursorData currentCursor;
    bool changed = false;  // the current cursor must be applied
    std::map<int32_t, CursorData> cursorMap;
};

// The state, created on first use.
CursorState& GetCursorState();
bool IsCursorStateCreated();
// With a texture the default cursor becomes (0, its instance id, hotspot)
// and is made current and changed; without one only the state is created.
void SetDefaultCursor(const Object* texture, float hotspotX, float hotspotY);
