// Text conversions of every field type: any text (or any variant) into a field of any type and
// size either converts or is refused with a platform error; a value a field took converts to
// its text and back to the same value.
#include "FuzzInput.h"

#include <quorvel/db/DataSet.h>
#include <quorvel/db/Field.h>
#include <quorvel/rtl/Exception.h>

#include <cstdlib>

namespace {

// A data set that only lends fields their owner; it never opens.
class TNoRecords : public db::TDataSet {
public:
  TNoRecords() : db::TDataSet(nullptr) {}

protected:
  void InternalOpen() override {}
  void InternalClose() override {}
  bool InternalFirst() override { return false; }
  bool InternalLast() override { return false; }
  bool InternalNext() override { return false; }
  bool InternalPrior() override { return false; }
  int64_t InternalRecNo() override { return 0; }
  int64_t InternalRecordCount() override { return 0; }
  rtl::Variant InternalGetValue(int) const override { return rtl::Null(); }
  db::TBookmark InternalGetBookmark() override { return db::TBookmark(); }
  bool InternalGotoBookmark(const db::TBookmark&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qvfuzz::TInput in(Data, Size);
  const auto type =
      static_cast<db::TFieldType>(1 + in.Byte() % static_cast<int>(db::TFieldType::ftBlob));
  const int size = in.Byte() % 40;
  const bool asText = (in.Byte() & 1) != 0;
  const rtl::Variant value = asText ? rtl::Variant(std::string(in.Rest())) : in.Value();
  static TNoRecords owner;
  const db::TFieldDef def{"F", type, size, false};
  const db::TField field(owner, 0, def);
  rtl::Variant taken;
  try {
    taken = field.Coerce(value);
  } catch (const rtl::Exception& e) {
    if (e.Message().size() > 4096)
      std::abort(); // a message carries a bounded prefix of the value
    return 0;
  }
  if (taken.IsNull() || taken.VarType() == rtl::TVarType::Double ||
      taken.VarType() == rtl::TVarType::DateTime)
    return 0; // doubles and dates print rounded: their text is no exact round trip
  // The value's own text converts back to the same value.
  try {
    if (!(field.Coerce(rtl::Variant(taken.AsString())) == taken))
      std::abort();
  } catch (const rtl::Exception&) {
    std::abort();
  }
  return 0;
}
