// Named resources carried by a module: constant blobs (palette pictures and the like) compiled
// into the module and found by name while it is loaded. A resource is plain constant data, so a
// module's resource list needs no code to run before it can be read.
#pragma once

#include <quorvel/rtl/Export.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace rtl {

// The kinds of resource a module carries; the numbers are fixed, since modules built at
// different times must agree on them.
enum class TResourceType : std::uint16_t {
  Bitmap = 2, // a device-independent bitmap: its info header, colour table and pixels
};

// One resource of a module, defined as constant data in the module itself.
struct TResource {
  std::string_view Name;              // upper-case identifier, e.g. "TQVIBFINDPANEL"
  TResourceType Type;                 // what Data holds
  std::span<const std::uint8_t> Data; // the resource's bytes, owned by the module's image
};

// The resource of kind Type called Name in Resources, or null when there is none. Name is
// matched in upper case, as resource names are identifiers stored in upper case, so
// "TQVIBFindPanel" finds "TQVIBFINDPANEL". The answer lives as long as the module that owns
// Resources stays loaded.
QV_RTL_EXPORT const TResource* FindResource(std::span<const TResource> Resources,
                                            TResourceType Type, std::string_view Name);

} // namespace rtl
