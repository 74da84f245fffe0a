// How many objects have left the instance id registry since start-up.  Code
// that runs callbacks able to destroy objects can skip looking itself up by
// id again while the count stands: no object can have gone meanwhile.
#pragma once
#include <cstdint>

uint64_t GetObjectUnregisterCount();
