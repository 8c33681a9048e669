// The InterBase find unit: the find index, panel and dialog of the suite for InterBase data
// sets, which answer a search with the data set's own Locate over the index fields that have
// key values. Searches on data sets of any other family go to the base module's search.
#pragma once

#include <quorvel/QuorvelIB7/Export.h>

#include <quorvel/Quorvel7/Qvlset.h>

namespace QvlIBSet {

// The find index for InterBase data sets: a search is the data set's Locate over the index
// fields that have key values; on a data set of another family, the base module's search.
class QV_QUORVELIB7_EXPORT TQVIBFindIndex : public Qvlset::TQVFindIndex {
  QV_CLASS(TQVIBFindIndex)
public:
  using Qvlset::TQVFindIndex::TQVFindIndex;
  ~TQVIBFindIndex() override;

  // On an InterBase data set: TableFindKey(Values, true), whose answer is final. Otherwise the
  // base module's exact search.
  bool FindKey(const rtl::Variant& Values) override;
  // On an InterBase data set: TableFindKey(Values, false); when Locate finds nothing, the
  // engine's nearest search where the data set's cursor has one (a keyed TIBTable), else the
  // base module's nearest search. Otherwise the base module's nearest search.
  void FindNearest(const rtl::Variant& Values) override;
  // One Locate on DataSet over the index fields that have values: their names each followed
  // by ';', the one value itself or the whole array, loCaseInsensitive when a searched field is
  // case-insensitive and compares by case, loPartialKey unless Exact. Answers Locate's answer.
  // Raises rtl::EVariantError when Values is no array, EDatabaseError for an index field the
  // data set lacks (naming its position), and whatever Locate raises.
  bool TableFindKey(const rtl::Variant& Values, bool Exact);
};

// The find panel for InterBase data sets, on the palette page "QV Addition": its searches go
// through a TQVIBFindIndex.
class QV_QUORVELIB7_EXPORT TQVIBFindPanel : public Qvlset::TDBFindPanel {
  QV_CLASS(TQVIBFindPanel)
public:
  using Qvlset::TDBFindPanel::TDBFindPanel;
  ~TQVIBFindPanel() override;

  // A new TQVIBFindIndex owned by this panel.
  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override;
};

// The find dialog for InterBase data sets, on the palette page "QV Addition": FindKey and
// FindNearest search through its inner find component of this unit.
class QV_QUORVELIB7_EXPORT TQVIBFindDialog : public Qvlset::TDBFindDialog {
  QV_CLASS(TQVIBFindDialog)
public:
  using Qvlset::TDBFindDialog::TDBFindDialog;
  ~TQVIBFindDialog() override;

  // A new inner find component of this unit, owned by this dialog.
  Qvlset::TDBFindComponent* CreatePanelFieldsSet() override;
};

} // namespace QvlIBSet
