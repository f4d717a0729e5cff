#pragma once
// Highlighter base of the editor layer.
//
// A highlighter cuts one line at a time into tokens; each token has a kind (the highlighter's own small
// integer) and an attribute (colours and font style). The editor control asks it line by line and carries
// the range state (an integer: "inside a comment", "inside a string" ...) from the end of one line to the
// start of the next. One highlighter may serve many editors: its state only lives while one line is cut.
//
// The base itself needs no widgets; the editor control adapts it to the display (SynEdit.h).
#include <QColor>
#include <QObject>
#include <QString>
#include <QVector>

class TSynCustomHighlighter;

// Font style bits of an attribute (the same bits the stored colour settings use).
namespace SynFontStyle {
inline constexpr unsigned Bold = 1;
inline constexpr unsigned Italic = 2;
inline constexpr unsigned Underline = 4;
inline constexpr unsigned StrikeOut = 8;
} // namespace SynFontStyle
using TFontStyles = unsigned;

// Colours and font style of one kind of token. An invalid colour means "none": the editor's own colour.
class TSynHighlighterAttributes {
public:
    explicit TSynHighlighterAttributes(const QString& name) : m_name(name) {}

    QString Name() const { return m_name; }
    QColor Foreground() const { return m_foreground; }
    QColor Background() const { return m_background; }
    TFontStyles Style() const { return m_style; }
    void SetForeground(const QColor& c);
    void SetBackground(const QColor& c);
    void SetStyle(TFontStyles s);

private:
    friend class TSynCustomHighlighter;
    void Changed();

    QString m_name;
    QColor m_foreground;
    QColor m_background;
    TFontStyles m_style = 0;
    TSynCustomHighlighter* m_owner = nullptr;
};

// Roles for GetDefaultAttribute.
enum TSynAttributeRole {
    SYN_ATTR_COMMENT,
    SYN_ATTR_IDENTIFIER,
    SYN_ATTR_KEYWORD,
    SYN_ATTR_STRING,
    SYN_ATTR_WHITESPACE,
    SYN_ATTR_SYMBOL,
};

class TSynCustomHighlighter : public QObject {
    Q_OBJECT
public:
    explicit TSynCustomHighlighter(QObject* owner = nullptr);
    ~TSynCustomHighlighter() override;

    // Scanning: hand in a line (without its line break), then read tokens until GetEol().
    virtual void SetLine(const QString& line, int lineNumber) = 0;
    virtual void Next() = 0;
    virtual bool GetEol() const = 0;
    virtual QString GetToken() const = 0;
    virtual int GetTokenKind() const = 0;
    virtual int GetTokenPos() const = 0;   // 0-based character position in the line
    virtual TSynHighlighterAttributes* GetTokenAttribute() const = 0;
    virtual int GetRange() const = 0;
    virtual void SetRange(int value) = 0;
    virtual void ResetRange() = 0;

    virtual TSynHighlighterAttributes* GetDefaultAttribute(int role) const = 0;
    virtual bool IsIdentChar(QChar c) const = 0;
    virtual QString LanguageName() const = 0;
    virtual bool IsKeyword(const QString& text) { return false; }

    QString DefaultFilter() const { return m_defaultFilter; }
    void SetDefaultFilter(const QString& f) { m_defaultFilter = f; }

    // Attributes in the order they were registered; the editor's display styles follow this order.
    const QVector<TSynHighlighterAttributes*>& Attributes() const { return m_attributes; }
    int AttributeIndex(const TSynHighlighterAttributes* a) const { return m_attributes.indexOf(const_cast<TSynHighlighterAttributes*>(a)); }
    TSynHighlighterAttributes* AttributeByName(const QString& name) const;

    // The identifier characters as a list of ASCII characters, for the display's word handling.
    QByteArray IdentCharsAscii() const;

    // Tells attached editors to cut their text again (keywords or rules changed).
    void DefHighlightChange();

signals:
    void HighlightChanged();
    void AttributesChanged();

protected:
    // The highlighter owns every attribute added here.
    TSynHighlighterAttributes* AddAttribute(TSynHighlighterAttributes* a);

private:
    friend class TSynHighlighterAttributes;
    void AttributeChanged();

    QVector<TSynHighlighterAttributes*> m_attributes;
    QString m_defaultFilter;
    int m_updateCount = 0;
};
