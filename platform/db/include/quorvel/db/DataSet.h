// Data sets: a component that holds records of fields and a cursor on one of them. TDataSet
// owns the state machine (inactive, browse, edit, insert, set-key), the fields, Bof/Eof and the
// search operations; each family supplies its records through the protected Internal* hooks.
#pragma once

#include <quorvel/db/Export.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/Field.h>
#include <quorvel/db/FieldDef.h>
#include <quorvel/db/IndexDefs.h>
#include <quorvel/db/Locate.h>
#include <quorvel/vcl/Component.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace db {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

// A data-set-defined position of a record that GotoBookmark returns to; Empty for none.
using TBookmark = rtl::Variant;

// A data set: records of fields and a cursor on one of them, with the state machine, the
// fields and the searches; a family supplies the records through the Internal* hooks.
class QV_DB_EXPORT TDataSet : public vcl::TComponent {
  QV_CLASS(TDataSet)
public:
  explicit TDataSet(vcl::TComponent* Owner);
  // Descendants close themselves in their own destructors (the hooks are theirs).
  ~TDataSet() override;

  // ---- state
  virtual bool Active() const;
  void SetActive(bool Value);
  // Opens the data set (InternalOpen, then its fields from FieldDefs) and goes to the first
  // record. Does nothing when already open. On failure the data set stays closed.
  void Open();
  // Cancels any edit, closes the cursor and destroys the fields. Does nothing when closed.
  void Close();
  TDataSetState State() const noexcept { return State_; }

  // ---- structure
  TFieldDefs& FieldDefs() noexcept { return FieldDefs_; }
  const TFieldDefs& FieldDefs() const noexcept { return FieldDefs_; }
  int FieldCount() const noexcept { return static_cast<int>(Fields_.size()); }
  // The field at Index; raises rtl::EListError outside [0, FieldCount).
  TField& Fields(int Index) const;
  // The field called Name (ASCII case ignored), or null.
  TField* FindField(std::string_view Name) const noexcept;
  // The field called Name; raises EDatabaseError naming it when there is none.
  TField& FieldByName(std::string_view Name) const;
  // Changes whenever fields are made or destroyed or the current index changes, so that
  // holders of TField pointers or index descriptions know to rebuild them.
  uint64_t LayoutVersion() const noexcept { return LayoutVersion_; }

  // ---- navigation; each raises EDatabaseError on a closed data set
  void First();
  void Last();
  void Next();  // at the last record: Eof becomes true and the record stays
  void Prior(); // at the first record: Bof becomes true and the record stays
  bool Bof() const noexcept { return Bof_; }
  bool Eof() const noexcept { return Eof_; }
  bool IsEmpty() const noexcept { return !HasRecord_; }
  // The current record's position from 1 in the current order; 0 when there is none.
  int64_t RecNo();
  int64_t RecordCount();
  TBookmark GetBookmark();
  // Makes the bookmarked record current; raises EDatabaseError for a bookmark that is not one.
  void GotoBookmark(const TBookmark& Bookmark);

  // ---- editing; the families that take no edits raise EDatabaseError naming the data set
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();

  // ---- search
  // Makes current the first record, in the data set's order, whose KeyFields (names separated
  // by ';', empty names ignored) equal KeyValues (the value itself for one field, a variant
  // array of one element per field for several), and answers true; answers false and leaves
  // the current record where it was when none does. Null matches only Null; numbers compare
  // numerically, text by bytes or (loCaseInsensitive) by case folding, and with loPartialKey
  // a text field matches when it starts with its key. Each key compares exactly as written
  // (TField::SearchKey): one beyond what its field holds (longer text, more places than the
  // field's scale) matches nothing. No key fields: the first record matches. Raises
  // EDatabaseError on a closed data set, for an unknown field name or for a key count that does
  // not fit, and the field's rtl::EConvertError for a key its type cannot hold.
  virtual bool Locate(const std::string& KeyFields, const rtl::Variant& KeyValues,
                      TLocateOptions Options);
  // Makes current the first record, in the data set's order, that Matcher accepts and answers
  // true; else answers false with the current record unchanged. Raises on a closed data set.
  bool LocateRecord(const TKeyMatcher& Matcher);
  // The nearest search answered by the data set's own engine or index: goes to the first
  // record, in the data set's order, whose leading fields are not below Keys as
  // TNearestMatcher compares them (to the last record when every record is below them) and
  // answers true. Answers false and moves nothing where it cannot answer so, and the caller
  // then scans; the default always does. Raises the field's rtl::EConvertError for a key its
  // type cannot hold.
  virtual bool LocateNearest(const std::vector<TNearestKey>& Keys);

  // ---- the current index, for components that search by key; none by default
  virtual std::string CurrentIndexName() const;
  virtual std::string CurrentIndexFieldNames() const;
  virtual TIndexDefs* CurrentIndexDefs();
  // Reads the data set's index definitions into its list again; nothing by default.
  virtual void UpdateIndexDefs();

  // ---- field data, as fields read and write it
  // The value of Field in the current record, or in the buffer the state says; Null when the
  // data set has no current record.
  virtual rtl::Variant GetFieldData(const TField& Field) const;
  // Stores an already converted value of Field; raises EDatabaseError when the state is not
  // edit, insert or set-key.
  virtual void SetFieldData(const TField& Field, const rtl::Variant& Value);

protected:
  // ---- the family's hooks
  // Opens the cursor; fills FieldDefs() when the family describes its own records.
  virtual void InternalOpen() = 0;
  // Closes the cursor and frees its records; never throws, since it also undoes an open that
  // failed after InternalOpen while that failure unwinds.
  virtual void InternalClose() = 0;
  // Each moves the cursor and answers whether it stands on a record; a failed Next or Prior
  // leaves the cursor where it was.
  virtual bool InternalFirst() = 0;
  virtual bool InternalLast() = 0;
  virtual bool InternalNext() = 0;
  virtual bool InternalPrior() = 0;
  virtual int64_t InternalRecNo() = 0;
  virtual int64_t InternalRecordCount() = 0;
  // The value of field FieldIndex in the record under the cursor.
  virtual rtl::Variant InternalGetValue(int FieldIndex) const = 0;
  virtual TBookmark InternalGetBookmark() = 0;
  // Puts the cursor on the bookmarked record; false when there is no such record.
  virtual bool InternalGotoBookmark(const TBookmark& Bookmark) = 0;
  // Scans for the first record Matcher accepts and leaves the cursor on it (true), or leaves
  // the cursor where it was (false). The default walks the records through the hooks above;
  // families with faster access override it.
  virtual bool InternalLocate(const TKeyMatcher& Matcher);
  // Editing hooks; the defaults raise EDatabaseError (the data set takes no edits).
  virtual void InternalEdit();
  virtual void InternalInsert(bool AtEnd);
  virtual void InternalPost();
  virtual void InternalCancel();
  virtual void InternalDelete();
  virtual void InternalSetValue(int FieldIndex, const rtl::Variant& Value);

  // For descendants: the state machine and the cursor flags.
  void SetState(TDataSetState Value) noexcept { State_ = Value; }
  // Raises EDatabaseError naming the data set when it is closed. Inline: every navigation and
  // every keyed search asks, and the answer is almost always yes.
  void CheckActive() const {
    if (State_ == TDataSetState::dsInactive)
      RaiseInactive();
  }
  // Ends an edit or insert by posting it, and a key edit by leaving it; called before moving.
  // Raises as CheckActive on a closed data set, and what Post raises. A data set in browse (the
  // usual case) is answered inline, without a call.
  void CheckBrowseMode() {
    if (State_ != TDataSetState::dsBrowse)
      LeaveEditing();
  }
  // Records where the cursor stands after a family moved it itself.
  void SetCursorFlags(bool HasRecord, bool AtBof, bool AtEof) noexcept {
    HasRecord_ = HasRecord;
    Bof_ = AtBof || !HasRecord;
    Eof_ = AtEof || !HasRecord;
  }
  // Tells holders of index descriptions that the current index changed.
  void IndexChanged() noexcept { ++LayoutVersion_; }
  // The name used in messages: the component's name, or its class name.
  std::string DisplayName() const;

private:
  // Raises EDatabaseError naming the data set: the operation needs an open one.
  [[noreturn]] void RaiseInactive() const;
  // CheckBrowseMode for a data set that is not in browse: raises when closed, posts an edit or
  // insert, leaves a key edit.
  void LeaveEditing();
  void CreateFields();
  // The fields KeyFields names, in order; raises EDatabaseError naming an unknown one. The last
  // list resolved is kept until the layout changes, so that searching again on the same fields
  // neither splits the list nor looks the names up.
  std::span<TField* const> LocateFields(const std::string& KeyFields);

  TDataSetState State_ = TDataSetState::dsInactive;
  TFieldDefs FieldDefs_;                        // the records' structure
  std::vector<std::unique_ptr<TField>> Fields_; // made on open from FieldDefs_, in order
  bool Bof_ = true;        // the cursor went before the first record (or there is none)
  bool Eof_ = true;        // the cursor went past the last record (or there is none)
  bool HasRecord_ = false; // the cursor stands on a record
  uint64_t LayoutVersion_ = 0;
  std::string LocateNames_;               // the field list LocateFields resolved last
  uint64_t LocateVersion_ = ~uint64_t{0}; // the layout it was resolved in; none yet
  std::vector<TField*> LocateFieldList_;  // its fields, valid while the layout stays
};

} // namespace db
