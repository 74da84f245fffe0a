// What the capability routine asks of the platform layer.
#pragma once

// Physical memory in MB (cached).
int GetPhysicalMemoryMB();
// The device generation code from the device model; 0 on a host with no
// device model.
int GetDeviceGeneration();
