// The script driver running a small editor-like form: formatting through
// tool buttons, dialogs answered from the script, arrows, typing, combo
// boxes, nested forms, message boxes, and the errors a script can make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/script.h"
#include "platform/win/testhooks.h"

using namespace zol::forms;

namespace {

// The form a nested click opens.
class TInnerForm : public TForm {
public:
    // Each control gets a Name because script steps find controls by name; while this form is
    // open, "Edit1" and "BtnOk" resolve here, even though the outer form has its own BtnOk.
    explicit TInnerForm(TComponent* owner) : TForm(owner) {
        Name = "InnerForm";
        Edit1 = new TEdit(this);
        Edit1->Name = "Edit1";
        Edit1->SetParent(this);
        BtnOk = new TButton(this);
        BtnOk->Name = "BtnOk";
        // ModalResult mrOk makes a click on this button end the inner ShowModal with mrOk, which
        // the outer BtnNested handler stores in innerResult.
        BtnOk->ModalResult = mrOk;
        BtnOk->SetParent(this);
    }
    TEdit* Edit1;
    TButton* BtnOk;
};

// An editor-like form whose handlers write what they see into plain public fields: log, drawn,
// counters and answers. The tests read these after ShowModal returns. Every control Name matches a
// string used in the scripts below.
class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* owner) : TForm(owner) {
        Name = "TestForm";
        Caption = "Test";
        // The log entries let the tests check lifecycle order; with no script driver the headless
        // test expects exactly create, show, closequery, close.
        OnCreate = [this](TObject*) { log.push_back("create"); };
        OnShow = [this](TObject*) { log.push_back("show"); };
        OnCloseQuery = [this](TObject*, bool& can) {
            log.push_back("closequery");
            // Post-decrement counts refusals down: with refuseCloses = 1 the first query sees 1
            // and refuses, leaving 0; the next query sees 0 and allows the close. With the default
            // 0, the first query already allows it.
            can = refuseCloses-- <= 0;
        };
        OnClose = [this](TObject*, TCloseAction&) { log.push_back("close"); };
        // The destroyed flag is a pointer so only the headless test, which sets it, observes
        // destruction; the null check keeps every other form silent.
        OnDestroy = [this](TObject*) {
            if (destroyed) *destroyed = true;
        };

        ToolBar1 = new TToolBar(this);
        ToolBar1->Name = "ToolBar1";
        ToolBar1->SetParent(this);
        // Each tool button is owned by the form, so its lifetime follows the form, and it is
        // parented to ToolBar1; style and Grouped decide how a click changes Down.
        auto tool = [this](const char* name, TToolButtonStyle style, bool grouped) {
            auto* b = new TToolButton(this);
            b->Name = name;
            b->Style = style;
            b->Grouped = grouped;
            b->SetParent(ToolBar1);
            return b;
        };
        // ToolBold is a check button outside any group, so each click toggles its own Down state,
        // and the handler reads that new state.
        ToolBold = tool("ToolBold", tbsCheck, false);
        ToolBold->OnClick = Bind(this, &TTestForm::ToolBoldClick);
        // The separator's pointer is not kept; it sits between ToolBold and the grouped alignment
        // buttons, so ToolBold does not join their group.
        tool("Sep1", tbsSeparator, false);
        ToolLeft = tool("ToolLeft", tbsCheck, true);
        ToolCenter = tool("ToolCenter", tbsCheck, true);
        ToolRight = tool("ToolRight", tbsCheck, true);
        // AllowAllUp lets a second click raise the button that is down, so all three can be up
        // together; AlignClick still runs on that click.
        for (TToolButton* b : {ToolLeft, ToolCenter, ToolRight}) {
            b->AllowAllUp = true;
            b->OnClick = Bind(this, &TTestForm::AlignClick);
        }
        ToolRun = tool("ToolRun", tbsButton, false);
        ToolRun->OnClick = [this](TObject*) {
            // A long operation that lets input in once per step, as the
            // random tools do.
            stop = false;
            // stop is checked before each pass, so a BtnStop click delivered inside the Nth
            // ProcessMessages call ends the loop with iterations equal to N; with no stop it runs
            // all 10 passes.
            for (int i = 0; i < 10 && !stop; ++i) {
                ++iterations;
                Application()->ProcessMessages();
            }
        };
        FontColor = tool("FontColor", tbsButton, false);
        FontColor->OnClick = Bind(this, &TTestForm::FontColorClick);

        // The variable owner-draw style makes the list ask OnMeasureItem for each item height and
        // draw each item through OnDrawItem. SetItemIndex(0) makes Arial the selected item before
        // any script step runs.
        ComboFont = new TComboBox(this);
        ComboFont->Name = "ComboFont";
        ComboFont->Style = csOwnerDrawVariable;
        ComboFont->SetParent(this);
        for (const char* f : {"Arial", "Courier New", "Times New Roman"}) ComboFont->AddItem(f);
        ComboFont->SetItemIndex(0);
        // The handlers are attached only after the initial item index is set, so that setup
        // reaches no handler. The change handler writes the combo text as the face name of
        // RichEdit1's selection, not ActiveText's.
        ComboFont->OnChange = [this](TObject*) {
            log.push_back("combo change");
            RichEdit1->SelAttributes().SetName(ComboFont->Text());
        };
        ComboFont->OnSelect = [this](TObject*) { log.push_back("combo select"); };
        // Every item measures 15 pixels, so items 0, 1 and 2 are drawn at tops 0, 15 and 30, which
        // the choose test checks for the third item.
        ComboFont->OnMeasureItem = [](TControl*, int, int& h) { h = 15; };
        // Each drawn item is recorded with its index, top and whether it was drawn selected; the
        // text is drawn 20 pixels in from the left edge.
        ComboFont->OnDrawItem = [this](TControl*, int index, TRect r, TOwnerDrawState state) {
            drawn.push_back({index, r.Top, (state & odSelected) != 0});
            ComboFont->Canvas()->TextOut(r.Left + 20, r.Top + 1, ComboFont->Items[static_cast<size_t>(index)]);
        };

        FontSize = new TEdit(this);
        FontSize->Name = "FontSize";
        FontSize->SetParent(this);
        FontSize->SetText("12");
        // Leaving the edit applies its text as the selection size, so a size typed here takes
        // effect only when the focus moves elsewhere or an arrow is pressed.
        FontSize->OnExit = [this](TObject*) {
            log.push_back("exit FontSize");
            applySize();
        };
        // The arrows step the associated FontSize text within 0..256, starting at 12. The size
        // cases show the arrow starts from typed text: typing "20" and pressing up gives 21. Each
        // arrow click also applies the size.
        UpDown1 = new TUpDown(this);
        UpDown1->Name = "UpDown1";
        UpDown1->SetParent(this);
        UpDown1->Min = 0;
        UpDown1->Max = 256;
        UpDown1->Associate = FontSize;
        UpDown1->SetPosition(12);
        UpDown1->OnClick = [this](TObject*, TUDBtnType) { applySize(); };

        // The change handler logs the spin text, so the tests can count each value the box took.
        // In the spin test, an up arrow pressed at 1000 adds no second "seed 1000" entry.
        SpinSeed = new TSpinEdit(this);
        SpinSeed->Name = "SpinSeed";
        SpinSeed->SetParent(this);
        SpinSeed->MinValue = 0;
        SpinSeed->MaxValue = 1000;
        SpinSeed->SetValue(0);
        SpinSeed->OnChange = [this](TObject*) { log.push_back("seed " + SpinSeed->Text()); };
        SpinSeed->OnExit = [this](TObject*) { log.push_back("exit SpinSeed"); };

        CheckWrap = new TCheckBox(this);
        CheckWrap->Name = "CheckWrap";
        CheckWrap->SetParent(this);
        // OnClick is attached after the initial check and before RichEdit1 exists, so the
        // constructor's SetChecked reaches no handler. Later clicks copy Checked into RichEdit1's
        // word wrap.
        CheckWrap->SetChecked(true);
        CheckWrap->OnClick = [this](TObject*) {
            log.push_back("wrap click");
            RichEdit1->SetWordWrap(CheckWrap->Checked());
        };

        RichEdit1 = new TRichEdit(this);
        RichEdit1->Name = "RichEdit1";
        RichEdit1->SetParent(this);
        RichEdit1->SetBounds(0, 0, 400, 200);
        // These counters count events per key; the typing test resets them in prepare and then
        // expects one of each for every key typed.
        RichEdit1->OnSelectionChange = [this](TObject*) { ++selChanges; };
        RichEdit1->OnChange = [this](TObject*) { ++changes; };
        // RichEdit2 is a second text that the RTF round trip loads into and that a select step
        // with "in" can make the active text.
        RichEdit2 = new TRichEdit(this);
        RichEdit2->Name = "RichEdit2";
        RichEdit2->SetParent(this);
        RichEdit2->SetBounds(0, 200, 400, 200);

        // The menu items are reached by name from script steps. MenuClear empties whichever rich
        // edit ActiveText returns; MenuOpen runs OpenClick.
        PopupMenu1 = new TPopupMenu(this);
        PopupMenu1->Name = "PopupMenu1";
        PopupMenu1->Add("MenuClear", "New File", [this](TObject*) { ActiveText()->Clear(); });
        PopupMenu1->Add("MenuOpen", "Open", Bind(this, &TTestForm::OpenClick));
        RichEdit1->PopupMenu = PopupMenu1;

        ColorDialog1 = new TColorDialog(this);
        OpenDialog1 = new TOpenDialog(this);
        // FileName and Filter are what the script driver records as the open dialog's text and
        // filter, as OpenDialogAnsweredWithAFileLoadsIt checks.
        OpenDialog1->FileName = "*.rtf";
        OpenDialog1->Filter = "Rich Text Format|rtf|All Format|*";

        BtnWarn = new TButton(this);
        BtnWarn->Name = "BtnWarn";
        BtnWarn->SetParent(this);
        // warnAnswer keeps -1 until the box returns. The message box test expects the
        // mtConfirmation box to be recorded with the caption "Confirm".
        BtnWarn->OnClick = [this](TObject*) { warnAnswer = MessageDlg("Really?", mtConfirmation, mbYes | mbNo); };
        BtnNested = new TButton(this);
        BtnNested->Name = "BtnNested";
        BtnNested->SetParent(this);
        // ShowModal here runs a nested modal loop, during which script steps act on the inner
        // form. Its result and Edit1 text are read only after it returns, once the inner form has
        // closed.
        BtnNested->OnClick = [this](TObject*) {
            auto inner = CreateForm<TInnerForm>(this);
            innerResult = inner->ShowModal();
            innerText = inner->Edit1->Text();
        };
        BtnStop = new TButton(this);
        BtnStop->Name = "BtnStop";
        BtnStop->SetParent(this);
        BtnStop->OnClick = [this](TObject*) { stop = true; };
        BtnHidden = new TButton(this);
        BtnHidden->Name = "BtnHidden";
        BtnHidden->SetParent(this);
        // A hidden button cannot be clicked by the script; the HiddenButton case fails its step
        // with "disabled or hidden".
        BtnHidden->Visible = false;
        BtnOk = new TButton(this);
        BtnOk->Name = "BtnOk";
        BtnOk->ModalResult = mrOk;
        // Default makes Enter pressed outside the rich text click this button, ending the form
        // with mrOk.
        BtnOk->Default = true;
        BtnOk->SetParent(this);
        BtnCancel = new TButton(this);
        BtnCancel->Name = "BtnCancel";
        BtnCancel->ModalResult = mrCancel;
        // Cancel makes Escape click this button, ending the form with mrCancel.
        BtnCancel->Cancel = true;
        BtnCancel->SetParent(this);
    }

    // Runs after the button toggles, so Down already holds the new state; fsBold is added or
    // removed while other style bits of the selection are kept.
    void ToolBoldClick(TObject*) {
        TRichEdit* t = ActiveText();
        TFontStyles s = t->SelAttributes().Style();
        t->SelAttributes().SetStyle(ToolBold->Down() ? (s | fsBold) : (s & ~fsBold));
    }
    void AlignClick(TObject* sender) {
        // Any sender other than ToolLeft or ToolCenter maps to right justify. The alignment is set
        // whether or not the button ended up down, so raising ToolRight keeps taRightJustify.
        TAlignment a = sender == ToolLeft ? taLeftJustify : sender == ToolCenter ? taCenter : taRightJustify;
        ActiveText()->Paragraph().SetAlignment(a);
    }
    void FontColorClick(TObject*) {
        // The dialog opens on the selection's current colour, recorded in colourOffered. The
        // colour is applied only when Execute returns true, so a cancelled dialog changes nothing
        // and an "ok" answer reapplies the offered colour.
        ColorDialog1->Color = ActiveText()->SelAttributes().Color();
        colourOffered = ColorDialog1->Color;
        if (ColorDialog1->Execute()) ActiveText()->SelAttributes().SetColor(ColorDialog1->Color);
    }
    void OpenClick(TObject*) {
        // The file always loads into RichEdit1, not ActiveText; openOk stays false when the dialog
        // is cancelled, and openError receives the reason a load fails.
        if (OpenDialog1->Execute()) openOk = RichEdit1->Lines().LoadFromFile(OpenDialog1->FileName, &openError);
    }
    // Any std::stoi failure, such as text with no leading digits or a value outside int, leaves
    // the size alone. Only 1..255 is applied, so "24" sets 24 points while "256" and "300" leave
    // the old size.
    void applySize() {
        int v = 0;
        try {
            v = std::stoi(FontSize->Text());
        } catch (...) {
            return;
        }
        if (v >= 1 && v <= 255) ActiveText()->SelAttributes().SetSize(v);
    }

    TToolBar* ToolBar1;
    TToolButton *ToolBold, *ToolLeft, *ToolCenter, *ToolRight, *ToolRun, *FontColor;
    TComboBox* ComboFont;
    TEdit* FontSize;
    TUpDown* UpDown1;
    TSpinEdit* SpinSeed;
    TCheckBox* CheckWrap;
    TRichEdit *RichEdit1, *RichEdit2;
    TPopupMenu* PopupMenu1;
    TColorDialog* ColorDialog1;
    TOpenDialog* OpenDialog1;
    TButton *BtnWarn, *BtnNested, *BtnStop, *BtnHidden, *BtnOk, *BtnCancel;
    // stop is set by BtnStop and cleared at the start of each ToolRun click; iterations adds up
    // the passes of every ToolRun loop.
    bool stop = false;
    int iterations = 0;

    std::vector<std::string> log;
    struct Drawn {
        int index, top;
        bool selected;
    };
    // One entry per OnDrawItem call, in drawing order.
    std::vector<Drawn> drawn;
    int selChanges = 0, changes = 0, refuseCloses = 0;
    // Both -1 values mean the handler that sets them never ran.
    int warnAnswer = -1;
    TModalResult innerResult = -1;
    std::string innerText, openError;
    bool openOk = false;
    // The colour FontColorClick put into the dialog before opening it.
    TColor colourOffered = 0;
    // Points at a test's flag when set; OnDestroy writes true through it.
    bool* destroyed = nullptr;
};

// Counts exact matches of one log entry, such as how many times "closequery" was logged.
int count(const std::vector<std::string>& log, const std::string& what) {
    return static_cast<int>(std::count(log.begin(), log.end(), what));
}

// Runs `script` over a fresh form whose rich edit holds `text`.
struct Outcome {
    // The form is kept alive in the outcome so tests can inspect its controls and fields after
    // ShowModal has returned.
    TFormPtr<TTestForm> form;
    TModalResult result = -1;
    TScriptResult outcome;
    std::vector<TDialogRecord> dialogs;
};
// Order matters: the text and caret are set first, then prepare may override them, then the script
// is parsed. A parse failure is reported with EXPECT, so the run still goes ahead. The run object
// is built before ShowModal and read after it returns, so it spans the whole modal loop.
Outcome runOn(const std::string& text, const std::string& script,
          const std::function<void(TTestForm&)>& prepare = {}) {
    Outcome r;
    r.form = CreateForm<TTestForm>(Application());
    r.form->RichEdit1->SetText(text);
    // An empty selection at position 0 puts the caret at the start, so only the script or prepare
    // chooses what is selected.
    r.form->RichEdit1->Select(0, 0);
    if (prepare) prepare(*r.form);
    TScript s;
    TScriptResult parsed = s.Parse(script);
    EXPECT_TRUE(parsed.ok) << parsed.message;
    TScriptRun run(std::move(s));
    r.result = r.form->ShowModal();
    r.outcome = run.Result();
    r.dialogs = run.Driver().Dialogs();
    return r;
}

CHARFORMATA formatAt(TRichEdit* r, int pos) {
    // Selects exactly one character so the returned format is that character's; this moves the
    // control's selection, so it is called only after the run.
    r->Select(pos, pos + 1);
    return r->SelAttributes().Format();
}

// ---------------------------------------------------------------- formatting

TEST(FormsScript, BoldOnASelectedWordReachesTheRichText) {
    // Selecting 6..11 covers "world"; position 4 in "Hello" stays plain while 6 and 10 become
    // bold.
    Outcome r = runOn("Hello world",
                  R"([{"select": [6, 11]}, {"click": "ToolBold"}, {"click": "BtnOk"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.result, mrOk);
    EXPECT_TRUE(r.form->ToolBold->Down());
    TRichEdit* t = r.form->RichEdit1;
    EXPECT_FALSE(formatAt(t, 4).dwEffects & CFE_BOLD);
    EXPECT_TRUE(formatAt(t, 6).dwEffects & CFE_BOLD);
    EXPECT_TRUE(formatAt(t, 10).dwEffects & CFE_BOLD);

    // The rich text it writes carries the bold word into another control.
    std::string rtf = t->Lines().SaveToString();
    // "\b" is the RTF bold control word; loading the saved string into RichEdit2 must keep
    // position 5 (the space) plain and 7 bold.
    EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
    TRichEdit* copy = r.form->RichEdit2;
    ASSERT_TRUE(copy->Lines().LoadFromString(rtf));
    EXPECT_EQ(copy->Text(), "Hello world");
    EXPECT_FALSE(formatAt(copy, 5).dwEffects & CFE_BOLD);
    EXPECT_TRUE(formatAt(copy, 7).dwEffects & CFE_BOLD);
}

TEST(FormsScript, BoldTwiceTakesTheStyleOffAgain) {
    // The second click raises ToolBold, so its handler removes fsBold from the same selection.
    Outcome r = runOn("Hello world", R"([{"select": [0, 5]}, {"click": "ToolBold"}, {"click": "ToolBold"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_FALSE(r.form->ToolBold->Down());
    EXPECT_FALSE(formatAt(r.form->RichEdit1, 2).dwEffects & CFE_BOLD);
}

// ---------------------------------------------------------------- keys and drags

struct KeyCase {
    const char* name;
    const char* text;
    const char* script;
    // A half-open range [boldFrom, boldTo); 0 and 0 mean no character ends up bold.
    int boldFrom, boldTo;  // the bold range afterwards
    TModalResult result;
    const char* textAfter;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
class FormsKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FormsKeys, KeysActWhereTheFocusIs) {
    const KeyCase& c = GetParam();
    Outcome r = runOn(c.text, c.script);
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.result, c.result);
    TRichEdit* t = r.form->RichEdit1;
    EXPECT_EQ(t->Text(), c.textAfter);
    // Checks every position: position p must be bold exactly when boldFrom <= p < boldTo.
    for (int p = 0; p < t->GetTextLen(); ++p)
        EXPECT_EQ((formatAt(t, p).dwEffects & CFE_BOLD) != 0, p >= c.boldFrom && p < c.boldTo) << "at " << p;
}

// Mixed case: the first Ctrl+B bolds 0..3, then 0..5 is only partly bold, so the second Ctrl+B
// bolds all five characters. The cut-and-paste case pastes twice and doubles the text. Cases with
// no BtnOk or Escape end with the form open, so ShowModal returns mrCancel. With FontSize focused,
// Ctrl+B bolds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormsKeys,
    ::testing::Values(
        KeyCase{"CtrlBOnPlainMakesBold", "Hello world", R"([{"drag": [6, 11]}, {"key": "Ctrl+B"}, {"click": "BtnOk"}])", 6,
                11, mrOk, "Hello world"},
        // A selection only partly bold becomes bold; one wholly bold goes plain.
        KeyCase{"CtrlBOnMixedMakesAllBold", "Hello world",
                R"([{"select": [0, 3]}, {"key": "Ctrl+B"}, {"select": [0, 5]}, {"key": "ctrl+b"}, {"click": "BtnOk"}])", 0,
                5, mrOk, "Hello world"},
        KeyCase{"CtrlBTwiceTakesItOff", "Hello world",
                R"([{"select": [0, 5]}, {"key": "Ctrl+B"}, {"key": "Ctrl+B"}, {"click": "BtnOk"}])", 0, 0, mrOk,
                "Hello world"},
        KeyCase{"CtrlACtrlXCtrlVCutAndPasteTheWholeText", "Hello world",
                R"([{"select": [2, 2]}, {"key": "Ctrl+A"}, {"key": "Ctrl+X"}, {"key": "Ctrl+V"}, {"key": "Ctrl+V"}, {"click": "BtnOk"}])",
                0, 0, mrOk, "Hello worldHello world"},
        // Enter in the text is a new paragraph; outside it the default button.
        KeyCase{"EnterInTheTextBreaksTheParagraph", "Hello", R"([{"select": [5, 5]}, {"key": "Enter"}, {"type": "x"}])", 0, 0,
                mrCancel, "Hello\r\nx"},
        KeyCase{"EscapeIsTheCancelButton", "Hello", R"([{"select": [0, 5]}, {"key": "Ctrl+B"}, {"key": "Escape"}])", 0, 5,
                mrCancel, "Hello"},
        KeyCase{"EnterOutsideTheTextIsTheDefaultButton", "Hello",
                R"([{"select": [0, 5]}, {"key": "Ctrl+B"}, {"set": "FontSize", "text": "20"}, {"key": "Enter"}])", 0, 5,
                mrOk, "Hello"},
        KeyCase{"ShortcutsOutsideTheTextDoNothing", "Hello",
                R"([{"select": [0, 5]}, {"set": "FontSize", "text": "20"}, {"key": "Ctrl+B"}])", 0, 0, mrCancel, "Hello"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsScript, KeysTheDriverCannotPressNameTheirStep) {
    // Each script is refused while parsing, and the message names step 0 as the failing one.
    for (const char* script : {R"([{"key": "Ctrl+Q"}])", R"([{"key": "F5"}])", R"([{"key": 3}])", R"([{"drag": [1]}])"}) {
        TScript s;
        TScriptResult parsed = s.Parse(script);
        EXPECT_FALSE(parsed.ok) << script;
        EXPECT_NE(parsed.message.find("step 0"), std::string::npos) << parsed.message;
    }
    // Tab parses but fails when it runs; the test checks only that the message mentions "windows".
    Outcome r = runOn("Hello", R"([{"set": "FontSize", "text": "20"}, {"key": "Tab"}])");
    EXPECT_FALSE(r.outcome.ok);
    EXPECT_NE(r.outcome.message.find("windows"), std::string::npos) << r.outcome.message;
}

TEST(FormsScript, SelectInTheSecondTextMakesItTheActiveOne) {
    // prepare selects all of RichEdit1, but the step selects in RichEdit2. Bold then lands on
    // RichEdit2's "sec" only (1 bold, 4 plain), and RichEdit1 stays plain.
    Outcome s = runOn("first",
                  R"([{"select": [0, 3], "in": "RichEdit2"}, {"click": "ToolBold"}, {"click": "BtnOk"}])",
                  [](TTestForm& f) {
                      f.RichEdit2->SetText("second");
                      f.RichEdit1->Select(0, 5);
                  });
    ASSERT_TRUE(s.outcome.ok) << s.outcome.message;
    EXPECT_EQ(s.form->ActiveText(), s.form->RichEdit2);
    EXPECT_TRUE(formatAt(s.form->RichEdit2, 1).dwEffects & CFE_BOLD);
    EXPECT_FALSE(formatAt(s.form->RichEdit2, 4).dwEffects & CFE_BOLD);
    EXPECT_FALSE(formatAt(s.form->RichEdit1, 1).dwEffects & CFE_BOLD);
}

TEST(FormsScript, GroupedCheckButtonsKeepOneDownAndMayAllGoUp) {
    // Clicking ToolCenter raises ToolLeft in the same group and centres the paragraph; ToolBold is
    // not in the group.
    Outcome r = runOn("line", R"([{"click": "ToolLeft"}, {"click": "ToolCenter"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_FALSE(r.form->ToolLeft->Down());
    EXPECT_TRUE(r.form->ToolCenter->Down());
    EXPECT_FALSE(r.form->ToolRight->Down());
    EXPECT_EQ(r.form->RichEdit1->Paragraph().Alignment(), taCenter);
    // The non-grouped check button before the separator is not in the group.
    EXPECT_FALSE(r.form->ToolBold->Down());

    // Two clicks on ToolRight leave it up through AllowAllUp, yet the alignment stays right
    // justified.
    Outcome up = runOn("line", R"([{"click": "ToolRight"}, {"click": "ToolRight"}])");
    ASSERT_TRUE(up.outcome.ok) << up.outcome.message;
    EXPECT_FALSE(up.form->ToolRight->Down());
    EXPECT_EQ(up.form->RichEdit1->Paragraph().Alignment(), taRightJustify);
}

// ---------------------------------------------------------------- colour dialog

struct ColourCase {
    const char* name;
    // An empty string adds no answer step to the script.
    const char* answer;  // JSON of the answer step, or "" for none
    TColor expected;
};
class FormsColourDialog : public ::testing::TestWithParam<ColourCase> {};

TEST_P(FormsColourDialog, AnswerDecidesTheSelectionColour) {
    const ColourCase& c = GetParam();
    std::string script = R"([{"select": [0, 5]}, {"click": "FontColor"})";
    // For the Colour case the script becomes [{"select": [0, 5]}, {"click": "FontColor"},
    // {"answer": {"color": "#102030"}}].
    if (*c.answer) script += std::string(", {\"answer\": ") + c.answer + "}";
    script += "]";
    // All text is first coloured RGB(1, 2, 3), so position 2 inside the selection shows the
    // answer's effect, while position 7 outside it must keep the original colour.
    Outcome r = runOn("Hello world", script, [](TTestForm& f) {
        f.RichEdit1->Select(0, -1);
        f.RichEdit1->SelAttributes().SetColor(RGB(1, 2, 3));
    });
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->colourOffered, RGB(1, 2, 3));
    EXPECT_EQ(formatAt(r.form->RichEdit1, 2).crTextColor, c.expected);
    EXPECT_EQ(formatAt(r.form->RichEdit1, 7).crTextColor, RGB(1, 2, 3));
    ASSERT_EQ(r.dialogs.size(), 1u);
    EXPECT_EQ(r.dialogs[0].kind, "color");
}

// Ok and Cancel both leave RGB(1, 2, 3): Ok reapplies the colour the dialog opened with, and
// Cancel applies nothing. NoAnswer gives the same colour.
INSTANTIATE_TEST_SUITE_P(
    Answers, FormsColourDialog,
    ::testing::Values(ColourCase{"Colour", R"({"color": "#102030"})", RGB(0x10, 0x20, 0x30)},
                      ColourCase{"LowerCaseHex", R"({"color": "#a0b0c0"})", RGB(0xA0, 0xB0, 0xC0)},
                      ColourCase{"Ok", R"("ok")", RGB(1, 2, 3)},
                      ColourCase{"Cancel", R"("cancel")", RGB(1, 2, 3)},
                      ColourCase{"NoAnswer", "", RGB(1, 2, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- arrows and edits

struct SizeCase {
    const char* name;
    const char* script;
    // FontSize text after the run.
    const char* shown;  // FontSize afterwards
    // yHeight is in twips, twenty per point, so 13 points is 260.
    int size;           // points of the selection afterwards
};
class FormsSizeBox : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormsSizeBox, ArrowsAndFocusApplyTheSize) {
    const SizeCase& c = GetParam();
    // Setting all text to 10 points first means a rejected size shows up as 10.
    Outcome r = runOn("Hello world", c.script, [](TTestForm& f) {
        f.RichEdit1->Select(0, -1);
        f.RichEdit1->SelAttributes().SetSize(10);
    });
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->FontSize->Text(), c.shown);
    EXPECT_EQ(formatAt(r.form->RichEdit1, 1).yHeight, c.size * 20);
}

// Arrows: 12 up gives 13; 12 down twice gives 10; at 256 the up arrow stays at 256, which
// applySize rejects, leaving 10. Focus: clicking BtnWarn moves the focus out and fires OnExit with
// 30, while clicking ToolLeft leaves FontSize focused, so 30 is never applied.
INSTANTIATE_TEST_SUITE_P(
    Steps, FormsSizeBox,
    ::testing::Values(
        SizeCase{"UpShowsAndApplies13", R"([{"select": [0, -1]}, {"up": "UpDown1"}])", "13", 13},
        SizeCase{"DownTwice", R"([{"select": [0, -1]}, {"down": "UpDown1"}, {"down": "UpDown1"}])", "10", 10},
        SizeCase{"TypedNumberCountsForTheArrow",
                 R"([{"select": [0, -1]}, {"set": "FontSize", "text": "20"}, {"up": "UpDown1"}])", "21", 21},
        SizeCase{"StopsAtMax", R"([{"select": [0, -1]}, {"set": "FontSize", "text": "256"}, {"up": "UpDown1"}])",
                 "256", 10},
        SizeCase{"ExitApplies24", R"([{"select": [0, -1]}, {"set": "FontSize", "text": "24"}, {"exit": "FontSize"}])",
                 "24", 24},
        SizeCase{"ExitIgnores300",
                 R"([{"select": [0, -1]}, {"set": "FontSize", "text": "300"}, {"exit": "FontSize"}])", "300", 10},
        SizeCase{"ClickingAButtonMovesTheFocusOut",
                 R"([{"select": [0, -1]}, {"set": "FontSize", "text": "30"}, {"click": "BtnWarn"}])", "30", 30},
        SizeCase{"ToolButtonsLeaveTheFocus",
                 R"([{"select": [0, -1]}, {"set": "FontSize", "text": "30"}, {"click": "ToolLeft"}])", "30", 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsScript, SpinEditTakesTextArrowsAndFocusLoss) {
    // Setting 7 logs seed 7 and up logs seed 8. Setting 1000 logs once, and the up arrow at
    // MaxValue adds no further entry.
    Outcome r = runOn("x", R"([{"set": "SpinSeed", "text": "7"}, {"up": "SpinSeed"}, {"exit": "SpinSeed"},
                          {"set": "SpinSeed", "text": "1000"}, {"up": "SpinSeed"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->SpinSeed->Value(), 1000);
    const auto& log = r.form->log;
    EXPECT_EQ(count(log, "seed 7"), 1);
    EXPECT_EQ(count(log, "seed 8"), 1);
    EXPECT_EQ(count(log, "seed 1000"), 1);
    EXPECT_EQ(count(log, "exit SpinSeed"), 1);
}

// ---------------------------------------------------------------- typing

TEST(FormsScript, TypingWithEnterMakesParagraphsAndFiresPerKey) {
    // The counters are zeroed after runOn's SetText and Select, so only the typed keys count.
    Outcome r = runOn("", R"([{"type": "ab\ncd\tx"}])", [](TTestForm& f) {
        f.changes = 0;
        f.selChanges = 0;
    });
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    TRichEdit* t = r.form->RichEdit1;
    // The seven keys a, b, newline, c, d, tab and x give seven events; the newline becomes "\r\n",
    // so the caret ends at 8.
    EXPECT_EQ(t->Text(), "ab\r\ncd\tx");
    ASSERT_EQ(t->Lines().Count(), 2);
    EXPECT_EQ(t->Lines()[0], "ab");
    EXPECT_EQ(t->Lines()[1], "cd\tx");
    EXPECT_EQ(t->SelStart(), 8);  // a break is two positions
    EXPECT_EQ(r.form->changes, 7);  // one per key
    EXPECT_EQ(r.form->selChanges, 7);
}

struct ScriptCharCase {
    const char* name;
    // The character set applied to the selection before typing.
    BYTE charset;
    const char* typed;     // UTF-8 in the script
    const char* expected;  // the bytes in the control
};
class FormsTypingScripts : public ::testing::TestWithParam<ScriptCharCase> {};

TEST_P(FormsTypingScripts, CharactersBecomeBytesOfTheCharacterSetTypedIn) {
    const ScriptCharCase& c = GetParam();
    Outcome r = runOn("", std::string(R"([{"type": ")") + c.typed + R"("}])", [&](TTestForm& f) {
        // The charset is set on the empty selection, so it applies to the characters typed next.
        f.RichEdit1->SelAttributes().SetCharset(c.charset);
    });
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->RichEdit1->Text(), c.expected);
}

// Typed characters are stored as single-byte codes of the selection's character set; the
// CyrillicAsUtf8 case spells its character as explicit UTF-8 bytes instead of a universal
// character name.
INSTANTIATE_TEST_SUITE_P(
    Charsets, FormsTypingScripts,
    ::testing::Values(ScriptCharCase{"Cyrillic", RUSSIAN_CHARSET, "\u041f\u0440\u0438", "\xCF\xF0\xE8"},
                      ScriptCharCase{"CyrillicAsUtf8", RUSSIAN_CHARSET, "\xD0\x9F", "\xCF"},
                      ScriptCharCase{"EuroInAnsi", ANSI_CHARSET, "a\u20ac", "a\x80"},
                      ScriptCharCase{"Greek", GREEK_CHARSET, "\u03a9", "\xD9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsScript, ACharacterTheCharacterSetLacksFailsTheStep) {
    Outcome r = runOn("", R"([{"type": "a\u03a9"}])");
    EXPECT_FALSE(r.outcome.ok);
    EXPECT_NE(r.outcome.message.find("U+03A9"), std::string::npos) << r.outcome.message;
    EXPECT_EQ(r.form->RichEdit1->Text(), "a");
}

TEST(FormsScript, TypingReplacesTheSelectionAndKeepsItsFormat) {
    // The typed text replaces the bolded "world" and takes its bold format, so position 8 in
    // "there" is bold.
    Outcome r = runOn("Hello world", R"([{"select": [6, 11]}, {"click": "ToolBold"}, {"type": "there"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->RichEdit1->Text(), "Hello there");
    EXPECT_TRUE(formatAt(r.form->RichEdit1, 8).dwEffects & CFE_BOLD);
}

// ---------------------------------------------------------------- combo, check box, menu

TEST(FormsScript, ChoosingAnOwnerDrawnItemDrawsTheListThenFiresChangeAndSelect) {
    // Choosing an item opens the list, so all three items are drawn first. Change must then come
    // before Select in the log, and the face name reaches RichEdit1 through the change handler.
    Outcome r = runOn("Hello", R"([{"select": [0, -1]}, {"choose": "ComboFont", "item": "Courier New"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->ComboFont->ItemIndex(), 1);
    // szFaceName holds 32 chars; copying 31 into a zeroed 32-byte buffer keeps the result
    // terminated for EXPECT_STREQ.
    char face[32] = {};
    std::memcpy(face, formatAt(r.form->RichEdit1, 1).szFaceName, 31);
    EXPECT_STREQ(face, "Courier New");
    ASSERT_EQ(r.form->drawn.size(), 3u);
    EXPECT_TRUE(r.form->drawn[0].selected);  // Arial was the selected item as the list opened
    EXPECT_FALSE(r.form->drawn[1].selected);
    EXPECT_EQ(r.form->drawn[2].top, 30);     // measured heights of 15
    auto change = std::find(r.form->log.begin(), r.form->log.end(), "combo change");
    auto select = std::find(r.form->log.begin(), r.form->log.end(), "combo select");
    ASSERT_NE(change, r.form->log.end());
    ASSERT_NE(select, r.form->log.end());
    EXPECT_LT(change, select);
}

TEST(FormsScript, CheckBoxClicksOnlyWhenTheValueChanges) {
    // The first step changes the value and fires one click; the second asks for the value it
    // already has, so no click is logged.
    Outcome r = runOn("x", R"([{"check": "CheckWrap", "value": false}, {"check": "CheckWrap", "value": false}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_FALSE(r.form->RichEdit1->WordWrap());
    EXPECT_EQ(count(r.form->log, "wrap click"), 1);
}

TEST(FormsScript, MenuItemsAreClickedByName) {
    // No select step runs, so ActiveText is RichEdit1, and the menu clears it.
    Outcome r = runOn("some text", R"([{"click": "MenuClear"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->RichEdit1->Text(), "");
}

TEST(FormsScript, OpenDialogAnsweredWithAFileLoadsIt) {
    std::string path = std::string(ZOL_FORMS_FIXTURES) + "/formatted.rtf";
    // The answer gives the dialog a file path, so Execute succeeds and OpenClick loads the
    // fixture; 400 twips is the fixture's 20-point text.
    Outcome r = runOn("old", R"([{"click": "MenuOpen"}, {"answer": {"file": ")" + path + R"("}}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    ASSERT_TRUE(r.form->openOk) << r.form->openError;
    TRichEdit* t = r.form->RichEdit1;
    EXPECT_EQ(t->Lines()[0], "plain bold big blue");
    EXPECT_TRUE(formatAt(t, 7).dwEffects & CFE_BOLD);
    EXPECT_EQ(formatAt(t, 12).crTextColor, RGB(0, 0, 255));
    EXPECT_EQ(formatAt(t, 12).yHeight, 400);
    ASSERT_EQ(r.dialogs.size(), 1u);
    EXPECT_EQ(r.dialogs[0].kind, "open");
    EXPECT_EQ(r.dialogs[0].text, "*.rtf");
    EXPECT_EQ(r.dialogs[0].filter, "Rich Text Format|rtf|All Format|*");
}

TEST(FormsScript, OpenDialogWithoutAnAnswerIsCancelled) {
    // With no answer step the dialog is recorded as answered "default", Execute returns false, and
    // the old text stays.
    Outcome r = runOn("old", R"([{"click": "MenuOpen"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_FALSE(r.form->openOk);
    EXPECT_EQ(r.form->RichEdit1->Text(), "old");
    ASSERT_EQ(r.dialogs.size(), 1u);
    EXPECT_EQ(r.dialogs[0].answer, "default");
}

// ---------------------------------------------------------------- message boxes

struct BoxCase {
    const char* name;
    const char* script;
    bool ok;
    // Expected warnAnswer after the run.
    int answer;
};
class FormsMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FormsMessageBox, ScriptAnswersTheBox) {
    const BoxCase& c = GetParam();
    // Clears recorded boxes so the single entry checked below comes from this run.
    ZolClearMessageBoxes();
    Outcome r = runOn("x", c.script);
    EXPECT_EQ(r.outcome.ok, c.ok) << r.outcome.message;
    EXPECT_EQ(r.form->warnAnswer, c.answer);
    ASSERT_EQ(ZolMessageBoxes().size(), 1u);
    EXPECT_EQ(ZolMessageBoxes()[0].caption, "Confirm");
    EXPECT_EQ(ZolMessageBoxes()[0].text, "Really?");
}

// OkIsNotAButtonOfIt fails the run, yet the box still returns mrYes, the same as DefaultIsYes.
INSTANTIATE_TEST_SUITE_P(
    Answers, FormsMessageBox,
    ::testing::Values(BoxCase{"No", R"([{"click": "BtnWarn"}, {"answer": "no"}])", true, mrNo},
                      BoxCase{"Yes", R"([{"click": "BtnWarn"}, {"answer": "yes"}])", true, mrYes},
                      BoxCase{"DefaultIsYes", R"([{"click": "BtnWarn"}])", true, mrYes},
                      BoxCase{"OkIsNotAButtonOfIt", R"([{"click": "BtnWarn"}, {"answer": "ok"}])", false, mrYes}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsScript, BoxesAndDialogsOutsideAnyFormTakeTheNextAnswers) {
    ZolClearMessageBoxes();
    int box = 0;
    INT_PTR dialog = 0;
    // With no form, the two answers are used in order: "no" for the message box and "ok" for the
    // dialog. The dialog procedure ends the dialog with the command id it receives, so the "ok"
    // answer comes back as IDOK.
    TScriptResult r = RunScript(R"([{"answer": "no"}, {"answer": "ok"}])", [&] {
        box = MessageBoxA(nullptr, "Save?", "Question", MB_YESNO);
        dialog = DialogBoxParamA(nullptr, 7, nullptr,
                                 [](HWND d, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
                                     if (msg == WM_COMMAND) EndDialog(d, LOWORD(wp));
                                     return 0;
                                 },
                                 0);
    });
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(box, IDNO);
    EXPECT_EQ(dialog, IDOK);
    // The platform's hooks are back to their defaults afterwards.
    EXPECT_EQ(MessageBoxA(nullptr, "again", "Question", MB_YESNO), IDOK);
    void* ctx = nullptr;
    EXPECT_EQ(ZolGetMessageBoxDriver(&ctx), nullptr);
    EXPECT_EQ(ZolGetDialogDriver(&ctx), nullptr);
}

// ---------------------------------------------------------------- closing and nesting

TEST(FormsScript, ScriptEndingWithTheFormOpenClosesItWithCancel) {
    // The script ends with the form still open, so the driver closes it with mrCancel after one
    // close query; "close" is the last log entry.
    Outcome r = runOn("Hello", R"([{"select": [0, 5]}, {"click": "ToolBold"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.result, mrCancel);
    const auto& log = r.form->log;
    EXPECT_EQ(log.front(), "create");
    EXPECT_EQ(count(log, "show"), 1);
    EXPECT_EQ(count(log, "closequery"), 1);
    EXPECT_EQ(log.back(), "close");
    EXPECT_FALSE(r.form->Showing());
}

TEST(FormsScript, CancelButtonClosesWithCancel) {
    Outcome r = runOn("Hello", R"([{"click": "BtnCancel"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.result, mrCancel);
    EXPECT_EQ(count(r.form->log, "close"), 1);
}

TEST(FormsScript, RefusedCloseKeepsTheFormRunning) {
    // The first OK is refused, ToolBold then runs on the still-open form, and the second OK closes
    // it: two queries, one close.
    Outcome r = runOn("Hello", R"([{"click": "BtnOk"}, {"click": "ToolBold"}, {"click": "BtnOk"}])",
                  [](TTestForm& f) { f.refuseCloses = 1; });
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.result, mrOk);
    EXPECT_TRUE(r.form->ToolBold->Down());  // the step after the refusal ran on the open form
    EXPECT_EQ(count(r.form->log, "closequery"), 2);
    EXPECT_EQ(count(r.form->log, "close"), 1);
}

TEST(FormsScript, NestedFormTakesTheStepsWhileItIsOpen) {
    // While the inner form is open, Edit1 and BtnOk resolve to it; after it closes, ToolBold and
    // BtnOk act on the outer form again.
    Outcome r = runOn("Hello", R"([{"click": "BtnNested"}, {"set": "Edit1", "text": "inner"}, {"click": "BtnOk"},
                              {"click": "ToolBold"}, {"click": "BtnOk"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->innerResult, mrOk);
    EXPECT_EQ(r.form->innerText, "inner");
    EXPECT_TRUE(r.form->ToolBold->Down());
    EXPECT_EQ(r.result, mrOk);
}

TEST(FormsScript, NestedFormsLeftOpenBothCloseWithCancel) {
    // Left open at the end, the inner form is closed first, so its ShowModal returns mrCancel
    // before the outer one does.
    Outcome r = runOn("Hello", R"([{"click": "BtnNested"}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->innerResult, mrCancel);
    EXPECT_EQ(r.result, mrCancel);
}

// ---------------------------------------------------------------- input during a long step

struct DuringCase {
    const char* name;
    const char* script;
    int iterations;
    // ToolBold is the step that comes after ToolRun in the last case; in the other cases nothing
    // clicks it.
    bool bold;  // whether the step after the busy one ran
};
class FormsDuring : public ::testing::TestWithParam<DuringCase> {};

TEST_P(FormsDuring, StepsMarkedDuringReachTheRunningStep) {
    const DuringCase& c = GetParam();
    Outcome r = runOn("Hello", c.script);
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.form->iterations, c.iterations);
    EXPECT_EQ(r.form->ToolBold->Down(), c.bold);
}

// During N delivers the step at the Nth ProcessMessages call, so true and 3 give 1 and 3 passes.
// In the last case ToolBold arrives at call 2 and BtnStop two calls later, at call 4. ToolLeft
// runs after the loop ends.
INSTANTIATE_TEST_SUITE_P(
    Steps, FormsDuring,
    ::testing::Values(
        DuringCase{"WithoutDuringTheStepRunsToItsEnd", R"([{"click": "ToolRun"}, {"click": "BtnStop"}])", 10, false},
        DuringCase{"StopAtTheFirstCall", R"([{"click": "ToolRun"}, {"click": "BtnStop", "during": true}])", 1, false},
        DuringCase{"StopAtTheThirdCall", R"([{"click": "ToolRun"}, {"click": "BtnStop", "during": 3}])", 3, false},
        DuringCase{"TwoInputsDuringOneRun",
                   R"([{"click": "ToolRun"}, {"click": "ToolBold", "during": 2}, {"click": "BtnStop", "during": 2},
                      {"click": "ToolLeft"}])",
                   4, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsScript, OkDuringARunEndsTheFormAfterTheRun) {
    // The Ok click lands at call 2, but only stop ends the loop, so all 10 passes run and the form
    // closes with mrOk after the handler returns.
    Outcome r = runOn("Hello", R"([{"click": "ToolRun"}, {"click": "BtnOk", "during": 2}])");
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    EXPECT_EQ(r.result, mrOk);
    EXPECT_EQ(r.form->iterations, 10);  // Ok alone does not stop this loop
}

// ---------------------------------------------------------------- failing runs

struct FailCase {
    const char* name;
    const char* script;
    // Failing steps are named as "step N" followed by the step's compact JSON.
    const char* step;   // how the message names the failing step
    const char* cause;  // what it says about it
};
class FormsFailingRun : public ::testing::TestWithParam<FailCase> {};

TEST_P(FormsFailingRun, StopsNamesTheStepAndClosesTheForms) {
    // Each case puts a ToolBold click after its failing step, so ToolBold staying up shows the run
    // stopped at the failure, and the form must be closed.
    const FailCase& c = GetParam();
    Outcome r = runOn("Hello world", c.script);
    EXPECT_FALSE(r.outcome.ok);
    EXPECT_NE(r.outcome.message.find(c.step), std::string::npos) << r.outcome.message;
    EXPECT_NE(r.outcome.message.find(c.cause), std::string::npos) << r.outcome.message;
    EXPECT_FALSE(r.form->Showing());
    EXPECT_FALSE(r.form->ToolBold->Down()) << "no step after the failing one may run";
}

// OuterNameWhileNestedIsOpen fails because only the open inner form is searched. ToolLeft's
// handler never calls ProcessMessages, and ToolRun calls it at most 10 times, so during 11 never
// arrives.
INSTANTIATE_TEST_SUITE_P(
    Errors, FormsFailingRun,
    ::testing::Values(
        FailCase{"UnknownName", R"([{"click": "Nope"}, {"click": "ToolBold"}])", R"(step 0 {"click":"Nope"})",
                 "nothing named \"Nope\""},
        FailCase{"AnswerNobodyAskedFor", R"([{"click": "ToolLeft"}, {"answer": "ok"}, {"click": "ToolBold"}])",
                 R"(step 1 {"answer":"ok"})", "answers nothing"},
        FailCase{"AnswerFirst", R"([{"answer": "cancel"}, {"click": "ToolBold"}])", "step 0", "answers nothing"},
        FailCase{"SecondAnswerForOneDialog",
                 R"([{"click": "FontColor"}, {"answer": "ok"}, {"answer": "ok"}, {"click": "ToolBold"}])",
                 "step 2", "answers nothing"},
        FailCase{"WrongKindOfAnswer", R"([{"click": "FontColor"}, {"answer": {"file": "a.rtf"}}, {"click": "ToolBold"}])",
                 "step 1", "a colour dialog opened"},
        FailCase{"HiddenButton", R"([{"click": "BtnHidden"}, {"click": "ToolBold"}])", "step 0", "disabled or hidden"},
        FailCase{"ExitWithoutFocus", R"([{"exit": "FontSize"}, {"click": "ToolBold"}])", "step 0",
                 "does not have the focus"},
        FailCase{"MissingComboItem", R"([{"choose": "ComboFont", "item": "Comic"}, {"click": "ToolBold"}])", "step 0",
                 "has no item \"Comic\""},
        FailCase{"SetOnAButton", R"([{"set": "BtnOk", "text": "1"}, {"click": "ToolBold"}])", "step 0",
                 "is not an edit box"},
        FailCase{"OuterNameWhileNestedIsOpen", R"([{"click": "BtnNested"}, {"click": "ToolBold"}])", "step 1",
                 "nothing named \"ToolBold\""},
        FailCase{"DuringAStepThatLetsNoInputIn", R"([{"click": "ToolLeft"}, {"click": "BtnStop", "during": true},
                                                      {"click": "ToolBold"}])",
                 "step 1", "did not let input in"},
        FailCase{"DuringMoreOftenThanTheStepAllows",
                 R"([{"click": "ToolRun"}, {"click": "BtnStop", "during": 11}, {"click": "ToolBold"}])", "step 1",
                 "did not let input in"},
        FailCase{"DuringAsTheFirstStep", R"([{"click": "BtnStop", "during": true}, {"click": "ToolBold"}])", "step 0",
                 "was not running"},
        FailCase{"StepsLeftAfterClose", R"([{"click": "BtnOk"}, {"click": "ToolBold"}])", "step 1",
                 "no form was open"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- malformed scripts

struct BadScript {
    const char* name;
    const char* text;
    const char* message;
};
class FormsMalformedScript : public ::testing::TestWithParam<BadScript> {};

TEST_P(FormsMalformedScript, IsRefusedWithAClearMessageAndRunsNothing) {
    // A refused script keeps no steps, and RunScript refuses the same text without running its
    // body.
    const BadScript& c = GetParam();
    TScript s;
    TScriptResult r = s.Parse(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(s.StepCount(), 0u);
    bool ran = false;
    TScriptResult run = RunScript(c.text, [&] { ran = true; });
    EXPECT_FALSE(run.ok);
    EXPECT_FALSE(ran);
}

// Parse errors name what is wrong: a step that is not an object is shown as "step 1 3", and during
// must be 1 or more.
INSTANTIATE_TEST_SUITE_P(
    Scripts, FormsMalformedScript,
    ::testing::Values(BadScript{"NotJson", "[{\"click\": ", "not valid JSON"},
                      BadScript{"NotAnArray", R"({"click": "BtnOk"})", "JSON array"},
                      BadScript{"StepNotAnObject", R"([{"click": "BtnOk"}, 3])", "step 1 3"},
                      BadScript{"UnknownAction", R"([{"jump": "BtnOk"}])", "unknown action \"jump\""},
                      BadScript{"TwoActions", R"([{"click": "BtnOk", "type": "x"}])", "one action"},
                      BadScript{"NameNotAString", R"([{"click": 1}])", "takes a string"},
                      BadScript{"SelectNeedsTwo", R"([{"select": [1]}])", "[START, END]"},
                      BadScript{"SelectNegativeStart", R"([{"select": [-2, 4]}])", "START >= 0"},
                      BadScript{"SetWithoutText", R"([{"set": "FontSize"}])", "needs \"text\""},
                      BadScript{"CheckValueNotBool", R"([{"check": "CheckWrap", "value": "yes"}])", "true or false"},
                      BadScript{"StrayKey", R"([{"click": "BtnOk", "item": "x"}])", "takes no \"item\""},
                      BadScript{"BadColour", R"([{"answer": {"color": "red"}}])", "#RRGGBB"},
                      BadScript{"UnknownAnswer", R"([{"answer": "maybe"}])", "unknown answer"},
                      BadScript{"DuringZero", R"([{"click": "BtnOk", "during": 0}])", "1 or more"},
                      BadScript{"DuringOnAnAnswer", R"([{"answer": "ok", "during": 1}])", "takes no \"during\""},
                      BadScript{"UnknownFontField", R"([{"answer": {"font": {"weight": 7}}}])", "unknown font field"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsScript, ScriptFilesAreReadAndAMissingOneIsReported) {
    // The same TScript is reused after the missing-file failure; the fixture loads as three steps.
    TScript s;
    TScriptResult missing = s.LoadFromFile(std::string(ZOL_FORMS_FIXTURES) + "/no-such-script.json");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("no-such-script.json"), std::string::npos);
    TScriptResult bold = s.LoadFromFile(std::string(ZOL_FORMS_FIXTURES) + "/bold_first_word.json");
    ASSERT_TRUE(bold.ok) << bold.message;
    EXPECT_EQ(s.StepCount(), 3u);
}

// ---------------------------------------------------------------- without a driver

TEST(FormsHeadless, ShowModalWithoutADriverClosesAtOnceWithCancel) {
    // No script driver is active here, so ShowModal returns mrCancel at once after the full
    // lifecycle. Both common dialogs report cancel, and resetting the pointer destroys the form,
    // firing OnDestroy.
    bool destroyed = false;
    auto form = CreateForm<TTestForm>(Application());
    form->destroyed = &destroyed;
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(form->log, (std::vector<std::string>{"create", "show", "closequery", "close"}));
    EXPECT_FALSE(form->Showing());
    // Common dialogs are cancelled too.
    EXPECT_FALSE(form->ColorDialog1->Execute());
    EXPECT_FALSE(form->OpenDialog1->Execute());
    form.reset();
    EXPECT_TRUE(destroyed);
}

}  // namespace
