/*
 * Gives each token kind from the tokenizer its display attribute and manages the one shared
 * highlighter instance. The constructor registers the attributes in a fixed order and selects a
 * dialect. The setters pass new dialects, keyword lists, link words and words to change on to the
 * tokenizer, then call DefHighlightChange so editors redraw. The shared instance lives in a
 * function-local static pointer. It is created and configured once, wired to the data module's
 * keyword hook, and unwired before it is deleted.
 */
#include "sqltools/SynKestrinSyn.h"

#include <QCoreApplication>

#include "core/DataM.h"

namespace {

const QColor kGreen(0x00, 0x80, 0x00);

TSynKestrinSyn*& SharedInstance()
{
    // A reference to this pointer is returned, so the create and destroy functions can assign to
    // it directly.
    static TSynKestrinSyn* instance = nullptr;
    return instance;
}

} // namespace

TSynKestrinSyn::TSynKestrinSyn(QObject* owner) : TSynCustomHighlighter(owner)
{
    auto add = [this](const char* name, TFontStyles style) {
        // Attribute names are translated in the "SynKestrinSyn" context; the untranslated English
        // names are the keys passed here.
        auto* a = AddAttribute(new TSynHighlighterAttributes(QCoreApplication::translate("SynKestrinSyn", name)));
        a->SetStyle(style);
        return a;
    };
    m_comment = add("Comment", SynFontStyle::Italic);
    m_linkWord = add("Hyperlink", SynFontStyle::Bold);
    m_linkWord->SetForeground(kGreen);
    m_dataType = add("Data type", SynFontStyle::Bold);
    m_defaultPackage = add("Default packages", SynFontStyle::Bold);
    m_exception = add("Exception", SynFontStyle::Italic);
    m_function = add("Function", SynFontStyle::Bold);
    m_identifier = add("Identifier", 0);
    m_key = add("Reserved word", SynFontStyle::Bold);
    m_number = add("Number", 0);
    m_plsql = add("Reserved word (PL/SQL)", SynFontStyle::Bold);
    m_space = add("Space", 0);
    m_sqlPlus = add("SQL*Plus command", SynFontStyle::Bold);
    m_string = add("String", 0);
    m_symbol = add("Symbol", 0);
    m_variable = add("Variable", 0);
    m_wordsToChange = add("WordsToChange", 0);
    SetDefaultFilter(QStringLiteral("SQL Files (*.sql)|*.sql"));
    // The tokenizer loads the Sybase keyword lists here; a later change to another dialect reloads
    // them.
    SetSQLDialect(sqlSybase);
}

void TSynKestrinSyn::SetSQLDialect(TSQLLanguage value)
{
    // The tokenizer returns false when the dialect is unchanged, so setting the same dialect again
    // causes no redraw.
    if (m_tok.SetSQLDialect(value))
        DefHighlightChange();
}

void TSynKestrinSyn::ReloadKeywords()
{
    m_tok.ReloadKeywords();
    // Editors cache their colouring, so they must cut again to show the new words.
    DefHighlightChange();
}

void TSynKestrinSyn::SetLinkwords(const QStringList& list)
{
    // Link words and words to change decide token kinds during cutting, so each change needs a
    // redraw, like a keyword reload.
    m_tok.SetLinkwords(list);
    DefHighlightChange();
}

void TSynKestrinSyn::SetWordsToChange(const QStringList& list)
{
    m_tok.SetWordsToChange(list);
    DefHighlightChange();
}

TSynHighlighterAttributes* TSynKestrinSyn::GetTokenAttribute() const
{
    switch (m_tok.GetTokenKind()) {
    case tkComment: return m_comment;
    case tkDatatype: return m_dataType;
    case tkDefaultPackage: return m_defaultPackage;
    case tkException: return m_exception;
    case tkFunction: return m_function;
    case tkIdentifier: return m_identifier;
    case tkKey: return m_key;
    case tkNumber: return m_number;
    case tkSpace: return m_space;
    case tkPLSQL: return m_plsql;
    case tkSQLPlus: return m_sqlPlus;
    case tkString: return m_string;
    case tkSymbol: return m_symbol;
    // Unknown tokens are drawn with the identifier attribute.
    case tkUnknown: return m_identifier;
    case tkVariable: return m_variable;
    case tkLinkWord: return m_linkWord;
    case tkWordToChange: return m_wordsToChange;
    // The end-of-line kind has no attribute, so nullptr is returned.
    case tkNull: break;
    }
    return nullptr;
}

TSynHighlighterAttributes* TSynKestrinSyn::GetDefaultAttribute(int role) const
{
    switch (role) {
    case SYN_ATTR_COMMENT: return m_comment;
    case SYN_ATTR_IDENTIFIER: return m_identifier;
    case SYN_ATTR_KEYWORD: return m_key;
    case SYN_ATTR_STRING: return m_string;
    case SYN_ATTR_WHITESPACE: return m_space;
    // Only the five common roles are mapped; the editor layer gets nullptr for any other role.
    default: return nullptr;
    }
}

TSynKestrinSyn* SharedSyntax()
{
    return SharedInstance();
}

TSynKestrinSyn* CreateSharedSyntax()
{
    // Only the first call builds and configures the instance; later calls return it unchanged
    // until DestroySharedSyntax.
    if (!SharedInstance()) {
        auto* s = new TSynKestrinSyn();
        s->SetDefaultFilter(QStringLiteral("SQL files (*.sql)|*.sql"));
        // The InterBase 6 dialect starts with an empty keyword list; the words come from the data
        // module through the hook below.
        s->SetSQLDialect(sqlInterbase6);
        s->LinkWordAttri()->SetBackground(QColor());
        s->LinkWordAttri()->SetForeground(kGreen);
        s->LinkWordAttri()->SetStyle(SynFontStyle::Bold);
        SharedInstance() = s;
        if (TDM* dm = DM())
            dm->SetSyntaxKeywordsHook([](const QString& keywords) {
                // The hook looks up the shared instance on each call instead of capturing s, so a
                // call after destruction does nothing.
                if (TSynKestrinSyn* shared = SharedSyntax()) {
                    // The text must be set before ReloadKeywords, which rebuilds the table from
                    // it.
                    shared->SetInternalKeywordsText(keywords);
                    shared->ReloadKeywords();
                }
            });
    }
    return SharedInstance();
}

void DestroySharedSyntax()
{
    if (SharedInstance())
        if (TDM* dm = DM())
            dm->SetSyntaxKeywordsHook({});
    delete SharedInstance();
    // Resetting to null lets a later CreateSharedSyntax build a fresh instance, as tests do.
    SharedInstance() = nullptr;
}
