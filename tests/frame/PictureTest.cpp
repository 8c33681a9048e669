// The palette pictures: the text art as the repo holds it, the stored bitmap's layout field by
// field (header, 16-colour table, size, bottom-up rows, the lower-left pixel, the navy label),
// the decoder's refusals, and the pictures a module carries as resources.
#include <quorvel/frame/Picture.h>

#include <quorvel/rtl/Module.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using frame::TPicture;

// Reads four bytes, lowest first, so 28 00 00 00 in hex gives 40. The top byte is widened to
// unsigned before the shift, because a value such as 0xFF moved up by 24 does not fit an int. The
// caller makes sure that At + 3 lies within the data.
std::uint32_t U32(const std::vector<std::uint8_t>& Data, std::size_t At) {
  return Data[At] | Data[At + 1] << 8 | Data[At + 2] << 16 | std::uint32_t(Data[At + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& Data, std::size_t At) {
  return static_cast<std::uint16_t>(Data[At] | Data[At + 1] << 8);
}

// The colour index of picture pixel (X, Y), Y from the top, read straight from the stored
// rows, which run from the bottom up.
int StoredPixel(const std::vector<std::uint8_t>& Dib, int X, int Y) {
  // The header takes 40 bytes and the colour table 64; a row of 24 pixels at two a byte takes 12,
  // already a multiple of four, so rows need no padding. Pixel (5, 1) is in byte 104 + 22 * 12 + 2
  // = 370.
  const std::uint8_t pair = Dib[40 + 64 + (23 - Y) * 12 + X / 2];
  // The left pixel of a pair sits in the high four bits, the right one in the low four.
  return X % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

// The art is read from disk once, at the first call, and the same object serves every test after
// that.
const frame::TPictureArt& Art() {
  static const frame::TPictureArt art = frame::ReadPictureArt(QVTEST_ART_DIR);
  return art;
}

TEST(PictureArt, TheRepositorysArtHasEveryLabelLetterFivePixelsHigh) {
  // These are exactly the letters of the labels IB, ADO and CLN used below. Their height of five
  // matches the label rows 18 to 22 of the finished picture.
  for (char letter : std::string("IBADOCLN")) {
    auto found =
        std::find_if(Art().Letters.begin(), Art().Letters.end(),
                     [&](const frame::TShape& s) { return s.Name == std::string(1, letter); });
    // This has to stop the test, because the next check reads through the iterator.
    ASSERT_NE(found, Art().Letters.end()) << letter;
    EXPECT_EQ(found->Height, 5) << letter;
  }
  EXPECT_LE(Art().Binoculars.Height, 16) << "the binoculars must fit the upper two thirds";
}

TEST(PictureArt, ABrokenSourceIsRefusedWithFileAndLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"kk\n", "line [1]: a row of pixels before any [shape] header"},
      {"; comment\n[a]\nkz\n", "line [3]: unknown pixel [z] at column [2]"},
      {"[a]\nkkk\nkk\n", "line [3]: row of [2] pixels in shape [a], whose rows have [3]"},
      {"[a]\n[b]\nk\n", "line [2]: shape [a] has no rows"},
      {"[a]\nk\n[b]\n", "shape [b] has no rows"},
      {"[a\n", "line [1]: malformed shape header [[a]"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      frame::ReadShapes(text, "art.txt");
      ADD_FAILURE() << "read " << text;
    } catch (const frame::EPictureError& error) {
      EXPECT_NE(error.Message().find("picture source [art.txt]"), std::string::npos);
      EXPECT_NE(error.Message().find(expected), std::string::npos) << error.Message();
    }
  }
}

struct TFamily {
  const char* Label;
  bool Dialog;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of TFamily. It makes failures show "ADO dialog" instead of raw bytes.
void PrintTo(const TFamily& Family, std::ostream* Out) {
  *Out << Family.Label << (Family.Dialog ? " dialog" : " panel");
}

class StoredPicture : public ::testing::TestWithParam<TFamily> {
protected:
  TPicture Compose() const {
    return GetParam().Dialog ? frame::ComposeDialog(Art(), GetParam().Label)
                             : frame::ComposePanel(Art(), GetParam().Label);
  }
};

TEST_P(StoredPicture, HasTheBitmapLayoutTheDevelopmentEnvironmentReads) {
  const std::vector<std::uint8_t> dib = frame::EncodeDib(Compose());
  // The pixel part is 24 rows of 12 bytes, 288 in all. A wrong size ends the test here, before the
  // checks below index into the data.
  ASSERT_EQ(dib.size(), 40u + 64u + 288u);
  EXPECT_EQ(U32(dib, 0), 40u); // BITMAPINFOHEADER
  EXPECT_EQ(U32(dib, 4), 24u); // width
  EXPECT_EQ(U32(dib, 8), 24u); // height, positive: bottom-up
  EXPECT_EQ(U16(dib, 12), 1u); // planes
  EXPECT_EQ(U16(dib, 14), 4u); // bits a pixel
  EXPECT_EQ(U32(dib, 16), 0u); // uncompressed
  EXPECT_EQ(U32(dib, 20), 288u);
  EXPECT_EQ(U32(dib, 32), 16u); // colours used

  static const std::uint32_t standard[16] = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) { // stored as blue, green, red, 0
    // Entry i starts 4 * i bytes after the header. Colour 1, 0x800000, is therefore stored as 00
    // 00 80 00, with red in the third byte.
    const std::size_t at = 40 + 4 * i;
    EXPECT_EQ((dib[at + 2] << 16 | dib[at + 1] << 8 | dib[at]), static_cast<int>(standard[i]))
        << "colour " << i;
    EXPECT_EQ(dib[at + 3], 0) << "colour " << i;
  }

  // Byte 104 is the first after header and table, and its high half is column 0 of the bottom row.
  EXPECT_EQ(dib[104] >> 4, frame::clSilver) << "the first stored pixel is the lower-left one";
  EXPECT_EQ(frame::DecodeDib(dib), Compose());
}

TEST_P(StoredPicture, CarriesTheLabelInNavyInTheLowerRightOnly) {
  const std::vector<std::uint8_t> dib = frame::EncodeDib(Compose());
  // The conditional below picks which counter to raise. Navy pixels count as inside from column 8
  // on in rows 18 to 22, and as outside anywhere else.
  int inside = 0, outside = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (StoredPixel(dib, x, y) == frame::clNavy)
        ++(x >= 8 && y >= 18 && y <= 22 ? inside : outside);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  for (int y = 18; y <= 22; ++y) // each of the five label rows carries ink
    EXPECT_TRUE([&] {
      // The search ends at the first navy pixel, so a row fails only when all of its 16 label
      // columns lack one.
      for (int x = 8; x < 24; ++x)
        if (StoredPixel(dib, x, y) == frame::clNavy)
          return true;
      return false;
    }()) << "row "
         << y;
  for (int x = 0; x < 24; ++x)
    EXPECT_EQ(StoredPixel(dib, x, 23), frame::clSilver) << "bottom row, column " << x;
}

TEST_P(StoredPicture, ShowsTheBinocularsAndForTheDialogTheWindow) {
  const std::vector<std::uint8_t> dib = frame::EncodeDib(Compose());
  // Counts the pixels of one colour in the top Rows rows; each comparison adds 0 or 1.
  auto count = [&](frame::TColour Colour, int Rows) {
    int n = 0;
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < 24; ++x)
        n += StoredPixel(dib, x, y) == Colour;
    return n;
  };
  EXPECT_GT(count(frame::clBlack, 16), 20) << "binoculars in the upper two thirds";
  // Equal counts for 24 and for 17 rows mean that rows 17 to 23 hold no black at all.
  EXPECT_EQ(count(frame::clBlack, 24), count(frame::clBlack, 17));
  // A panel has no window behind its binoculars, so it must show no blue, and the window checks
  // below are left to the dialog.
  if (!GetParam().Dialog) {
    EXPECT_EQ(count(frame::clBlue, 24), 0);
    return;
  }
  EXPECT_EQ(StoredPixel(dib, 5, 1), frame::clBlue) << "title bar at the top";
  EXPECT_EQ(StoredPixel(dib, 1, 5), frame::clWhite) << "client area";
  EXPECT_EQ(StoredPixel(dib, 0, 0), frame::clGrey) << "frame";
  EXPECT_EQ(StoredPixel(dib, 18, 8), frame::clBlack) << "shadow on the right";
}

INSTANTIATE_TEST_SUITE_P(Families, StoredPicture,
                         ::testing::Values(TFamily{"IB", false}, TFamily{"IB", true},
                                           TFamily{"ADO", false}, TFamily{"ADO", true},
                                           TFamily{"CLN", false}, TFamily{"CLN", true}),
                         [](const auto& Info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the parts are joined without a space, as in "ADODialog".
                           return std::string(Info.param.Label) +
                                  (Info.param.Dialog ? "Dialog" : "Panel");
                         });

TEST(PictureDecoder, RefusesABitmapOfAnotherLayoutNamingTheField) {
  const std::vector<std::uint8_t> good = frame::EncodeDib(frame::ComposePanel(Art(), "IB"));
  struct TCase {
    std::size_t At;       // byte changed, or the new size when Resize
    std::uint8_t Value;   // the byte's new value
    bool Resize;          // cut or grow the data to At bytes instead
    const char* Expected; // part of the message
  };
  // Each case spoils one thing in an otherwise good bitmap. Setting byte 11, the top byte of the
  // height, to 0xFF gives 0xFF000018, which read as a signed number is -16777216 + 24 = -16777192.
  // Byte 68 is the blue part of colour 7, moved from 0xC0 to 0xC1. The last two cut the data, once
  // by a single byte and once to less than a header.
  const TCase cases[] = {
      {4, 32, false, "bitmap width is [32], expected [24]"},
      {11, 0xFF, false, "bitmap height is [-16777192], expected [24]"},
      {14, 8, false, "bitmap bits per pixel is [8], expected [4]"},
      {16, 1, false, "bitmap compression is [1], expected [0]"},
      {32, 0, false, "bitmap colours used is [0], expected [16]"},
      {40 + 4 * 7, 0xC1, false, "bitmap colour [7] is not the standard table's"},
      {391, 0, true, "bitmap size is [391] bytes, expected [392]"},
      {20, 0, true, "bitmap size is [20] bytes, too short for its header of [40]"},
  };
  for (const TCase& c : cases) {
    // Every case starts from a fresh copy, so an earlier change cannot cause a later refusal.
    std::vector<std::uint8_t> bad = good;
    if (c.Resize)
      bad.resize(c.At);
    else
      bad[c.At] = c.Value;
    try {
      frame::DecodeDib(bad);
      ADD_FAILURE() << "decoded for " << c.Expected;
    } catch (const frame::EPictureError& error) {
      EXPECT_EQ(error.Message(), c.Expected);
    }
  }
}

TEST(PictureFile, PutsTheBmpFileHeaderInFront) {
  const std::vector<std::uint8_t> dib = frame::EncodeDib(frame::ComposeDialog(Art(), "ADO"));
  const std::vector<std::uint8_t> file = frame::BmpFile(dib);
  ASSERT_EQ(file.size(), 14 + dib.size());
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // The size field covers the whole file: 14 + 392 = 406 bytes.
  EXPECT_EQ(U32(file, 2), file.size());
  EXPECT_EQ(U32(file, 6), 0u);
  // The pixels start at byte 118 of the file, behind both headers and the colour table.
  EXPECT_EQ(U32(file, 10), 14u + 40u + 64u);
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14));
}

// Reads the terminal drawing back, cell by cell, as a terminal would.
TEST(PictureTerminal, DrawsEachPixelPairAsOneColouredHalfBlock) {
  const TPicture picture = frame::ComposeDialog(Art(), "CLN");
  const std::string text = frame::RenderTerminal(picture, "  ");
  // Turns a colour back into its table index, or -1 when the table lacks it, so a colour outside
  // the table cannot match a pixel.
  auto colourOf = [](int R, int G, int B) {
    for (int i = 0; i < 16; ++i)
      if (frame::StandardColours[i] ==
          frame::TRgb{std::uint8_t(R), std::uint8_t(G), std::uint8_t(B)})
        return i;
    return -1;
  };
  std::istringstream lines(text);
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(row, 12);
    // The second argument of RenderTerminal is put in front of every line; searching backwards
    // from position 0 tests for exactly that start.
    ASSERT_EQ(line.rfind("  ", 0), 0u);
    // Both colours are forgotten at each new line, so a line has to set them itself before its
    // first block.
    int front = -1, back = -1, x = 0;
    for (std::size_t at = 2; at < line.size();) {
      int kind = 0, r = 0, g = 0, b = 0, used = 0;
      // The final %n stores how many characters the sequence took and is not counted in the
      // result, which is why four is the full match. Kind 38 sets the foreground, the other kind
      // the background.
      if (std::sscanf(line.c_str() + at, "\x1b[%d;2;%d;%d;%dm%n", &kind, &r, &g, &b, &used) == 4) {
        (kind == 38 ? front : back) = colourOf(r, g, b);
        at += used;
      } else if (line.compare(at, 3, "\u2580") == 0) {
        EXPECT_EQ(front, picture.At(x, 2 * row)) << x << "," << 2 * row;
        EXPECT_EQ(back, picture.At(x, 2 * row + 1)) << x << "," << 2 * row + 1;
        ++x;
        // The half block takes three bytes in UTF-8 but only one cell, hence the different steps
        // of at and x.
        at += 3;
      } else {
        // Whatever is neither colour nor block must be the reset sequence, and nothing may follow
        // it on the line.
        EXPECT_EQ(line.substr(at), "\x1b[0m");
        break;
      }
    }
    EXPECT_EQ(x, 24);
    ++row;
  }
  EXPECT_EQ(row, 12);
}

// The generator's output, compiled into a module and found through the runtime by the class
// name in any case.
TEST(ModulePictures, AreFoundByClassNameOnTheLoadedModule) {
  // The handle has to live to the end of the test, because panel and dialog point to resources of
  // the loaded module.
  rtl::TModuleHandle module =
      rtl::LoadModule(std::string(QVTEST_MODULE_DIR) + "/libqvtest_pictured.so");
  ASSERT_EQ(module->Table().Resources.size(), 2u);
  const rtl::TResource* panel =
      module->FindResource(rtl::TResourceType::Bitmap, "TQVTestFindPanel");
  const rtl::TResource* dialog =
      module->FindResource(rtl::TResourceType::Bitmap, "TQVTESTFINDDIALOG");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(panel->Name, "TQVTESTFINDPANEL");
  // A name without a bitmap gives null, not an exception.
  EXPECT_EQ(module->FindResource(rtl::TResourceType::Bitmap, "TQVTestFindIndex"), nullptr);
  EXPECT_EQ(frame::DecodeDib(panel->Data), frame::ComposePanel(Art(), "ADO"));
  EXPECT_EQ(frame::DecodeDib(dialog->Data), frame::ComposeDialog(Art(), "ADO"));
}

} // namespace
