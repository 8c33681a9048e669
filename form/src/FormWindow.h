// The find form: a window with the module's find panel above a grid over the data set, an
// index chooser listing the data set's index definitions, and the menu item Search > Find
// (Ctrl+F) that opens the module's find dialog. The panel and the dialog are the module's own
// components, made by their class references; they search, the window shows where they went:
// the grid keeps the current record selected and in view, and a row the user picks or scrolls
// to becomes the current record. The grid shows a window of records around the current one
// (see vclqt::TDataSetModel); moving or scrolling to its edge reads the next. Failures (the
// database broke, an index cannot be used) are shown by ShowError, never raised into Qt's event
// loop.
#pragma once

#include "vcl-qt/DataSetModel.h"

#include "Quorvel7/Qvlset.h"
#include "vcl-qt/QtWidgetSet.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QComboBox;
class QTableView;

namespace qvform {

class TFormWindow final : public QMainWindow {
public:
  // A window over DataSet (open; it outlives the window) with a panel of PanelClass and a
  // dialog of DialogClass (null: no dialog), drawn by WidgetSet, which must be installed.
  // Raises what making the panel or its window raises; nothing is left half made.
  TFormWindow(vclqt::TQtWidgetSet& WidgetSet, db::TDataSet& DataSet, rtl::TClassRef PanelClass,
              rtl::TClassRef DialogClass, QWidget* Parent = nullptr);
  // The module's components (and their windows) go before the window's own widgets.
  ~TFormWindow() override;

  Qvlset::TDBCustomFindPanel& Panel() const noexcept { return *Panel_; }
  QWidget& PanelWidget() const noexcept { return *PanelWidget_; }
  QTableView& Grid() const noexcept { return *Grid_; }
  QComboBox& IndexChooser() const noexcept { return *Indexes_; }
  vclqt::TDataSetModel& Model() const noexcept { return *Model_; }

  // Runs the module's find dialog modally; the grid then shows the record it found. Answers
  // Execute's answer (false also when there is no dialog or it failed).
  bool OpenFindDialog();
  // Orders the data set by the index Name: the grid reads its rows again, the panel makes its
  // boxes for the index's fields. On failure the error is shown and the chooser goes back.
  void ChooseIndex(const QString& Name);
  // Selects the current record's row and scrolls it into view.
  void ShowCurrent();

  // Shows a failure's message; by default as ReportError does (standard error, and a message
  // box over the window where a person can answer it).
  std::function<void(const QString&)> ShowError;

private:
  void FitPanel();
  void Moved(int Row);
  void Scrolled();

  db::TDataSet& DataSet_;
  rtl::TClassRef DialogClass_;
  std::unique_ptr<Qvlset::TDBCustomFindPanel> Panel_;
  std::unique_ptr<Qvlset::TDBFindDialog> Dialog_; // made when first opened
  QWidget* PanelWidget_ = nullptr;                // the panel's window, placed in the layout
  QTableView* Grid_ = nullptr;
  QComboBox* Indexes_ = nullptr;
  vclqt::TDataSetModel* Model_ = nullptr;
  bool Showing_ = false; // ShowCurrent runs: the grid's own signals move nothing
};

} // namespace qvform
