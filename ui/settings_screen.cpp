// The settings panel, run once inside every frame.
#include "ui/screens.h"

namespace ui {

void SettingsScreen() {}

}  // namespace ui
