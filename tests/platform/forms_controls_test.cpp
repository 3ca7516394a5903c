// Components and controls on their own: ownership and names, the rich-text
// component's formats, lines and files, the arrows' arithmetic, grouped
// buttons, the canvas and message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <typeinfo>
#include <sstream>

#include "platform/forms/forms.h"
#include "platform/win/testhooks.h"

using namespace zol::forms;

namespace {

// Each test gets a fresh form that owns a 300 by 100 rich edit named RichEdit1 holding "Hello
// world". selChanges counts every OnSelectionChange the control fires from then on.
class FormsRich : public ::testing::Test {
protected:
    void SetUp() override {
        form = CreateForm<TForm>(Application());
        // The rich edit is created with the form as its owner and is never deleted by the fixture;
        // it goes when the form does.
        rich = new TRichEdit(form.get());
        rich->Name = "RichEdit1";
        rich->SetBounds(0, 0, 300, 100);
        // The handler is installed before SetText, so a selection change caused by setting the
        // text is already counted; tests that count changes reset selChanges first.
        rich->OnSelectionChange = [this](TObject*) { ++selChanges; };
        rich->SetText("Hello world");
    }
    TFormPtr<TForm> form;
    TRichEdit* rich = nullptr;
    int selChanges = 0;
};

// ---------------------------------------------------------------- ownership

TEST(FormsComponents, OwnerFindsNestedNamesAndDestroysWhatItOwns) {
    // FindComponent searches below the form's direct children. The item is owned by the menu and
    // the button by the panel, yet both are found by name from the form.
    auto form = CreateForm<TForm>(Application());
    auto* menu = new TPopupMenu(form.get());
    menu->Name = "PopupMenu1";
    TMenuItem* item = menu->Add("Add123", "Add 0,1,...,9");
    auto* panel = new TPanel(form.get());
    panel->Name = "Panel1";
    auto* button = new TButton(panel);
    button->Name = "BtnOk";
    EXPECT_EQ(form->FindComponent("Add123"), item);
    EXPECT_EQ(form->FindComponent("BtnOk"), button);
    // A lookup differing only in letter case finds nothing.
    EXPECT_EQ(form->FindComponent("btnok"), nullptr);  // names compare exactly
    EXPECT_EQ(menu->Items().size(), 1u);

    // A component freed early leaves its owner's list; the rest go with the
    // form (the sanitizer reports anything left behind).
    delete button;
    // After the early delete, neither the form's lookup nor the panel's component count sees the
    // button any more, so nothing holds a dangling pointer to it.
    EXPECT_EQ(form->FindComponent("BtnOk"), nullptr);
    EXPECT_EQ(panel->ComponentCount(), 0);
}

// Deleting the rich edit that holds focus clears both ActiveControl and ActiveText instead of
// leaving them pointing at freed memory.
TEST(FormsComponents, FreeingTheFocusedControlLeavesTheFormWithoutFocus) {
    auto form = CreateForm<TForm>(Application());
    auto* edit = new TEdit(form.get());
    auto* rich = new TRichEdit(form.get());
    form->SetActiveControl(edit);
    form->SetActiveControl(rich);
    EXPECT_EQ(form->ActiveText(), rich);
    delete rich;
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_EQ(form->ActiveText(), nullptr);
}

// Only a's OnExit and b's OnEnter are hooked. Setting b active a second time fires nothing, so the
// log holds exactly one exit followed by one enter.
TEST(FormsComponents, FocusMovesFireExitThenEnter) {
    auto form = CreateForm<TForm>(Application());
    std::vector<std::string> log;
    auto* a = new TEdit(form.get());
    auto* b = new TEdit(form.get());
    a->OnExit = [&](TObject*) { log.push_back("exit a"); };
    b->OnEnter = [&](TObject*) { log.push_back("enter b"); };
    form->SetActiveControl(a);
    form->SetActiveControl(b);
    form->SetActiveControl(b);
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "enter b"}));
}

// The tool button is owned by the form but parented to the bar. CanUse follows the parent's
// Enabled, and ParentForm still reaches the form.
TEST(FormsComponents, DisabledParentMakesItsControlsUnusable) {
    auto form = CreateForm<TForm>(Application());
    auto* bar = new TToolBar(form.get());
    auto* b = new TToolButton(form.get());
    b->SetParent(bar);
    EXPECT_TRUE(b->CanUse());
    bar->Enabled = false;
    EXPECT_FALSE(b->CanUse());
    EXPECT_EQ(b->ParentForm(), form.get());
}

// ---------------------------------------------------------------- buttons

TEST(FormsButtons, SpeedButtonGroupsAndAllowAllUp) {
    auto form = CreateForm<TForm>(Application());
    auto* panel = new TPanel(form.get());
    // Every button is owned by the form, parented to the panel and given the group index passed
    // in; group 0 means no group.
    auto make = [&](int group) {
        auto* s = new TSpeedButton(form.get());
        s->GroupIndex = group;
        s->SetParent(panel);
        return s;
    };
    // Trace: other (group 2) goes down and stays down. a goes down, then b's click releases a.
    // Clicking b again keeps it down until AllowAllUp is set, after which it comes up. plain, in
    // group 0, never stays down. clicks counts only a's handler, which ran once.
    TSpeedButton *a = make(1), *b = make(1), *other = make(2), *plain = make(0);
    int clicks = 0;
    a->OnClick = [&](TObject*) { ++clicks; };
    other->Click();
    a->Click();
    EXPECT_TRUE(a->Down());
    b->Click();
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(other->Down());  // another group is left alone
    b->Click();
    EXPECT_TRUE(b->Down());  // without AllowAllUp one stays down
    b->AllowAllUp = true;
    b->Click();
    EXPECT_FALSE(b->Down());
    plain->Click();
    EXPECT_FALSE(plain->Down());
    EXPECT_EQ(clicks, 1);
}

// The button copies its ModalResult to the form before OnClick runs, so the handler already sees
// mrOk.
TEST(FormsButtons, ButtonSetsTheModalResultBeforeItsHandler) {
    auto form = CreateForm<TForm>(Application());
    auto* ok = new TButton(form.get());
    ok->ModalResult = mrOk;
    TModalResult seen = -1;
    ok->OnClick = [&](TObject*) { seen = form->ModalResult(); };
    ok->Click();
    EXPECT_EQ(seen, mrOk);
    EXPECT_EQ(form->ModalResult(), mrOk);
}

// ---------------------------------------------------------------- arrows

struct UpDownCase {
    // Each case is one press: the range, step and wrap setting, the text typed into the edit
    // beforehand, the arrow pressed, the expected position, and what OnChanging answers.
    const char* name;
    int min, max, increment;
    bool wrap;
    const char* typed;  // in the associate before the press
    TUDBtnType button;
    int position;
    bool allow;
};
class FormsUpDown : public ::testing::TestWithParam<UpDownCase> {};

// The position starts at 5, but the typed text then replaces what the edit shows, and Press steps
// from the edit's text.
TEST_P(FormsUpDown, PressStepsWithinTheRange) {
    const UpDownCase& c = GetParam();
    auto form = CreateForm<TForm>(Application());
    auto* edit = new TEdit(form.get());
    auto* ud = new TUpDown(form.get());
    ud->Min = c.min;
    ud->Max = c.max;
    ud->Increment = c.increment;
    ud->Wrap = c.wrap;
    ud->Associate = edit;
    // The cases show that typed text wins over this starting position: "9" steps to 10, while text
    // that cannot be read ("abc") falls back to 5 and steps to 6.
    ud->SetPosition(5);
    edit->SetText(c.typed);
    int edits = 0, clicks = 0;
    edit->OnChange = [&](TObject*) { ++edits; };
    ud->OnChanging = [&](TObject*, bool& allow) { allow = c.allow; };
    ud->OnClick = [&](TObject*, TUDBtnType b) {
        ++clicks;
        EXPECT_EQ(b, c.button);
        // When OnClick fires, the edit already shows the new position.
        EXPECT_EQ(edit->Text(), std::to_string(c.position)) << "the edit shows the step when OnClick fires";
    };
    ud->Press(c.button);
    EXPECT_EQ(ud->Position(), c.position);
    // When OnChanging refuses, OnClick never fires and the position stays at 5.
    EXPECT_EQ(clicks, c.allow ? 1 : 0);
    if (c.allow) {
        EXPECT_EQ(edit->Text(), std::to_string(c.position));
    }
}

// Each case's name field becomes its test name. "TypedBeyondMaxIsClamped" traces 99 clamped to 10,
// then one step down to 9. With Wrap set, 10 plus 1 goes to Min 0, and 0 minus 1 goes to Max 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormsUpDown,
    ::testing::Values(UpDownCase{"Up", 0, 10, 1, false, "5", btNext, 6, true},
                      UpDownCase{"DownByThree", 0, 10, 3, false, "5", btPrev, 2, true},
                      UpDownCase{"TypedTextFirst", 0, 10, 1, false, "9", btNext, 10, true},
                      UpDownCase{"ClampsAtMax", 0, 10, 1, false, "10", btNext, 10, true},
                      UpDownCase{"TypedBeyondMaxIsClamped", 0, 10, 1, false, "99", btPrev, 9, true},
                      UpDownCase{"GarbageKeepsPosition", 0, 10, 1, false, "abc", btNext, 6, true},
                      UpDownCase{"WrapsAround", 0, 10, 1, true, "10", btNext, 0, true},
                      UpDownCase{"WrapsBelow", 0, 10, 1, true, "0", btPrev, 10, true},
                      UpDownCase{"ChangingRefuses", 0, 10, 1, false, "5", btNext, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// OnChangingEx receives the proposed value and the direction while the edit still shows 12. The
// first call allows the step and the second refuses it.
TEST(FormsUpDownEx, ChangingExSeesTheNewValueBeforeTheStepAndMayRefuse) {
    auto form = CreateForm<TForm>(Application());
    auto* edit = new TEdit(form.get());
    auto* ud = new TUpDown(form.get());
    ud->Min = 0;
    ud->Max = 256;
    ud->Associate = edit;
    ud->SetPosition(12);
    std::vector<int> seen;
    ud->OnChangingEx = [&](TObject*, bool& allow, int value, TUDBtnType dir) {
        seen.push_back(value);
        EXPECT_EQ(edit->Text(), "12") << "fires before the step";
        EXPECT_EQ(dir, btNext);
        allow = seen.size() == 1;
    };
    ud->Press(btNext);
    // The allowed first press moved the position to 13, so resetting to 12 makes the second press
    // propose 13 again. The refusal leaves the position at 12.
    ud->SetPosition(12);
    ud->Press(btNext);
    EXPECT_EQ(seen, (std::vector<int>{13, 13}));
    EXPECT_EQ(ud->Position(), 12);
}

// Value parses the text, and unreadable text "x" reads as 0. SetValue clamps 500 to MaxValue 100,
// and one press down by Increment 7 gives 100 - 7 = 93.
TEST(FormsSpinEdit, ValueReadsTheTextAndKeepsTheRange) {
    auto form = CreateForm<TForm>(Application());
    auto* spin = new TSpinEdit(form.get());
    spin->MinValue = 0;
    spin->MaxValue = 100;
    spin->SetText("42");
    EXPECT_EQ(spin->Value(), 42);
    spin->SetText("x");
    EXPECT_EQ(spin->Value(), 0);
    spin->SetValue(500);
    EXPECT_EQ(spin->Text(), "100");
    spin->Increment = 7;
    spin->Press(btPrev);
    EXPECT_EQ(spin->Value(), 93);
}

// ---------------------------------------------------------------- who changed it

// Every value a control shows can be set by the program without a single
// event; the same change made the user's way fires the control's events.
struct ChangeCase {
    // The name is used when a case is printed and as its test name.
    const char* name;
    // Makes the change on a fresh form, the program's way or the user's.
    std::function<void(TForm&, bool user)> change;
};
// Without this overload gtest would print the case's raw bytes, including the std::function.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class FormsWhoChanged : public ::testing::TestWithParam<ChangeCase> {};

// Both runs build a fresh form, and every handler feeds one shared counter. The program's way must
// leave it at 0; the user's way must raise it.
TEST_P(FormsWhoChanged, OnlyTheUsersChangeFiresEvents) {
    for (bool user : {false, true}) {
        auto form = CreateForm<TForm>(Application());
        int events = 0;
        auto count = [&events](TObject*) { ++events; };
        auto* edit = new TEdit(form.get());
        edit->OnChange = count;
        auto* ud = new TUpDown(form.get());
        ud->Associate = edit;
        ud->Max = 50;
        ud->OnClick = [&events](TObject*, TUDBtnType) { ++events; };
        ud->OnChanging = [&events](TObject*, bool&) { ++events; };
        auto* spin = new TSpinEdit(form.get());
        spin->MaxValue = 50;
        spin->OnChange = count;
        auto* check = new TCheckBox(form.get());
        check->OnClick = count;
        auto* combo = new TComboBox(form.get());
        combo->AddItem("one");
        combo->AddItem("two");
        combo->OnChange = count;
        combo->OnSelect = count;
        auto* bar = new TToolBar(form.get());
        auto* tool = new TToolButton(form.get());
        tool->Style = tbsCheck;
        tool->SetParent(bar);
        tool->OnClick = count;
        auto* speed = new TSpeedButton(form.get());
        speed->GroupIndex = 1;
        speed->OnClick = count;
        // The case's lambda finds its control on the form by exact type through first<>.
        GetParam().change(*form, user);
        if (user)
            EXPECT_GT(events, 0) << "the user's change";
        else
            EXPECT_EQ(events, 0) << "the program's change";
    }
}

// Returns the form's first component whose dynamic type is exactly C, or nullptr if there is none.
// The typeid check skips components of types derived from C.
template <class C>
C* first(TForm& f) {
    for (TComponent* c : f.Components())
        if (auto* x = dynamic_cast<C*>(c); x && typeid(*x) == typeid(C)) return x;
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FormsWhoChanged,
    ::testing::Values(
        ChangeCase{"EditText",
                   [](TForm& f, bool user) {
                       TEdit* e = first<TEdit>(f);
                       // UserSetText makes the change as typing would, and SetText as the program
                       // would.
                       user ? e->UserSetText("24") : e->SetText("24");
                   }},
        ChangeCase{"UpDownPosition",
                   [](TForm& f, bool user) {
                       TUpDown* u = first<TUpDown>(f);
                       // A press is the user's way of moving the arrows; SetPosition is the
                       // program's.
                       user ? u->Press(btNext) : u->SetPosition(7);
                   }},
        ChangeCase{"SpinEditValue",
                   [](TForm& f, bool user) {
                       TSpinEdit* s = first<TSpinEdit>(f);
                       user ? s->Press(btNext) : s->SetValue(9);
                   }},
        ChangeCase{"CheckBox",
                   [](TForm& f, bool user) {
                       TCheckBox* c = first<TCheckBox>(f);
                       user ? c->UserSetChecked(true) : c->SetChecked(true);
                   }},
        ChangeCase{"ComboBoxItem",
                   [](TForm& f, bool user) {
                       TComboBox* c = first<TComboBox>(f);
                       // Choose picks an item as the user would, and SetItemIndex selects it
                       // quietly.
                       user ? c->Choose(1) : c->SetItemIndex(1);
                   }},
        ChangeCase{"ComboBoxText",
                   [](TForm& f, bool user) {
                       TComboBox* c = first<TComboBox>(f);
                       user ? c->Choose(0) : c->SetText("one");
                   }},
        ChangeCase{"ToolButtonDown",
                   [](TForm& f, bool user) {
                       TToolButton* b = first<TToolButton>(f);
                       // Click presses the button as the user would; SetDown changes its state
                       // without events.
                       user ? b->Click() : b->SetDown(true);
                   }},
        ChangeCase{"SpeedButtonDown",
                   [](TForm& f, bool user) {
                       TSpeedButton* b = first<TSpeedButton>(f);
                       user ? b->Click() : b->SetDown(true);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A silent, program-made change must still be visible: SetPosition writes "12" into the associated
// edit, and SetChecked sets Checked.
TEST(FormsWhoChangedValues, TheProgramsChangeStillShows) {
    auto form = CreateForm<TForm>(Application());
    auto* edit = new TEdit(form.get());
    auto* ud = new TUpDown(form.get());
    ud->Associate = edit;
    ud->SetPosition(12);
    EXPECT_EQ(edit->Text(), "12");
    auto* check = new TCheckBox(form.get());
    check->SetChecked(true);
    EXPECT_TRUE(check->Checked());
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    // The user's click on a box the program checked turns it off.
    check->UserSetChecked(true);
    // Asking for the state the box already has is not a change, so OnClick stays silent. Click
    // then toggles the box off and fires once.
    EXPECT_EQ(clicks, 0);
    check->Click();
    EXPECT_FALSE(check->Checked());
    EXPECT_EQ(clicks, 1);
}

// Each press writes its edit as the user would, so OnChange fires with the new text: "13", then
// "12".
TEST(FormsWhoChangedValues, TheArrowsWriteTheirEditAsTheUser) {
    auto form = CreateForm<TForm>(Application());
    auto* edit = new TEdit(form.get());
    auto* ud = new TUpDown(form.get());
    ud->Associate = edit;
    ud->Max = 100;
    ud->SetPosition(12);
    std::vector<std::string> seen;
    edit->OnChange = [&](TObject*) { seen.push_back(edit->Text()); };
    ud->Press(btNext);
    ud->Press(btPrev);
    EXPECT_EQ(seen, (std::vector<std::string>{"13", "12"}));
}

// ---------------------------------------------------------------- rich text

TEST_F(FormsRich, SelectionChangesFireOnlyWhenTheSelectionMoves) {
    // Reset because setting the text in SetUp may already have counted a change. The second,
    // identical Select does not move the selection, so it fires nothing.
    selChanges = 0;
    rich->Select(0, 5);
    rich->Select(0, 5);
    EXPECT_EQ(selChanges, 1);
    EXPECT_EQ(rich->SelText(), "Hello");
    EXPECT_EQ(rich->SelStart(), 0);
    EXPECT_EQ(rich->SelLength(), 5);
    // Selecting text also makes this control the form's ActiveText.
    EXPECT_EQ(form->ActiveText(), rich);
    // A length running past the end is cut short: starting at 6, the selection covers "world"
    // only.
    rich->SetSelStart(6);
    rich->SetSelLength(100);
    EXPECT_EQ(rich->SelText(), "world");
}

// set changes one field through a TTextAttributes received by value, and the test expects the
// change to reach the control's selection. check inspects the resulting CHARFORMATA.
struct AttrCase {
    const char* name;
    std::function<void(TTextAttributes)> set;
    std::function<bool(const CHARFORMATA&)> check;
};
class FormsRichAttributes : public FormsRich, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(FormsRichAttributes, SetsOnlyTheSelectionAndOnlyThatField) {
    // Select(0, -1) selects the whole text, so the base font covers every character.
    rich->Select(0, -1);
    TFont base;
    base.Name = "Arial";
    base.Size = 10;
    base.Color = RGB(255, 0, 0);
    base.Style = fsItalic;
    base.Charset = RUSSIAN_CHARSET;
    rich->SelAttributes().Assign(base);
    rich->Select(0, 5);
    // The case's field is applied to "Hello" only, characters 0 to 4.
    GetParam().set(rich->SelAttributes());

    // Character 1 lies inside the changed range. Its own field passes the case's check, and
    // exactly four of the five base fields still match.
    rich->Select(1, 2);
    CHARFORMATA in = rich->SelAttributes().Format();
    EXPECT_TRUE(GetParam().check(in));
    // The other fields are as they were.
    TFont after;
    rich->SelAttributes().AssignTo(after);
    int same = (after.Name == "Arial") + (after.Size == 10) + (after.Color == RGB(255, 0, 0)) +
               (after.Style == fsItalic) + (after.Charset == RUSSIAN_CHARSET);
    EXPECT_EQ(same, 4);

    // Characters 7 to 8 lie outside the change, so all five base fields are untouched.
    rich->Select(7, 8);
    TFont outside;
    rich->SelAttributes().AssignTo(outside);
    EXPECT_EQ(outside.Name, "Arial");
    EXPECT_EQ(outside.Size, 10);
    EXPECT_EQ(outside.Style, static_cast<TFontStyles>(fsItalic));
    EXPECT_EQ(outside.Color, RGB(255, 0, 0));
    EXPECT_EQ(outside.Charset, RUSSIAN_CHARSET);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FormsRichAttributes,
    ::testing::Values(
        AttrCase{"Name", [](TTextAttributes a) { a.SetName("Courier New"); },
                 [](const CHARFORMATA& f) { return std::string(f.szFaceName) == "Courier New"; }},
        AttrCase{"Size", [](TTextAttributes a) { a.SetSize(24); }, [](const CHARFORMATA& f) { return f.yHeight == 480; }},
        AttrCase{"Colour", [](TTextAttributes a) { a.SetColor(RGB(1, 2, 3)); },
                 [](const CHARFORMATA& f) { return f.crTextColor == RGB(1, 2, 3); }},
        AttrCase{"Style", [](TTextAttributes a) { a.SetStyle(fsBold | fsUnderline); },
                 [](const CHARFORMATA& f) { return f.dwEffects == (CFE_BOLD | CFE_UNDERLINE); }},
        AttrCase{"Charset", [](TTextAttributes a) { a.SetCharset(GREEK_CHARSET); },
                 [](const CHARFORMATA& f) { return f.bCharSet == GREEK_CHARSET; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The system colour clWindowText is stored as its resolved RGB value, black here, not as the
// colour code.
TEST_F(FormsRich, WindowTextColourIsStoredAsItsRgb) {
    rich->Select(0, -1);
    rich->SelAttributes().SetColor(clWindowText);
    EXPECT_EQ(rich->SelAttributes().Color(), RGB(0, 0, 0));
}

// Height is in pixels and Size in points. The expected numbers match 96 pixels per inch: 16 * 72 /
// 96 = 12 and 20 * 72 / 96 = 15.
TEST_F(FormsRich, HeightAndSizeConvertAtTheScreenResolution) {
    rich->Select(0, -1);
    rich->SelAttributes().SetHeight(16);
    EXPECT_EQ(rich->SelAttributes().Size(), 12);
    EXPECT_EQ(rich->SelAttributes().Height(), 16);
    rich->SelAttributes().SetHeight(20);
    EXPECT_EQ(rich->SelAttributes().Size(), 15);
}

// bPitchAndFamily packs the pitch in its low bits and the family in its high bits. SetPitch
// replaces only the pitch, so FF_SWISS survives.
TEST_F(FormsRich, PitchKeepsTheFamilyBits) {
    rich->Select(0, -1);
    CHARFORMATA cf{};
    cf.dwMask = CFM_PITCHANDFAMILY;
    cf.bPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
    rich->SelAttributes().SetFormat(cf);
    rich->SelAttributes().SetPitch(fpFixed);
    EXPECT_EQ(rich->SelAttributes().Pitch(), fpFixed);
    EXPECT_EQ(rich->SelAttributes().Format().bPitchAndFamily, FF_SWISS | FIXED_PITCH);
}

TEST_F(FormsRich, ParagraphAlignmentAndIndents) {
    rich->SetText("one\r\ntwo");
    // Position 5 lies in the second paragraph, "two", so only that paragraph's attributes change,
    // and the first keeps left alignment and zero indent.
    rich->Select(5, 6);
    TParaAttributes p = rich->Paragraph();
    p.SetAlignment(taRightJustify);
    p.SetFirstIndent(10);
    p.SetLeftIndent(5);
    p.SetRightIndent(3);
    EXPECT_EQ(p.Alignment(), taRightJustify);
    EXPECT_EQ(p.FirstIndent(), 10);
    EXPECT_EQ(p.LeftIndent(), 5);
    EXPECT_EQ(p.RightIndent(), 3);
    rich->Select(0, 1);
    EXPECT_EQ(rich->Paragraph().Alignment(), taLeftJustify);
    EXPECT_EQ(rich->Paragraph().FirstIndent(), 0);
}

// Lines counts display lines. Without wrapping the text is one line, and at width 60 with wrapping
// it breaks into several. The three 'a's surviving the join show that wrapping moves text without
// losing any.
TEST_F(FormsRich, LinesAreDisplayLinesAndWrapFollowsTheWidth) {
    rich->SetText("aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn ooo ppp");
    rich->SetWordWrap(false);
    EXPECT_EQ(rich->Lines().Count(), 1);
    rich->SetBounds(0, 0, 60, 100);
    rich->SetWordWrap(true);
    EXPECT_TRUE(rich->WordWrap());
    int n = rich->Lines().Count();
    EXPECT_GT(n, 2);
    std::string joined;
    for (int i = 0; i < n; ++i) joined += rich->Lines()[i];
    EXPECT_EQ(std::count(joined.begin(), joined.end(), 'a'), 3);
    // Every display line followed by CR LF.
    EXPECT_EQ(rich->Lines().Text().size(), joined.size() + 2 * static_cast<size_t>(n));
}

// After Clear there are no lines, and reading an index past the end gives an empty string instead
// of failing.
TEST_F(FormsRich, LinesAddAndClear) {
    rich->Clear();
    EXPECT_EQ(rich->Lines().Count(), 0);
    rich->Lines().Add("one");
    rich->Lines().Add("two");
    EXPECT_EQ(rich->Lines().Count(), 2);
    EXPECT_EQ(rich->Lines()[1], "two");
    EXPECT_EQ(rich->Lines()[5], "");
}

// Bold and colour set on "world" are saved as rich text and reloaded into a second control. They
// appear at 7 to 8 inside "world" but not at 1 to 2 in "Hello".
TEST_F(FormsRich, SavedFileLoadsBackWithItsFormats) {
    rich->Select(6, 11);
    rich->SelAttributes().SetStyle(fsBold);
    rich->SelAttributes().SetColor(RGB(0, 128, 255));
    auto path = std::filesystem::temp_directory_path() / "zol_forms_saved.rtf";
    std::string error;
    ASSERT_TRUE(rich->Lines().SaveToFile(path.string(), &error)) << error;

    auto* other = new TRichEdit(form.get());
    ASSERT_TRUE(other->Lines().LoadFromFile(path.string(), &error)) << error;
    EXPECT_EQ(other->Text(), "Hello world");
    other->Select(7, 8);
    EXPECT_EQ(other->SelAttributes().Style(), static_cast<TFontStyles>(fsBold));
    EXPECT_EQ(other->SelAttributes().Color(), RGB(0, 128, 255));
    other->Select(1, 2);
    EXPECT_EQ(other->SelAttributes().Style(), 0u);

    std::stringstream stream;
    ASSERT_TRUE(rich->Lines().SaveToStream(stream));
    // Clearing first shows that the text really came from the stream.
    other->Clear();
    ASSERT_TRUE(other->Lines().LoadFromStream(stream));
    EXPECT_EQ(other->Text(), "Hello world");
    std::filesystem::remove(path);
}

// A failed load leaves the text and fires no OnChange. Its error names the path and says "cannot
// find", while a failed save reports "Cannot create file".
TEST_F(FormsRich, MissingFileReportsThePathAndKeepsTheText) {
    int changes = 0;
    rich->OnChange = [&](TObject*) { ++changes; };
    std::string error;
    EXPECT_FALSE(rich->Lines().LoadFromFile("/nonexistent/zol/none.rtf", &error));
    EXPECT_NE(error.find("/nonexistent/zol/none.rtf"), std::string::npos) << error;
    EXPECT_NE(error.find("cannot find"), std::string::npos) << error;
    EXPECT_EQ(rich->Text(), "Hello world");
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(rich->Lines().SaveToFile("/nonexistent/zol/none.rtf", &error));
    EXPECT_NE(error.find("Cannot create file"), std::string::npos) << error;
}

// With PlainText set, saving writes bare characters, and loading takes rich-text source literally
// as text.
TEST_F(FormsRich, PlainTextStreamsWithoutFormatting) {
    rich->PlainText = true;
    EXPECT_EQ(rich->Lines().SaveToString(), "Hello world");
    ASSERT_TRUE(rich->Lines().LoadFromString("{\\rtf1 not read}"));
    EXPECT_EQ(rich->Text(), "{\\rtf1 not read}");
}

// Cutting "Hello" leaves " world", six characters. The caret at 6 is the end, and the pasted text
// keeps its bold, checked at 7 to 8 inside the pasted "Hello".
TEST_F(FormsRich, ClipboardCutAndPasteKeepTheFormat) {
    rich->Select(0, 5);
    rich->SelAttributes().SetStyle(fsBold);
    rich->CutToClipboard();
    EXPECT_EQ(rich->Text(), " world");
    rich->Select(6, 6);
    rich->PasteFromClipboard();
    EXPECT_EQ(rich->Text(), " worldHello");
    rich->Select(7, 8);
    EXPECT_EQ(rich->SelAttributes().Style(), static_cast<TFontStyles>(fsBold));
}

// The font set on an empty control is applied to text added afterwards.
TEST_F(FormsRich, DefaultFontAppliesToNewText) {
    TFont f;
    f.Name = "Arial";
    f.Size = 10;
    f.Color = RGB(128, 255, 0);
    f.Charset = RUSSIAN_CHARSET;
    auto* fresh = new TRichEdit(form.get());
    fresh->SetFont(f);
    fresh->SetText("No Data");
    fresh->Select(0, 1);
    TFont got;
    fresh->SelAttributes().AssignTo(got);
    EXPECT_EQ(got.Name, "Arial");
    EXPECT_EQ(got.Size, 10);
    EXPECT_EQ(got.Color, RGB(128, 255, 0));
    EXPECT_EQ(got.Charset, RUSSIAN_CHARSET);
}

// ---------------------------------------------------------------- canvas

TEST(FormsCanvas, DrawsTextAndFillsAndReleasesWhatItMade) {
    // A bitmap selected into a memory DC gives a drawing surface. The GDI object count taken
    // before the canvas scope must match afterwards, so the canvas releases every brush, font or
    // pen it created.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 80, 30);
    HGDIOBJ old = SelectObject(dc, bmp);
    DWORD before = ZolGdiLiveObjects();
    {
        TCanvas canvas(dc);
        canvas.Brush.Color = clWhite;
        canvas.FillRect({0, 0, 80, 30});
        EXPECT_EQ(GetPixel(dc, 40, 15), RGB(255, 255, 255));
        canvas.Font.Name = "Arial";
        canvas.Font.Size = 14;
        canvas.Font.Color = clBlack;
        canvas.Brush.Style = bsClear;
        canvas.TextOut(2, 2, "Wg");
        EXPECT_GT(canvas.TextWidth("Wg"), 10);
        EXPECT_GT(canvas.TextHeight("Wg"), 10);
    }
    // Checked after the canvas is destroyed, while the test's own bitmap is still selected; that
    // bitmap is restored and freed at the end.
    EXPECT_EQ(ZolGdiLiveObjects(), before);
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) dark += GetPixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_GT(dark, 20);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// A compatible bitmap starts black. Adding it returns index 0, and adding nullptr is refused with
// -1.
TEST(FormsCanvas, ImageListDrawsItsPicturesAndIgnoresBadIndices) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 20, 20);
    HGDIOBJ old = SelectObject(dc, target);
    {
        auto form = CreateForm<TForm>(Application());
        auto* images = new TImageList(form.get());
        images->Width = images->Height = 4;
        HBITMAP pic = CreateCompatibleBitmap(screen, 4, 4);  // black
        EXPECT_EQ(images->Add(pic), 0);
        EXPECT_EQ(images->Add(nullptr), -1);
        TCanvas canvas(dc);
        // The canvas's default brush fills white, as the check at (1, 1) expects.
        canvas.FillRect({0, 0, 20, 20});
        images->Draw(&canvas, 10, 10, 0);
        // Index 3 holds no picture, so this draws nothing and its corner stays white.
        images->Draw(&canvas, 0, 0, 3);
        EXPECT_EQ(GetPixel(dc, 11, 11), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// ---------------------------------------------------------------- message boxes

struct DlgCase {
    const char* name;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    UINT flags;
};
class FormsMessageDlg : public ::testing::TestWithParam<DlgCase> {};

// MessageDlg turns the dialog type into the caption and icon and the buttons into MB flags. It
// shows the box with no owner window, as recorded by the test hooks.
TEST_P(FormsMessageDlg, GoesThroughThePlatformsMessageBox) {
    const DlgCase& c = GetParam();
    ZolClearMessageBoxes();
    MessageDlg("text", c.type, c.buttons);
    ASSERT_EQ(ZolMessageBoxes().size(), 1u);
    EXPECT_EQ(ZolMessageBoxes()[0].caption, c.caption);
    EXPECT_EQ(ZolMessageBoxes()[0].type, c.flags);
    EXPECT_EQ(ZolMessageBoxes()[0].owner, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FormsMessageDlg,
    ::testing::Values(DlgCase{"Warning", mtWarning, mbOK, "Warning", MB_OK | MB_ICONWARNING},
                      DlgCase{"Error", mtError, mbOK, "Error", MB_OK | MB_ICONERROR},
                      DlgCase{"Information", mtInformation, mbOK | mbCancel, "Information",
                              MB_OKCANCEL | MB_ICONINFORMATION},
                      DlgCase{"Confirm", mtConfirmation, mbYes | mbNo, "Confirm", MB_YESNO | MB_ICONQUESTION}),
    [](const auto& info) { return std::string(info.param.name); });

// The test hooks answer MB_OK with mrOk. The explicit caption is kept, while ShowMessage uses the
// application's Title as its caption.
TEST(FormsMessageBox, ApplicationBoxKeepsItsCaptionAndShowMessageUsesTheTitle) {
    ZolClearMessageBoxes();
    EXPECT_EQ(Application()->MessageBox("The Font List must has 2 and more items", "Warning",
                                        MB_OK | MB_ICONWARNING),
              mrOk);
    ShowMessage("hello");
    ASSERT_EQ(ZolMessageBoxes().size(), 2u);
    EXPECT_EQ(ZolMessageBoxes()[0].caption, "Warning");
    EXPECT_EQ(ZolMessageBoxes()[1].caption, Application()->Title);
}

}  // namespace
