// The palette pictures as stored bitmaps: encoding, decoding with every field checked, the
// .bmp file header, and drawing in a terminal.
#include <quorvel/frame/Picture.h>

namespace frame {

namespace {

// Turns a picture into stored bitmap bytes and back, wraps those bytes as a .bmp file, and draws a
// picture as coloured terminal text. The small helpers write and read numbers byte by byte, low
// byte first, so the result does not depend on the machine's byte order. EncodeDib and DecodeDib
// must agree on one layout: a change to a header field, the colour table or the row order in one
// needs the same change in the other.
void PutU16(std::vector<std::uint8_t>& Out, std::uint16_t Value) {
  Out.push_back(static_cast<std::uint8_t>(Value & 0xFF));
  Out.push_back(static_cast<std::uint8_t>(Value >> 8));
}

void PutU32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  for (int shift = 0; shift < 32; shift += 8)
    Out.push_back(static_cast<std::uint8_t>((Value >> shift) & 0xFF));
}

// The caller must make sure that four bytes exist from At on. Each byte is widened before its
// shift, so a high top byte does not land in the sign bit of an int.
std::uint32_t GetU32(std::span<const std::uint8_t> Data, std::size_t At) {
  return std::uint32_t(Data[At]) | std::uint32_t(Data[At + 1]) << 8 |
         std::uint32_t(Data[At + 2]) << 16 | std::uint32_t(Data[At + 3]) << 24;
}

std::uint16_t GetU16(std::span<const std::uint8_t> Data, std::size_t At) {
  return static_cast<std::uint16_t>(Data[At] | Data[At + 1] << 8);
}

// Raises EPictureError unless the header field Name at offset At holds Expected.
void ExpectField(std::span<const std::uint8_t> Dib, std::size_t At, bool Wide,
                 std::int64_t Expected, const char* Name) {
  // Wide fields are read as signed, so a height stored as -24 is reported as -24 and not as a huge
  // positive number.
  std::int64_t value = Wide ? static_cast<std::int32_t>(GetU32(Dib, At)) : GetU16(Dib, At);
  if (value != Expected)
    throw EPictureError("bitmap " + std::string(Name) + " is [" + std::to_string(value) +
                        "], expected [" + std::to_string(Expected) + "]");
}

} // namespace

EPictureError::~EPictureError() = default;

std::vector<std::uint8_t> EncodeDib(const TPicture& Picture) {
  std::vector<std::uint8_t> out;
  out.reserve(DibSize);
  PutU32(out, DibHeaderSize);
  PutU32(out, PictureSize);  // width
  PutU32(out, PictureSize);  // height, positive: rows stored bottom-up
  PutU16(out, 1);            // planes
  PutU16(out, 4);            // bits a pixel
  PutU32(out, 0);            // uncompressed
  // 12 bytes a row times 24 rows gives 288. Twelve is a multiple of four, so the rows need no
  // padding.
  PutU32(out, DibPixelSize); // size of the pixels
  PutU32(out, 0);            // horizontal resolution: unspecified
  PutU32(out, 0);            // vertical resolution: unspecified
  PutU32(out, 16);           // colours used
  PutU32(out, 0);            // colours important: all
  for (const TRgb& colour : StandardColours) {
    out.push_back(colour.B);
    out.push_back(colour.G);
    out.push_back(colour.R);
    out.push_back(0);
  }
  // Starts with the bottom row and packs two pixels into each byte: silver (7) followed by white
  // (15) becomes 0x7F.
  for (int y = PictureSize - 1; y >= 0; --y)
    for (int x = 0; x < PictureSize; x += 2)
      out.push_back(static_cast<std::uint8_t>(Picture.At(x, y) << 4 | Picture.At(x + 1, y)));
  return out;
}

TPicture DecodeDib(std::span<const std::uint8_t> Dib) {
  // Comes first because the field checks below index into the header without testing the size
  // themselves.
  if (Dib.size() < DibHeaderSize)
    throw EPictureError("bitmap size is [" + std::to_string(Dib.size()) +
                        "] bytes, too short for its header of [" + std::to_string(DibHeaderSize) +
                        "]");
  // The pixel size, the two resolutions and the important-colour count are not compared, so a
  // bitmap differing only there is still accepted.
  ExpectField(Dib, 0, true, DibHeaderSize, "header size");
  ExpectField(Dib, 4, true, PictureSize, "width");
  ExpectField(Dib, 8, true, PictureSize, "height");
  ExpectField(Dib, 12, false, 1, "planes");
  ExpectField(Dib, 14, false, 4, "bits per pixel");
  ExpectField(Dib, 16, true, 0, "compression");
  ExpectField(Dib, 32, true, 16, "colours used");
  // Checked after the header, so a wrong field is reported by name before a wrong size. The exact
  // match keeps the colour and pixel reads below in range and also refuses trailing bytes.
  if (Dib.size() != DibSize)
    throw EPictureError("bitmap size is [" + std::to_string(Dib.size()) + "] bytes, expected [" +
                        std::to_string(DibSize) + "]");
  for (std::size_t i = 0; i < StandardColours.size(); ++i) {
    const std::size_t at = DibHeaderSize + 4 * i;
    const TRgb colour{Dib[at + 2], Dib[at + 1], Dib[at]};
    if (colour != StandardColours[i] || Dib[at + 3] != 0)
      throw EPictureError("bitmap colour [" + std::to_string(i) + "] is not the standard table's");
  }
  TPicture picture;
  const std::size_t pixels = DibHeaderSize + DibColourTableSize;
  for (int row = 0; row < PictureSize; ++row)
    for (int x = 0; x < PictureSize; ++x) {
      // Pixels begin at byte 40 + 64 = 104. In stored row 0, x = 5 reads byte 106 and takes its
      // low half, and the pixel lands in picture row 23.
      const std::uint8_t pair = Dib[pixels + row * DibRowSize + x / 2];
      // Half a byte is always 0 to 15, so the cast to TColour below cannot leave the table.
      const int index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
      picture.Set(x, PictureSize - 1 - row, static_cast<TColour>(index));
    }
  return picture;
}

std::vector<std::uint8_t> BmpFile(std::span<const std::uint8_t> Dib) {
  std::vector<std::uint8_t> out;
  out.reserve(BmpFileHeaderSize + Dib.size());
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(BmpFileHeaderSize + Dib.size()));
  PutU32(out, 0); // reserved
  // Offset of the first pixel from the start of the file: 14 + 40 + 64 = 118.
  PutU32(out, static_cast<std::uint32_t>(BmpFileHeaderSize + DibHeaderSize + DibColourTableSize));
  out.insert(out.end(), Dib.begin(), Dib.end());
  return out;
}

std::string RenderTerminal(const TPicture& Picture, std::string_view Indent) {
  auto rgb = [](TColour Colour) {
    const TRgb& c = StandardColours[Colour];
    return std::to_string(c.R) + ";" + std::to_string(c.G) + ";" + std::to_string(c.B);
  };
  std::string out;
  // Each text line covers two pixel rows; y + 1 stays inside because PictureSize is even.
  for (int y = 0; y < PictureSize; y += 2) {
    out += Indent;
    // Starts over on each line because the reset at the line's end drops both colours. No colour
    // equals -1, so the first pixel always sets both.
    int front = -1, back = -1; // colours in effect on this line; -1 for none yet
    for (int x = 0; x < PictureSize; ++x) {
      const TColour upper = Picture.At(x, y), lower = Picture.At(x, y + 1);
      if (upper != front)
        out += "\x1b[38;2;" + rgb(upper) + "m";
      if (lower != back)
        out += "\x1b[48;2;" + rgb(lower) + "m";
      front = upper;
      back = lower;
      // The upper half block shows the front colour above and the background colour below, which
      // is how one character carries two pixels.
      out += "\u2580";
    }
    out += "\x1b[0m\n";
  }
  return out;
}

} // namespace frame
