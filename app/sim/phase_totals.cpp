/*
 * Adds up each frame's phase costs and prints their means, with every phase divided by the same
 * count of added frames.
 */
#include "app/sim/phase_totals.h"

#include <cstdio>

void PhaseTotals::Add(const engine::FrameProfile& p) {
  sum.input += p.input;
  sum.scenes += p.scenes;
  sum.start += p.start;
  sum.fixed += p.fixed;
  sum.update += p.update;
  sum.routines += p.routines;
  sum.late += p.late;
  sum.render += p.render;
  sum.endOfFrame += p.endOfFrame;
  sum.destroy += p.destroy;
  sum.total += p.total;
  // Counted with every sum, so in RunMatch the load's frames weigh in the means too.
  ++frames;
}

std::string PhaseTotals::MeansLine() const {
  // Divides by 1 when nothing was added, which avoids a division by zero.
  const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
  char line[512];
  std::snprintf(line, sizeof line,
                "mean us per frame: total %.2f | input %.2f scenes %.2f start %.2f fixed %.2f update %.2f "
                "routines %.2f late %.2f render %.2f end %.2f destroy %.2f",
                sum.total / n, sum.input / n, sum.scenes / n, sum.start / n, sum.fixed / n, sum.update / n,
                sum.routines / n, sum.late / n, sum.render / n, sum.endOfFrame / n, sum.destroy / n);
  return line;
}
