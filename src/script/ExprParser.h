#pragma once
// Expression parser of the script directives "$set" and "$if".
//
// An expression text is compiled once (AddExpression) into an evaluation list and then evaluated as often
// as needed. Identifiers that are no known words become variables (TGeneratedVariable); the caller sets
// their values before it evaluates. Values are doubles, booleans are 1 and 0; string constants and string
// variables take part in comparisons only.
//
// The script engine owns one parser and uses it per directive: AddExpression, set the variables that
// GetExpressionVars names, AsString, ClearExpressions.
#include <QChar>
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// Compile and evaluation errors of the parser; Message() is the text the script run reports.
class EParserException : public std::runtime_error {
public:
    explicit EParserException(const QString& message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// A known word of the language: punctuation, constant, operator, function or generated variable.
// Names are lower case; the parser owns its words.
class TExprWord {
public:
    enum class WordType { LeftBracket, RightBracket, Comma, Constant, Function, Variable };

    TExprWord(const QString& name, WordType type, int argCount = 0, bool isOperator = false, int priority = 0);
    virtual ~TExprWord();
    TExprWord(const TExprWord&) = delete;
    TExprWord& operator=(const TExprWord&) = delete;

    const QString& Name() const { return m_name; }
    WordType Type() const { return m_type; }
    int ArgCount() const { return m_argCount; }
    bool IsOperator() const { return m_isOperator; }
    // A lower number binds tighter.
    int Priority() const { return m_priority; }

private:
    QString m_name;
    WordType m_type;
    int m_argCount;
    bool m_isOperator;
    int m_priority;
};

// A variable that the parser created for an unknown identifier. It stays a known word for the life of
// the parser, so the same name in a later expression is the same variable.
class TGeneratedVariable : public TExprWord {
public:
    enum { vkNumber = 0, vkString = 2 };

    explicit TGeneratedVariable(const QString& name);

    int Kind() const { return m_kind; }
    double AsFloat() const { return m_value; }
    // The string value as comparisons see it (lower case, without its quotes).
    QString AsString() const { return m_string; }

    void SetAsFloat(double value);
    // `text` as the script holds it, quotes included ("'abc'"). The quotes are no part of the value, and
    // the value is lower-cased as the expression text is, so that a variable compares equal to a string
    // constant written with the same text.
    void SetAsString(const QString& text);

private:
    int m_kind = vkNumber;
    double m_value = 0;
    QString m_string;
};

// Every known word, sorted by name and looked up without regard to letter case; owns its words.
class TExpressList {
public:
    TExprWord* Find(const QString& name) const;
    // Takes ownership; a word of the same name is replaced.
    void Add(TExprWord* word);
    int Count() const { return static_cast<int>(m_words.size()); }

private:
    std::map<QString, std::unique_ptr<TExprWord>> m_words;
};

class TExpressionParser {
public:
    // `decimalSeparator` is the one number literals use; with "," the argument separator is ";". The
    // default does not follow the process locale, so a script reads the same everywhere.
    explicit TExpressionParser(QChar decimalSeparator = QLatin1Char('.'));
    ~TExpressionParser();
    TExpressionParser(const TExpressionParser&) = delete;
    TExpressionParser& operator=(const TExpressionParser&) = delete;

    // Compiles `text` and returns its index. A text added before (compared without regard to case) keeps
    // its index and is not compiled again; an empty text gives -1. Raises EParserException.
    int AddExpression(const QString& text);
    // The numeric value; not-a-number for an index that names no expression or an expression whose value
    // is a string. Raises EParserException for arithmetic errors.
    double Evaluate(int index);
    // "True"/"False" when the outermost operation is boolean and the value lies within 0.1 of 1 or 0, a
    // string value in single quotes, otherwise the number with ten significant digits ("%.10g", always
    // with "." as decimal separator).
    QString AsString(int index);
    // Every variable the parser has generated, from all expressions added so far.
    void GetGeneratedVars(QList<TGeneratedVariable*>& list) const;
    // Only the variables that expression `index` reads or assigns: the caller sets just these, so a
    // variable that cannot be given to the parser does not affect expressions that do not use it.
    void GetExpressionVars(int index, QList<TGeneratedVariable*>& list) const;
    // Frees all compiled expressions; known words, generated variables included, remain.
    void ClearExpressions();

    int ExpressionCount() const;
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    QChar ArgSeparator() const { return m_argSeparator; }

    // The number formatted as AsString does it ("%.10g", "." as decimal separator).
    static QString FormatNumber(double value);

private:
    struct Compiled;

    TExprWord* FindWord(const QString& name) const;
    TGeneratedVariable* AddVariable(const QString& name);
    const Compiled* ExpressionAt(int index) const;

    QChar m_decimalSeparator;
    QChar m_argSeparator;
    TExpressList m_words;
    std::vector<std::unique_ptr<TExprWord>> m_hiddenWords;       // prefix signs, integer power
    std::vector<TGeneratedVariable*> m_variables;                // in the order of creation
    std::vector<std::unique_ptr<Compiled>> m_expressions;
    std::map<QString, int> m_expressionIndex;                    // lower-cased text -> index

    friend class TExprCompiler;
};
