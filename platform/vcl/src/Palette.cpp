// The component palette's pages and the vcl unit that brings the palette up and down. The
// palette is held in a function-local slot that the unit's start-up fills and its clean-up
// empties, so that loading vcl creates nothing.
#include <quorvel/vcl/Palette.h>

#include <quorvel/vcl/Component.h>

#include <quorvel/rtl/Message.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <optional>

namespace vcl {

namespace {

struct TPaletteState {
  std::vector<TPalettePage> Pages; // in the order they were first used
};

std::optional<TPaletteState>& Palette() {
  static std::optional<TPaletteState> State;
  return State;
}

bool OnPalette(const TPaletteState& State, rtl::TClassRef Class) {
  return std::any_of(State.Pages.begin(), State.Pages.end(), [&](const TPalettePage& Page) {
    return std::find(Page.Classes.begin(), Page.Classes.end(), Class) != Page.Classes.end();
  });
}

// Drops the classes whose metaclass lies in Module, and the pages left empty by it.
void DropModuleClasses(const rtl::TModule& Module) {
  if (!Palette())
    return;
  auto& pages = Palette()->Pages;
  for (TPalettePage& page : pages)
    std::erase_if(page.Classes, [&](rtl::TClassRef Class) { return Module.Contains(Class); });
  std::erase_if(pages, [](const TPalettePage& Page) { return Page.Classes.empty(); });
}

void StartVcl() {
  Palette().emplace();
  rtl::AddModuleUnloadProc(&DropModuleClasses);
}

void CloseVcl() {
  rtl::RemoveModuleUnloadProc(&DropModuleClasses);
  Palette().reset();
}

} // namespace

constinit const rtl::TUnit VclUnit{"vcl", &StartVcl, &CloseVcl};

void RegisterComponents(std::string_view Page, std::span<const rtl::TClassRef> Classes) {
  const std::string page(Page);
  if (!Palette())
    throw EComponentError("the palette is not started: cannot register on page " +
                          rtl::Quoted(page));
  if (page.empty())
    throw EComponentError("cannot register components on a page with no name");
  for (std::size_t i = 0; i < Classes.size(); ++i) {
    if (Classes[i] == nullptr)
      throw EComponentError("no class at position [" + std::to_string(i) + "] for palette page " +
                            rtl::Quoted(page));
    if (!Classes[i]->InheritsFrom(TComponent::ClassInfo()))
      throw EComponentError("class " + rtl::Quoted(Classes[i]->Name) +
                            " is no component class: cannot register it on page " +
                            rtl::Quoted(page));
  }

  auto& pages = Palette()->Pages;
  auto found = std::find_if(pages.begin(), pages.end(),
                            [&](const TPalettePage& P) { return rtl::SameText(P.Name, page); });
  TPalettePage* target = nullptr; // made only when a class is new to the palette
  if (found != pages.end())
    target = &*found;
  for (rtl::TClassRef Class : Classes) {
    if (OnPalette(*Palette(), Class))
      continue;
    if (target == nullptr)
      target = &pages.emplace_back(TPalettePage{page, {}});
    target->Classes.push_back(Class);
  }
}

std::vector<TPalettePage> PalettePages() {
  if (!Palette())
    return {};
  return Palette()->Pages;
}

bool PaletteStarted() noexcept {
  return Palette().has_value();
}

} // namespace vcl
