#pragma once

// Processors this process may run on (its affinity mask), which under a
// pinned or containerised run is fewer than the ones online.
int UsableProcessorCount();
