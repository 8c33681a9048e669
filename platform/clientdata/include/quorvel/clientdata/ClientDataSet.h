// Client data sets: data sets whose records live in memory, in the order they were added,
// with any number of indexes kept in key order through every insert, edit and delete. One
// index at a time is current and gives the records their order; a search key (SetKey, then
// assign the key fields' values, then GotoKey or GotoNearest) finds a record on it in
// logarithmic time. Records come from CreateDataSet (empty, from FieldDefs), from any other
// open data set (LoadFromDataSet), or from a file of the format described in FORMAT.md beside
// this library's sources (SaveToFile, LoadFromFile).
//
// Storage is compact: text of up to 12 bytes sits in a 16-byte slot per record, longer text in
// a shared arena, other values at their own width; each index costs 4 bytes per record, and
// the natural order 4 more.
#pragma once

#include <quorvel/clientdata/Export.h>

#include <quorvel/clientdata/ClientFileError.h>
#include <quorvel/db/DataSet.h>

#include <memory>
#include <string>

namespace cds {

struct TClientData; // the records and indexes of an open client data set
class TClientIndex; // one maintained index

class QV_CDS_EXPORT TCustomClientDataSet : public db::TDataSet {
  QV_CLASS(TCustomClientDataSet)
public:
  explicit TCustomClientDataSet(vcl::TComponent* Owner);
  ~TCustomClientDataSet() override;

  // ---- records
  // Opens the data set with no records and the structure of FieldDefs, building every index
  // of IndexDefs. Raises EDatabaseError naming the data set when it is open already, when
  // FieldDefs is empty, or (naming the index too) for an index over a field it lacks; the data
  // set stays closed then.
  void CreateDataSet();
  // Replaces structure and records by those of Source, which must be open: its fields (names,
  // types, sizes, required) and every record in Source's order. Source is walked from its
  // first record and left on the record it was on. The index definitions and the choice of
  // index are kept and must fit the new fields. Raises EDatabaseError for a closed Source or
  // an index that does not fit (naming it), and passes on what Source raises; in every case
  // this data set is left as it was.
  void LoadFromDataSet(db::TDataSet& Source);
  // Removes every record; the structure and the indexes stay. Raises on a closed data set.
  void EmptyDataSet();

  // ---- files (format: FORMAT.md)
  // Writes structure, index definitions, the choice of index and every posted record, in
  // natural order, to FileName; a record being edited is written as it was before the edit.
  // The file is written to a private temporary file beside FileName first and then renamed
  // over it, so that a failure leaves any earlier file whole, a concurrent reader sees the old
  // file or the new one, and nothing planted in the folder is followed; the replaced file's
  // mode and (where permitted) owner stay. Raises EDatabaseError on a closed data set and
  // EClientFileError naming the file when it cannot be written.
  void SaveToFile(const std::string& FileName) const;
  // Replaces structure, index definitions, choice of index and records by those of the file,
  // and opens the data set on its first record. Raises EClientFileError naming the file and,
  // for a damaged or truncated file, the byte where it broke; the data set is then left as it
  // was (open or closed, with its records).
  void LoadFromFile(const std::string& FileName);

  // ---- indexes
  // The index definitions. On an open data set, change them through AddIndex and DeleteIndex;
  // definitions added to the list directly are built when the data set opens next or when
  // IndexName chooses them.
  db::TIndexDefs& IndexDefs() noexcept { return IndexDefs_; }
  // Defines an index over Fields ("A;B") and, on an open data set, builds it at once.
  // Options: ixCaseInsensitive (text by Unicode case folding), ixDescending (every field high
  // to low), ixUnique/ixPrimary (no two records with equal keys, Null equal to Null);
  // DescFields and CaseInsFields name single fields for the same effects. Raises
  // EDatabaseError naming the index for an empty or repeated name and, on an open data set,
  // for no or unknown fields, an expression index, or (unique) records whose keys already
  // repeat, naming the key; nothing changes then. A closed data set checks the index when it
  // opens.
  void AddIndex(const std::string& Name, const std::string& Fields, db::TIndexOptions Options = {},
                const std::string& DescFields = {}, const std::string& CaseInsFields = {});
  // Removes the index called Name; when it was current the records fall back to natural
  // order. Raises EDatabaseError naming it when there is none.
  void DeleteIndex(const std::string& Name);
  // The defined index that gives the records their order; empty when none does.
  const std::string& IndexName() const noexcept { return IndexName_; }
  // Makes the index called Value current (empty: natural order) and clears IndexFieldNames.
  // An edit in progress is posted first; the current record stays current. Raises
  // EDatabaseError naming the index when there is no such definition, or when building it
  // fails; the current index is unchanged then.
  void SetIndexName(const std::string& Value);
  // The fields ("A;B") of the ascending, case-sensitive index that gives the records their
  // order when no defined index does; empty for none.
  const std::string& IndexFieldNames() const noexcept { return IndexFieldNames_; }
  // Orders the records by the fields Value names (empty: natural order) and clears IndexName.
  // Otherwise as SetIndexName; raises EDatabaseError naming a field the data set lacks.
  void SetIndexFieldNames(const std::string& Value);

  // ---- keyed search on the current index
  // Posts an edit in progress and enters set-key state with an empty search key (every field
  // Null). While it lasts, assigning a field's Value writes that field's part of the search
  // key and no record changes; Cancel ends it with the data set back in browse on the record
  // it was on. Raises EDatabaseError on a closed data set.
  virtual void SetKey();
  // Ends key editing (or posts an edit in progress) and makes current the first record, in
  // the order of the current index, whose key equals the search key: answers true. Answers
  // false with the current record kept when there is none. Raises EDatabaseError naming the
  // data set when it is closed or has no current index.
  virtual bool GotoKey();
  // As GotoKey, but makes current the first record, in the order of the current index, whose
  // key does not sort before the search key (descending fields reversed), or the last record
  // when every key does.
  virtual void GotoNearest();

  // Heap bytes held by the records, their text, the natural order and the indexes; 0 when
  // the data set is closed.
  size_t MemoryUsage() const noexcept;

  // ---- the current index, as components that search by key read it
  // The current defined index's name; empty for a field list or natural order.
  std::string CurrentIndexName() const override;
  // The current index's fields, "A;B"; empty for natural order.
  std::string CurrentIndexFieldNames() const override;
  // The definitions, when the current index is one of them; null for a field list (which no
  // definition describes: it is plain ascending and case-sensitive) or natural order.
  db::TIndexDefs* CurrentIndexDefs() override;
  // The definitions are the data set's own: there is nothing to read again.
  void UpdateIndexDefs() override;

  // In set-key state the field's part of the search key; otherwise as TDataSet.
  rtl::Variant GetFieldData(const db::TField& Field) const override;
  // In set-key state writes the field's part of the search key straight away (a keyed search
  // assigns every key field: one call each, not two); otherwise as TDataSet.
  void SetFieldData(const db::TField& Field, const rtl::Variant& Value) override;

protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalLast() override;
  bool InternalNext() override;
  bool InternalPrior() override;
  int64_t InternalRecNo() override;
  int64_t InternalRecordCount() override;
  rtl::Variant InternalGetValue(int FieldIndex) const override;
  // A bookmark is the record's row number; it names the record until the record is deleted.
  db::TBookmark InternalGetBookmark() override;
  bool InternalGotoBookmark(const db::TBookmark& Bookmark) override;
  bool InternalLocate(const db::TKeyMatcher& Matcher) override;
  void InternalEdit() override;
  // Insert puts the record before the current one in natural order while no index is
  // current, and at the end otherwise; Append always at the end. An index places it by key.
  void InternalInsert(bool AtEnd) override;
  // Checks required fields and unique indexes, then stores the record and moves it to its
  // place in every index; on failure it raises EDatabaseError (naming the field, or the index
  // and the key) and nothing has changed.
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalSetValue(int FieldIndex, const rtl::Variant& Value) override;

private:
  // Opens the data set on Data, which becomes the records; Defs and the index choice have been
  // set already.
  void OpenWith(std::unique_ptr<TClientData> Data);
  // The row at the cursor, or -1 when the data set has no current record.
  int64_t CurrentRow() const noexcept;
  // Puts the cursor on Row in the current order; on the first record when Row is not there.
  void Reposition(int64_t Row);
  // Switches the current index to Index (null: natural order), keeping the current record.
  void UseIndex(TClientIndex* Index);
  // Shared part of GotoKey and GotoNearest: ends key editing and answers the current index.
  TClientIndex& BeginKeySearch(const char* Operation);

  db::TIndexDefs IndexDefs_{this};       // the index definitions
  std::string IndexName_;                // the current defined index, or empty
  std::string IndexFieldNames_;          // the fields of the current field-list index, or empty
  std::unique_ptr<TClientData> Data_;    // records and indexes while open
  std::unique_ptr<TClientData> Pending_; // records InternalOpen takes over
  int64_t Cursor_ = -1;                  // position in the current order; -1 for none
  std::vector<rtl::Variant> Buffer_;     // the record being edited or inserted
  bool InsertAtEnd_ = false;             // the record being inserted was appended
};

// The client data set that applications place: a TCustomClientDataSet that can be created by
// its class reference.
class QV_CDS_EXPORT TClientDataSet : public TCustomClientDataSet {
  QV_CLASS(TClientDataSet)
public:
  explicit TClientDataSet(vcl::TComponent* Owner);
  ~TClientDataSet() override;
};

} // namespace cds
