/*
 * Finds report names through a switch generated from the label list; negative numbers also read as
 * "Reserved".
 */
#include "Runtime/Memory/MemLabel.h"

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier > 149)
        return "Custom";
#define ZERUZ_LABEL_CASE(id, suffix, text) \
    case id: return text;
    switch (label.identifier)
    {
        ZERUZ_MEM_LABELS(ZERUZ_LABEL_CASE)
        default: return "Reserved";
    }
#undef ZERUZ_LABEL_CASE
}
