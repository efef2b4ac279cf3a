/*
 * Holds the host's settings in one process-wide struct that the static accessors read and write
 * directly. Setting a value has no effect beyond storing it, so whoever runs the frame loop has to
 * read it back.
 */
#include "platform/scene/application.h"

namespace engine {
namespace {
struct Settings {
  int targetFrameRate = -1;
  int vSyncCount = 1;
  bool runInBackground = false;
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalArea;
  bool developerMode = false;
  bool quit = false;
};
Settings g_settings;
}  // namespace

int Application::TargetFrameRate() { return g_settings.targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { g_settings.targetFrameRate = fps; }
int Application::VSyncCount() { return g_settings.vSyncCount; }
// Negative counts are stored as 0, so setting -1 reads back as 0; the frame rate setter keeps -1
// as given.
void Application::SetVSyncCount(int count) { g_settings.vSyncCount = count < 0 ? 0 : count; }
bool Application::RunInBackground() { return g_settings.runInBackground; }
void Application::SetRunInBackground(bool run) { g_settings.runInBackground = run; }
NetworkReachability Application::InternetReachability() { return g_settings.reachability; }
void Application::SetInternetReachability(NetworkReachability r) { g_settings.reachability = r; }
bool Application::IsDeveloperMode() { return g_settings.developerMode; }
void Application::SetDeveloperMode(bool on) { g_settings.developerMode = on; }
// The request latches: no function here clears it.
void Application::Quit() { g_settings.quit = true; }
bool Application::QuitRequested() { return g_settings.quit; }

}  // namespace engine
