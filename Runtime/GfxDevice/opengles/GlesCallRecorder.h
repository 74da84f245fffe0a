// The GL call recorder over the back end's entry-point table: while the
// platform recorder records, every call through a wrapped entry is noted in
// the same text form ("glBindBuffer(34962, 3)", pointers as "p"); while it
// counts, the call is only counted.
#pragma once

struct GlesFunctionTable;

// Replaces every non-null entry with a thunk that notes the call when
// recording (or counts it when counting) and then calls the real function.
// Loading the table does this by itself while recording or counting is on.
void WrapGlesFunctionTableForRecording(GlesFunctionTable& table);
