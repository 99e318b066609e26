// The pieces of a render: contact-sheet frames, progress texts, the statistics table, the output
// folder, tile captions and the particle census's cap (the sheet's layout is in the golden
// pictures).
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "player/contact_sheet.h"
#include "player/particle_census.h"
#include "player/progress.h"
#include "player/render_output.h"
#include "player/stats_table.h"
#include "player/tile_label.h"
#include "scene/png_io.h"
#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

namespace fs = std::filesystem;
using apescene::Image;

Image Filled(int width, int height, std::uint32_t argb) {
  return {width, height,
          std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
}

TEST(ContactSheetTest, FramesAreEvenlySpacedEndingOnTheLast) {
  EXPECT_EQ(apeplayer::ContactSheetFrames(10, 4), std::vector<int>({3, 5, 8, 10}));
  EXPECT_EQ(apeplayer::ContactSheetFrames(5, 12), std::vector<int>({1, 2, 3, 4, 5}));
}

TEST(ProgressTest, Texts) {
  EXPECT_EQ(apeplayer::Progress::BarText(15, 60, 12.34, 3.6),
            "[#######-----------------------] 15/60 frames  12.3 fps  4 s left");
  EXPECT_EQ(apeplayer::Progress::LineText(60, 120, 2.0, 125.0),
            "ape-render: 60/120 frames, 2.0 fps, 2 min 05 s left");
  EXPECT_EQ(apeplayer::Progress::LineText(0, 10, 0.0, INFINITY),
            "ape-render: 0/10 frames, 0.0 fps, ? s left");
}

apeplayer::FrameResult Frame(int frame, int live, int births, double channel_ms, double draw_ms) {
  return {frame, frame / 30.0, {live, 0, 0, births, 0, 2}, channel_ms, {}, draw_ms, 1.0, false, {}};
}

TEST(StatsTableTest, OneRowPerFrameAndTotals) {
  apeplayer::StatsTable stats;
  stats.Add(Frame(1, 10, 10, 3.0, 1.0));
  stats.Add(Frame(2, 25, 15, 5.0, 0.5));
  EXPECT_EQ(stats.Csv(),
            "frame,seconds,live,attached,sliding,births,deaths,logic_steps,channel_ms,draw_ms,"
            "simulation_and_vertex_ms,readback_ms\n"
            "1,0.0333,10,0,0,10,0,2,3.000,1.000,2.000,1.000\n"
            "2,0.0667,25,0,0,15,0,2,5.000,0.500,4.500,1.000\n");
  const apeplayer::StatsTable::Totals t = stats.Summarise();
  EXPECT_EQ(std::make_tuple(t.Frames, t.PeakLive, t.Births, t.LogicSteps, t.MeanChannelMs,
                            t.MaxChannelMs),
            std::make_tuple(2, 25, 25, 4, 4.0, 5.0));
}

TEST(RenderOutputTest, PicturesMakeFramesSheetAndPreviewAndStaleFramesGo) {
  TempFolder folder;
  std::ofstream(folder.File("frame_0099.png")) << "old";
  std::ofstream(folder.File("notes.txt")) << "keep";
  apeplayer::RenderOutput output;
  std::string error;
  ASSERT_TRUE(output.Open(folder.Path(), 3, 50.0, true, &error)) << error;
  EXPECT_FALSE(fs::exists(folder.File("frame_0099.png")));
  EXPECT_TRUE(fs::exists(folder.File("notes.txt")));
  for (int i = 1; i <= 3; ++i) {
    apeplayer::FrameResult frame = Frame(i, 0, 0, 0, 0);
    frame.HasPicture = true;
    frame.Picture = Filled(640, 360, 0xFF000000u | static_cast<std::uint32_t>(i * 40));
    ASSERT_TRUE(output.AddFrame(frame, &error)) << error;
  }
  EXPECT_FALSE(fs::exists(folder.File("stats.csv")));  // not before the end
  ASSERT_TRUE(output.Finish(&error)) << error;
  Image sheet, first;
  ASSERT_TRUE(apescene::ReadPng(folder.File("contact_sheet.png"), &sheet, &error));
  EXPECT_EQ(sheet.Width, 3 * 320 + 4 * 4);  // three thumbnails halved to 320 wide
  ASSERT_TRUE(apescene::ReadPng(folder.File("frame_0001.png"), &first, &error));
  EXPECT_EQ(first.Argb[0], 0xFF000028u);
  EXPECT_FALSE(fs::exists(folder.File("preview.gif.partial")));
  // A 50 fps render previews at 25: every second frame, 1 and 3.
  int code = 0;
  GifFileType* gif = DGifOpenFileName(folder.File("preview.gif").c_str(), &code);
  ASSERT_TRUE(gif != nullptr && DGifSlurp(gif) == GIF_OK) << code;
  EXPECT_EQ(gif->ImageCount, 2);
  DGifCloseFile(gif, &code);
  // Every output is there and follows the user's umask alike, the preview too.
  auto mode = [&](const char* name) { return fs::status(folder.File(name)).permissions(); };
  EXPECT_EQ(mode("preview.gif"), mode("contact_sheet.png"));
  EXPECT_EQ(mode("preview.gif"), mode("stats.csv"));
}

TEST(TileLabelTest, CaptionInWhiteOnADarkBoxClippedToThePicture) {
  EXPECT_EQ(apeplayer::TileCaption(12, 0.4), "frame 12  0.40 s");
  Image picture = Filled(100, 40, 0xFF808080u);
  apeplayer::DrawCaption(&picture, "1", 2);
  auto at = [&](int x, int y) { return picture.Argb[static_cast<std::size_t>(y * 100 + x)]; };
  // The margin is 2 font pixels (4 here); "1" has ink in its middle column on every row.
  EXPECT_EQ(at(0, 0), 0xFF000000u);
  EXPECT_EQ(at(4 + 2 * 2, 4), 0xFFFFFFFFu);
  EXPECT_EQ(at(4, 4), 0xFF000000u);                  // no ink at the top-left of "1"
  EXPECT_EQ(at(4 + 2 * 2, 4 + 6 * 2), 0xFFFFFFFFu);  // its foot
  EXPECT_EQ(at(30, 30), 0xFF808080u);                // beyond the box
  Image tiny = Filled(3, 2, 0xFF808080u);
  apeplayer::DrawCaption(&tiny, "frame 1", 2);  // clipped, not written out of bounds
  EXPECT_EQ(tiny.Argb, std::vector<std::uint32_t>(6, 0xFF000000u));  // all within the box
}

// The cap: one round past it, and the bank dropped. (The rest of the loop, the strict comparison
// and the remainder kept, is held by the exact counts of whole renders.)
TEST(ParticleCensusTest, BankLoopStopsOneRoundPastItsCap) {
  float left = -1.0f;
  EXPECT_EQ(apeplayer::CountBankLoop(500000.0f, 0.1f, 1000, &left), 1001);
  EXPECT_EQ(left, 0.0f);
}

}  // namespace
}  // namespace scenetest
