// The title menu's online tab: the login form, the message of the day, the
// "Refresh Scores" button and the refresh that fetches the shown variant's
// table from the score server and uploads the player's local best of it.
// Requests block the frame loop; the frame before each one shows a
// "Connecting..." notice so the wait is visibly a wait.
#pragma once
#include <string>
#include <vector>

#include "ui/title.h"

namespace ui {

// Refresh states: idle, purge the shown variant, fetch, done (back to idle
// once mouse button 1 is up, so one click refreshes once).
enum RefreshState : int { kRefreshIdle = 0, kRefreshPurge = 1, kRefreshFetch = 2, kRefreshDone = 3 };

// Kept for the whole title loop (games included); wiped with the title menu.
struct OnlineTabState {
  std::vector<std::string> motd;  // message of the day, at most 19 trimmed lines
  int refresh = kRefreshIdle;
  int uploads = 0;         // uploads in this refresh (0 again when it is over)
  int uploadsMade = 0;     // uploads since the menu started
  bool attempted = false;  // a login attempt was made
  bool failed = false;     // the last login attempt failed: a red message shows
  bool unreached = false;  // ... because the server could not be reached
  FormFocus previousFocus = FormFocus::kNone;  // the form's focus in the previous frame (its sound)
  bool loginWanted = false;  // "Login" was clicked; the attempt runs next frame
  bool loginLatch = false;   // one attempt per press of mouse button 1
  bool noticeShown = false;  // the previous frame showed "Connecting..."
};
extern OnlineTabState Online;

void ResetOnlineTab();

// The red message under the form after a failed login, chosen by the
// credentials as they are now; null when the last attempt did not fail.
const char* LoginMessage();

// The tab's content below its heading (tab shown): the pending login or
// fetch, then the form or, logged in, the refresh button and the MOTD.
void DrawOnlineTab(int x, int w);

// Every frame after the online score table: a refresh asked for removes the
// shown variant's online records before they are fetched again.
void PurgeRefreshedVariant();

// Last in the panel: "Connecting..." when a request runs at the next frame.
void DrawConnectingNotice(int x, int w, bool tabShown);

}  // namespace ui
