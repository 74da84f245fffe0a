/*
 * Keeps a canvas's instruction array and the handles into it in step: a handle holds its list and
 * two indices, and the list holds the handle's address. Entries are only appended or released in
 * place, so other handles' indices hold until the whole list is cleared. Releasing and clearing
 * first wait for a running build.
 */
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/UI/UIStructs.h"

namespace UI
{
void AddInstruction(CanvasInstructionHandle& handle, CanvasInstructionList& list)
{
    handle.list = &list;
    handle.handleIndex = static_cast<int32_t>(list.handles.size());
    handle.instructionIndex = static_cast<int32_t>(list.instructions.size());
    list.instructions.push_back(CanvasInstruction());
    list.handles.push_back(&handle);
    list.MarkDirty(kCanvasDirtyAll);
}

void ReleaseInstruction(CanvasInstructionHandle& handle)
{
    CanvasInstructionList* list = handle.list;
    if (list == nullptr)
        return;
    if (list->buildFence != nullptr && !list->buildFence->IsNull())
        WaitForJobAndClear(*list->buildFence);
    if (handle.instructionIndex >= 0 && static_cast<size_t>(handle.instructionIndex) < list->instructions.size())
        list->instructions[handle.instructionIndex].ReleaseMesh();
    // Nulled, not erased: erasing would shift the slots that later handles' handleIndex values
    // name.
    if (handle.handleIndex >= 0 && static_cast<size_t>(handle.handleIndex) < list->handles.size())
        list->handles[handle.handleIndex] = nullptr;
    handle.Reset();
    list->MarkDirty(kCanvasDirtyAll);
}

void ClearInstructions(CanvasInstructionList& list)
{
    if (list.buildFence != nullptr && !list.buildFence->IsNull())
        WaitForJobAndClear(*list.buildFence);
    // The list test spares a handle that has since been added to another list.
    for (CanvasInstructionHandle* h : list.handles)
        if (h != nullptr && h->list == &list)
            h->Reset();
    list.handles.clear();
    for (CanvasInstruction& in : list.instructions)
        in.ReleaseMesh();
    list.instructions.clear();
    list.vertexTotal = 0;
    list.indexTotal = 0;
    list.dirty = 0;
}

void FreeInstructions(CanvasInstructionList& list)
{
    ClearInstructions(list);
    dynamic_array<CanvasInstructionHandle*>().swap(list.handles);
    dynamic_array<CanvasInstruction>().swap(list.instructions);
}
} // namespace UI
