#include "Runtime/IMGUI/IMGUIInterface.h"

namespace
{
IIMGUI* g_IMGUIModule = nullptr;
}  // namespace

IIMGUI* GetIMGUIModuleInterface() { return g_IMGUIModule; }
void SetIMGUIModuleInterface(IIMGUI* module) { g_IMGUIModule = module; }

int32_t NextKeyboardControl(ControlIDList* const* lists, size_t count, bool forward)
{
    if (count == 0)
        return 0;
    size_t current = count;
    for (size_t i = 0; i < count; ++i)
        if (lists[i] != nullptr && lists[i]->holdsKeyboardControl)
        {
            current = i;
            break;
        }
    const bool hasCurrent = current != count;
    if (forward)
    {
        if (hasCurrent && lists[current]->nextFocusable != -1)
            return lists[current]->nextFocusable;
        // From the list after the current one round to the current itself.
        const size_t start = hasCurrent ? current + 1 : 0;
        for (size_t n = 0; n < count; ++n)
        {
            const ControlIDList* list = lists[(start + n) % count];
            if (list != nullptr && list->firstFocusable != -1)
                return list->firstFocusable;
        }
        return 0;
    }
    if (hasCurrent && lists[current]->previousFocusable != -1)
        return lists[current]->previousFocusable;
    // Backwards from before the current list (past the last without one),
    // wrapping; the current list (the first without one) is tried last.
    const size_t own = hasCurrent ? current : 0;
    for (size_t n = 1; n <= count; ++n)
    {
        const ControlIDList* list = lists[(own + count - n) % count];
        if (list != nullptr && list->lastFocusable != -1)
            return list->lastFocusable;
    }
    return 0;
}
