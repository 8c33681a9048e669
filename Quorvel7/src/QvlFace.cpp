// The find panel's face, the panel's window hooks that make it, and the find dialog's modal run.
#include <quorvel/Quorvel7/QvlFace.h>

#include <quorvel/Quorvel7/Qvlset.h>
#include <quorvel/rtl/Exception.h>
#include <quorvel/vcl/Forms.h>
#include <quorvel/vcl/WidgetSet.h>

#include <algorithm>

namespace Qvlset {

namespace {

// Layout, in pixels.
constexpr int Margin = 8;       // around the face
constexpr int Gap = 6;          // between columns and buttons
constexpr int LabelHeight = 17; // a label above its box
constexpr int BoxHeight = 23;
constexpr int ButtonWidth = 75;
constexpr int CharWidth = 7; // an average character of the face's font

// The width of the box for Field: as many characters as the field holds (a guess by type for
// those without a size), within bounds that keep every box usable.
int BoxWidth(const db::TField* Field) {
  int chars = 20;
  if (Field != nullptr) {
    switch (Field->DataType()) {
    case db::TFieldType::ftString:
    case db::TFieldType::ftWideString:
      chars = Field->Size() > 0 ? Field->Size() : 20;
      break;
    case db::TFieldType::ftSmallint:
    case db::TFieldType::ftInteger:
    case db::TFieldType::ftWord:
      chars = 11;
      break;
    case db::TFieldType::ftLargeint:
      chars = 20;
      break;
    case db::TFieldType::ftBoolean:
      chars = 6;
      break;
    case db::TFieldType::ftDate:
      chars = 10;
      break;
    default:
      chars = 16;
    }
  }
  return std::clamp(chars * CharWidth + 12, 60, 280);
}

} // namespace

TFindPanelFace::TFindPanelFace(TDBCustomFindPanel& Panel) : Panel_(Panel) {}

// The controls go before the panel: each takes its window down and leaves the panel's list.
TFindPanelFace::~TFindPanelFace() = default;

vcl::TEdit& TFindPanelFace::Box(int Index) const {
  rtl::CheckListIndex(Index, BoxCount(), "Key boxes");
  return *Boxes_[static_cast<size_t>(Index)];
}

vcl::TLabel& TFindPanelFace::BoxLabel(int Index) const {
  rtl::CheckListIndex(Index, BoxCount(), "Key boxes");
  return *Labels_[static_cast<size_t>(Index)];
}

const std::string& TFindPanelFace::Status() const noexcept {
  static const std::string None;
  return Status_ ? Status_->Caption() : None;
}

void TFindPanelFace::Sync() {
  if (Syncing_)
    return;
  Syncing_ = true;
  try {
    const db::TDataSet* dataSet = Panel_.DataSet();
    const uint64_t version = dataSet != nullptr ? dataSet->LayoutVersion() : 0;
    if (!Built_ || version != BuiltVersion_ || dataSet != BuiltFor_)
      Rebuild();
    BuiltVersion_ = dataSet != nullptr ? dataSet->LayoutVersion() : 0;
    BuiltFor_ = dataSet;
    for (int i = 0; i < BoxCount() && i < Panel_.ValueCount(); ++i)
      if (Boxes_[static_cast<size_t>(i)]->Text() != Panel_.KeyText(i))
        Boxes_[static_cast<size_t>(i)]->SetText(Panel_.KeyText(i));
  } catch (...) {
    Syncing_ = false;
    throw;
  }
  Syncing_ = false;
}

// The old controls go first (their windows with them); the new ones take their windows from
// the panel's as they are placed in it.
void TFindPanelFace::Rebuild() {
  Built_ = true;
  Boxes_.clear();
  Labels_.clear();
  Find_.reset();
  Nearest_.reset();
  Status_.reset();

  const int count = Panel_.ValueCount();
  int x = Margin;
  const int boxTop = Margin + LabelHeight + 2;
  for (int i = 0; i < count; ++i) {
    const Qvlindex::TIndexFieldDef def = Panel_.FindIndex().GetItem(i);
    const int width = BoxWidth(def.Field);
    auto label = std::make_unique<vcl::TLabel>(nullptr);
    label->SetCaption(def.Field != nullptr ? def.Field->FieldName() : def.FieldName);
    label->SetBounds(x, Margin, width, LabelHeight);
    auto box = std::make_unique<vcl::TEdit>(nullptr);
    box->SetName("Key" + std::to_string(i));
    box->SetBounds(x, boxTop, width, BoxHeight);
    box->OnChange = [this, i] { Changed(i); };
    box->OnKeyDown = [this](int& Key) {
      if (Key != vcl::VK_RETURN)
        return;
      Key = 0;
      if (OnEnter)
        OnEnter();
      else
        FindKey();
    };
    label->SetParent(&Panel_);
    box->SetParent(&Panel_);
    Labels_.push_back(std::move(label));
    Boxes_.push_back(std::move(box));
    x += width + Gap;
  }
  Find_ = std::make_unique<vcl::TButton>(nullptr);
  Find_->SetName("Find");
  Find_->SetCaption("Find");
  Find_->SetBounds(x, boxTop - 1, ButtonWidth, BoxHeight + 2);
  Find_->OnClick = [this] { FindKey(); };
  Find_->SetParent(&Panel_);
  x += ButtonWidth + Gap;
  Nearest_ = std::make_unique<vcl::TButton>(nullptr);
  Nearest_->SetName("Nearest");
  Nearest_->SetCaption("Nearest");
  Nearest_->SetBounds(x, boxTop - 1, ButtonWidth, BoxHeight + 2);
  Nearest_->OnClick = [this] { FindNearest(); };
  Nearest_->SetParent(&Panel_);
  x += ButtonWidth + Margin;

  const int statusTop = boxTop + BoxHeight + 4;
  const int width = std::max(x, 320);
  Status_ = std::make_unique<vcl::TLabel>(nullptr);
  Status_->SetName("Status");
  Status_->SetBounds(Margin, statusTop, width - 2 * Margin, LabelHeight);
  Status_->SetParent(&Panel_);
  Panel_.SetBounds(Panel_.Left(), Panel_.Top(), width, statusTop + LabelHeight + Margin);
}

void TFindPanelFace::SetStatus(const std::string& Text) {
  if (Status_ && Status_->Caption() != Text)
    Status_->SetCaption(Text);
}

void TFindPanelFace::Changed(int Index) {
  Panel_.SetKeyText(Index, Box(Index).Text());
  if (!LiveSearch)
    return;
  if (Panel_.CountState() == 0) {
    SetStatus(std::string());
    return;
  }
  FindNearest();
}

template <class F> bool TFindPanelFace::Guarded(F Search) {
  bool found = false;
  try {
    const int filled = Panel_.CountState();
    for (int i = 0; i < filled; ++i)
      Panel_.ValidateFieldRecord(i);
    found = Search();
  } catch (const rtl::EConvertError& error) {
    SetStatus(error.Message());
    if (OnSearched)
      OnSearched();
    return false;
  } catch (const rtl::Exception& error) {
    SetStatus(error.Message());
    if (OnError)
      OnError(error.Message());
    if (OnSearched)
      OnSearched();
    return false;
  }
  if (OnSearched)
    OnSearched();
  return found;
}

// A family's exact search may leave its cursor elsewhere when it finds nothing (a failed seek
// stands after the last row); the user's record stays, so the face goes back to it. The status
// says "not found" before OnSearched is told, so that a listener reads the outcome there.
bool TFindPanelFace::FindKey() {
  SetStatus(std::string());
  return Guarded([this] {
    db::TDataSet* dataSet = Panel_.DataSet();
    const bool onRecord = dataSet != nullptr && dataSet->Active() && !dataSet->IsEmpty();
    const db::TBookmark before = onRecord ? dataSet->GetBookmark() : db::TBookmark();
    if (Panel_.FindKey())
      return true;
    if (onRecord)
      dataSet->GotoBookmark(before);
    SetStatus("not found");
    return false;
  });
}

void TFindPanelFace::FindNearest() {
  SetStatus(std::string());
  if (Panel_.CountState() == 0)
    return;
  Guarded([this] {
    Panel_.FindNearest();
    return true;
  });
}

// ---- the find panel's window: the face is made with it and follows the panel's fields

TFindPanelFace& TDBCustomFindPanel::Face() {
  if (!Face_)
    Face_ = std::make_unique<TFindPanelFace>(*this);
  return *Face_;
}

void TDBCustomFindPanel::CreateWnd() {
  if (vcl::WidgetSet() != nullptr)
    Face().Sync();
  TPanelFieldsSet::CreateWnd();
}

void TDBCustomFindPanel::PaintComponent() {
  if (Face_ && HandleAllocated())
    Face_->Sync();
  vcl::TWinControl::Invalidate();
}

// ---- the find dialog's modal run

bool TDBFindDialog::Execute() {
  TDBCustomFindPanel& panel = Panel();
  vcl::TCustomForm form(nullptr);
  form.SetCaption("Find");
  vcl::TButton ok(nullptr);
  vcl::TButton cancel(nullptr);
  bool found = false;
  // The panel is lent to the form for the run; it leaves it (and its window) on every path.
  struct TLend {
    TDBCustomFindPanel& Panel;
    ~TLend() { Panel.SetParent(nullptr); }
  } lend{panel};
  panel.SetParent(&form);
  panel.SetBounds(0, 0, panel.Width(), panel.Height());
  TFindPanelFace& face = panel.Face();
  const bool live = face.LiveSearch;
  auto onEnter = face.OnEnter;
  struct TRestore {
    TFindPanelFace& Face;
    bool Live;
    std::function<void()> OnEnter;
    ~TRestore() {
      Face.LiveSearch = Live;
      Face.OnEnter = std::move(OnEnter);
    }
  } restore{face, live, std::move(onEnter)};
  face.LiveSearch = false;
  auto accept = [&] {
    found = face.FindKey();
    if (found)
      form.SetModalResult(vcl::mrOk);
  };
  face.OnEnter = accept;
  ok.SetName("OK");
  ok.SetCaption("OK");
  ok.OnClick = accept;
  cancel.SetName("Cancel");
  cancel.SetCaption("Cancel");
  cancel.SetModalResult(vcl::mrCancel);
  if (vcl::WidgetSet() != nullptr)
    panel.HandleNeeded(); // sizes the panel to its boxes
  const int width = std::max(panel.Width(), 2 * 75 + 3 * Gap);
  const int buttonsTop = panel.Height() + Gap;
  ok.SetBounds(width - 2 * (75 + Gap), buttonsTop, 75, 25);
  cancel.SetBounds(width - (75 + Gap), buttonsTop, 75, 25);
  ok.SetParent(&form);
  cancel.SetParent(&form);
  form.SetBounds(0, 0, width, buttonsTop + 25 + Margin);
  return form.ShowModal() == vcl::mrOk && found;
}

} // namespace Qvlset
