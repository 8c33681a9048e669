// One tiny test module, chosen at build time by QVTEST_MODULE: a good one (First, Second,
// Refusing) or one the loader must refuse (NoEntry, NoInitialize, NullTable, OtherFormat,
// NoUnits, MissingRequired). Each good module's own unit journals "+<name>" and "-<name>".
#include "TestUnits.h"

#define QVTEST_IS(Kind) (QVTEST_MODULE == QVTEST_##Kind)
#define QVTEST_First 1
#define QVTEST_Second 2
#define QVTEST_Refusing 3
#define QVTEST_NoEntry 4
#define QVTEST_NoInitialize 5
#define QVTEST_NullTable 6
#define QVTEST_OtherFormat 7
#define QVTEST_NoUnits 8
#define QVTEST_MissingRequired 9

namespace {

[[maybe_unused]] constexpr std::string_view Name = QVTEST_NAME;

void StartOwn() {
  qvtest::Journal().emplace_back("+" QVTEST_NAME);
}
void CloseOwn() {
  qvtest::Journal().emplace_back("-" QVTEST_NAME);
}

[[maybe_unused]] constinit const rtl::TUnit OwnUnit{Name, &StartOwn, &CloseOwn};

#if QVTEST_IS(MissingRequired)
[[maybe_unused]] constexpr std::string_view Requires[] = {"qvtest_units", "qvtest_absent"};
#else
[[maybe_unused]] constexpr std::string_view Requires[] = {"qvtest_units"};
#endif

#if QVTEST_IS(Second)
[[maybe_unused]] const rtl::TUnit* const Units[] = {&qvtest::UnitA, &qvtest::UnitB, &qvtest::UnitC,
                                                    &OwnUnit};
#elif QVTEST_IS(Refusing)
[[maybe_unused]] const rtl::TUnit* const Units[] = {&qvtest::UnitA, &qvtest::UnitRefuses,
                                                    &qvtest::UnitC, &OwnUnit};
#else
[[maybe_unused]] const rtl::TUnit* const Units[] = {&qvtest::UnitA, &qvtest::UnitB, &OwnUnit};
#endif

[[maybe_unused]] constinit const rtl::TModuleTable Table {
#if QVTEST_IS(OtherFormat)
  99,
#else
  rtl::ModuleTableFormat,
#endif
      Name, "Runtime test module", {1, 14, 0, 0}, {1, 14, 0, 0}, rtl::mfDesignTime | rtl::mfRunTime,
      Requires,
#if QVTEST_IS(NoUnits)
      {},
#else
      Units,
#endif
      {}, nullptr
};

} // namespace

#if QVTEST_IS(NoEntry)
// Linked against First, whose entry points the loader must not take for this module's.
extern "C" QVTEST_EXPORT int QvTestNothingHere() {
  return 0;
}
#elif QVTEST_IS(NoInitialize)
extern "C" QVTEST_EXPORT const rtl::TModuleTable* QvModuleTable() {
  return &Table;
}
extern "C" QVTEST_EXPORT void Finalize() {
  rtl::FinalizeUnits(Table);
}
#elif QVTEST_IS(NullTable)
extern "C" QVTEST_EXPORT const rtl::TModuleTable* QvModuleTable() {
  return nullptr;
}
extern "C" QVTEST_EXPORT void Initialize() {}
extern "C" QVTEST_EXPORT void Finalize() {}
#else
QV_MODULE_ENTRY_POINTS(QVTEST_EXPORT, Table)
#endif
