// The find framework: the generic searches of the find index, the find panels that keep the
// typed key values, and the find dialog.
#include <quorvel/Quorvel7/Qvlset.h>

#include <quorvel/Quorvel7/QvlFace.h>
#include <quorvel/db/Locate.h>
#include <quorvel/rtl/Exception.h>

namespace Qvlset {
namespace {

using Qvlindex::TIndexFieldDef;

// The index field at Position with its field, or EDatabaseError naming the position.
TIndexFieldDef FieldAt(TQVFindIndex& Index, int Position) {
  TIndexFieldDef def = Index.GetItem(Position);
  Qvlindex::IndexField(def, Position);
  return def;
}

std::span<const rtl::TDynamicEntry> FieldsSetDynamics() {
  // The table is static because the returned span only points at it and must stay valid after the
  // call.
  static const rtl::TDynamicEntry Table[] = {FieldsSetClassEntry(&TFieldsSet::GetFieldsSetClass)};
  return Table;
}

std::span<const rtl::TDynamicEntry> FindDialogDynamics() {
  static const rtl::TDynamicEntry Table[] = {
      FieldsSetClassEntry(&TDBFindDialog::GetFieldsSetClass)};
  return Table;
}

} // namespace

// ---- TQVFindIndex

QV_DEFINE_CLASS(TQVFindIndex, Qvlindex::TDataSetIndex)

TQVFindIndex::TQVFindIndex(TDBCustomFindPanel* Owner) : Qvlindex::TDataSetIndex(Owner) {}

TQVFindIndex::~TQVFindIndex() = default;

// The index holds a plain pointer and asks for no notice of the data set's destruction. The owning
// panel does that, and passes null here through UpdateDataSet. The fields are rebuilt even when
// Value is unchanged.
void TQVFindIndex::SetDataSet(db::TDataSet* Value) {
  DataSet = Value;
  DoAfterDataSetChanged();
}

db::TDataSet* TQVFindIndex::GetDataSet() const {
  return DataSet;
}

void TQVFindIndex::DoAfterIndexChanged() {
  RebuildFields();
}

// Matches values to index fields by position and lets the data set look for the record. With three
// index fields and two values (high is 1), only the first two fields are compared; surplus values
// are ignored. An index field without a data set field raises an error in FieldAt.
bool TQVFindIndex::FindKey(const rtl::Variant& Values) {
  const int32_t high = rtl::VarArrayHighBound(Values, 1);
  if (DataSet == nullptr)
    return false;
  db::TKeyMatcher matcher;
  const int count = GetCount();
  for (int i = 0; i < count && i <= high; ++i) {
    const TIndexFieldDef def = FieldAt(*this, i);
    matcher.Add(*def.Field, rtl::VarArrayGet(Values, {i}), def.CaseInsensitive, false);
  }
  return DataSet->LocateRecord(matcher);
}

// Collects the keys as FindKey does, but with their direction, since "nearest" depends on the sort
// order of each field.
void TQVFindIndex::FindNearest(const rtl::Variant& Values) {
  const int32_t high = rtl::VarArrayHighBound(Values, 1);
  if (DataSet == nullptr)
    return;
  std::vector<db::TNearestKey> keys;
  const int count = GetCount();
  for (int i = 0; i < count && i <= high; ++i) {
    const TIndexFieldDef def = FieldAt(*this, i);
    keys.push_back({def.Field, rtl::VarArrayGet(Values, {i}), def.CaseInsensitive, def.Descending});
  }
  // The data set's engine answers where it can; else every record is offered in turn.
  if (!keys.empty() && DataSet->LocateNearest(keys))
    return;
  db::TNearestMatcher nearest;
  for (const db::TNearestKey& key : keys)
    nearest.Add(*key.Field, key.Key, key.CaseInsensitive, key.Descending);
  db::TBookmark bestAt;
  // The scan moves the data set's own cursor, so the best record so far is kept as a bookmark and
  // returned to at the end.
  for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
    if (!nearest.Offer())
      continue;
    bestAt = DataSet->GetBookmark();
    if (nearest.Exact())
      break; // nothing is less than an equal key
  }
  // No record was accepted as a candidate, so the cursor goes to the last one.
  if (bestAt.IsEmpty())
    DataSet->Last();
  else
    DataSet->GotoBookmark(bestAt);
}

// ---- TPanelFieldsSet

QV_DEFINE_COMPONENT(TPanelFieldsSet, vcl::TCustomPanel)

TPanelFieldsSet::TPanelFieldsSet(vcl::TComponent* Owner) : vcl::TCustomPanel(Owner) {}

TPanelFieldsSet::~TPanelFieldsSet() = default;

// Setting the same data set again returns early and so keeps the typed keys. DataSet_ already
// holds the new value when SetOldDataSet runs, which is why the old one is passed as an argument.
void TPanelFieldsSet::SetDataSet(db::TDataSet* Value) {
  if (Value == DataSet_)
    return;
  db::TDataSet* old = DataSet_;
  DataSet_ = Value;
  SetOldDataSet(old);
  if (DataSet_ != nullptr)
    FreeNotification(DataSet_);
  DataSetChanged();
}

// Brings Texts_ into line with the key fields, on demand. When the layout was marked dirty or the
// data set's version moved, say from 4 to 5, the typed texts are dropped and one empty text per
// panel field takes their place. Methods that use Texts_ call this first, or their index could
// refer to an earlier layout.
void TPanelFieldsSet::CheckLayout() {
  const uint64_t version = DataSet_ ? DataSet_->LayoutVersion() : 0;
  if (!LayoutDirty_ && version == LayoutVersion_)
    return;
  LayoutDirty_ = false;
  LayoutVersion_ = version;
  Texts_.assign(PanelFields().size(), std::string());
}

int TPanelFieldsSet::ValueCount() {
  CheckLayout();
  return static_cast<int>(Texts_.size());
}

// The reference points into Texts_, so it holds only until the texts are next changed or the
// layout is reset. An index out of range is refused by CheckListIndex.
const std::string& TPanelFieldsSet::KeyText(int Index) {
  CheckLayout();
  rtl::CheckListIndex(Index, static_cast<long long>(Texts_.size()), "Key values");
  return Texts_[static_cast<size_t>(Index)];
}

void TPanelFieldsSet::SetKeyText(int Index, const std::string& Text) {
  CheckLayout();
  rtl::CheckListIndex(Index, static_cast<long long>(Texts_.size()), "Key values");
  Texts_[static_cast<size_t>(Index)] = Text;
  ValuesChanged();
}

void TPanelFieldsSet::ClearKeys() {
  CheckLayout();
  for (std::string& text : Texts_)
    text.clear();
  ValuesChanged();
}

// Only the filled keys before the first empty one are returned, because a search needs a leading
// part of the index. Texts "Smith", "" and "5" give a list holding just "Smith".
rtl::Variant TPanelFieldsSet::Values() {
  CheckLayout();
  std::vector<rtl::Variant> values;
  for (const std::string& text : Texts_) {
    if (text.empty())
      break;
    values.emplace_back(text);
  }
  return rtl::VarArrayOf(values);
}

void TPanelFieldsSet::DefineProperties(vcl::TFiler& Filer) {
  vcl::TCustomPanel::DefineProperties(Filer);
}
// Marks the layout dirty once streaming is done, so that the key texts are set up afresh from the
// loaded properties at the next use.
void TPanelFieldsSet::Loaded() {
  vcl::TCustomPanel::Loaded();
  LayoutChanged();
}

// Clearing through SetDataSet, not by setting the pointer, also takes the dying data set away from
// the find index and marks the layout dirty.
void TPanelFieldsSet::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomPanel::Notification(AComponent, Operation);
  if (Operation == vcl::TOperation::opRemove && AComponent == DataSet_)
    SetDataSet(nullptr);
}

void TPanelFieldsSet::SetAutoSize(bool Value) {
  vcl::TCustomPanel::SetAutoSize(Value);
}
// Paints at once through the virtual PaintComponent, so callers must have their state in order
// before they invalidate.
void TPanelFieldsSet::Invalidate() {
  PaintComponent();
}
void TPanelFieldsSet::SetFocus() {
  vcl::TCustomPanel::SetFocus();
}

void TPanelFieldsSet::SetOldDataSet(db::TDataSet* OldDataSet) {
  if (OldDataSet != nullptr)
    RemoveFreeNotification(OldDataSet);
}

// A hook for descendants that pass the data set on; TDBCustomFindPanel hands it to its index.
void TPanelFieldsSet::UpdateDataSet() {}

// The index must get the new data set before LayoutChanged, since that paints, and a painting
// descendant may ask for the key fields.
void TPanelFieldsSet::DataSetChanged() {
  UpdateDataSet();
  LayoutChanged();
}

void TPanelFieldsSet::LayoutChanged() {
  LayoutDirty_ = true;
  Invalidate();
}

void TPanelFieldsSet::ActiveChanged() {
  LayoutChanged();
}

// Returns the position of Field among the key fields, or -1. The null test matters because a key
// field can itself lack a data set field, and a null argument would otherwise match it.
int TPanelFieldsSet::GetIndexFieldNo(const db::TField* Field) {
  const std::vector<TIndexFieldDef> fields = PanelFields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Field == Field && Field != nullptr)
      return static_cast<int>(i);
  return -1;
}

bool TPanelFieldsSet::CaseInsensitiveField(int Index) {
  const std::vector<TIndexFieldDef> fields = PanelFields();
  rtl::CheckListIndex(Index, static_cast<long long>(fields.size()), "Key fields");
  return fields[static_cast<size_t>(Index)].CaseInsensitive;
}

void TPanelFieldsSet::SetHeight(int Value) {
  SetBounds(Left(), Top(), Width(), Value);
}
void TPanelFieldsSet::SetWidth(int Value) {
  SetBounds(Left(), Top(), Value, Height());
}
void TPanelFieldsSet::PaintComponent() {}

// Builds a set of bits: 1 for a data set, 2 for an open one, 4 for a first key that is filled. An
// open data set with nothing typed gives 3, and 7 once the first key has text.
int TPanelFieldsSet::GetComponentState() {
  int state = 0;
  if (DataSet_ != nullptr)
    state |= 1;
  if (DataSet_ != nullptr && DataSet_->Active())
    state |= 2;
  if (CountState() > 0)
    state |= 4;
  return state;
}

void TPanelFieldsSet::SetLocaleID(unsigned) {}
void TPanelFieldsSet::ValuesChanged() {
  Invalidate();
}

// Counts the filled keys up to the first empty one, the same part that Values returns: "A", "",
// "C" counts as 1.
int TPanelFieldsSet::CountState() {
  CheckLayout();
  int n = 0;
  while (n < static_cast<int>(Texts_.size()) && !Texts_[static_cast<size_t>(n)].empty())
    ++n;
  return n;
}

// Tells whether the current record shows exactly the typed texts. The comparison is by plain
// string equality, whatever the field's case setting, and empty texts are compared as well, unlike
// in a search.
bool TPanelFieldsSet::CompareState() {
  if (!NotEmptyRecord())
    return false;
  CheckLayout();
  const std::vector<TIndexFieldDef> fields = PanelFields();
  for (size_t i = 0; i < fields.size() && i < Texts_.size(); ++i)
    if (fields[i].Field == nullptr || fields[i].Field->AsString() != Texts_[i])
      return false;
  return true;
}

// The order of the tests matters: IsEmpty is asked only of a data set that exists and is open.
bool TPanelFieldsSet::NotEmptyRecord() {
  return DataSet_ != nullptr && DataSet_->Active() && !DataSet_->IsEmpty();
}

// The result of Coerce is dropped; the call serves only to try the text against the field's type.
// An empty key or a key without a field is passed over.
void TPanelFieldsSet::ValidateFieldRecord(int Index) {
  const std::vector<TIndexFieldDef> fields = PanelFields();
  rtl::CheckListIndex(Index, static_cast<long long>(fields.size()), "Key fields");
  const std::string& text = KeyText(Index);
  if (fields[static_cast<size_t>(Index)].Field != nullptr && !text.empty())
    fields[static_cast<size_t>(Index)].Field->Coerce(rtl::Variant(text));
}

// Without an index to go by, each field of the data set is a key field, case-sensitive and
// ascending. TDBCustomFindPanel overrides this with the fields of its find index.
std::vector<TIndexFieldDef> TPanelFieldsSet::PanelFields() {
  std::vector<TIndexFieldDef> fields;
  if (DataSet_ == nullptr)
    return fields;
  for (int i = 0; i < DataSet_->FieldCount(); ++i) {
    db::TField& field = DataSet_->Fields(i);
    fields.push_back({&field, field.FieldName(), false, false});
  }
  return fields;
}

// ---- TDBCustomFindPanel

QV_DEFINE_CLASS(TDBCustomFindPanel, TPanelFieldsSet)

TDBCustomFindPanel::TDBCustomFindPanel(vcl::TComponent* Owner) : TPanelFieldsSet(Owner) {}

TDBCustomFindPanel::~TDBCustomFindPanel() = default;

// Created on first use, because CreateFindIndex is virtual and could not reach a descendant's
// version from this class's constructor. The new index gets the current data set here; later
// changes arrive through UpdateDataSet.
TQVFindIndex& TDBCustomFindPanel::FindIndex() {
  if (!FindIndex_) {
    FindIndex_ = CreateFindIndex();
    FindIndex_->SetDataSet(DataSet());
  }
  return *FindIndex_;
}

// Searches by the leading filled keys only, so a user may fill just the first field of a longer
// index.
bool TDBCustomFindPanel::FindKey() {
  return FindIndex().FindKey(Values());
}

void TDBCustomFindPanel::FindNearest() {
  FindIndex().FindNearest(Values());
}

// An index not created yet needs nothing, since FindIndex gives it the data set when it is made.
void TDBCustomFindPanel::UpdateDataSet() {
  if (FindIndex_)
    FindIndex_->SetDataSet(DataSet());
}

// Returns before touching FindIndex when there is no data set, so an index is not created just to
// report no fields.
std::vector<TIndexFieldDef> TDBCustomFindPanel::PanelFields() {
  std::vector<TIndexFieldDef> fields;
  if (DataSet() == nullptr)
    return fields;
  TQVFindIndex& index = FindIndex();
  const int count = index.GetCount();
  for (int i = 0; i < count; ++i)
    fields.push_back(index.GetItem(i));
  return fields;
}

// ---- TDBFindPanel and TDBFindComponent

QV_DEFINE_COMPONENT(TDBFindPanel, TDBCustomFindPanel)

TDBFindPanel::TDBFindPanel(vcl::TComponent* Owner) : TDBCustomFindPanel(Owner) {}
TDBFindPanel::~TDBFindPanel() = default;

std::unique_ptr<TQVFindIndex> TDBFindPanel::CreateFindIndex() {
  return std::make_unique<TQVFindIndex>(this);
}

QV_DEFINE_COMPONENT(TDBFindComponent, TDBCustomFindPanel)

TDBFindComponent::TDBFindComponent(vcl::TComponent* Owner) : TDBCustomFindPanel(Owner) {}
TDBFindComponent::~TDBFindComponent() = default;

// The inner component fills its dialog's client area: its size follows the dialog, not the
// user, so it keeps at least the height of one row of key values.
void TDBFindComponent::SetHeight(int Value) {
  TDBCustomFindPanel::SetHeight(std::max(Value, 24));
}
// The width has the same lower limit as the height: a value of 10 becomes 24, and 200 stays 200.
void TDBFindComponent::SetWidth(int Value) {
  TDBCustomFindPanel::SetWidth(std::max(Value, 24));
}
void TDBFindComponent::PaintComponent() {
  TDBCustomFindPanel::PaintComponent();
}
// Adds bit 8 to the panel's own bits, which use 1, 2 and 4, so an open data set with a filled
// first key gives 15.
int TDBFindComponent::GetComponentState() {
  return TDBCustomFindPanel::GetComponentState() | 8;
}

std::unique_ptr<TQVFindIndex> TDBFindComponent::CreateFindIndex() {
  return std::make_unique<TQVFindIndex>(this);
}

// ---- TFieldsSet

QV_DEFINE_CLASS_EX(TFieldsSet, vcl::TComponent, &vcl::ComponentFactory<TFieldsSet>,
                   FieldsSetDynamics())

TFieldsSet::TFieldsSet(vcl::TComponent* Owner) : vcl::TComponent(Owner) {}
TFieldsSet::~TFieldsSet() = default;

void TFieldsSet::SetDataSet(db::TDataSet* Value) {
  if (Value == DataSet_)
    return;
  if (DataSet_ != nullptr)
    RemoveFreeNotification(DataSet_);
  DataSet_ = Value;
  if (DataSet_ != nullptr)
    FreeNotification(DataSet_);
}

// Finds the method through the class's dynamic table and casts it back to its real type. An entry
// stored under dmGetFieldsSetClass must therefore have exactly this signature, or the call is
// undefined.
rtl::TClassRef TFieldsSet::FieldsSetClass() const {
  using Method = rtl::TClassRef (*)(const TFieldsSet&);
  return reinterpret_cast<Method>(ClassType()->FindDynamic(dmGetFieldsSetClass))(*this);
}

rtl::TClassRef TFieldsSet::GetFieldsSetClass(const TFieldsSet&) {
  return TFieldsSet::ClassInfo();
}

// Takes over the data set only when the source's fields-set class is this object's class or
// derives from it. A plain TFieldsSet accepts a TDBFindDialog; the other way round goes to the
// inherited Assign.
void TFieldsSet::Assign(const vcl::TPersistent* Source) {
  const TFieldsSet* other = rtl::DynCast<TFieldsSet>(Source);
  if (other != nullptr && other->FieldsSetClass()->InheritsFrom(FieldsSetClass())) {
    SetDataSet(other->DataSet());
    return;
  }
  vcl::TComponent::Assign(Source);
}

void TFieldsSet::DefineProperties(vcl::TFiler& Filer) {
  vcl::TComponent::DefineProperties(Filer);
}
void TFieldsSet::Loaded() {
  vcl::TComponent::Loaded();
}

// The pointer is simply cleared here. A panel made by TDBFindDialog asks for its own notice of the
// data set, and so lets go of it by itself.
void TFieldsSet::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation == vcl::TOperation::opRemove && AComponent == DataSet_)
    DataSet_ = nullptr;
}

// ---- TDBFindDialog

QV_DEFINE_CLASS_EX(TDBFindDialog, TFieldsSet, &vcl::ComponentFactory<TDBFindDialog>,
                   FindDialogDynamics())

TDBFindDialog::TDBFindDialog(vcl::TComponent* Owner) : TFieldsSet(Owner) {}
TDBFindDialog::~TDBFindDialog() = default;

// The panel is made on first use through the virtual CreatePanelFieldsSet and then given the
// dialog's data set, so a data set chosen earlier is not lost.
TDBCustomFindPanel& TDBFindDialog::Panel() {
  if (Panel_ == nullptr) {
    Panel_ = CreatePanelFieldsSet();
    Panel_->SetDataSet(DataSet());
  }
  return *Panel_;
}

// A panel that exists already must follow the change; one made later picks the data set up in
// Panel.
void TDBFindDialog::SetDataSet(db::TDataSet* Value) {
  TFieldsSet::SetDataSet(Value);
  if (Panel_ != nullptr)
    Panel_->SetDataSet(Value);
}

// Panel_ is a plain pointer, so it is cleared when the panel is removed; the next call of Panel
// then makes a new one.
void TDBFindDialog::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TFieldsSet::Notification(AComponent, Operation);
  if (Operation == vcl::TOperation::opRemove && AComponent == Panel_)
    Panel_ = nullptr;
}

// The dialog is passed as Owner and so frees the panel, as usual for components; callers must not
// delete it.
TDBFindComponent* TDBFindDialog::CreatePanelFieldsSet() {
  return new TDBFindComponent(this);
}

rtl::TClassRef TDBFindDialog::GetFieldsSetClass(const TFieldsSet&) {
  return TDBFindDialog::ClassInfo();
}

} // namespace Qvlset
