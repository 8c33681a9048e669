// Checks that every add-on find module's components must pass alike, whatever family they
// search: what the factories of their panels and dialogs make, and a dialog that searches through
// its inner component. Each module's tests call them with the module's own classes and data sets,
// beside the checks of what is the module's own.
#pragma once

#include <quorvel/Quorvel7/Qvlset.h>
#include <quorvel/db/DataSet.h>
#include <quorvel/rtl/Class.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

// A descendant of the find index class TIndex that overrides every virtual operation the find
// index lists, and of the find panel class TPanel and dialog class TDialog likewise for their
// own: instantiated (sizeof), it does not compile when one of them cannot be overridden.
template <class TIndex> struct TOverridesEveryIndexOperation : TIndex {
  void AssignTo(vcl::TPersistent* Dest) const override;
  void DefineProperties(vcl::TFiler& Filer) override;
  void Assign(const vcl::TPersistent* Source) override;
  db::TDataSet* GetDataSet() const override;
  void DoAfterDataSetChanged() override;
  void DoAfterIndexChanged() override;
  const db::TIndexDef* GetIndexRecord() override;
  bool IsUpdateIndex() const override;
  bool IsUpdateDataSet() const override;
  db::TIndexOptions InternalGetOptions() override;
  std::string InternalGetCaseInsFields() override;
  std::string InternalGetDescFields() override;
  std::string InternalGetFieldNames() override;
  std::string GetSQLStrings() override;
  std::string GetIndexFieldNames() override;
  std::string GetIndexName() override;
  db::TIndexDefs* GetIndexDefs() override;
  bool FindKey(const rtl::Variant& Values) override;
  void FindNearest(const rtl::Variant& Values) override;
};
template <class TPanel> struct TOverridesEveryPanelOperation : TPanel {
  void SetOldDataSet(db::TDataSet* OldDataSet) override;
  void UpdateDataSet() override;
  void DataSetChanged() override;
  void LayoutChanged() override;
  void ActiveChanged() override;
  int GetIndexFieldNo(const db::TField* Field) override;
  bool CaseInsensitiveField(int Index) override;
  void SetHeight(int Value) override;
  void SetWidth(int Value) override;
  void PaintComponent() override;
  int GetComponentState() override;
  void SetLocaleID(unsigned Value) override;
  void ValuesChanged() override;
  int CountState() override;
  bool CompareState() override;
  bool NotEmptyRecord() override;
  void ValidateFieldRecord(int Index) override;
  std::unique_ptr<Qvlset::TQVFindIndex> CreateFindIndex() override;
};
template <class TDialog> struct TOverridesEveryDialogOperation : TDialog {
  Qvlset::TDBFindComponent* CreatePanelFieldsSet() override;
};

// A find index of a module's class TIndex, for a test of the calls a search makes on it: each
// call of IsUpdateDataSet and IsUpdateIndex (how every fetch of an index field shows to a
// descendant) is noted in Log, then answered as TIndex answers it. When DataSetAnswer is set,
// GetDataSet answers it in place of the member DataSet, which the searches read instead.
template <class TIndex> class TRecordingFindIndex : public TIndex {
public:
  explicit TRecordingFindIndex(std::vector<std::string>& Log) : TIndex(nullptr), Log_(Log) {}

  std::optional<db::TDataSet*> DataSetAnswer;

  db::TDataSet* GetDataSet() const override {
    return DataSetAnswer ? *DataSetAnswer : TIndex::GetDataSet();
  }
  bool IsUpdateDataSet() const override {
    Log_.push_back("IsUpdateDataSet");
    return TIndex::IsUpdateDataSet();
  }
  bool IsUpdateIndex() const override {
    Log_.push_back("IsUpdateIndex");
    return TIndex::IsUpdateIndex();
  }

private:
  std::vector<std::string>& Log_;
};

// What Count fetches of an index field of an unchanged list show to TRecordingFindIndex.
inline std::vector<std::string> Fetches(size_t Count) {
  std::vector<std::string> log;
  for (size_t i = 0; i < Count; ++i) {
    log.push_back("IsUpdateDataSet");
    log.push_back("IsUpdateIndex");
  }
  return log;
}

// The panel's factory makes a new find index each time, of the module's class TIndex, owned by
// the panel and bound to no data set yet.
template <class TIndex, class TPanel> void ExpectNewFindIndexes(TPanel& Panel) {
  auto a = Panel.CreateFindIndex();
  auto b = Panel.CreateFindIndex();
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(rtl::IsA<TIndex>(a.get()));
  EXPECT_EQ(a->Owner(), &Panel);
  EXPECT_EQ(a->GetDataSet(), nullptr) << "the factory binds nothing";
}

// The dialog's factory makes a new inner component each time, of the class called ClassName and
// owned by the dialog, whose own factory makes find indexes of the module's class TIndex, owned
// by the inner component.
template <class TIndex>
void ExpectNewInnerComponents(Qvlset::TDBFindDialog& Dialog, std::string_view ClassName) {
  Qvlset::TDBFindComponent* inner = Dialog.CreatePanelFieldsSet();
  EXPECT_NE(inner, Dialog.CreatePanelFieldsSet());
  EXPECT_EQ(inner->Owner(), &Dialog);
  EXPECT_EQ(inner->ClassName(), ClassName);
  auto index = inner->CreateFindIndex();
  EXPECT_TRUE(rtl::IsA<TIndex>(index.get()));
  EXPECT_EQ(index->Owner(), inner);
}

// Dialog, bound to Codes (a data set of one text field CODE holding "AB", "AC" and "BD", in
// that order of its current index), finds the nearest record to "B" and then "AC" exactly.
inline void ExpectDialogSearchesCodes(Qvlset::TDBFindDialog& Dialog, db::TDataSet& Codes) {
  Dialog.SetDataSet(&Codes);
  Dialog.Panel().SetKeyText(0, "B");
  Dialog.FindNearest();
  EXPECT_EQ(Codes.FieldByName("CODE").AsString(), "BD");
  Dialog.Panel().SetKeyText(0, "AC");
  EXPECT_TRUE(Dialog.FindKey());
  EXPECT_EQ(Codes.RecNo(), 2);
}

} // namespace qvtest
