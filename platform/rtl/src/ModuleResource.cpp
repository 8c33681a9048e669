// Lookup of a module's named resources.
#include <quorvel/rtl/Resource.h>

#include <quorvel/rtl/Strings.h>

#include <string>

namespace rtl {

// Upper-cases the wanted name's ASCII letters once, then answers the first entry of that type
// whose stored name matches exactly, or null if none does.
const TResource* FindResource(std::span<const TResource> Resources, TResourceType Type,
                              std::string_view Name) {
  const std::string wanted = AsciiUpperCase(Name);
  for (const TResource& resource : Resources)
    if (resource.Type == Type && resource.Name == wanted)
      return &resource;
  return nullptr;
}

} // namespace rtl
