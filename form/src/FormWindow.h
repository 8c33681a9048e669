// The find form: a window with the module's find panel above a grid over the data set, an
// index chooser listing the data set's indexes by readable names, a status line, and the menu
// items File > Open (Ctrl+O: a database file of any family), Open Connection (an ADO connection
// string), Recent, Close (Ctrl+W) and Quit (Ctrl+Q), Search > Find (Ctrl+F, the module's find
// dialog) and Key box (Ctrl+L, the focus back into the first key box), Help > About (each
// module's version and description). The panel and
// the dialog are the module's own components, made by their class references; they search, the
// window shows where they went: the grid keeps the current record selected and in view, and a
// row the user picks or scrolls to becomes the current record.
//
// The grid shows a window of records around the current one (see vclqt::TDataSetModel), never
// the whole table; the scrollbar beside it stands for the whole table: its thumb's place and
// size are the current record's position among all records of the index and a page of them
// (exact or estimated, as the model says). The wheel, the arrow and page keys, Ctrl+Home and
// Ctrl+End, the scrollbar's arrows, track and thumb move the current record over the whole
// table, the first and the last record included. The current record keeps its place on the
// screen when the user pages, and stays in view after any resize and across an index change.
//
// Failures (the database broke, an index cannot be used) are shown by ShowError, never raised
// into Qt's event loop.
#pragma once

#include <quorvel/vcl-qt/DataSetModel.h>

#include <quorvel/Quorvel7/Qvlset.h>
#include <quorvel/vcl-qt/QtWidgetSet.h>

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QLineEdit;
class QScrollArea;
class QScrollBar;
class QTableView;

namespace qvform {

class TFormWindow final : public QMainWindow {
public:
  // The size the window opens at, in device-independent pixels, where the screen has room.
  static constexpr int OpenWidth = 820;
  static constexpr int OpenHeight = 560;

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
  // The scrollbar that stands for the whole table.
  QScrollBar& Scroll() const noexcept { return *Scroll_; }
  QComboBox& IndexChooser() const noexcept { return *Indexes_; }
  vclqt::TDataSetModel& Model() const noexcept { return *Model_; }
  // The status line's text: the record's position, the index, the last search's outcome.
  QString StatusText() const;
  // The panel's first key box, or null when it has none.
  QLineEdit* FirstKeyBox() const;

  // Runs the module's find dialog modally, centred on the window and starting with the panel's
  // typed values; the grid then shows the record it found and the panel the values that found
  // it. Answers Execute's answer (false also when there is no dialog or it failed).
  bool OpenFindDialog();
  // Orders the data set by the index Name (a data set's index name, not its label): the grid
  // reads its rows again, the panel makes its boxes for the index's fields, and the current
  // record stays current. On failure the error is shown and the chooser goes back.
  void ChooseIndex(const QString& Name);
  // Orders the data set by the column Section of the grid, as a header click does: by an index
  // whose leading field is the column's, in the other direction than now where the column
  // leads already (and such an index exists); else the status line says that it cannot.
  void SortByColumn(int Section);
  // Selects the current record's row and scrolls it into view; with Line >= 0 puts it on that
  // line of the grid (0 the top) as far as the window allows.
  void ShowCurrent(int Line = -1);
  // Moves the current record Rows records on (back for negative), keeping its line on screen.
  void StepBy(int Rows);
  // The rows of the grid that fit its height, at least 1.
  int PageRows() const;

  // Called with the database the user chose by File > Open, Open Connection or Recent; those
  // items are disabled while it is not set.
  std::function<void(const std::string&)> OnOpenDatabase;

  // Shows a failure's message; by default as ReportError does (standard error, and a message
  // box over the window where a person can answer it).
  std::function<void(const QString&)> ShowError;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildMenus();
  void FillRecent();
  void FindAgain(const db::TBookmark& Bookmark, const std::vector<rtl::Variant>& Values);
  void FitPanel();
  void FitColumns();
  void KeyBoxesChanged();
  void Moved(int Row);
  void ScrollAction(int Action);
  void UpdateScroll();
  void UpdateStatus();
  void ShowSortOrder();
  int CurrentLine() const;

  db::TDataSet& DataSet_;
  rtl::TClassRef DialogClass_;
  std::unique_ptr<Qvlset::TDBCustomFindPanel> Panel_;
  std::unique_ptr<Qvlset::TDBFindDialog> Dialog_; // made when first opened
  QWidget* PanelWidget_ = nullptr;                // the panel's window, placed in the layout
  QScrollArea* PanelArea_ = nullptr;              // holds it, so that the window can shrink
  QTableView* Grid_ = nullptr;
  QScrollBar* Scroll_ = nullptr;
  QComboBox* Indexes_ = nullptr;
  QLabel* Status_ = nullptr;
  QMenu* Recent_ = nullptr;
  vclqt::TDataSetModel* Model_ = nullptr;
  QString Searched_;     // the last search's outcome, for the status line
  bool Showing_ = false; // ShowCurrent runs: the grid's own signals move nothing
};

} // namespace qvform
