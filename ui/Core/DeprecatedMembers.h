// Members kept only for older scripts carry their deprecation text; the few
// places that must still reach them (the legacy mesh path, the class tables,
// the tests) say so between these two marks.
#pragma once

#define ZERUZ_UI_USES_DEPRECATED_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define ZERUZ_UI_USES_DEPRECATED_END _Pragma("GCC diagnostic pop")
