#pragma once
// Find, replace, search again and go to line: the text commands every SQL window binds to its menu
// items or keys with its own editor. The last search text, replacement and options, and the dialogs'
// settings, are shared by all SQL windows for the whole run.
#include <QString>

#include "platform/synedit/SynEdit.h"

struct TSearchSettings {
    QString SearchText;
    QString ReplaceText;
    TSynSearchOptions SearchOptions = 0;
    bool CaseSensitive = false;
    bool WholeWords = true;
    bool DirectionForward = true;
    bool PromptOnReplace = true;
};

TSearchSettings& SearchSettings();
// Back to the state at program start (for tests).
void ResetSearchSettings();

void FindInEditor(TSynEdit* editor);
void ReplaceInEditor(TSynEdit* editor);
void SearchAgain(TSynEdit* editor);
void GotoLineNumber(TSynEdit* editor);
