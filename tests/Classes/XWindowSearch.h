// Included after gtest: Xlib's macros clash with it.
// The window of an X display with a given title, found by walking the tree
// below a parent, for cases that drive the player's window from outside.
#pragma once
#include <X11/Xlib.h>

#include <cstring>

namespace zeruz_test
{
inline Window FindWindow(Display* display, Window parent, const char* name)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title != nullptr)
        {
            if (std::strcmp(title, name) == 0)
                found = children[i];
            XFree(title);
        }
        if (found == 0)
            found = FindWindow(display, children[i], name);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}
}
