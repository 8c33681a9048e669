// The client data set find unit: the find index, panel and dialog of the suite for client data
// sets, which answer a search by filling the data set's search key through the index fields
// (SetKey, one assignment per index field) and going to it (GotoKey, or GotoNearest). Searches
// on data sets of any other family, or with no data set, go to the base module's search.
#pragma once

#include <quorvel/QuorvelClient7/Export.h>

#include <quorvel/Quorvel7/Qvlset.h>

namespace QvlClientSet {

// The find index for client data sets: a search fills the data set's search key through the
// index fields and goes to it; with any other data set, or none, the base module's search.
class QV_QUORVELCLIENT7_EXPORT TQVClientFindIndex : public Qvlset::TQVFindIndex {
  QV_CLASS(TQVClientFindIndex)
public:
  using Qvlset::TQVFindIndex::TQVFindIndex;
  ~TQVClientFindIndex() override;

  // On a client data set (TCustomClientDataSet or a descendant): TableFindKey(Values, true),
  // whose answer is final. Otherwise the base module's exact search.
  bool FindKey(const rtl::Variant& Values) override;
  // On a client data set: TableFindKey(Values, false), its answer dropped. Otherwise the base
  // module's nearest search.
  void FindNearest(const rtl::Variant& Values) override;
  // The native search on DataSet, which the caller has found to be a client data set: reads
  // the high bound H of Values, puts the data set into key editing (SetKey), assigns every
  // index field in index order once, element i of Values for position i <= H and Null beyond,
  // then answers GotoKey's answer (Exact) or runs GotoNearest and answers true. Raises
  // rtl::EVariantError when Values is no array (nothing touched), and passes on what SetKey,
  // GotoKey and GotoNearest raise. When, after SetKey, an element cannot be read, a field
  // refuses its value, or an index field has no field in the data set (EDatabaseError naming
  // its position), key editing is ended (the data set is back in browse on the record it was
  // on) and that same exception goes on to the caller.
  bool TableFindKey(const rtl::Variant& Values, bool Exact);
};

// The find panel for client data sets, on the palette page "QV Addition": its searches go
// through a TQVClientFindIndex.
class QV_QUORVELCLIENT7_EXPORT TQVClientFindPanel : public Qvlset::TDBFindPanel {
  QV_CLASS(TQVClientFindPanel)
public:
  using Qvlset::TDBFindPanel::TDBFindPanel;
  ~TQVClientFindPanel() override;

  // A new TQVClientFindIndex owned by this panel; nothing else is set.
  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override;
};

// The find dialog for client data sets, on the palette page "QV Addition": FindKey and
// FindNearest search through its inner find component of this unit.
class QV_QUORVELCLIENT7_EXPORT TQVClientFindDialog : public Qvlset::TDBFindDialog {
  QV_CLASS(TQVClientFindDialog)
public:
  using Qvlset::TDBFindDialog::TDBFindDialog;
  ~TQVClientFindDialog() override;

  // A new inner find component of this unit, owned by this dialog (and freed with it).
  Qvlset::TDBFindComponent* CreatePanelFieldsSet() override;
};

} // namespace QvlClientSet
