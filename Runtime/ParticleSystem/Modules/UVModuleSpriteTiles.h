// The sprite tiles of a texture-sheet module in sprites mode, built once per
// frame before the renderer reads them.
#pragma once

class UVModule;

// Clears the module's sprite texture id; enabled in sprites mode, rebuilds
// the tile table from the sprite list: references that are null, not
// sprites or texture-less give no tile; sprites on different textures all
// show the first one's tile; no tile at all gives the single default tile
// {0, 0, 0, 0, 0, 0, 1, 1}.  The texture id is that of the first sprite's
// render data.
void BuildUVModuleSpriteTiles(UVModule& module);
