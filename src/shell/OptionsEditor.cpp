/*
 * The code-editor options page keeps its own working copy of the colour table, editor font and two
 * widths, fills them and the controls in ReadOptions and hands them back in WriteOptions. The
 * Elements list picks an index into the colour table. ShowColors loads that entry into the colour
 * panels and style boxes, the colour buttons and style boxes change the entry, and UpdatePreview
 * pushes it into the preview's own highlighter. The execution point and break point have no
 * highlighter attribute and appear in the preview only as the colours of two line marks, which
 * ReadOptions sets from their backgrounds.
 */
#include "shell/OptionsEditor.h"

#include <QRegularExpressionValidator>

#include "core/Dialogs.h"
#include "core/gui/FontData.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/SynKestrinSyn.h"
#include "ui_OptionsEditor.h"

namespace {

// The list rows are in this order, and Element() uses the row directly as the colour-table index,
// so this order must match the ce… indices.
constexpr const char* ElementCaptions[ColorElementCount] = {
    "Whitespace", "Comment", "Reserved Word", "Identifier", "Symbol", "String",
    "Number", "Execution Point", "BreakPoint", "Hyperlink", "Fields To Rename"};

// The example: a comment, a select on a table with a condition, an execution-point line and a
// break-point line. EMPLOYEE is the highlighter's one hyperlink word.
constexpr const char* PreviewText =
    "/* Sample query */\n"
    "SELECT EMP_NO, FIRST_NAME, SALARY\n"
    "FROM EMPLOYEE\n"
    "WHERE SALARY > 50000 AND DEPT_NO = 'A00'\n"
    "  AND JOB_CODE = 'Eng' /* Execution point */\n"
    "ORDER BY 1 /* Break point */";
constexpr int ExecutionPointLine = 4, BreakPointLine = 5;   // 0-based
constexpr int ExecutionPointMarker = 1, BreakPointMarker = 2;
// Delay slider step: a stored delay of 1500 ms reads as position 3 and writes back as 3 × 500 =
// 1500.
constexpr int DelayStepMs = 500;

void SetPanelColor(QPushButton* panel, quint32 colorRef)
{
    // Shows a stored colour as the button's background through a style sheet, converted with
    // ToQColor.
    panel->setStyleSheet(QStringLiteral("background-color: %1;").arg(ToQColor(colorRef).name()));
}

TSynHighlighterAttributes* AttributeOf(TSynKestrinSyn* syn, int element)
{
    switch (element) {
    case ceWhitespace: return syn->SpaceAttri();
    case ceComment: return syn->CommentAttri();
    case ceReservedWord: return syn->KeyAttri();
    case ceIdentifier: return syn->IdentifierAttri();
    case ceSymbol: return syn->SymbolAttri();
    case ceString: return syn->StringAttri();
    case ceNumber: return syn->NumberAttri();
    case ceHyperlink: return syn->LinkWordAttri();
    case ceFieldsToRename: return syn->WordsToChangeAttri();
    default: return nullptr;   // execution point and break point have none
    }
}

// A width from its edit; an empty or unreadable text keeps the previous value.
int WidthFrom(const QString& text, int previous)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : previous;
}

} // namespace

TOptionsEditor::TOptionsEditor(QWidget* parent) : TOptionsFrame(parent), ui(new Ui::TOptionsEditor)
{
    ui->setupUi(this);
    ui->PageControl->setCurrentIndex(0);
    for (const char* caption : ElementCaptions)
        ui->Elements->addItem(QString::fromLatin1(caption));
    // One validator serves both width edits: it takes digits only, but it also takes an empty
    // text, which WidthFrom maps back to the width read last.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    ui->MarginWidth->setValidator(digits);
    ui->GutterWidth->setValidator(digits);

    m_syntax = new TSynKestrinSyn(this);
    m_syntax->SetLinkwords({QStringLiteral("EMPLOYEE")});
    ui->Preview->SetHighlighter(m_syntax);
    ui->Preview->SetText(QString::fromLatin1(PreviewText));
    ui->Preview->SetReadOnly(true);
    // These fixed colours hold only until ReadOptions redefines both marks from the colour table.
    ui->Preview->DefineLineMark(ExecutionPointMarker, Qt::blue);
    ui->Preview->DefineLineMark(BreakPointMarker, Qt::red);
    ui->Preview->AddLineMark(ExecutionPointLine, ExecutionPointMarker);
    ui->Preview->AddLineMark(BreakPointLine, BreakPointMarker);

    connect(ui->Elements, &QListWidget::currentRowChanged, this, &TOptionsEditor::ElementsClick);
    connect(ui->TextFGColor, &QPushButton::clicked, this, &TOptionsEditor::TextFGColorClick);
    connect(ui->TextBGColor, &QPushButton::clicked, this, &TOptionsEditor::TextBGColorClick);
    for (QCheckBox* box : {ui->Textbold, ui->Textitalic, ui->TextUnderline})
        connect(box, &QCheckBox::toggled, this, &TOptionsEditor::StyleClick);
    connect(ui->EditorFont, &QPushButton::clicked, this, &TOptionsEditor::EditorFontClick);
}

TOptionsEditor::~TOptionsEditor()
{
    delete ui;
}

TSynEdit* TOptionsEditor::Preview() const
{
    return ui->Preview;
}

QListWidget* TOptionsEditor::Elements() const
{
    return ui->Elements;
}

void TOptionsEditor::ReadOptions(const TOptions& o)
{
    ui->AutoIndentMode->setChecked(o.AutoIndentMode);
    ui->InsertMode->setChecked(o.InsertMode);
    ui->SmartTabsMode->setChecked(o.SmartTabs);
    ui->GroupUndoMode->setChecked(o.GroupUndo);
    ui->TabsToSpacesMode->setChecked(o.TabsToSpaces);
    ui->MarginVisible->setChecked(o.MarginVisible);
    ui->GutterVisible->setChecked(o.GutterVisible);
    m_marginWidth = o.MarginWidth;
    m_gutterWidth = o.GutterWidth;
    ui->MarginWidth->setText(QString::number(o.MarginWidth));
    ui->GutterWidth->setText(QString::number(o.GutterWidth));
    ui->ShowProcParams->setChecked(o.ShowTooltipsWithParameters);
    ui->CodeInsightEnabled->setChecked(o.CodeInsightEnabled);
    // Milliseconds to slider position 1..5: 200 ms gives 0 and is raised to 1, and 4000 ms gives 8
    // and is capped at 5, so such values change on the next WriteOptions.
    ui->Delay->setValue(qBound(1, o.CodeCompletionDelay / DelayStepMs, 5));
    ui->TemplateShortcut->SetShortCut(o.TemplateShortcut);
    m_colors = o.Colors;
    m_editorFont = o.EditorFont;

    ApplyEditorOptionsFrom(ui->Preview, o);
    ui->Preview->DefineLineMark(ExecutionPointMarker, ToQColor(m_colors[ceExecutionPoint].Background));
    ui->Preview->DefineLineMark(BreakPointMarker, ToQColor(m_colors[ceBreakPoint].Background));
    // Selecting row 0 fires ElementsClick only when the row actually changes, so ShowColors is
    // also called directly for the case where it was already 0.
    ui->Elements->setCurrentRow(0);
    ShowColors();
}

void TOptionsEditor::WriteOptions(TOptions& o)
{
    o.AutoIndentMode = ui->AutoIndentMode->isChecked();
    o.InsertMode = ui->InsertMode->isChecked();
    o.SmartTabs = ui->SmartTabsMode->isChecked();
    o.GroupUndo = ui->GroupUndoMode->isChecked();
    o.TabsToSpaces = ui->TabsToSpacesMode->isChecked();
    o.MarginVisible = ui->MarginVisible->isChecked();
    o.GutterVisible = ui->GutterVisible->isChecked();
    // An edit left empty writes back the width read in ReadOptions, for example 80 stays 80.
    o.MarginWidth = WidthFrom(ui->MarginWidth->text(), m_marginWidth);
    o.GutterWidth = WidthFrom(ui->GutterWidth->text(), m_gutterWidth);
    o.ShowTooltipsWithParameters = ui->ShowProcParams->isChecked();
    o.CodeInsightEnabled = ui->CodeInsightEnabled->isChecked();
    o.CodeCompletionDelay = ui->Delay->value() * DelayStepMs;
    o.TemplateShortcut = ui->TemplateShortcut->ShortCut();
    // The colour and font edits already live in the members, so they are copied out as a whole.
    o.Colors = m_colors;
    o.EditorFont = m_editorFont;
}

int TOptionsEditor::Element() const
{
    const int row = ui->Elements->currentRow();
    // No selection (row -1) or a row past the table gives -1, which every handler takes as "do
    // nothing".
    return row >= 0 && row < ColorElementCount ? row : -1;
}

void TOptionsEditor::ElementsClick()
{
    ShowColors();
}

void TOptionsEditor::ShowColors()
{
    const int e = Element();
    if (e < 0)
        return;
    const TColorElement& c = m_colors[e];
    // The style boxes show the element; their handlers write nothing back meanwhile.
    m_showingElement = true;
    SetPanelColor(ui->TextFGColor, c.Foreground);
    SetPanelColor(ui->TextBGColor, c.Background);
    ui->Textbold->setChecked(c.Style & fsBold);
    ui->Textitalic->setChecked(c.Style & fsItalic);
    ui->TextUnderline->setChecked(c.Style & fsUnderline);
    m_showingElement = false;
}

void TOptionsEditor::TextFGColorClick()
{
    const int e = Element();
    // ChooseColor edits the entry in place; when it returns false, the panel and the preview are
    // left as they are.
    if (e < 0 || !ChooseColor(m_colors[e].Foreground))
        return;
    SetPanelColor(ui->TextFGColor, m_colors[e].Foreground);
    UpdatePreview();
}

void TOptionsEditor::TextBGColorClick()
{
    const int e = Element();
    if (e < 0 || !ChooseColor(m_colors[e].Background))
        return;
    SetPanelColor(ui->TextBGColor, m_colors[e].Background);
    UpdatePreview();
}

void TOptionsEditor::StyleClick()
{
    const int e = Element();
    if (m_showingElement || e < 0)
        return;
    // Style bits other than bold, italic and underline are kept, and those three are rebuilt from
    // the boxes.
    quint8 style = m_colors[e].Style & ~(fsBold | fsItalic | fsUnderline);
    if (ui->Textbold->isChecked())
        style |= fsBold;
    if (ui->Textitalic->isChecked())
        style |= fsItalic;
    if (ui->TextUnderline->isChecked())
        style |= fsUnderline;
    m_colors[e].Style = style;
    UpdatePreview();
}

void TOptionsEditor::UpdatePreview()
{
    const int e = Element();
    // The execution point and break point have no attribute, so their colour changes do not reach
    // the preview here.
    TSynHighlighterAttributes* a = e >= 0 ? AttributeOf(m_syntax, e) : nullptr;
    if (!a)
        return;
    const TColorElement& c = m_colors[e];
    a->SetForeground(ToQColor(c.Foreground));
    a->SetBackground(ToQColor(c.Background));
    // Whitespace takes the colours only, never a style.
    if (e != ceWhitespace)
        a->SetStyle(c.Style & (fsBold | fsItalic | fsUnderline));
    ui->Preview->Rehighlight();
}

void TOptionsEditor::EditorFontClick()
{
    if (!ChooseFont(m_editorFont))
        return;
    // The chosen font reaches only the preview; the program's editors get it through WriteOptions
    // after the dialog's OK.
    ui->Preview->SetEditorFont(ToQFont(m_editorFont));
}
