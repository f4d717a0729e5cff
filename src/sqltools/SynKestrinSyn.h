#pragma once
// TSynKestrinSyn: the SQL highlighter of every SQL text in the workbench. The tokenizer does the
// cutting (SynKestrinTokenizer.h); this class gives each token kind its display attribute and plugs
// into the editor layer. Three instances exist: the shared one (SharedSyntax(), used by the SQL editor,
// script executor, previews and object editors), the options page's preview and the debugger's.
#include "platform/synedit/SynEditHighlighter.h"
#include "sqltools/SynKestrinTokenizer.h"

class TSynKestrinSyn : public TSynCustomHighlighter {
    Q_OBJECT
public:
    explicit TSynKestrinSyn(QObject* owner = nullptr);

    // Attributes, in the order they are registered.
    TSynHighlighterAttributes* CommentAttri() const { return m_comment; }
    TSynHighlighterAttributes* LinkWordAttri() const { return m_linkWord; }
    TSynHighlighterAttributes* DataTypeAttri() const { return m_dataType; }
    TSynHighlighterAttributes* DefaultPackageAttri() const { return m_defaultPackage; }
    TSynHighlighterAttributes* ExceptionAttri() const { return m_exception; }
    TSynHighlighterAttributes* FunctionAttri() const { return m_function; }
    TSynHighlighterAttributes* IdentifierAttri() const { return m_identifier; }
    TSynHighlighterAttributes* KeyAttri() const { return m_key; }
    TSynHighlighterAttributes* NumberAttri() const { return m_number; }
    TSynHighlighterAttributes* PLSQLAttri() const { return m_plsql; }
    TSynHighlighterAttributes* SpaceAttri() const { return m_space; }
    TSynHighlighterAttributes* SQLPlusAttri() const { return m_sqlPlus; }
    TSynHighlighterAttributes* StringAttri() const { return m_string; }
    TSynHighlighterAttributes* SymbolAttri() const { return m_symbol; }
    TSynHighlighterAttributes* VariableAttri() const { return m_variable; }
    TSynHighlighterAttributes* WordsToChangeAttri() const { return m_wordsToChange; }

    TSQLLanguage SQLDialect() const { return m_tok.SQLDialect(); }
    void SetSQLDialect(TSQLLanguage value);
    void ReloadKeywords();
    QStringList InternalKeywords() const { return m_tok.InternalKeywords(); }
    // The data module replaces the keyword list's text (one word per line), then calls ReloadKeywords.
    void SetInternalKeywordsText(const QString& text) { m_tok.SetInternalKeywordsText(text); }
    void AddKeyword(const QString& word, TtkTokenKind kind) { m_tok.AddKeyword(word, kind); }
    TtkTokenKind IdentKind(const QString& text) { return m_tok.IdentKind(text); }

    QStringList Linkwords() const { return m_tok.Linkwords(); }
    void SetLinkwords(const QStringList& list);
    QStringList WordsToChange() const { return m_tok.WordsToChange(); }
    void SetWordsToChange(const QStringList& list);
    // During cutting: the current token's position. For the editor: the word's 0-based position pos
    // in its line text.
    bool IsLinkWord(const QString& word) const { return m_tok.IsLinkWord(word); }
    bool IsLinkWord(const QString& word, const QString& lineText, int pos) const { return m_tok.IsLinkWordAt(word, lineText, pos); }
    bool IsWordToChange(const QString& word) const { return m_tok.IsWordToChange(word); }
    // The tokenizer's own word characters (with "$" and "#"), for the word under the mouse.
    bool IsWordChar(QChar c) const { return m_tok.IsWordChar(c); }

    TSynKestrinTokenizer& Tokenizer() { return m_tok; }

    // TSynCustomHighlighter
    void SetLine(const QString& line, int lineNumber) override { m_tok.SetLine(line, lineNumber); }
    void Next() override { m_tok.Next(); }
    bool GetEol() const override { return m_tok.GetEol(); }
    QString GetToken() const override { return m_tok.GetToken(); }
    int GetTokenKind() const override { return m_tok.GetTokenKind(); }
    int GetTokenPos() const override { return m_tok.GetTokenPos(); }
    TSynHighlighterAttributes* GetTokenAttribute() const override;
    int GetRange() const override { return m_tok.GetRange(); }
    void SetRange(int value) override { m_tok.SetRange(value); }
    void ResetRange() override { m_tok.ResetRange(); }
    TSynHighlighterAttributes* GetDefaultAttribute(int role) const override;
    bool IsIdentChar(QChar c) const override { return m_tok.IsIdentChar(c); }
    QString LanguageName() const override { return QStringLiteral("SQL"); }
    bool IsKeyword(const QString& text) override { return m_tok.IsKeyword(text); }

private:
    TSynKestrinTokenizer m_tok;
    TSynHighlighterAttributes* m_comment;
    TSynHighlighterAttributes* m_linkWord;
    TSynHighlighterAttributes* m_dataType;
    TSynHighlighterAttributes* m_defaultPackage;
    TSynHighlighterAttributes* m_exception;
    TSynHighlighterAttributes* m_function;
    TSynHighlighterAttributes* m_identifier;
    TSynHighlighterAttributes* m_key;
    TSynHighlighterAttributes* m_number;
    TSynHighlighterAttributes* m_plsql;
    TSynHighlighterAttributes* m_space;
    TSynHighlighterAttributes* m_sqlPlus;
    TSynHighlighterAttributes* m_string;
    TSynHighlighterAttributes* m_symbol;
    TSynHighlighterAttributes* m_variable;
    TSynHighlighterAttributes* m_wordsToChange;
};

// The shared highlighter (the data module's component "Syntax"): created at start right after the data
// module, destroyed before it; tests create and destroy it. Null when not created. Creating it connects
// it to the data module (when one exists), which gives it the keyword list of the current server kind
// at once and on every switch of databases.
TSynKestrinSyn* SharedSyntax();
TSynKestrinSyn* CreateSharedSyntax();
void DestroySharedSyntax();
