// Installs the Metal back end and its shell hooks into the device table,
// ahead of the null device.
#pragma once

void RegisterMetalBackend();
// Adds the heap descriptor's missing setters; run once at device creation.
void PatchMetalHeapDescriptorClass();
