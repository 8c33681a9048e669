// Palette pictures: 24 by 24 pixels in the standard 16-colour table, composed from the text
// art under frame/pictures (the binoculars, the small window, the label letters), stored in
// a module as a device-independent bitmap (info header, colour table, 4-bit pixels bottom-up,
// no file header), decoded again for tests and for drawing in a terminal.
//
// The build-time generator (tools/PictureGen.cpp) composes each module's panel and dialog
// picture with this code and writes them into a C++ source as the module's resources.
#pragma once

#include <quorvel/rtl/Exception.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// A picture that cannot be read: a text-art source with a stray character or ragged rows, a
// missing shape or letter, a bitmap whose header, colour table or size is not the one we
// write. The message names the file or field and the value, in brackets.
class EPictureError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~EPictureError() override;
};

// The standard 16-colour table, by index.
enum TColour : std::uint8_t {
  clBlack,
  clMaroon,
  clGreen,
  clOlive,
  clNavy,
  clPurple,
  clTeal,
  clSilver,
  clGrey,
  clRed,
  clLime,
  clYellow,
  clBlue,
  clFuchsia,
  clAqua,
  clWhite,
};

struct TRgb {
  std::uint8_t R; // red, 0..255
  std::uint8_t G; // green
  std::uint8_t B; // blue
  bool operator==(const TRgb&) const = default;
};

// The colours of the standard table, index by index.
inline constexpr std::array<TRgb, 16> StandardColours{{
    {0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80},
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

inline constexpr int PictureSize = 24; // width and height of every palette picture

// A palette picture: colour indices, row 0 at the top, column 0 at the left.
class TPicture {
public:
  explicit TPicture(TColour Background = clSilver) { Pixels_.fill(Background); }
  // The colour at (X, Y); both must lie in [0, PictureSize).
  TColour At(int X, int Y) const { return Pixels_[Y * PictureSize + X]; }
  // Sets (X, Y); a point outside the picture is ignored, so shapes may be clipped.
  void Set(int X, int Y, TColour Colour) {
    if (X >= 0 && X < PictureSize && Y >= 0 && Y < PictureSize)
      Pixels_[Y * PictureSize + X] = Colour;
  }
  bool operator==(const TPicture&) const = default;

private:
  std::array<TColour, PictureSize * PictureSize> Pixels_; // row by row from the top
};

// One drawn shape from a text-art source.
struct TShape {
  static constexpr std::int8_t Transparent = -1; // '.': the picture below shows through
  static constexpr std::int8_t Ink = -2;         // '#': drawn in the colour the composer picks

  std::string Name;                // the name in brackets above the rows, e.g. "binoculars"
  int Width = 0;                   // pixels per row
  int Height = 0;                  // rows
  std::vector<std::int8_t> Pixels; // row by row from the top: a TColour, Transparent or Ink
};

// Reads every shape of a text-art source. Lines starting with ';' and empty lines are ignored;
// "[name]" starts a shape, each following line is one row of pixels: k black, m maroon,
// e green, o olive, n navy, p purple, t teal, s silver, g grey, r red, l lime, y yellow,
// b blue, f fuchsia, a aqua, w white, '.' transparent, '#' ink. Raises EPictureError naming
// FileName and the line for a row outside a shape, an unknown character (and its column),
// rows of unequal length, or a shape without rows.
std::vector<TShape> ReadShapes(std::string_view Text, std::string_view FileName);

// Draws Shape with its top-left pixel at (X, Y), skipping transparent pixels and drawing ink
// pixels in InkColour; pixels falling outside the picture are clipped.
void Draw(TPicture& Picture, const TShape& Shape, int X, int Y, TColour InkColour = clNavy);

// The shapes the palette pictures are made of, drawn once and shared by every module.
struct TPictureArt {
  TShape Binoculars;           // the find panel's emblem
  TShape Window;               // the dialog's small window, its client area in white
  std::vector<TShape> Letters; // one shape per capital, named by the letter
};

// Reads binoculars.txt, window.txt and letters.txt from Folder. Raises EPictureError for a
// file that cannot be read (naming it), a source ReadShapes refuses, or a missing shape.
TPictureArt ReadPictureArt(const std::string& Folder);

// The find panel's picture: the binoculars centred over the upper two thirds of a silver
// square, Label in navy capitals in the lower right corner. Raises EPictureError for a letter
// of Label without a shape, or a label too wide for the picture.
TPicture ComposePanel(const TPictureArt& Art, std::string_view Label);
// The find dialog's picture: the small window in the upper left with the binoculars centred
// in its client area, Label as for the panel.
TPicture ComposeDialog(const TPictureArt& Art, std::string_view Label);

// Geometry of the stored bitmap.
inline constexpr std::size_t DibHeaderSize = 40;           // BITMAPINFOHEADER
inline constexpr std::size_t DibColourTableSize = 16 * 4;  // 16 entries of B, G, R, 0
inline constexpr std::size_t DibRowSize = PictureSize / 2; // 4 bits a pixel, 12 bytes
inline constexpr std::size_t DibPixelSize = DibRowSize * PictureSize;
inline constexpr std::size_t DibSize = DibHeaderSize + DibColourTableSize + DibPixelSize;
inline constexpr std::size_t BmpFileHeaderSize = 14; // BITMAPFILEHEADER

// Picture as a device-independent bitmap: info header (24 by 24, one plane, 4 bits a pixel,
// uncompressed, 16 colours used), the standard colour table, then the rows bottom-up, the
// left pixel of each pair in the high nibble.
std::vector<std::uint8_t> EncodeDib(const TPicture& Picture);
// Reads a bitmap EncodeDib wrote. Raises EPictureError naming the field and its value when
// the data is short or the header, the colour table or the size differs from that layout.
TPicture DecodeDib(std::span<const std::uint8_t> Dib);
// Dib with the file header of a .bmp file in front ("BM", file size, pixel offset).
std::vector<std::uint8_t> BmpFile(std::span<const std::uint8_t> Dib);

// Picture for a terminal with 24-bit colour: 12 lines of 24 upper half blocks, each coloured
// with the upper pixel in front and the lower one behind (a colour is set only where it
// changes along the line), every line ending in a reset and '\n'; Indent starts every line.
std::string RenderTerminal(const TPicture& Picture, std::string_view Indent = "");

} // namespace frame
