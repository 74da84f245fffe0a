// A loading overlay's camera prefab for the data builder
// ("prefabs/overlay"): a camera clearing to (0.2, 0.4, 0.6) with the
// panel "Content" (z 5) holding the icon and the two rings, the backdrop,
// and the bar's fill and back (600 x 8 at y -300), each child drawn by a
// quad renderer with a material of its own.
#pragma once

namespace gametest
{
// A drawn child: its object, transform (parent, position, scale), mesh
// filter and renderer with a material of its own.
#define OVERLAY_CHILD(go, name, parent, position, scale)                                                   \
    "object " #go " GameObject\nname " name "\nactive 1\ncomponent " #go "1\ncomponent " #go "2\ncomponent " #go "3\n" \
    "object " #go "1 Transform\nparent " #parent "\nposition " position "\nscale " scale "\n"                \
    "object " #go "2 MeshFilter\nmesh 90\n"                                                                  \
    "object " #go "3 MeshRenderer\nmaterial " #go "4\n"                                                      \
    "object " #go "4 Material\nname " name "\n"

inline constexpr char kOverlayDescription[] = "file globalgamemanagers\nexternal resources.assets\nobject 3 TagManager\nobject 13 ResourceManager\n"
                                   "resource prefabs/overlay 1:1\nfile resources.assets\n"
                                   "object 1 GameObject\nname Overlay\nactive 1\ncomponent 2\ncomponent 3\n"
                                   "object 2 Transform\nobject 3 Camera\nclear 2\nbackground 0.2 0.4 0.6 1\n"
                                   "object 4 GameObject\nname Content\nactive 1\ncomponent 5\nobject 5 Transform\nparent 2\nposition 0 0 5\n"
    OVERLAY_CHILD(10, "Icon", 5, "0 0 0", "40 40 1")
    OVERLAY_CHILD(11, "SpinnerA", 5, "0 0 0", "80 80 1")
    OVERLAY_CHILD(12, "SpinnerB", 5, "0 0 0", "60 60 1")
    OVERLAY_CHILD(13, "Backdrop", 2, "0 0 10", "2000 2000 1")
    OVERLAY_CHILD(14, "BarFill", 2, "0 -300 4", "600 8 1")
    OVERLAY_CHILD(15, "BarBack", 2, "0 -300 4.5", "600 8 1")
                                   "object 90 Mesh\nname Quad\nreadable 1\nvertices -0.5 -0.5 0 0.5 -0.5 0 -0.5 0.5 0 0.5 0.5 0\n"
                                   "uv 0 2 0 0 1 0 0 1 1 1\nsubmesh 0 triangles 0 1 2 2 1 3\n";

#undef OVERLAY_CHILD
}  // namespace gametest
