// What this game is called and numbered: shown in the caption and the log,
// used for the data folder, the score-file key and every online request.
#pragma once

namespace engine {

constexpr int WeekNumber = 269;
constexpr const char* GameWord = "Dudiz";       // first word of the title
constexpr const char* GameTitle = "Thornwick";  // the title

}  // namespace engine
