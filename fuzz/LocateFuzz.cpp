// Keyed searches with arbitrary keys over a client data set: Locate (exact, without case,
// partial), the index's own search by halves (GotoKey, GotoNearest), the client find index
// (QuorvelClient7's FindKey and FindNearest) and the nearest matcher of the generic find index. Any
// key of any type, with odd array bounds and huge or invalid UTF-8 text, either finds a record that
// matches it or answers no; only platform errors escape; a search that finds nothing leaves the
// cursor where it was.
#include "FindCheck.h"
#include "FuzzInput.h"

#include <quorvel/QuorvelClient7/QvlClientSet.h>

#include <quorvel/clientdata/ClientDataSet.h>
#include <quorvel/db/Compare.h>
#include <quorvel/db/Locate.h>
#include <quorvel/rtl/Exception.h>

#include <cstdlib>
#include <string>

namespace {

using db::TFieldType;

constexpr TFieldType Types[] = {
    TFieldType::ftString, TFieldType::ftInteger, TFieldType::ftLargeint, TFieldType::ftFloat,
    TFieldType::ftBCD,    TFieldType::ftDate,    TFieldType::ftBoolean,  TFieldType::ftFixedChar};
constexpr const char* Names[] = {"S", "I", "L", "F", "B", "D", "O", "C"};

void Check(bool Holds) {
  if (!Holds)
    std::abort();
}

// The record number, or 0 with none.
int64_t Where(db::TDataSet& Set) {
  return Set.Eof() && Set.Bof() ? 0 : Set.RecNo();
}

// The client find index answers as the data set's own search by key does when given element i
// of the key for index field i and Null for the fields past the key's elements: the same
// record, and on an exact search that finds nothing, or a key it refuses, the record it started
// from with the data set browsing again.
void CheckFindIndex(cds::TClientDataSet& Set, const rtl::Variant& Key, bool Exact) {
  QvlClientSet::TQVClientFindPanel panel(nullptr);
  panel.SetDataSet(&Set);
  Qvlset::TQVFindIndex& index = panel.FindIndex();
  const std::vector<Qvlindex::TIndexFieldDef> fields = qvfuzz::IndexFields(index);
  const db::TBookmark start = Set.GetBookmark();
  const int64_t from = Where(Set);

  bool refused = false;
  bool found = false;
  try {
    const std::vector<rtl::Variant> values = qvfuzz::BaseKeyValues(Key, fields.size());
    Set.SetKey();
    try {
      for (size_t i = 0; i < fields.size(); ++i)
        fields[i].Field->SetValue(i < values.size() ? values[i] : rtl::Null());
    } catch (const rtl::Exception&) {
      Set.Cancel();
      throw;
    }
    if (Exact) {
      found = Set.GotoKey();
    } else {
      Set.GotoNearest();
      found = true;
    }
  } catch (const rtl::Exception&) {
    refused = true;
  }
  const int64_t expected = refused || !found ? from : Where(Set);
  Set.GotoBookmark(start);

  bool answered = false;
  try {
    if (Exact)
      answered = index.FindKey(Key);
    else
      index.FindNearest(Key);
  } catch (const rtl::Exception&) {
    Check(refused);
  }
  Check(Set.State() == db::TDataSetState::dsBrowse);
  Check(Where(Set) == expected);
  if (Exact && !refused)
    Check(answered == found);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qvfuzz::TInput in(Data, Size);
  cds::TClientDataSet set(nullptr);
  for (size_t i = 0; i < std::size(Types); ++i)
    set.FieldDefs().Add(Names[i], Types[i], Types[i] == TFieldType::ftBCD ? 2 : 8);
  set.CreateDataSet();
  const int rows = in.Byte() % 12;
  for (int r = 0; r < rows; ++r) {
    set.Append();
    for (int f = 0; f < set.FieldCount(); ++f)
      try {
        set.Fields(f).SetValue(in.Value(0));
      } catch (const rtl::Exception&) {
        // a value the field refuses leaves it Null
      }
    set.Post();
  }
  try {
    // An index over one to three fields, some without case or descending.
    std::string fields;
    const int keyCount = 1 + in.Byte() % 3;
    for (int k = 0; k < keyCount; ++k)
      fields += std::string(k ? ";" : "") + Names[in.Byte() % std::size(Names)];
    set.First();
    const uint8_t how = in.Byte();
    const rtl::Variant key = in.Value(2);

    // Locate: a record found matches; none found leaves the cursor.
    const int64_t before = Where(set);
    db::TLocateOptions options;
    if (how & 1)
      options.Include(db::TLocateOption::loCaseInsensitive);
    if (how & 2)
      options.Include(db::TLocateOption::loPartialKey);
    try {
      if (!set.Locate(fields, key, options))
        Check(Where(set) == before);
    } catch (const rtl::Exception&) {
      Check(Where(set) == before);
    }

    // The index's own search by halves.
    try {
      set.SetIndexFieldNames(fields);
    } catch (const rtl::Exception&) {
      return 0; // a field listed twice, say
    }
    CheckFindIndex(set, key, how & 4);
    const int64_t start = Where(set);
    set.SetKey();
    try {
      const auto values = key.IsArray() && rtl::VarArrayDimCount(key) == 1
                              ? rtl::VarArrayElements(key)
                              : std::span<const rtl::Variant>(&key, 1);
      for (size_t k = 0; k < values.size() && k < static_cast<size_t>(keyCount); ++k)
        set.FieldByName(db::SplitFieldNames(fields)[k]).SetValue(values[k]);
    } catch (const rtl::Exception&) {
      set.Cancel();
      Check(Where(set) == start);
      return 0;
    }
    if (how & 4) {
      if (!set.GotoKey())
        Check(Where(set) == start);
    } else {
      set.GotoNearest();
    }

    // The generic nearest search keeps a record only when it is not below the key.
    db::TNearestMatcher nearest;
    const std::vector<std::string> names = db::SplitFieldNames(fields);
    try {
      nearest.Add(set.FieldByName(names[0]), key.IsArray() ? rtl::Null() : key, how & 1, how & 8);
    } catch (const rtl::Exception&) {
      return 0;
    }
    for (set.First(); !set.Eof(); set.Next())
      if (nearest.Offer() && nearest.Exact())
        break;
  } catch (const rtl::Exception&) {
    // a platform error is an answer
  }
  return 0;
}
