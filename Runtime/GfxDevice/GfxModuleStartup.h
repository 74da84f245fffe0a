// The graphics module's process-wide objects that have no other owner: the
// dynamic-vertex-buffer mutex and the block pools the camera code takes its
// one-frame intermediate mesh renderers from.  The module's start-up (a
// static-initialiser record) also makes the initialising thread the real
// device's owner and registers the instancing capability step.
#pragma once
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BlockPool.h"

enum
{
    kIntermediateRendererBlockSize = 328,
    kIntermediateRendererBubbleSize = 20992,  // 64 blocks
    kIntermediateRendererPoolFlags = 16,
};

Mutex& GetDynamicVBOMutex();
// Created on first use; main thread (the pools have no lock).
BlockPool& GetInstancedMeshIntermediateRendererPool();
BlockPool& GetIndirectMeshIntermediateRendererPool();

// The start-up and shutdown steps, exposed for tests.
void InitializeGfxModule(void* userData = nullptr);
void CleanupGfxModule(void* userData = nullptr);
