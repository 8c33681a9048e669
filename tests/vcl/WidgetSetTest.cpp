// The widget-set seam: a windowed control gets its window when it is first shown inside a
// parent that has one, keeps the window in step with its state, and gives it back children
// first. A recording widget set stands in for a real one: the order of these calls is the
// contract a real widget set relies on.
#include <quorvel/vcl/WidgetSet.h>

#include <quorvel/vcl/Forms.h>
#include <quorvel/vcl/Panel.h>
#include <quorvel/vcl/StdCtrls.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Writes each call as one line ("create 1 edit in 0", "text 1 abc") and keeps each window's
// text, as a widget set would.
class TRecordingWidgetSet final : public TWidgetSet {
public:
  std::vector<std::string> Calls;
  std::map<THandle, std::string> Texts;
  std::map<THandle, TWinControl*> Controls;

  THandle CreateHandle(TWinControl& Control, const TCreateParams& Params, THandle Parent) override {
    static const char* const Classes[] = {"panel", "label", "edit", "button", "form"};
    const THandle handle = ++Last_;
    Controls[handle] = &Control;
    Texts[handle] = Params.Caption;
    Calls.push_back("create " + std::to_string(handle) + " " +
                    Classes[static_cast<int>(Params.WindowClass)] + " in " +
                    std::to_string(Parent));
    return handle;
  }
  void DestroyHandle(THandle Handle) noexcept override {
    Controls.erase(Handle);
    Calls.push_back("destroy " + std::to_string(Handle));
  }
  void SetBounds(THandle Handle, const TRect& R) override {
    Calls.push_back("bounds " + std::to_string(Handle) + " " + std::to_string(R.Left) + "," +
                    std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
                    std::to_string(R.Bottom));
  }
  void SetVisible(THandle Handle, bool Visible) override {
    Calls.push_back((Visible ? "show " : "hide ") + std::to_string(Handle));
  }
  void SetEnabled(THandle, bool) override {}
  void SetText(THandle Handle, const std::string& Text) override {
    Texts[Handle] = Text;
    Calls.push_back("text " + std::to_string(Handle) + " " + Text);
  }
  std::string GetText(THandle Handle) override { return Texts[Handle]; }
  void SetFocus(THandle Handle) override { Calls.push_back("focus " + std::to_string(Handle)); }
  void Invalidate(THandle) override {}
  // Runs RunModal as the user's part, then answers no result of its own.
  int ShowModal(THandle Handle) override {
    Calls.push_back("modal " + std::to_string(Handle));
    if (RunModal)
      RunModal();
    return mrNone;
  }
  void EndModal(THandle Handle, int Result) override {
    Calls.push_back("end " + std::to_string(Handle) + " " + std::to_string(Result));
  }

  // The user, while a form runs modally.
  std::function<void()> RunModal;

  // Sends the user's typing of Text into the edit box behind Handle.
  void Type(THandle Handle, const std::string& Text) {
    Texts[Handle] = Text;
    TMessage message{QM_TEXTCHANGED, 0, 0, 0};
    Controls[Handle]->WndProc(message);
  }

private:
  THandle Last_ = 0;
};

class WidgetSetTest : public ::testing::Test {
protected:
  void SetUp() override { SetWidgetSet(&Set); }
  void TearDown() override { SetWidgetSet(nullptr); }
  TRecordingWidgetSet Set;
};

TEST(HeadlessControls, HaveNoHandleAndKeepTheirState) {
  TCustomForm form(nullptr);
  TEdit edit(&form);
  edit.SetParent(&form);
  form.SetVisible(true);
  edit.SetText("abc");
  edit.SetBounds(1, 2, 30, 40);
  EXPECT_EQ(form.Handle(), 0u);
  EXPECT_FALSE(edit.HandleAllocated());
  EXPECT_EQ(edit.Text(), "abc");
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST_F(WidgetSetTest, WindowsAreMadeWhenFirstShownParentFirstAndFollowTheControl) {
  TCustomForm form(nullptr);
  TCustomPanel panel(&form);
  panel.SetParent(&form);
  TEdit edit(&form);
  edit.SetParent(&panel);
  edit.SetText("x");
  TEdit hidden(&form);
  hidden.SetVisible(false);
  hidden.SetParent(&panel);
  EXPECT_TRUE(Set.Calls.empty()) << "nothing is made before the form is shown";

  form.SetVisible(true);
  const std::vector<std::string> made = {"create 1 form in 0",
                                         "create 2 panel in 1",
                                         "create 3 edit in 2",
                                         "show 3",
                                         "show 2",
                                         "show 1"};
  EXPECT_EQ(Set.Calls, made);
  EXPECT_EQ(Set.Texts[3], "x");
  EXPECT_FALSE(hidden.HandleAllocated()) << "a hidden control gets its window when shown";

  Set.Calls.clear();
  hidden.SetVisible(true);
  edit.SetText("y");
  edit.SetBounds(5, 6, 10, 20);
  edit.SetFocus();
  const std::vector<std::string> followed = {"create 4 edit in 2", "show 4", "text 3 y",
                                             "bounds 3 5,6,15,26", "focus 3"};
  EXPECT_EQ(Set.Calls, followed);

  Set.Calls.clear();
  panel.SetParent(nullptr);
  const std::vector<std::string> gone = {"destroy 3", "destroy 4", "destroy 2"};
  EXPECT_EQ(Set.Calls, gone) << "children's windows go before their parent's";
}

TEST_F(WidgetSetTest, DestroyingAControlDestroysItsWindowsChildrenFirst) {
  auto* form = new TCustomForm(nullptr);
  auto* panel = new TCustomPanel(form);
  panel->SetParent(form);
  (new TButton(form))->SetParent(panel);
  form->HandleNeeded();
  Set.Calls.clear();
  delete form;
  const std::vector<std::string> gone = {"destroy 3", "destroy 2", "destroy 1"};
  EXPECT_EQ(Set.Calls, gone);
  EXPECT_TRUE(Set.Controls.empty());
}

TEST_F(WidgetSetTest, TypingReachesTheEditAndAButtonEndsTheModalRun) {
  TCustomForm form(nullptr);
  TEdit edit(&form);
  edit.SetParent(&form);
  TButton ok(&form);
  ok.SetParent(&form);
  ok.SetModalResult(mrOk);
  std::string seen;
  edit.OnChange = [&] { seen = edit.Text(); };
  Set.RunModal = [&] {
    Set.Type(edit.Handle(), "typed");
    TMessage click{QM_CLICK, 0, 0, 0};
    ok.WndProc(click);
  };
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(seen, "typed");
  EXPECT_EQ(Set.Calls.back(), "end 1 1");

  Set.RunModal = nullptr; // closed by the user: no result
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

} // namespace
