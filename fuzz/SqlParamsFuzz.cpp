// The SQL parameter scanner: any statement text parses into parameters without escaping
// anything but platform errors, every parameter has a name, and the same text parses the same
// way twice.
#include <quorvel/interbase/IBQuery.h>

#include <quorvel/rtl/Exception.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string sql(reinterpret_cast<const char*>(Data), Size);
  ib::TIBQuery query(nullptr);
  try {
    query.SetSQL(sql);
  } catch (const rtl::Exception&) {
    return 0;
  }
  const int count = query.Params().Count();
  for (int i = 0; i < count; ++i)
    if (query.Params().Items(i).Name.empty())
      std::abort();
  query.SetSQL(std::string());
  query.SetSQL(sql);
  if (query.Params().Count() != count)
    std::abort();
  return 0;
}
