// The palette pictures' text art: reading the shapes, drawing them, and composing each
// module's panel and dialog picture from the shared shapes and the module's label.
#include <quorvel/frame/Picture.h>

#include <quorvel/rtl/Message.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace frame {

namespace {

// The pixel a text-art character stands for, or nothing for a character that is no pixel.
bool PixelOf(char Character, std::int8_t& Pixel) {
  // A letter's position here becomes its colour value, k giving 0 and w giving 15, so reordering
  // the string recolours every picture source.
  static constexpr std::string_view Codes = "kmeonptsgrlybfaw"; // in the table's order
  if (Character == '.') {
    Pixel = TShape::Transparent;
    return true;
  }
  if (Character == '#') {
    Pixel = TShape::Ink;
    return true;
  }
  const std::size_t index = Codes.find(Character);
  if (index == std::string_view::npos)
    return false;
  Pixel = static_cast<std::int8_t>(index);
  return true;
}

// Reads a whole file, or raises EPictureError naming it.
std::string ReadFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in)
    throw EPictureError("cannot read picture source " + rtl::Quoted(FileName));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the first shape of that name as a reference into Shapes, valid only as long as that
// vector lives.
const TShape& Only(const std::vector<TShape>& Shapes, std::string_view Name,
                   const std::string& FileName) {
  auto found = std::find_if(Shapes.begin(), Shapes.end(),
                            [&](const TShape& Shape) { return Shape.Name == Name; });
  if (found == Shapes.end())
    throw EPictureError("no shape " + rtl::Quoted(Name) + " in " + rtl::Quoted(FileName));
  return *found;
}

// Draws Label's letters one pixel apart, the last one pixel from the right edge and the
// letters' bottom row one pixel above the bottom edge.
void DrawLabel(TPicture& Picture, const TPictureArt& Art, std::string_view Label) {
  // The first pass finds and measures every letter before anything is drawn, so a label that is
  // refused leaves Picture untouched. The pointers refer into Art.Letters.
  std::vector<const TShape*> letters;
  int width = 0;
  for (char letter : Label) {
    auto found = std::find_if(Art.Letters.begin(), Art.Letters.end(), [&](const TShape& Shape) {
      return Shape.Name.size() == 1 && Shape.Name[0] == letter;
    });
    if (found == Art.Letters.end())
      throw EPictureError("no letter shape for " + rtl::Quoted(std::string_view(&letter, 1)) +
                          " of label " + rtl::Quoted(Label));
    // Each letter after the first brings a one-pixel gap: three letters 5 wide give 5 + 6 + 6 =
    // 17.
    width += (letters.empty() ? 0 : 1) + found->Width;
    letters.push_back(&*found);
  }
  // The 2 keeps one free column at each side.
  if (width > PictureSize - 2)
    throw EPictureError("label " + rtl::Quoted(Label) + " is [" + std::to_string(width) +
                        "] pixels wide, more than the picture holds");
  // With a width of 17 the letters start at PictureSize - 18 and end at PictureSize - 2, leaving
  // the last column free.
  int x = PictureSize - 1 - width;
  for (const TShape* letter : letters) {
    Draw(Picture, *letter, x, PictureSize - 1 - letter->Height, clNavy);
    x += letter->Width + 1;
  }
}

} // namespace

// A header opens a shape and each later row is appended to the newest one, whose first row fixes
// the width. Blank lines and lines starting with ; are skipped even between rows, so they do not
// end a shape. Text without headers or rows gives an empty list.
std::vector<TShape> ReadShapes(std::string_view Text, std::string_view FileName) {
  std::vector<TShape> shapes;
  std::istringstream in{std::string(Text)};
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& What) {
    throw EPictureError("picture source " + rtl::Quoted(FileName) + " line [" +
                        std::to_string(lineNo) + "]: " + What);
  };
  // Checks only the newest shape, so it runs before each header adds another and once more after
  // the last line. Its error carries the number of the line reached by then, not that of the empty
  // shape's header.
  auto finish = [&] {
    if (!shapes.empty() && shapes.back().Height == 0)
      fail("shape " + rtl::Quoted(shapes.back().Name) + " has no rows");
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // ReadFile opens files in binary mode, so a CR LF ending leaves the CR here, where it would
    // count as an unknown pixel or hide a header's closing bracket.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == ';')
      continue;
    if (line.front() == '[') {
      // The shortest header is [a], three characters; [] has no name and is refused.
      if (line.size() < 3 || line.back() != ']')
        fail("malformed shape header " + rtl::Quoted(line));
      finish();
      shapes.push_back(TShape{line.substr(1, line.size() - 2), 0, 0, {}});
      continue;
    }
    if (shapes.empty())
      fail("a row of pixels before any [shape] header");
    TShape& shape = shapes.back();
    // A height of 0 means no row has set the width yet, so the first row may have any length.
    if (shape.Height > 0 && static_cast<int>(line.size()) != shape.Width)
      fail("row of [" + std::to_string(line.size()) + "] pixels in shape " +
           rtl::Quoted(shape.Name) + ", whose rows have [" + std::to_string(shape.Width) + "]");
    for (std::size_t column = 0; column < line.size(); ++column) {
      std::int8_t pixel = 0;
      if (!PixelOf(line[column], pixel))
        fail("unknown pixel " + rtl::Quoted(std::string_view(&line[column], 1)) + " at column [" +
             std::to_string(column + 1) + "]");
      shape.Pixels.push_back(pixel);
    }
    shape.Width = static_cast<int>(line.size());
    ++shape.Height;
  }
  finish();
  return shapes;
}

void Draw(TPicture& Picture, const TShape& Shape, int X, int Y, TColour InkColour) {
  for (int y = 0; y < Shape.Height; ++y)
    for (int x = 0; x < Shape.Width; ++x) {
      // Pixels are stored row by row: in a shape 4 wide, column 1 of row 2 is element 9.
      const std::int8_t pixel = Shape.Pixels[y * Shape.Width + x];
      if (pixel == TShape::Transparent)
        continue;
      Picture.Set(X + x, Y + y, pixel == TShape::Ink ? InkColour : static_cast<TColour>(pixel));
    }
}

TPictureArt ReadPictureArt(const std::string& Folder) {
  TPictureArt art;
  const std::string binoculars = Folder + "/binoculars.txt";
  const std::string window = Folder + "/window.txt";
  const std::string letters = Folder + "/letters.txt";
  // Only returns a reference into the temporary list, which lasts until the end of this statement;
  // the assignment copies the shape out in time.
  art.Binoculars = Only(ReadShapes(ReadFile(binoculars), binoculars), "binoculars", binoculars);
  art.Window = Only(ReadShapes(ReadFile(window), window), "window", window);
  art.Letters = ReadShapes(ReadFile(letters), letters);
  return art;
}

TPicture ComposePanel(const TPictureArt& Art, std::string_view Label) {
  TPicture picture(clSilver);
  // Multiplying before dividing matters in integers, since 2 / 3 alone would be 0.
  const int upperTwoThirds = PictureSize * 2 / 3;
  Draw(picture, Art.Binoculars, (PictureSize - Art.Binoculars.Width) / 2,
       (upperTwoThirds - Art.Binoculars.Height) / 2);
  DrawLabel(picture, Art, Label);
  return picture;
}

TPicture ComposeDialog(const TPictureArt& Art, std::string_view Label) {
  TPicture picture(clSilver);
  Draw(picture, Art.Window, 0, 0);
  // The client area is the box around the window's white pixels.
  int left = Art.Window.Width, top = Art.Window.Height, right = -1, bottom = -1;
  // The box starts inside out, so the first white pixel sets all four sides and later ones can
  // only widen it. Without any, right stays -1, which the check below relies on.
  for (int y = 0; y < Art.Window.Height; ++y)
    for (int x = 0; x < Art.Window.Width; ++x)
      if (Art.Window.Pixels[y * Art.Window.Width + x] == clWhite) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0)
    throw EPictureError("shape " + rtl::Quoted(Art.Window.Name) + " has no white client area");
  // Both edges are inclusive, hence the + 1: white columns 2 to 21 are 20 wide, and binoculars 16
  // wide start at 2 + 4 / 2 = 4.
  Draw(picture, Art.Binoculars, left + (right - left + 1 - Art.Binoculars.Width) / 2,
       top + (bottom - top + 1 - Art.Binoculars.Height) / 2);
  // Drawn last, so the letters lie over the window and the binoculars wherever they meet.
  DrawLabel(picture, Art, Label);
  return picture;
}

} // namespace frame
