// A Qt widget holding a module's find dialog (see TFindWidget). At run time it takes no room
// on its form, as a non-visual component: Execute opens the module's find dialog modally over
// the widget's window (the application's own), with the panel of the module's inner find
// component, OK and Cancel. Each search the user runs in it ends in Searched (or Failed). At
// design time it shows its palette picture and its class name instead.
#pragma once

#include <quorvel/qtfind/FindWidget.h>

#include <quorvel/Quorvel7/Qvlset.h>

#include <QPixmap>

#include <memory>

namespace qtfind {

// A Qt widget holding a module's find dialog, which Execute opens over the widget's window.
class QV_QTFIND_EXPORT TFindDialogWidget : public TFindWidget {
  Q_OBJECT
public:
  // An empty widget (inactive until given a module or a class).
  explicit TFindDialogWidget(QWidget* Parent = nullptr);
  // A widget with a dialog of DialogClass (a TDBFindDialog class of a loaded module).
  explicit TFindDialogWidget(rtl::TClassRef DialogClass, QWidget* Parent = nullptr);
  ~TFindDialogWidget() override;

  // The module's dialog, or null when there is none.
  Qvlset::TDBFindDialog* Dialog() const noexcept { return Dialog_.get(); }
  // Runs the dialog modally over this widget's window. Answers true when OK found a record;
  // false when the user cancelled, and at once (showing nothing) when the widget is inactive.
  // A failure of the dialog itself goes to Failed, never to the caller.
  bool Execute();
  // The picture shown at design time (the component's palette picture).
  void SetPicture(const QPixmap& Picture);

  QSize sizeHint() const override;

protected:
  void MakeComponent(rtl::TClassRef Class) override;
  void DropComponent() noexcept override;
  void BindComponent(db::TDataSet* DataSet) override;
  void ShowState() override;
  void paintEvent(QPaintEvent* Event) override;

private:
  std::unique_ptr<Qvlset::TDBFindDialog> Dialog_;
  QPixmap Picture_; // shown at design time
};

} // namespace qtfind
