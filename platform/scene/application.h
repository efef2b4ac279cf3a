// Settings of the host application. The desktop backend honours them; headless runs store them.
#pragma once

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

class Application {
 public:
  // Frames per second the host aims for; -1 lets the platform decide.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  // Display refreshes per frame (0: no vertical sync, 1: every refresh).
  static int VSyncCount();
  static void SetVSyncCount(int count);
  static bool RunInBackground();
  static void SetRunInBackground(bool run);
  static NetworkReachability InternetReachability();
  static void SetInternetReachability(NetworkReachability reachability);
  // True in the development build with its debug keys (F1, 1, 2) and debug window.
  static bool IsDeveloperMode();
  static void SetDeveloperMode(bool on);
  // Asks the host loop to end after this frame.
  static void Quit();
  static bool QuitRequested();
};

}  // namespace engine
