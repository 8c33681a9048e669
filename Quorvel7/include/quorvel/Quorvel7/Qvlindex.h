// The suite's description of a data set's current index: the list of its index fields
// (TQVIndexDefs), and the layers that answer it from a query (TQueryIndex) and from a data
// set's own index (TDataSetIndex). The find index of unit Qvlset builds on them.
#pragma once

#include <quorvel/Quorvel7/Export.h>

#include <quorvel/db/DataSet.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/vcl/Persistent.h>

#include <string>
#include <vector>

namespace Qvlindex {

// One index field, handed out by value.
struct TIndexFieldDef {
  db::TField* Field = nullptr;  // the data set's field; null when the data set has no such field
  std::string FieldName;        // the name the index gives
  bool CaseInsensitive = false; // compared without letter case
  bool Descending = false;      // sorted descending
};

// Raises EDatabaseError naming Position and Def's field name: the data set has no such field.
[[noreturn]] QV_QUORVEL7_EXPORT void NoIndexField(const TIndexFieldDef& Def, int Position);

// The field of Def, the index field at Position; raises as NoIndexField when the data set has
// no such field. Inline: a search asks it once per index field.
inline db::TField& IndexField(const TIndexFieldDef& Def, int Position) {
  if (Def.Field == nullptr)
    NoIndexField(Def, Position);
  return *Def.Field;
}

// True for the field types whose values compare by letter case: the text types.
QV_QUORVEL7_EXPORT bool CaseSensitiveDependent(db::TFieldType DataType) noexcept;

// The list of index fields of one data set's current index. The list follows the data set:
// it is rebuilt when the data set or its index changes (DoAfterDataSetChanged,
// DoAfterIndexChanged), which GetCount and GetItem notice by themselves.
class QV_QUORVEL7_EXPORT TQVIndexDefs : public vcl::TPersistent {
  QV_CLASS(TQVIndexDefs)
public:
  explicit TQVIndexDefs(vcl::TPersistent* Owner) noexcept : Owner_(Owner) {}
  ~TQVIndexDefs() override;

  vcl::TPersistent* Owner() const noexcept { return Owner_; }

  // GetCount and GetItem check the list first, on every call: IsUpdateDataSet, and when it
  // answers false IsUpdateIndex, the list rebuilt where one answers true. A search asks one of
  // them for each index field it takes; inline, an unchanged list costs those two calls and,
  // for GetItem, the copy of one record.

  // The number of index fields, 0 or more.
  int GetCount() {
    CheckCurrent();
    return static_cast<int>(Items_.size());
  }
  // The index field at Index, from 0; raises rtl::EListError naming the position and the
  // count outside [0, GetCount).
  TIndexFieldDef GetItem(int Index) {
    CheckCurrent();
    if (Index < 0 || static_cast<size_t>(Index) >= Items_.size())
      rtl::CheckListIndex(Index, static_cast<long long>(Items_.size()), "Index fields"); // raises
    return Items_[static_cast<size_t>(Index)];
  }

  // Virtual operations in slot order, after TPersistent's.
  virtual db::TDataSet* GetDataSet() const;
  virtual void DoAfterDataSetChanged();
  virtual void DoAfterIndexChanged();
  // The definition of the current index among the data set's index definitions, or null.
  virtual const db::TIndexDef* GetIndexRecord();
  // True when the data set's index changed since the list was built.
  virtual bool IsUpdateIndex() const;
  // True when the data set itself (or its fields) changed since the list was built.
  virtual bool IsUpdateDataSet() const;
  virtual db::TIndexOptions InternalGetOptions();
  virtual std::string InternalGetCaseInsFields();
  virtual std::string InternalGetDescFields();
  virtual std::string InternalGetFieldNames();
  virtual std::string GetSQLStrings();
  virtual std::string GetIndexFieldNames();
  virtual std::string GetIndexName();
  virtual db::TIndexDefs* GetIndexDefs();

protected:
  // Rebuilds the list of index fields from the data set's current index.
  void RebuildFields();

  const db::TDataSet* BuiltFor_ = nullptr; // the data set the list was built for
  uint64_t BuiltVersion_ = 0;              // that data set's layout version then

private:
  // Rebuilds the list when the data set or its index changed since it was built.
  void CheckCurrent() {
    if (IsUpdateDataSet())
      DoAfterDataSetChanged();
    else if (IsUpdateIndex())
      DoAfterIndexChanged();
  }

  vcl::TPersistent* Owner_;           // the panel or component the index serves
  std::vector<TIndexFieldDef> Items_; // the index fields, in key order
};

// The index as a query orders by it: GetSQLStrings answers the ORDER BY list.
class QV_QUORVEL7_EXPORT TQueryIndex : public TQVIndexDefs {
  QV_CLASS(TQueryIndex)
public:
  using TQVIndexDefs::TQVIndexDefs;
  ~TQueryIndex() override;

  // The index fields as an SQL ordering list, identifiers quoted: "NAME" DESC, "ID".
  std::string GetSQLStrings() override;
};

// The index as the data set describes its current index.
class QV_QUORVEL7_EXPORT TDataSetIndex : public TQueryIndex {
  QV_CLASS(TDataSetIndex)
public:
  using TQueryIndex::TQueryIndex;
  ~TDataSetIndex() override;

  // The definition of the index in use (GetIndexRecord), or null.
  const db::TIndexDef* GetDefaultIndexDef() { return GetIndexRecord(); }

  void DoAfterDataSetChanged() override;
  const db::TIndexDef* GetIndexRecord() override;
  bool IsUpdateIndex() const override;
  bool IsUpdateDataSet() const override;
  db::TIndexOptions InternalGetOptions() override;
  std::string InternalGetCaseInsFields() override;
  std::string InternalGetDescFields() override;
  std::string InternalGetFieldNames() override;
  std::string GetIndexFieldNames() override;
  std::string GetIndexName() override;
  db::TIndexDefs* GetIndexDefs() override;
};

} // namespace Qvlindex
