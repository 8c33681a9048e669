// Controls and panels: a parent's list of child controls and each child's parent stay true when
// either side is destroyed first, whether the parent also owns its children or not.
#include <quorvel/vcl/Controls.h>

#include <quorvel/vcl/Panel.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using vcl::TControl;
using vcl::TCustomPanel;

// A control that counts its own destruction in *Deaths.
class TCounted : public TControl {
  QV_CLASS(TCounted)
public:
  TCounted(vcl::TComponent* Owner, int* Deaths) : TControl(Owner), Deaths_(Deaths) {}
  ~TCounted() override { ++*Deaths_; }

private:
  int* Deaths_; // incremented once by the destructor; not owned
};
QV_DEFINE_CLASS(TCounted, TControl)

// Parent's child controls in order.
std::vector<TControl*> Children(const vcl::TWinControl& Parent) {
  std::vector<TControl*> out;
  for (int i = 0; i < Parent.ControlCount(); ++i)
    out.push_back(Parent.Controls(i));
  return out;
}

TEST(ControlParent, SetParentMovesTheControlBetweenListsWithoutDuplicates) {
  TCustomPanel left(nullptr);
  TCustomPanel right(nullptr);
  TControl a(nullptr);
  TControl b(nullptr);

  a.SetParent(&left);
  b.SetParent(&left);
  EXPECT_EQ(Children(left), (std::vector<TControl*>{&a, &b}));
  EXPECT_EQ(a.Parent(), &left);

  a.SetParent(&right);
  a.SetParent(&right);
  EXPECT_EQ(Children(left), std::vector<TControl*>{&b});
  EXPECT_EQ(Children(right), std::vector<TControl*>{&a});
  EXPECT_EQ(a.Parent(), &right);

  b.SetParent(nullptr);
  EXPECT_EQ(left.ControlCount(), 0);
  EXPECT_EQ(b.Parent(), nullptr);
  EXPECT_THROW(right.Controls(1), rtl::EListError);
}

TEST(ControlParent, ADestroyedChildLeavesItsParentsList) {
  TCustomPanel parent(nullptr);
  auto* a = new TControl(nullptr);
  auto* b = new TControl(nullptr);
  auto* c = new TControl(nullptr);
  a->SetParent(&parent);
  b->SetParent(&parent);
  c->SetParent(&parent);
  delete b;
  EXPECT_EQ(Children(parent), (std::vector<TControl*>{a, c}));
  delete a;
  delete c;
  EXPECT_EQ(parent.ControlCount(), 0);
}

TEST(ControlParent, ChildrenOutliveADestroyedParentThatDoesNotOwnThem) {
  auto* outer = new TCustomPanel(nullptr);
  auto* inner = new TCustomPanel(nullptr);
  TControl child(nullptr);
  inner->SetParent(outer);
  child.SetParent(inner);

  delete inner;
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_EQ(outer->ControlCount(), 0);

  child.SetParent(outer); // the orphan can be placed again
  EXPECT_EQ(Children(*outer), std::vector<TControl*>{&child});
  delete outer;
  EXPECT_EQ(child.Parent(), nullptr);
}

TEST(ControlParent, AnOwnerThatIsAlsoTheParentDestroysItsChildrenInEitherOrder) {
  // form owns and parents panel; panel owns and parents one control. Another control is owned
  // by the form but shown on the panel, created before or after the panel, so that it dies
  // after or before its parent.
  for (bool strayFirst : {true, false}) {
    SCOPED_TRACE(strayFirst ? "stray control created before the panel" : "created after");
    int deaths = 0;
    auto* form = new TCustomPanel(nullptr);
    TCounted* stray = strayFirst ? new TCounted(form, &deaths) : nullptr;
    auto* panel = new TCustomPanel(form);
    panel->SetParent(form);
    auto* own = new TCounted(panel, &deaths);
    own->SetParent(panel);
    if (stray == nullptr)
      stray = new TCounted(form, &deaths);
    stray->SetParent(panel);
    EXPECT_EQ(Children(*panel), (std::vector<TControl*>{own, stray}));

    delete form;
    EXPECT_EQ(deaths, 2);
  }
}

TEST(ControlParent, AChildDestroyedByItsOwnerLeavesAParentThatLivesOn) {
  TCustomPanel parent(nullptr);
  auto* owner = new vcl::TComponent(nullptr);
  int deaths = 0;
  auto* child = new TCounted(owner, &deaths);
  child->SetParent(&parent);
  delete owner;
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(parent.ControlCount(), 0);
}

TEST(Panel, ANewPanelHasAPanelsSizeAndBoundsRefuseNegativeExtents) {
  TCustomPanel panel(nullptr);
  EXPECT_EQ(panel.Width(), 185);
  EXPECT_EQ(panel.Height(), 41);
  EXPECT_TRUE(panel.Visible());
  panel.SetBounds(10, 20, -5, -1);
  EXPECT_EQ(panel.Left(), 10);
  EXPECT_EQ(panel.Top(), 20);
  EXPECT_EQ(panel.Width(), 0);
  EXPECT_EQ(panel.Height(), 0);
}

} // namespace
