// The face of a find panel: what an end user sees and types into when a widget set is
// installed. One labelled edit box per field of the panel's index (the field's name as label,
// the box as wide as the field's size), the buttons "Find" and "Nearest", and a status line.
// Typing in a box goes to the panel's key text and, when the face searches live, runs the
// panel's nearest search on the leading filled boxes; Enter runs the exact search and says
// "not found" when there is no such record, and the record stays. A key that does not convert
// to its field shows the field's message instead, and nothing is searched. The boxes follow
// the panel's fields: the face makes them anew when the data set's index changed.
//
// The searches are the panel's own (FindKey, FindNearest of its find index, thus the module's);
// the face only forwards the user's events to them and shows their outcome. It is made with
// the panel's window and never without a widget set.
#pragma once

#include <quorvel/Quorvel7/Export.h>

#include <quorvel/vcl/StdCtrls.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qvlset {

class TDBCustomFindPanel;

// The face of one find panel: its boxes, buttons and status line, as this file tells.
class QV_QUORVEL7_EXPORT TFindPanelFace {
public:
  // The face of Panel, which outlives it; it makes no control before Sync.
  explicit TFindPanelFace(TDBCustomFindPanel& Panel);
  ~TFindPanelFace();
  TFindPanelFace(const TFindPanelFace&) = delete;
  TFindPanelFace& operator=(const TFindPanelFace&) = delete;

  // Makes the boxes when the panel's fields changed since they were made (sizing the panel to
  // them), and puts the panel's key texts into them.
  void Sync();

  int BoxCount() const noexcept { return static_cast<int>(Boxes_.size()); }
  // The edit box and the label of field Index; raises rtl::EListError outside [0, BoxCount).
  vcl::TEdit& Box(int Index) const;
  vcl::TLabel& BoxLabel(int Index) const;
  vcl::TButton& FindButton() const noexcept { return *Find_; }
  vcl::TButton& NearestButton() const noexcept { return *Nearest_; }
  // What the status line says: empty, "not found", or the message of a failed search.
  const std::string& Status() const noexcept;

  // Runs the exact search on the typed values and shows "not found" when it finds nothing.
  // Answers whether a record was found; false, with the message shown, when the search failed.
  bool FindKey();
  // Runs the nearest search on the typed values; nothing when no box is filled.
  void FindNearest();

  // Typing searches the nearest record (true by default; a find dialog searches on OK only).
  bool LiveSearch = true;
  // Called after each search the face ran, whatever its outcome, with Status() saying it.
  std::function<void()> OnSearched;
  // Called instead of the exact search when the user presses Enter, when set.
  std::function<void()> OnEnter;
  // Called with the message of a search that failed for another reason than a key that does not
  // convert (the database broke, say), after the status line shows it.
  std::function<void(const std::string&)> OnError;

private:
  void Rebuild();
  void Changed(int Index);
  // Checks every filled box's text against its field, then runs Search; shows what fails.
  template <class F> bool Guarded(F Search);
  void SetStatus(const std::string& Text);

  TDBCustomFindPanel& Panel_;
  std::vector<std::unique_ptr<vcl::TLabel>> Labels_; // one per field, above its box
  std::vector<std::unique_ptr<vcl::TEdit>> Boxes_;   // one per field, in key order
  std::unique_ptr<vcl::TButton> Find_;
  std::unique_ptr<vcl::TButton> Nearest_;
  std::unique_ptr<vcl::TLabel> Status_;
  uint64_t BuiltVersion_ = 0;      // the data set's layout version when the boxes were made
  const void* BuiltFor_ = nullptr; // the data set they were made for
  bool Built_ = false;
  bool Syncing_ = false; // Sync is running: the panel's own repaint requests are ignored
};

} // namespace Qvlset
