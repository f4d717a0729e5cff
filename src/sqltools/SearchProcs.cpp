/*
 * Runs find, replace, search again and go-to-line on the editor it is given, all sharing one
 * TSearchSettings held in a function-local static. Find and Replace fill their dialogs from the
 * shared text, store what the user accepts, and pass text and option flags to the editor's
 * SearchReplace. SearchAgain reuses the stored text and options with the replace flags taken out.
 * Replace lends the editor a confirmation prompt for that one call only. Each command returns at
 * once when the editor is null.
 */
#include "sqltools/SearchProcs.h"

#include <QApplication>
#include <QComboBox>

#include "core/Dialogs.h"
#include "sqltools/InputQuery.h"
#include "sqltools/ReplaceText.h"
#include "sqltools/TextToFind.h"

namespace {

void ShowNotFound(const QString& text)
{
    QApplication::beep();
    ShowMessage(QStringLiteral("SearchText '") + text + QStringLiteral("' not found!"));
}

TSynReplaceAction AskReplace(const QString& search)
{
    // Each of the four buttons maps to one replace action; closing the dialog any other way counts
    // as Cancel.
    switch (MessageDlg(QStringLiteral("Replace this occurrence of '%1'?").arg(search), TMsgDlgType::Confirmation,
                       mbYes | mbNo | mbCancel | mbAll, mbYes)) {
    case mrYes: return raReplace;
    case mrNo: return raSkip;
    case mrAll: return raReplaceAll;
    default: return raCancel;
    }
}

// Direction, letter case and whole words as either dialog sets them.
template <class Dialog>
TSynSearchOptions DialogOptions(const Dialog& dlg)
{
    TSynSearchOptions options = 0;
    if (dlg.Backward())
        options |= ssoBackwards;
    if (dlg.CaseSensitive())
        options |= ssoMatchCase;
    if (dlg.WholeWords())
        options |= ssoWholeWord;
    return options;
}

} // namespace

TSearchSettings& SearchSettings()
{
    // This is created on first use and shared by every caller for the rest of the run.
    static TSearchSettings settings;
    return settings;
}

void ResetSearchSettings()
{
    SearchSettings() = TSearchSettings();
}

void FindInEditor(TSynEdit* editor)
{
    if (!editor)
        return;
    TFindForm dlg(editor->window());
    dlg.FindText()->setEditText(SearchSettings().SearchText);
    if (dlg.exec() != QDialog::Accepted)
        return;
    TSearchSettings& s = SearchSettings();
    s.SearchText = dlg.FindText()->currentText();
    // The empty text is still stored, while the options stay those of the previous search.
    if (s.SearchText.isEmpty())
        return;
    const TSynSearchOptions options = DialogOptions(dlg);
    s.SearchOptions = options;
    // A result of zero is taken as no match and reported.
    if (editor->SearchReplace(s.SearchText, QString(), options) == 0)
        ShowNotFound(s.SearchText);
}

void ReplaceInEditor(TSynEdit* editor)
{
    if (!editor)
        return;
    TReplaceForm dlg(editor->window());
    dlg.FindText()->setEditText(SearchSettings().SearchText);
    dlg.ReplaceWith()->setEditText(SearchSettings().ReplaceText);
    const int result = dlg.exec();
    // Replace All closes the dialog with its own result, so it and Accepted both go on; any other
    // result means cancelled.
    if (result != QDialog::Accepted && result != TReplaceForm::ReplaceAllResult)
        return;
    const QString search = dlg.FindText()->currentText();
    // Nothing is stored until the text is known to be non-empty, so a replace with an empty text
    // keeps the previous settings.
    if (search.isEmpty())
        return;
    TSynSearchOptions options = ssoReplace | DialogOptions(dlg);
    if (dlg.PromptOnReplace())
        options |= ssoPrompt;
    if (result == TReplaceForm::ReplaceAllResult)
        options |= ssoReplaceAll;
    TSearchSettings& s = SearchSettings();
    s.SearchText = search;
    s.SearchOptions = options;
    s.ReplaceText = dlg.ReplaceWith()->currentText();

    // A window that has no question of its own gets the usual one for the prompt.
    const bool ownPrompt = bool(editor->OnReplaceText);
    // The default prompt is set only when the editor has no handler of its own, and it is cleared
    // afterwards, so a window's own OnReplaceText is never overwritten or replaced.
    if (!ownPrompt)
        editor->OnReplaceText = [](const QString& text, const QString&, int, int) { return AskReplace(text); };
    editor->SearchReplace(search, s.ReplaceText, options);
    if (!ownPrompt)
        editor->OnReplaceText = nullptr;
}

void SearchAgain(TSynEdit* editor)
{
    if (!editor)
        return;
    const TSearchSettings& s = SearchSettings();
    // The replace flags are masked out so that repeating the search never replaces: after a
    // prompted Replace All, only direction, letter case and whole words remain.
    const TSynSearchOptions options = s.SearchOptions & ~(ssoReplace | ssoReplaceAll | ssoPrompt);
    if (editor->SearchReplace(s.SearchText, QString(), options) == 0)
        ShowNotFound(s.SearchText);
}

void GotoLineNumber(TSynEdit* editor)
{
    if (!editor)
        return;
    QString entry;
    // The query repeats until a number is entered or it is cancelled; a bad entry shows an error
    // and asks again.
    while (InputQuery(QStringLiteral("Go to line number"), QStringLiteral("Enter line number:"), entry)) {
        bool ok = false;
        // Surrounding blanks are allowed, so " 12 " works; any integer, including zero or a
        // negative one, is passed on as entered.
        const int line = entry.trimmed().toInt(&ok);
        if (ok) {
            editor->SetCaretY(line);
            return;
        }
        MessageDlg(QStringLiteral("Incorrect line number !"), TMsgDlgType::Error, mbOK);
    }
}
