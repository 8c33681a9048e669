// ICU's common library, loaded on the first text operation that needs it instead of with rtl.
//
// Why: libicuuc brings its 30 MiB data library, and a process that links it maps and relocates
// both at every start, whether or not it ever folds a letter outside ASCII (a search, --help).
// The text operations answer ASCII themselves and reach ICU only past it.
//
// How: the table holds a pointer per ICU function rtl calls, typed from ICU's own headers; the
// names carry ICU's version suffix as the headers rename them. The library is the soname of
// the ICU the tree was built with, opened with the loader's usual search and kept for the life
// of the process.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace rtl {

// Every ICU function rtl calls. A new call is added here first.
#define QV_ICU_FUNCTIONS(X)                                                                        \
  X(u_charType)                                                                                    \
  X(u_getIntPropertyValue)                                                                         \
  X(u_strFoldCase)                                                                                 \
  X(u_strFromUTF8WithSub)                                                                          \
  X(u_strToUTF8)

struct TIcu {
#define QV_ICU_POINTER(Name) decltype(&::Name) Name = nullptr;
  QV_ICU_FUNCTIONS(QV_ICU_POINTER)
#undef QV_ICU_POINTER
};

// The table, loading the library on the first call. Raises rtl::Exception naming the library
// when it cannot be loaded or lacks a function; the next call tries again.
const TIcu& Icu();

} // namespace rtl
