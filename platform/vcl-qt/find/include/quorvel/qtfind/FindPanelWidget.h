// A Qt widget holding a module's find panel (see TFindWidget): the panel's own face (a labelled
// box per field of the data set's current index, "Find", "Nearest", a status line) laid out
// at the widget's top left, the widget as large as the face at least and free to grow. The
// face follows the data set's current index: it makes its boxes anew when it is next painted
// after the index changed, or at once on LayoutChanged; the widget's size follows the face.
//
// Typing searches the nearest record as the user types, Enter or "Find" the exact one; each
// search the user runs ends in Searched (or Failed), so that the application moves its own
// views to the data set's current record.
#pragma once

#include <quorvel/qtfind/FindWidget.h>

#include <quorvel/Quorvel7/Qvlset.h>

#include <memory>

namespace qtfind {

// A Qt widget holding a module's find panel, laid out as the panel's own face.
class QV_QTFIND_EXPORT TFindPanelWidget : public TFindWidget {
  Q_OBJECT
public:
  // An empty widget (inactive until given a module or a class).
  explicit TFindPanelWidget(QWidget* Parent = nullptr);
  // A widget with a panel of PanelClass (a TDBCustomFindPanel class of a loaded module).
  explicit TFindPanelWidget(rtl::TClassRef PanelClass, QWidget* Parent = nullptr);
  ~TFindPanelWidget() override;

  // The module's panel, or null when there is none.
  Qvlset::TDBCustomFindPanel* Panel() const noexcept { return Panel_.get(); }
  // The panel's window, inside this widget; null when there is no panel.
  QWidget* PanelWindow() const noexcept { return PanelWindow_; }
  // Makes the face's boxes for the data set's current index now (after the application
  // changed the index) and fits the widget to them.
  void LayoutChanged();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void MakeComponent(rtl::TClassRef Class) override;
  void DropComponent() noexcept override;
  void BindComponent(db::TDataSet* DataSet) override;
  void ShowState() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Fit();

  std::unique_ptr<Qvlset::TDBCustomFindPanel> Panel_;
  QWidget* PanelWindow_ = nullptr; // the panel's window, a child of this widget
  QLabel* Reason_ = nullptr;       // the inactive face's reason, below the panel
};

} // namespace qtfind
