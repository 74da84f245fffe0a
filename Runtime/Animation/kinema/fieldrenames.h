// Older controller and avatar data stored some fields under other names.
#pragma once

namespace kinema
{
// Registers the old names with the safe reader; called at module start-up.
void RegisterAnimationFieldRenames();
}  // namespace kinema
