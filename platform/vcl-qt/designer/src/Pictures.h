// The palette pictures as Qt pixmaps, for the widget box.
#pragma once

#include <quorvel/rtl/Class.h>

#include <QPixmap>

namespace qvdesigner {

// The palette picture of Class (its module's bitmap resource named after it), pixel for pixel:
// 24 by 24, each colour index mapped to its colour of the standard table. A null pixmap when
// no loaded module holds the class or the module carries no picture for it; raises
// frame::EPictureError for a resource that is no palette picture.
QPixmap PalettePicture(rtl::TClassRef Class);

} // namespace qvdesigner
