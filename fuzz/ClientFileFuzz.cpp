// The client data set file reader: any bytes either load or are refused with a platform error
// that leaves the data set as it was; a file that loads saves and loads again to the same
// records, bit for bit. With the first byte odd, every section's checksum is recomputed first,
// so that mutations get past the checks into the parsers behind them.
#include <quorvel/clientdata/ClientDataSet.h>
#include <quorvel/rtl/Exception.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t HeaderBytes = 8 + 4; // the magic and the format version

void Check(bool Holds) {
  if (!Holds)
    std::abort();
}

uint32_t Little32(const uint8_t* P) noexcept {
  return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24;
}

// Rewrites each whole section's checksum: kind, length and payload, as the writer computes it.
void FixChecksums(std::vector<uint8_t>& File) {
  for (size_t pos = HeaderBytes; File.size() - pos >= 5 && pos < File.size();) {
    const uint32_t length = Little32(&File[pos + 1]);
    if (File.size() - pos - 5 < size_t{length} + 4)
      return;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0L, &File[pos], static_cast<uInt>(5 + size_t{length})));
    for (int i = 0; i < 4; ++i)
      File[pos + 5 + length + i] = static_cast<uint8_t>(crc >> (8 * i));
    pos += 5 + size_t{length} + 4;
  }
}

// A value as it reads back: its type, and for a floating-point value its exact bits, so that
// a NaN, which equals nothing, still equals itself.
struct TReadValue {
  rtl::Variant Value;
  bool operator==(const TReadValue& Other) const {
    const rtl::TVarType type = Value.VarType();
    if (type != Other.Value.VarType())
      return false;
    if (type == rtl::TVarType::Double || type == rtl::TVarType::DateTime) {
      const bool real = type == rtl::TVarType::Double;
      const double a = real ? Value.AsDouble() : Value.AsDateTime();
      const double b = real ? Other.Value.AsDouble() : Other.Value.AsDateTime();
      return std::memcmp(&a, &b, sizeof a) == 0;
    }
    return Value == Other.Value;
  }
};

std::vector<std::vector<TReadValue>> Records(db::TDataSet& Set) {
  std::vector<std::vector<TReadValue>> records;
  for (Set.First(); !Set.Eof(); Set.Next()) {
    records.emplace_back();
    for (int f = 0; f < Set.FieldCount(); ++f)
      records.back().push_back({Set.Fields(f).Value()});
  }
  return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0)
    return 0;
  std::vector<uint8_t> file(Data + 1, Data + Size);
  if (Data[0] & 1)
    FixChecksums(file);
  const std::string path = "/dev/shm/qv-fuzz-" + std::to_string(::getpid()) + ".cds";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  cds::TClientDataSet set(nullptr);
  set.FieldDefs().Add("KEPT", db::TFieldType::ftString, 10);
  set.CreateDataSet();
  set.Append();
  set.Fields(0).SetValue("still here");
  set.Post();
  try {
    set.LoadFromFile(path);
  } catch (const rtl::Exception&) {
    // A refused file leaves the data set as it was.
    Check(set.Active() && set.FieldCount() == 1 && set.RecordCount() == 1);
    set.First();
    Check(set.Fields(0).Value() == rtl::Variant("still here"));
    ::unlink(path.c_str());
    return 0;
  }
  // What loaded saves and loads again unchanged.
  const auto loaded = Records(set);
  set.SaveToFile(path);
  cds::TClientDataSet again(nullptr);
  again.LoadFromFile(path);
  Check(Records(again) == loaded);
  ::unlink(path.c_str());
  return 0;
}
