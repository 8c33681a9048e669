// The component palette: named pages of component classes that modules register at design
// time through RegisterComponents. Pages keep the order in which they were first used, each
// page its classes in the order they were registered, so components of several modules share
// one page. The palette exists while the vcl unit is up: its start-up opens an empty palette,
// its clean-up drops it, and a module's classes leave the palette when the module is unloaded.
#pragma once

#include <quorvel/vcl/Export.h>

#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/Module.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// One page of the palette, as PalettePages answers it.
struct TPalettePage {
  std::string Name;                    // the page name as first registered
  std::vector<rtl::TClassRef> Classes; // component classes in registration order
};

// Puts Classes, in their order, at the end of the palette page Page, making the page first
// when no class was registered on it yet. Page names are compared without case. A class
// already on the palette stays where it is. Raises EComponentError, registering none of
// Classes, when the palette is not up (the vcl unit is not started), Page is empty, or an
// entry is null or no component class; the message names the page and the class or position.
QV_VCL_EXPORT void RegisterComponents(std::string_view Page,
                                      std::span<const rtl::TClassRef> Classes);
inline void RegisterComponents(std::string_view Page,
                               std::initializer_list<rtl::TClassRef> Classes) {
  RegisterComponents(Page, std::span<const rtl::TClassRef>(Classes.begin(), Classes.size()));
}

// A copy of the palette's pages in the order they were first used; empty when the palette is
// not up.
QV_VCL_EXPORT std::vector<TPalettePage> PalettePages();
// True while the palette is up.
QV_VCL_EXPORT bool PaletteStarted() noexcept;

// The vcl library's unit. Its start-up opens an empty palette and asks to be told of module
// unloading; its clean-up drops the palette. Listed in the table of every module using vcl.
QV_VCL_EXPORT extern const rtl::TUnit VclUnit;

} // namespace vcl
