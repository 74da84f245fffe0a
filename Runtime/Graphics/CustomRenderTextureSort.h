// The update order of custom render textures: those that read no other
// texture of the list first, then every texture after all the textures of
// the list it reads.
#pragma once
#include <vector>

class CustomRenderTexture;

// A stable layering rather than a comparison sort: "reads" is not a strict
// weak order, so a comparator over it cannot drive a sort.  Textures of one
// layer keep their list order; a cycle is cut at its first texture in the
// list.  A texture listed more than once does not depend on itself.
void SortCustomRenderTexturesByDependency(std::vector<CustomRenderTexture*>& textures);
