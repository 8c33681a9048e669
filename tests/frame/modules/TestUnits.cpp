// The journalling units of the tiny test modules.
#include "TestUnits.h"

namespace qvtest {

namespace {
void StartA() {
  Journal().push_back("+A");
}
void CloseA() {
  Journal().push_back("-A");
}
void StartB() {
  Journal().push_back("+B");
}
void CloseB() {
  Journal().push_back("-B");
}
void StartC() {
  Journal().push_back("+C");
}
void CloseC() {
  Journal().push_back("-C");
}
// Throws before anything is journalled, so a refused start leaves no "+Refuses" entry.
void Refuse() {
  throw ERefused("unit [Refuses] refuses to start");
}
void CloseRefuses() {
  Journal().push_back("-Refuses");
}
} // namespace

// The static is built on the first call, so units can journal however early they start.
std::vector<std::string>& Journal() {
  static std::vector<std::string> Entries;
  return Entries;
}

void ClearJournal() {
  Journal().clear();
}

// Defined here, outside the class, which puts the class's vtable and type information in this one
// library.
ERefused::~ERefused() = default;

constinit const rtl::TUnit UnitA{"A", &StartA, &CloseA};
constinit const rtl::TUnit UnitB{"B", &StartB, &CloseB};
constinit const rtl::TUnit UnitC{"C", &StartC, &CloseC};
constinit const rtl::TUnit UnitRefuses{"Refuses", &Refuse, &CloseRefuses};

} // namespace qvtest
