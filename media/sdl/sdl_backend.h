// The SDL back end: what the program runs on. Pass it to InitMedia.
#pragma once
#include "media/platform/backend.h"

namespace media {

const BackendOps& SdlBackend();

// SDL's keyboard scancode to the framework's key code (0 when unmapped).
int KeyCodeForScancode(int scancode);

}  // namespace media
