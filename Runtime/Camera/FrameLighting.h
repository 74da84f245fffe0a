// The lighting half of the frame preparation, run on the main thread once
// per rendered frame before any camera culls.
#pragma once

// Moved lights take their new matrices, then the light-probe proxy volumes
// refresh their boxes, grids and samples, so the cameras read both current.
void PrepareFrameLighting();
