/*
 * Collects one row per FrameResult through Add, then turns the rows into CSV text with Csv (which
 * Write saves to a file) or into totals with Summarise. Rows keep only a frame's counts and
 * timings, so the table stays small however long the render is.
 */
#include "player/stats_table.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace apeplayer {

// Only the fields the table shows are copied; the picture and ChannelMsEach are dropped here.
void StatsTable::Add(const FrameResult& frame) {
  rows_.push_back({frame.Frame, frame.Seconds, frame.Particles, frame.ChannelMs, frame.DrawMs,
                   frame.ReadbackMs});
}

std::string StatsTable::Csv() const {
  std::string text =
      "frame,seconds,live,attached,sliding,births,deaths,logic_steps,channel_ms,draw_ms,"
      "simulation_and_vertex_ms,readback_ms\n";
  char line[256];
  for (const Row& r : rows_) {
    // The simulation_and_vertex_ms column is derived rather than stored: channel 5.0 and draw 0.5
    // give 4.500. std::max clamps it at 0 if draw time ever exceeds channel time, and snprintf
    // truncates a line instead of overrunning the buffer.
    std::snprintf(line, sizeof line, "%d,%.4f,%d,%d,%d,%d,%d,%d,%.3f,%.3f,%.3f,%.3f\n", r.Frame,
                  r.Seconds, r.Particles.Live, r.Particles.Attached, r.Particles.Sliding,
                  r.Particles.Births, r.Particles.Deaths, r.Particles.LogicSteps, r.ChannelMs,
                  r.DrawMs, std::max(0.0, r.ChannelMs - r.DrawMs), r.ReadbackMs);
    text += line;
  }
  return text;
}

bool StatsTable::Write(const std::string& path, std::string* error) const {
  std::ofstream file(path, std::ios::binary);
  file << Csv();
  // The stream is closed before the check so that a failure while flushing the text is caught too;
  // only then is error written.
  file.close();
  if (!file) {
    *error = "cannot write \"" + path + "\"";
    return false;
  }
  return true;
}

StatsTable::Totals StatsTable::Summarise() const {
  Totals totals;
  totals.Frames = static_cast<int>(rows_.size());
  for (const Row& r : rows_) {
    totals.PeakLive = std::max(totals.PeakLive, r.Particles.Live);
    totals.PeakAttached = std::max(totals.PeakAttached, r.Particles.Attached);
    totals.PeakSliding = std::max(totals.PeakSliding, r.Particles.Sliding);
    totals.Births += r.Particles.Births;
    totals.Deaths += r.Particles.Deaths;
    totals.LogicSteps += r.Particles.LogicSteps;
    totals.MeanChannelMs += r.ChannelMs;
    totals.MaxChannelMs = std::max(totals.MaxChannelMs, r.ChannelMs);
    totals.MeanDrawMs += r.DrawMs;
    totals.MeanReadbackMs += r.ReadbackMs;
  }
  // Means are divided only when there are rows, so an empty table gives all zeros; peaks also
  // start from 0.
  if (totals.Frames > 0) {
    totals.MeanChannelMs /= totals.Frames;
    totals.MeanDrawMs /= totals.Frames;
    totals.MeanReadbackMs /= totals.Frames;
  }
  return totals;
}

}  // namespace apeplayer
