// The screenshot file name (the pause menu and the screenshot itself are
// entry points in ui/screens.h).
#pragma once
#include "media/platform/clock.h"
#include "media/base/mstring.h"

namespace ui {

// text without any of # ' , ` . \ / : | * ? and the double quote.
media::Str FilterFileName(const media::Str& text);

// "Dudiz Thornwick (Screenshot_05 Jan 2011_123456).png" for that moment:
// the title words, the date with its blanks, the time without colons.
media::Str ScreenshotFileName(const media::LocalTime& when);

}  // namespace ui
