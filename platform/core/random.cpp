/*
 * Turns one shared 64-bit state and its increment into floats, integers and points, with a queue
 * of scripted results in front. Both Range overloads and InsideUnitSphere look at the queue before
 * they reach NextUInt; NextUInt itself ignores it. The globals have no lock, so draws must not run
 * concurrently, and an added or dropped draw shifts the results after it.
 */
#include "platform/core/random.h"

#include <cmath>

namespace engine {
namespace {
// PCG32 (XSH RR), defined entirely by integer arithmetic, so every platform agrees.
uint64_t g_state = 0x853c49e6748fea9bULL;
uint64_t g_inc = 0xda3e39cb94b95bdbULL;
std::deque<double> g_script;
}  // namespace

uint32_t Random::NextUInt() {
  uint64_t old = g_state;
  g_state = old * 6364136223846793005ULL + g_inc;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // The mask keeps the left shift below 32: with rot 0 both halves are the unshifted value.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void Random::InitState(uint64_t seed) {
  g_state = 0;
  // The increment must be odd for the generator to reach its full period; seed 5 gives 11.
  g_inc = (seed << 1u) | 1u;
  NextUInt();
  g_state += seed;
  NextUInt();
  g_script.clear();
}

Random::StreamState Random::CurrentState() { return {g_state, g_inc}; }

bool Random::TakeScripted(double& out) {
  if (g_script.empty()) return false;
  out = g_script.front();
  g_script.pop_front();
  return true;
}

float Random::Range(float min, float max) {
  double scripted;
  if (TakeScripted(scripted)) return static_cast<float>(scripted);
  // 24 random bits over 2^24 - 1 steps: 0 and 1 are both reachable.
  constexpr double kSteps = 16777215.0;
  double t = static_cast<double>(NextUInt() >> 8) / kSteps;
  return static_cast<float>(static_cast<double>(min) + (static_cast<double>(max) - min) * t);
}

int Random::Range(int min, int max) {
  double scripted;
  if (TakeScripted(scripted)) return static_cast<int>(scripted);
  // Also keeps span above zero for the modulo below.
  if (max <= min) return min;
  // Unbiased by rejection (Lemire would do too; this is simpler and as portable).
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Largest multiple of span within 2^32: span 10 gives 4294967290, so the top six values are
  // redrawn.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  do {
    r = NextUInt();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

Vec3 Random::InsideUnitSphere() {
  if (!g_script.empty()) {
    // Coordinates the script runs out for stay 0.
    double c[3] = {0, 0, 0};
    for (double& v : c) TakeScripted(v);
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
  }
  for (;;) {
    // Separate statements: the draw order must not depend on argument evaluation order.
    float x = Range(-1.0f, 1.0f);
    float y = Range(-1.0f, 1.0f);
    float z = Range(-1.0f, 1.0f);
    if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
  }
}

void Random::Script(std::initializer_list<double> values) { g_script.insert(g_script.end(), values); }
void Random::ClearScript() { g_script.clear(); }
size_t Random::ScriptedLeft() { return g_script.size(); }

RandomStateGuard::RandomStateGuard() : state_(g_state), inc_(g_inc) {}
RandomStateGuard::~RandomStateGuard() {
  g_state = state_;
  g_inc = inc_;
  g_script.clear();
}

}  // namespace engine
