// The InterBase find unit: keyed search through Locate on InterBase data sets.
#include <quorvel/QuorvelIB7/QvlIBSet.h>

#include <quorvel/interbase/IBQuery.h>
#include <quorvel/rtl/Exception.h>

namespace QvlIBSet {
namespace {

// The panel inside the InterBase find dialog; known only to this unit.
class TIBFindComponent : public Qvlset::TDBFindComponent {
  QV_CLASS(TIBFindComponent)
public:
  using Qvlset::TDBFindComponent::TDBFindComponent;

  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override {
    return std::make_unique<TQVIBFindIndex>(this);
  }
};

QV_DEFINE_COMPONENT(TIBFindComponent, Qvlset::TDBFindComponent)

} // namespace

// ---- TQVIBFindIndex

QV_DEFINE_CLASS(TQVIBFindIndex, Qvlset::TQVFindIndex)

TQVIBFindIndex::~TQVIBFindIndex() = default;

bool TQVIBFindIndex::FindKey(const rtl::Variant& Values) {
  if (rtl::IsA<ib::TIBCustomDataSet>(DataSet))
    return TableFindKey(Values, true);
  return Qvlset::TQVFindIndex::FindKey(Values);
}

void TQVIBFindIndex::FindNearest(const rtl::Variant& Values) {
  if (rtl::IsA<ib::TIBCustomDataSet>(DataSet) && TableFindKey(Values, false))
    return;
  Qvlset::TQVFindIndex::FindNearest(Values);
}

bool TQVIBFindIndex::TableFindKey(const rtl::Variant& Values, bool Exact) {
  // One value is passed as itself (read in place from a plain array of one element), every
  // other count as the whole array.
  const std::span<const rtl::Variant> list = rtl::VarArrayListElements(Values);
  const int32_t high =
      !list.empty() ? static_cast<int32_t>(list.size()) - 1 : rtl::VarArrayHighBound(Values, 1);
  rtl::Variant element;
  const rtl::Variant* keyValue = &Values;
  if (list.size() == 1) {
    keyValue = &list.front();
  } else if (high == 0) {
    element = rtl::VarArrayGet(Values, {0});
    keyValue = &element;
  }
  // H + 1 rounds, each taking index field i (none for an empty array).
  db::TLocateOptions options;
  std::string fieldNames;
  for (int32_t i = 0; i <= high; ++i) {
    const Qvlindex::TIndexFieldDef def = GetItem(i);
    const db::TField& field = Qvlindex::IndexField(def, i);
    fieldNames += field.FieldName();
    fieldNames += ';';
    if (def.CaseInsensitive && Qvlindex::CaseSensitiveDependent(field.DataType()))
      options.Include(db::TLocateOption::loCaseInsensitive);
  }
  if (!Exact)
    options.Include(db::TLocateOption::loPartialKey);
  return DataSet->Locate(fieldNames, *keyValue, options);
}

// ---- TQVIBFindPanel

QV_DEFINE_COMPONENT(TQVIBFindPanel, Qvlset::TDBFindPanel)

TQVIBFindPanel::~TQVIBFindPanel() = default;

std::unique_ptr<Qvlset::TQVFindIndex> TQVIBFindPanel::CreateFindIndex() {
  return std::make_unique<TQVIBFindIndex>(this);
}

// ---- TQVIBFindDialog

QV_DEFINE_COMPONENT(TQVIBFindDialog, Qvlset::TDBFindDialog)

TQVIBFindDialog::~TQVIBFindDialog() = default;

Qvlset::TDBFindComponent* TQVIBFindDialog::CreatePanelFieldsSet() {
  return new TIBFindComponent(this);
}

} // namespace QvlIBSet
