#pragma once
// A general-purpose highlighter for text that is not a script of its own, such as a log of executed
// statements: it knows only comments ("//" and "--" to the end of the line, "/*" to "*/" across lines)
// and shows them in red; everything else is plain text.
#include "platform/synedit/SynEditHighlighter.h"

class TSynGeneralSyn : public TSynCustomHighlighter {
    Q_OBJECT
public:
    enum TokenKind { tkText, tkComment };

    explicit TSynGeneralSyn(QObject* owner = nullptr);

    TSynHighlighterAttributes* CommentAttri() const { return m_comment; }
    TSynHighlighterAttributes* TextAttri() const { return m_text; }

    void SetLine(const QString& line, int lineNumber) override;
    void Next() override;
    bool GetEol() const override { return m_tokenPos >= m_line.size(); }
    QString GetToken() const override { return m_line.mid(m_tokenPos, m_runEnd - m_tokenPos); }
    int GetTokenKind() const override { return m_kind; }
    int GetTokenPos() const override { return m_tokenPos; }
    TSynHighlighterAttributes* GetTokenAttribute() const override { return m_kind == tkComment ? m_comment : m_text; }
    int GetRange() const override { return m_inBlock ? 1 : 0; }
    void SetRange(int value) override { m_inBlock = value == 1; }
    void ResetRange() override { m_inBlock = false; }
    TSynHighlighterAttributes* GetDefaultAttribute(int role) const override;
    bool IsIdentChar(QChar c) const override { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
    QString LanguageName() const override { return QStringLiteral("General"); }

private:
    void Scan();

    TSynHighlighterAttributes* m_comment;
    TSynHighlighterAttributes* m_text;
    QString m_line;
    int m_tokenPos = 0;
    int m_runEnd = 0;
    int m_kind = tkText;
    bool m_inBlock = false;
};
