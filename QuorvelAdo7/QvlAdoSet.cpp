// The ADO find unit: keyed search through Seek on ADO data sets, and the current index as the
// ADO data set describes it.
#include <quorvel/QuorvelAdo7/QvlAdoSet.h>

#include <quorvel/ado/ADODB.h>

namespace QvlAdoSet {
namespace {

using ado::TCursorOption;
using ado::TCustomADODataSet;

// The panel inside the ADO find dialog; known only to this unit.
class TAdoFindComponent : public Qvlset::TDBFindComponent {
  QV_CLASS(TAdoFindComponent)
public:
  using Qvlset::TDBFindComponent::TDBFindComponent;

  // This override is what makes a search in the dialog go through Seek; the rest of the panel is
  // inherited.
  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override {
    return std::make_unique<TQVAdoFindIndex>(this);
  }
};

QV_DEFINE_COMPONENT(TAdoFindComponent, Qvlset::TDBFindComponent)

std::span<const rtl::TDynamicEntry> AdoFindDialogDynamics() {
  static const rtl::TDynamicEntry Table[] = {
      Qvlset::FieldsSetClassEntry(&TQVAdoFindDialog::GetFieldsSetClass)};
  return Table;
}

} // namespace

// ---- TQVAdoFindIndex

QV_DEFINE_CLASS(TQVAdoFindIndex, Qvlset::TQVFindIndex)

TQVAdoFindIndex::~TQVAdoFindIndex() = default;

// Without an index definition the fields count as case-insensitive: for fields A and B,
// InternalGetCaseInsFields then returns both names. With a definition, its own options decide.
db::TIndexOptions TQVAdoFindIndex::InternalGetOptions() {
  if (GetDefaultIndexDef() == nullptr)
    return {db::TIndexOption::ixCaseInsensitive};
  return Qvlset::TQVFindIndex::InternalGetOptions();
}

// A data set that is not an ADO one gets the inherited answer. An ADO one has an index name only
// while it is open and its cursor supports indexes; Supports is not asked of a closed data set
// here.
std::string TQVAdoFindIndex::GetIndexName() {
  TCustomADODataSet* dataSet = rtl::DynCast<TCustomADODataSet>(DataSet);
  if (dataSet == nullptr)
    return Qvlset::TQVFindIndex::GetIndexName();
  if (!dataSet->Active() || !dataSet->Supports({TCursorOption::coIndex}))
    return {};
  return dataSet->IndexName();
}

// Follows the same conditions as GetIndexName, so that a name and the definitions it is looked up
// in are available together.
db::TIndexDefs* TQVAdoFindIndex::GetIndexDefs() {
  TCustomADODataSet* dataSet = rtl::DynCast<TCustomADODataSet>(DataSet);
  if (dataSet == nullptr)
    return Qvlset::TQVFindIndex::GetIndexDefs();
  if (!dataSet->Active() || !dataSet->Supports({TCursorOption::coIndex}))
    return nullptr;
  return &dataSet->IndexDefs();
}

// Seek is used only if the cursor supports it and an index name or field list is known; otherwise
// the inherited search matches the records. soFirstEQ asks for the first record equal to the key.
bool TQVAdoFindIndex::FindKey(const rtl::Variant& Values) {
  TCustomADODataSet* dataSet = rtl::DynCast<TCustomADODataSet>(DataSet);
  if (dataSet == nullptr || !dataSet->Supports({TCursorOption::coSeek}))
    return Qvlset::TQVFindIndex::FindKey(Values);
  // The field names are fetched only when there is no index name.
  if (!GetIndexName().empty() || !GetIndexFieldNames().empty())
    return dataSet->Seek(Values, ado::TSeekOption::soFirstEQ);
  return Qvlset::TQVFindIndex::FindKey(Values);
}

// Chooses between Seek and the inherited search as FindKey does. soAfterEQ accepts an equal key
// or, failing that, the one just after it, and the result of Seek is not passed on.
void TQVAdoFindIndex::FindNearest(const rtl::Variant& Values) {
  TCustomADODataSet* dataSet = rtl::DynCast<TCustomADODataSet>(DataSet);
  if (dataSet == nullptr || !dataSet->Supports({TCursorOption::coSeek}))
    return Qvlset::TQVFindIndex::FindNearest(Values);
  if (!GetIndexName().empty() || !GetIndexFieldNames().empty()) {
    dataSet->Seek(Values, ado::TSeekOption::soAfterEQ);
    return;
  }
  Qvlset::TQVFindIndex::FindNearest(Values);
}

// ---- TQVAdoFindPanel

QV_DEFINE_COMPONENT(TQVAdoFindPanel, Qvlset::TDBFindPanel)

TQVAdoFindPanel::~TQVAdoFindPanel() = default;

// Gives the panel the ADO index; the inherited FindKey and FindNearest reach it through FindIndex.
std::unique_ptr<Qvlset::TQVFindIndex> TQVAdoFindPanel::CreateFindIndex() {
  return std::make_unique<TQVAdoFindIndex>(this);
}

// ---- TQVAdoFindDialog

QV_DEFINE_CLASS_EX(TQVAdoFindDialog, Qvlset::TDBFindDialog,
                   &vcl::ComponentFactory<TQVAdoFindDialog>, AdoFindDialogDynamics())

TQVAdoFindDialog::~TQVAdoFindDialog() = default;

// The dialog owns the new panel, whose CreateFindIndex supplies the ADO index.
Qvlset::TDBFindComponent* TQVAdoFindDialog::CreatePanelFieldsSet() {
  return new TAdoFindComponent(this);
}

// Reached through the table in AdoFindDialogDynamics, not by a virtual call, so its signature must
// stay the one FieldsSetClass casts to.
rtl::TClassRef TQVAdoFindDialog::GetFieldsSetClass(const Qvlset::TFieldsSet&) {
  return TQVAdoFindDialog::ClassInfo();
}

} // namespace QvlAdoSet
