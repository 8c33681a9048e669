// The client data set find unit: keyed search through the search key of client data sets.
#include <quorvel/QuorvelClient7/QvlClientSet.h>

#include <quorvel/clientdata/ClientDataSet.h>
#include <quorvel/rtl/Class.h>
#include <quorvel/rtl/ScopeGuard.h>

namespace QvlClientSet {
namespace {

// The panel inside the client data set find dialog; known only to this unit.
class TQVClientFindComponent : public Qvlset::TDBFindComponent {
  QV_CLASS(TQVClientFindComponent)
public:
  using Qvlset::TDBFindComponent::TDBFindComponent;

  // A new TQVClientFindIndex owned by this component; nothing else is set.
  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override {
    return std::make_unique<TQVClientFindIndex>(this);
  }
};

QV_DEFINE_COMPONENT(TQVClientFindComponent, Qvlset::TDBFindComponent)

} // namespace

// ---- TQVClientFindIndex

QV_DEFINE_CLASS(TQVClientFindIndex, Qvlset::TQVFindIndex)

TQVClientFindIndex::~TQVClientFindIndex() = default;

bool TQVClientFindIndex::FindKey(const rtl::Variant& Values) {
  if (rtl::IsA<cds::TCustomClientDataSet>(DataSet))
    return TableFindKey(Values, true);
  return Qvlset::TQVFindIndex::FindKey(Values);
}

void TQVClientFindIndex::FindNearest(const rtl::Variant& Values) {
  if (rtl::IsA<cds::TCustomClientDataSet>(DataSet)) {
    TableFindKey(Values, false);
    return;
  }
  Qvlset::TQVFindIndex::FindNearest(Values);
}

bool TQVClientFindIndex::TableFindKey(const rtl::Variant& Values, bool Exact) {
  // The usual key, one dimension from 0, is read in place: no element is copied.
  const std::span<const rtl::Variant> elements = rtl::VarArrayListElements(Values);
  const bool plain = !elements.empty();
  const int32_t high =
      plain ? static_cast<int32_t>(elements.size()) - 1 : rtl::VarArrayHighBound(Values, 1);
  const rtl::Variant null = rtl::Null();
  auto& dataSet = *rtl::Cast<cds::TCustomClientDataSet>(DataSet);
  dataSet.SetKey();
  // A data set left in key editing would show the half-typed key as its current record and
  // take the next edit into the key: a failure ends it, and goes on as it came.
  rtl::TScopeExit endKey([&dataSet]() noexcept {
    if (dataSet.State() == db::TDataSetState::dsSetKey)
      dataSet.Cancel();
  });
  // Every index field once, in index order, its definition taken anew at its position.
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    db::TField& field = Qvlindex::IndexField(GetItem(i), i);
    if (i > high)
      field.SetValue(null);
    else if (plain)
      field.SetValue(elements[static_cast<size_t>(i)]);
    else
      field.SetValue(rtl::VarArrayGet(Values, {i}));
  }
  endKey.Release();
  if (Exact)
    return dataSet.GotoKey();
  dataSet.GotoNearest();
  return true;
}

// ---- TQVClientFindPanel

QV_DEFINE_COMPONENT(TQVClientFindPanel, Qvlset::TDBFindPanel)

TQVClientFindPanel::~TQVClientFindPanel() = default;

std::unique_ptr<Qvlset::TQVFindIndex> TQVClientFindPanel::CreateFindIndex() {
  return std::make_unique<TQVClientFindIndex>(this);
}

// ---- TQVClientFindDialog

QV_DEFINE_COMPONENT(TQVClientFindDialog, Qvlset::TDBFindDialog)

TQVClientFindDialog::~TQVClientFindDialog() = default;

Qvlset::TDBFindComponent* TQVClientFindDialog::CreatePanelFieldsSet() {
  return new TQVClientFindComponent(this);
}

} // namespace QvlClientSet
