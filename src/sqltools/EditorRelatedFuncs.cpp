/*
 * Turns the program's options into an editor's font, option flags, margin, gutter and highlighter
 * colours, and resolves a word clicked as a hyperlink either to the explorer's editor hook or to a
 * DDL preview. The hook is a function-local static that the explorer sets through
 * SetOpenObjectEditorHook; OpenObjectEditor and OpenHyperlinkObject both call it when it is set.
 * GenerateObjectDDL builds a metadata object of the chosen kind, loads it from the data module's
 * current database and asks it for its script. OpenHyperlinkObject selects the database first and
 * holds the Keywords lock only around that load.
 */
#include "sqltools/EditorRelatedFuncs.h"

#include <QApplication>
#include <QCursor>
#include <memory>

#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Keywords.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "model/DBObjects.h"
#include "model/MetadataCache.h"
#include "model/SQLDomainList.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBError.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"

namespace {

// A function-local static, so the hook exists before any caller registers one and stays empty
// until SetOpenObjectEditorHook assigns it.
std::function<void(int, const QString&, int)>& OpenObjectEditorHook()
{
    static std::function<void(int, const QString&, int)> hook;
    return hook;
}

QColor ColorOf(quint32 colorRef)
{
    return QColor::fromRgb(ColorRefToRgb(colorRef));
}

void ApplyElement(TSynHighlighterAttributes* a, const TColorElement& e)
{
    a->SetForeground(ColorOf(e.Foreground));
    a->SetBackground(ColorOf(e.Background));
    // Only the bold, italic, underline and strike-out bits are passed on; any other bits of the
    // stored style are dropped.
    a->SetStyle(e.Style & (SynFontStyle::Bold | SynFontStyle::Italic | SynFontStyle::Underline | SynFontStyle::StrikeOut));
}

QFont FontOf(const TFontData& f)
{
    // A stored size of zero or less gives 10 points.
    QFont font(f.Name, f.Size > 0 ? f.Size : 10);
    // "Courier" and other families missing here fall back to a fixed-pitch face.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(f.Style & fsBold);
    font.setItalic(f.Style & fsItalic);
    font.setUnderline(f.Style & fsUnderline);
    font.setStrikeOut(f.Style & fsStrikeOut);
    return font;
}

// Shows the wait cursor while it lives.
struct WaitCursor {
    // Without a graphical application (a command-line caller) there is no cursor to change.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    WaitCursor()
    {
        if (gui)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (gui)
            QApplication::restoreOverrideCursor();
    }
};

// The name as the list stores it: the same text first, then (for a plain identifier) its upper-case
// form, which is what an unquoted name means in dialect 3, then any letter case.
int FindObject(const TObjectNameList& list, const QString& word)
{
    int i = list.IndexOf(word);
    // A word that is not a valid identifier skips the upper-case try and goes straight to the
    // case-insensitive scan; for Customer the order is Customer, then CUSTOMER, then any casing.
    if (i < 0 && IsValidIdentifier(word))
        i = list.IndexOf(word.toUpper());
    // The scan returns the first name equal to the word ignoring case, so of two stored names that
    // differ only in case the earlier one wins.
    if (i < 0)
        for (int k = 0; k < list.Count(); ++k)
            if (list.Name(k).compare(word, Qt::CaseInsensitive) == 0)
                return k;
    return i;
}

} // namespace

void ApplyEditorOptionsFrom(TSynEdit* editor, const TOptions& options)
{
    if (!editor)
        return;
    editor->SetEditorFont(FontOf(options.EditorFont));
    // The flags are built from zero and passed whole, so of these flags only the ones the record
    // turns on end up set.
    TSynEditorOptions flags = 0;
    if (options.AutoIndentMode)
        flags |= eoAutoIndent;
    if (options.SmartTabs)
        flags |= eoSmartTabs;
    if (options.GroupUndo)
        flags |= eoGroupUndo;
    if (options.TabsToSpaces)
        flags |= eoTabsToSpaces;
    editor->SetOptions(flags);
    editor->SetInsertMode(options.InsertMode);

    auto* syn = qobject_cast<TSynKestrinSyn*>(editor->Highlighter());
    editor->SetRightEdge(options.MarginWidth);
    // Margin colour in order: light grey when the margin is shown, otherwise the highlighter's
    // white-space background if valid, otherwise the editor's own colour, so a hidden margin
    // blends into the text area.
    if (options.MarginVisible)
        editor->SetRightEdgeColor(QColor(0xC0, 0xC0, 0xC0));
    else if (editor->Highlighter() && editor->Highlighter()->GetDefaultAttribute(SYN_ATTR_WHITESPACE)
             && editor->Highlighter()->GetDefaultAttribute(SYN_ATTR_WHITESPACE)->Background().isValid())
        editor->SetRightEdgeColor(editor->Highlighter()->GetDefaultAttribute(SYN_ATTR_WHITESPACE)->Background());
    else
        editor->SetRightEdgeColor(editor->Color());

    editor->SetGutterVisible(options.GutterVisible);
    editor->SetGutterWidth(options.GutterWidth);

    // With another highlighter, or none, only the font, flags, margin and gutter change.
    if (syn) {
        const TColorTable& c = options.Colors;
        syn->SpaceAttri()->SetBackground(ColorOf(c[ceWhitespace].Background));
        ApplyElement(syn->CommentAttri(), c[ceComment]);
        ApplyElement(syn->KeyAttri(), c[ceReservedWord]);
        ApplyElement(syn->IdentifierAttri(), c[ceIdentifier]);
        ApplyElement(syn->SymbolAttri(), c[ceSymbol]);
        ApplyElement(syn->StringAttri(), c[ceString]);
        ApplyElement(syn->NumberAttri(), c[ceNumber]);
        ApplyElement(syn->LinkWordAttri(), c[ceHyperlink]);
        ApplyElement(syn->WordsToChangeAttri(), c[ceFieldsToRename]);
        // The margin line took the white-space colour before it was set.
        if (!options.MarginVisible)
            editor->SetRightEdgeColor(syn->SpaceAttri()->Background());
    }
    // Repaints the text area so the new colours show without waiting for an edit.
    editor->viewport()->update();
}

void ApplyEditorOptions(TSynEdit* editor)
{
    ApplyEditorOptionsFrom(editor, Options());
}

void SetOpenObjectEditorHook(std::function<void(int, const QString&, int)> hook)
{
    OpenObjectEditorHook() = std::move(hook);
}

void OpenObjectEditor(int kind, const QString& name, int dbIndex)
{
    if (OpenObjectEditorHook())
        OpenObjectEditorHook()(kind, name, dbIndex);
    else
        MessageDlg(QStringLiteral("Objects are edited from the database explorer, which is not open."),
                   TMsgDlgType::Information, mbOK);
}

QString GenerateObjectDDL(int image, int kind, const QString& name)
{
    WaitCursor wait;
    // By image the kind is the image minus 68: image 70 gives kind 2.
    const int k = image == -1 ? kind : image - 68;
    std::unique_ptr<TSQLObject> object = TMetadataCache::CreateObject(k, name);
    if (!object)
        return {};
    std::unique_ptr<TSQLDomainList> domains;
    if (auto* table = dynamic_cast<TSQLTable*>(object.get())) {
        // Columns based on domains are written with their domains.
        domains = std::make_unique<TSQLDomainList>();
        domains->LoadFromDB();
        // The table keeps a pointer into domains, which lives until this function returns, after
        // GetScriptDDL has used it.
        table->DomainList = &domains->Fields;
    }
    object->SetName(name);
    object->CallerOwnsTransaction = false;
    object->LoadFromDB();
    QString text;
    object->GetScriptDDL(text);
    return text;
}

void OpenHyperlinkObject(const QString& word, int dbIndex)
{
    TDBObjects* objects = DBObjects();
    if (!objects || word.isEmpty())
        return;
    objects->SetCurrentDatabase(dbIndex);
    const TObjectNameList& list = objects->GetRelationsAndProcedures();
    const int i = FindObject(list, word);
    if (i < 0)
        return;
    const QString name = list.Name(i);
    // The list's tags are one above the object kind, so tag 1 becomes kind 0.
    const int kind = list.Tag(i) - 1;
    // With the option on but no hook registered, nothing happens, without the message
    // OpenObjectEditor would show.
    if (Options().General.OpenEditorOnHyperclick) {
        if (OpenObjectEditorHook())
            OpenObjectEditorHook()(kind, name, dbIndex);
        return;
    }
    QString text;
    // The lock covers the database selection and the load; each exit path releases it before any
    // message box or preview opens.
    Keywords().Acquire();
    try {
        if (TDM* dm = DM())
            dm->SelectDatabase(dbIndex);
        text = GenerateObjectDDL(-1, kind, name);
    } catch (const EIBError& e) {
        Keywords().Release();
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        return;
    } catch (const std::exception& e) {
        Keywords().Release();
        MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::Error, mbOK);
        return;
    }
    Keywords().Release();
    // A modal preview over the active window; exec blocks until the user closes it.
    TSQLTextPreview preview(QApplication::activeWindow());
    preview.setWindowTitle(QStringLiteral("Object view"));
    preview.SQLText()->SetText(text);
    preview.exec();
}
