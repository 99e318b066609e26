/*
 * Chooses which frames a contact sheet shows and tiles the pictures into one image.
 * ContactSheetFrames spreads at most `cells` frame numbers evenly up to the last frame.
 * BuildContactSheet sizes its grid from the first picture, fills the sheet with the gap colour and
 * copies each picture into its cell.
 */
#include "player/contact_sheet.h"

#include <algorithm>
#include <cmath>

namespace apeplayer {

std::vector<int> ContactSheetFrames(int frames, int cells) {
  std::vector<int> chosen;
  const int count = std::min(frames, cells);
  for (int i = 1; i <= count; ++i) {
    // Rounds i * frames / count half away from zero. For frames 10 and cells 4 this gives 2.5 → 3,
    // 5, 7.5 → 8 and 10. When i equals count the result is always `frames`. A frames or cells
    // value of zero or below leaves the list empty.
    const int frame =
        static_cast<int>(std::lround(static_cast<double>(i) * frames / static_cast<double>(count)));
    // Keeps the list strictly increasing.
    if (chosen.empty() || frame > chosen.back()) chosen.push_back(frame);
  }
  return chosen;
}

apescene::Image BuildContactSheet(const std::vector<apescene::Image>& pictures, int columns,
                                  int gap, std::uint32_t gap_color) {
  apescene::Image sheet;
  if (pictures.empty() || columns <= 0) return sheet;
  // Pictures smaller than the first leave gap colour in their cell; larger ones are clipped by the
  // min in the copy loop.
  const int cell_w = pictures.front().Width, cell_h = pictures.front().Height;
  const int count = static_cast<int>(pictures.size());
  const int cols = std::min(columns, count);
  const int rows = (count + cols - 1) / cols;
  // For 5 pictures, 3 columns, 100 x 50 cells and a gap of 2: rows is 2, the width is 3*100 + 4*2
  // = 308 and the height is 2*50 + 3*2 = 106.
  sheet.Width = cols * cell_w + (cols + 1) * gap;
  sheet.Height = rows * cell_h + (rows + 1) * gap;
  sheet.Argb.assign(static_cast<std::size_t>(sheet.Width) * static_cast<std::size_t>(sheet.Height),
                    gap_color);
  for (int i = 0; i < count; ++i) {
    const apescene::Image& picture = pictures[static_cast<std::size_t>(i)];
    // In that example, picture 4 sits in column 1, row 1: left is 2 + 102 = 104 and top is 2 + 52
    // = 54.
    const int left = gap + (i % cols) * (cell_w + gap);
    const int top = gap + (i / cols) * (cell_h + gap);
    for (int y = 0; y < std::min(cell_h, picture.Height); ++y)
      std::copy_n(&picture.Argb[static_cast<std::size_t>(y) * picture.Width],
                  std::min(cell_w, picture.Width),
                  &sheet.Argb[static_cast<std::size_t>(top + y) * sheet.Width + left]);
  }
  return sheet;
}

}  // namespace apeplayer
