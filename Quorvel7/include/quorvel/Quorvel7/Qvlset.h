// The suite's find framework: the find index that searches a data set by the key values of its
// current index, the find panel in which an end user types those values, the inner find
// component that a find dialog shows, and the dialog. Add-on modules specialise it by
// overriding CreateFindIndex, CreatePanelFieldsSet, FindKey and FindNearest (and, for the
// description of the index, the operations of Qvlindex).
#pragma once

#include <quorvel/Quorvel7/Export.h>

#include <quorvel/Quorvel7/Qvlindex.h>
#include <quorvel/vcl/Panel.h>

#include <memory>
#include <string>
#include <vector>

namespace Qvlset {

class TDBCustomFindPanel;
class TFindPanelFace;

// The find index: the index description of Qvlindex plus the generic search.
class QV_QUORVEL7_EXPORT TQVFindIndex : public Qvlindex::TDataSetIndex {
  QV_CLASS(TQVFindIndex)
public:
  // A find index for the panel or inner find component Owner.
  explicit TQVFindIndex(TDBCustomFindPanel* Owner);
  ~TQVFindIndex() override;

  // Binds the index to a data set (null for none) and rebuilds its index fields.
  void SetDataSet(db::TDataSet* Value);

  // DataSet. A descendant may answer another data set: the index fields then describe that
  // one, while the searches, the base's and the modules', search DataSet itself.
  db::TDataSet* GetDataSet() const override;
  void DoAfterIndexChanged() override;
  // The generic exact search, on any data set: makes current the first record, in the data
  // set's order, whose leading index fields equal Values (a variant array, element i for
  // index field i; the fields beyond its elements are not searched), text compared without
  // case where the index field is case-insensitive, and answers true; answers false with the
  // current record kept when none does, a key value does not convert to its field, or there is
  // no data set. Raises rtl::EVariantError when Values is no array, EDatabaseError for a
  // closed data set or an index field the data set lacks.
  virtual bool FindKey(const rtl::Variant& Values);
  // The generic nearest search: makes current the record whose leading index fields are the
  // least not less than Values (descending fields reversed; among equal keys the first in the
  // data set's order), or the last record when there is none. On a data set sorted by its
  // index that is the first record not less than Values; the search does not rely on the sort,
  // since an engine may order text by a collation that compares otherwise. Raises as FindKey,
  // and rtl::EConvertError naming the field and the value for a key value that does not
  // convert to its field.
  virtual void FindNearest(const rtl::Variant& Values);

protected:
  // The data set searched; null when there is none. Descendants read it directly.
  db::TDataSet* DataSet = nullptr;
};

// A panel that holds one value per field of a set of fields, as an end user types them.
class QV_QUORVEL7_EXPORT TPanelFieldsSet : public vcl::TCustomPanel {
  QV_CLASS(TPanelFieldsSet)
public:
  explicit TPanelFieldsSet(vcl::TComponent* Owner);
  ~TPanelFieldsSet() override;

  // The data set whose fields the panel shows; null for none. The panel forgets a data set
  // that is destroyed.
  db::TDataSet* DataSet() const noexcept { return DataSet_; }
  void SetDataSet(db::TDataSet* Value);

  // The number of values: one per field the panel shows.
  int ValueCount();
  // The text typed for field Index; raises rtl::EListError outside [0, ValueCount).
  const std::string& KeyText(int Index);
  void SetKeyText(int Index, const std::string& Text);
  // Empties every value.
  void ClearKeys();
  // The leading values that are not empty, as a variant array of strings with lower bound 0.
  rtl::Variant Values();

  void DefineProperties(vcl::TFiler& Filer) override;
  void Loaded() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  void SetAutoSize(bool Value) override;
  void Invalidate() override;
  void SetFocus() override;

  // Virtual operations in slot order, after TCustomPanel's.
  virtual void SetOldDataSet(db::TDataSet* OldDataSet);
  virtual void UpdateDataSet();
  virtual void DataSetChanged();
  virtual void LayoutChanged();
  virtual void ActiveChanged();
  // The position among the panel's fields of Field, or -1.
  virtual int GetIndexFieldNo(const db::TField* Field);
  // True when the panel's field at Index compares without letter case.
  virtual bool CaseInsensitiveField(int Index);
  virtual void SetHeight(int Value);
  virtual void SetWidth(int Value);
  virtual void PaintComponent();
  // Bits of the panel's state: 1 bound to a data set, 2 data set open, 4 some value typed.
  virtual int GetComponentState();
  // The panel compares and shows text one locale-free way (Unicode folding for text without
  // case), so a locale is taken and changes nothing.
  virtual void SetLocaleID(unsigned Value);
  virtual void ValuesChanged();
  // The number of leading values that are not empty.
  virtual int CountState();
  // True when the typed values equal the current record's values of the same fields.
  virtual bool CompareState();
  // True when the data set is open and stands on a record.
  virtual bool NotEmptyRecord();
  // Raises rtl::EConvertError naming the field and the text when the value typed for field
  // Index does not convert to that field's type.
  virtual void ValidateFieldRecord(int Index);

protected:
  // The fields the panel shows, in order; the find panels answer their index fields.
  virtual std::vector<Qvlindex::TIndexFieldDef> PanelFields();

private:
  db::TDataSet* DataSet_ = nullptr; // not owned; forgotten when it is destroyed
  std::vector<std::string> Texts_;  // one per field
  bool LayoutDirty_ = true;         // the fields may have changed since Texts_ was sized
  uint64_t LayoutVersion_ = 0;      // the data set's layout version when Texts_ was sized
  void CheckLayout();
};

// The find panel's common part: gets its find index through CreateFindIndex when it first
// needs it, keeps it, and searches with the typed values.
class QV_QUORVEL7_EXPORT TDBCustomFindPanel : public TPanelFieldsSet {
  QV_CLASS(TDBCustomFindPanel)
public:
  explicit TDBCustomFindPanel(vcl::TComponent* Owner);
  ~TDBCustomFindPanel() override;

  // The panel's find index, created by CreateFindIndex on first use and bound to DataSet.
  TQVFindIndex& FindIndex();
  // Searches for the record whose index fields equal the typed values (FindKey of the index).
  bool FindKey();
  // Goes to the record nearest to the typed values (FindNearest of the index).
  void FindNearest();

  // What the end user sees and types into (quorvel/Quorvel7/QvlFace.h); made with the panel's
  // window.
  TFindPanelFace& Face();

  void UpdateDataSet() override;
  // Makes the face's controls, then the window with theirs inside it.
  void CreateWnd() override;
  // Brings the face in step with the panel's fields and key texts, then repaints the window.
  void PaintComponent() override;

  // Makes a new find index with this panel as its owner; the panel keeps it.
  virtual std::unique_ptr<TQVFindIndex> CreateFindIndex() = 0;

protected:
  std::vector<Qvlindex::TIndexFieldDef> PanelFields() override;

private:
  std::unique_ptr<TQVFindIndex> FindIndex_; // made on first use, kept until the panel goes
  std::unique_ptr<TFindPanelFace> Face_;    // made with the window; goes before the panel
};

// The find panel that application developers place on forms.
class QV_QUORVEL7_EXPORT TDBFindPanel : public TDBCustomFindPanel {
  QV_CLASS(TDBFindPanel)
public:
  explicit TDBFindPanel(vcl::TComponent* Owner);
  ~TDBFindPanel() override;

  std::unique_ptr<TQVFindIndex> CreateFindIndex() override;
};

// The panel inside a find dialog, owned by the dialog.
class QV_QUORVEL7_EXPORT TDBFindComponent : public TDBCustomFindPanel {
  QV_CLASS(TDBFindComponent)
public:
  explicit TDBFindComponent(vcl::TComponent* Owner);
  ~TDBFindComponent() override;

  void SetHeight(int Value) override;
  void SetWidth(int Value) override;
  void PaintComponent() override;
  int GetComponentState() override;

  std::unique_ptr<TQVFindIndex> CreateFindIndex() override;
};

// Identifier of the dynamic operation GetFieldsSetClass, signature rtl::TClassRef(const
// TFieldsSet&).
inline constexpr int dmGetFieldsSetClass = 1;

// A non-visual component that offers a set of fields of a data set for the user to fill.
class QV_QUORVEL7_EXPORT TFieldsSet : public vcl::TComponent {
  QV_CLASS(TFieldsSet)
public:
  explicit TFieldsSet(vcl::TComponent* Owner);
  ~TFieldsSet() override;

  db::TDataSet* DataSet() const noexcept { return DataSet_; }
  virtual void SetDataSet(db::TDataSet* Value);

  // The fields-set class of this component, answered by its dynamic operation
  // GetFieldsSetClass (the nearest one along its class chain).
  rtl::TClassRef FieldsSetClass() const;
  // TFieldsSet's own answer: TFieldsSet.
  static rtl::TClassRef GetFieldsSetClass(const TFieldsSet& Self);

  // Copies the data set of another fields set whose fields-set class is this one's or
  // derives from it; anything else goes to TComponent's Assign.
  void Assign(const vcl::TPersistent* Source) override;
  void DefineProperties(vcl::TFiler& Filer) override;
  void Loaded() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
  db::TDataSet* DataSet_ = nullptr; // not owned; forgotten when it is destroyed
};

// The find dialog: gets its panel through CreatePanelFieldsSet when it first needs it.
class QV_QUORVEL7_EXPORT TDBFindDialog : public TFieldsSet {
  QV_CLASS(TDBFindDialog)
public:
  explicit TDBFindDialog(vcl::TComponent* Owner);
  ~TDBFindDialog() override;

  // The dialog's panel, made by CreatePanelFieldsSet on first use; owned by the dialog.
  TDBCustomFindPanel& Panel();
  void SetDataSet(db::TDataSet* Value) override;
  // Shows the dialog modally with its panel, OK and Cancel. OK runs the exact search and
  // closes the dialog when it finds the record (else the panel says "not found" and the
  // dialog stays); Cancel closes it without a search. Answers true when OK found a record.
  // Without a widget set nothing is shown and it answers false.
  bool Execute();
  // The panel's searches with the panel's typed values.
  bool FindKey() { return Panel().FindKey(); }
  void FindNearest() { Panel().FindNearest(); }
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  // Makes a new inner find component owned by this dialog (and freed with it).
  virtual TDBFindComponent* CreatePanelFieldsSet();

  // TDBFindDialog's answer to GetFieldsSetClass: TDBFindDialog.
  static rtl::TClassRef GetFieldsSetClass(const TFieldsSet& Self);

private:
  TDBCustomFindPanel* Panel_ = nullptr; // owned as a component; null until first needed
};

// The entry of a dynamic operation GetFieldsSetClass implemented by Method.
inline rtl::TDynamicEntry FieldsSetClassEntry(rtl::TClassRef (*Method)(const TFieldsSet&)) {
  return rtl::TDynamicEntry{dmGetFieldsSetClass, reinterpret_cast<void (*)()>(Method)};
}

} // namespace Qvlset
