#pragma once

namespace game {

// The application leaving the foreground (`paused` true: minimised, the phone locked) or coming
// back to it, as the platform reports it: the save stores the credit and the moment on leaving and
// measures the time away on return; analytics reconnects attribution on return. The window calls
// this on minimise and restore; the platform also reports one return when the game starts.
void OnApplicationPause(bool paused);

}  // namespace game
