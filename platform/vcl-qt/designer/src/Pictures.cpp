// Palette pictures decoded into Qt images.
#include "Pictures.h"

#include <quorvel/frame/Picture.h>
#include <quorvel/rtl/Module.h>

#include <QImage>

namespace qvdesigner {

// Finds the bitmap resource by class name in the class's module, decodes it to colour indices and
// paints them one by one. A missing picture returns early without raising, so a caller's catch
// sees decoding failures only.
QPixmap PalettePicture(rtl::TClassRef Class) {
  const rtl::TModule* module = rtl::FindModuleOf(Class);
  const rtl::TResource* resource =
      module != nullptr ? module->FindResource(rtl::TResourceType::Bitmap, Class->Name) : nullptr;
  if (resource == nullptr)
    return {};
  const frame::TPicture picture = frame::DecodeDib(resource->Data);
  // RGB32 stores colours directly, so setPixel takes the qRgb value without a colour table.
  QImage image(frame::PictureSize, frame::PictureSize, QImage::Format_RGB32);
  for (int y = 0; y < frame::PictureSize; ++y)
    for (int x = 0; x < frame::PictureSize; ++x) {
      const frame::TRgb rgb = frame::StandardColours[picture.At(x, y)];
      image.setPixel(x, y, qRgb(rgb.R, rgb.G, rgb.B));
    }
  return QPixmap::fromImage(image);
}

} // namespace qvdesigner
