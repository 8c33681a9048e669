// The ADO find unit: the find index, panel and dialog of the suite for ADO data sets, which
// answer a search with the data set's own Seek on its current index when the cursor can seek,
// and answer the base module's questions about the current index (its name, its definitions,
// its options) from the data set. Searches on data sets of any other family, or on cursors that
// cannot seek, go to the base module's search.
#pragma once

#include <quorvel/QuorvelAdo7/Export.h>

#include <quorvel/Quorvel7/Qvlset.h>

namespace QvlAdoSet {

// The find index for ADO data sets: a search seeks on the data set's current index where its
// cursor can seek, and goes to the base module's search otherwise.
class QV_QUORVELADO7_EXPORT TQVAdoFindIndex : public Qvlset::TQVFindIndex {
  QV_CLASS(TQVAdoFindIndex)
public:
  using Qvlset::TQVFindIndex::TQVFindIndex;
  ~TQVAdoFindIndex() override;

  // The set holding ixCaseInsensitive alone when the base finds no default index definition;
  // otherwise the base's options. Whatever family the data set belongs to.
  db::TIndexOptions InternalGetOptions() override;
  // On an ADO data set: empty when it is closed or its cursor lacks coIndex (Supports is asked
  // only of an open data set), else its IndexName. Otherwise the base's answer.
  std::string GetIndexName() override;
  // On an ADO data set: none when it is closed or its cursor lacks coIndex, else the data
  // set's own IndexDefs list (not a copy, not refreshed). Otherwise the base's answer.
  db::TIndexDefs* GetIndexDefs() override;
  // On an ADO data set whose cursor offers coSeek and that has an index name (or else index
  // field names): the data set's Seek of Values with soFirstEQ, whose answer is final.
  // Otherwise the base module's exact search. Exceptions of the data set pass unchanged.
  bool FindKey(const rtl::Variant& Values) override;
  // As FindKey, with soAfterEQ and the base module's nearest search; the answer of Seek is
  // dropped, and a seek that finds nothing leaves the data set where Seek left it.
  void FindNearest(const rtl::Variant& Values) override;
};

// The find panel for ADO data sets, on the palette page "QV Addition": its searches go
// through a TQVAdoFindIndex.
class QV_QUORVELADO7_EXPORT TQVAdoFindPanel : public Qvlset::TDBFindPanel {
  QV_CLASS(TQVAdoFindPanel)
public:
  using Qvlset::TDBFindPanel::TDBFindPanel;
  ~TQVAdoFindPanel() override;

  // A new TQVAdoFindIndex owned by this panel.
  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override;
};

// The find dialog for ADO data sets, on the palette page "QV Addition": FindKey and
// FindNearest search through its inner find component of this unit.
class QV_QUORVELADO7_EXPORT TQVAdoFindDialog : public Qvlset::TDBFindDialog {
  QV_CLASS(TQVAdoFindDialog)
public:
  using Qvlset::TDBFindDialog::TDBFindDialog;
  ~TQVAdoFindDialog() override;

  // A new inner find component of this unit, owned by this dialog.
  Qvlset::TDBFindComponent* CreatePanelFieldsSet() override;

  // The dialog's dynamic operation GetFieldsSetClass: the class TQVAdoFindDialog, whatever the
  // instance (a derived dialog answers it too unless it overrides the operation again).
  static rtl::TClassRef GetFieldsSetClass(const Qvlset::TFieldsSet& Self);
};

} // namespace QvlAdoSet
