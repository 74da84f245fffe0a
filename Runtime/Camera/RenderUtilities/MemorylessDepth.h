// Whether framebuffers may keep their depth memoryless: allowed until a
// grab into a render texture needs the depth stored, allowed again at the
// next scene unload.
#pragma once

bool MemorylessDepthAllowed();
void ForbidMemorylessDepth();
// Forgets the flag and its scene-unload handler (shutdown).
void ReleaseMemorylessDepthFlag();

// Mode is the player setting "framebufferDepthMemorylessMode": 0 never,
// 1 always, 2 automatic.
bool IsFramebufferDepthMemoryless(int mode, bool deviceSupportsMemoryless);
// A grab into a render texture from a target with memoryless depth: warns in
// mode 1, and keeps later framebuffers' depth until the next scene unload.
void OnGrabFromMemorylessDepth(int mode);
