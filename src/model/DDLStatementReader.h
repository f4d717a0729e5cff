#pragma once
// Statement reader shared by the object index and the metadata script parser: cuts script lines into
// statements at the current terminator (outside quotes and comments), and reads the first words of a
// statement. Not meant for use outside src/model.

#include <QString>
#include <QStringList>

// Reads statements one by one. The text after a terminator is carried over to the next statement;
// what the carry-over already holds is read before any further line is taken, so statements that
// share the last line are not lost and every statement knows its own line.
class TDDLStatementReader
{
public:
    // `lineBreak` goes between two lines: CR LF for lines without their line ends; LF for lines split
    // at LF that keep their CR, so that every text comes out with the line ends it was written with.
    explicit TDDLStatementReader(const QStringList& lines, const QString& lineBreak = QStringLiteral("\r\n"))
        : m_lines(lines), m_lineBreak(lineBreak)
    {
    }

    void SetTerminator(const QString& terminator) { m_terminator = terminator; }
    const QString& Terminator() const { return m_terminator; }
    // Index of the next line to be read (the number of lines taken so far).
    int LineIndex() const { return m_index; }

    // The next statement, without its terminator; `lastLine` is the 1-based line of its terminator.
    // False at the end of the lines; an unterminated last statement is dropped.
    bool Next(QString& statement, int& lastLine);

private:
    const QStringList& m_lines;
    QString m_lineBreak;
    QString m_terminator = QStringLiteral(";");
    // The text read last and its lower-case copy; what follows the last terminator (from m_carry on)
    // is the carry-over, whose statements were found on line m_carryLine.
    QString m_buffer;
    QString m_lower;
    int m_carry = 0;
    int m_carryLine = 0;
    int m_index = 0;
};

// First words of a statement (blanks and "(" separate words; quoted strings are one word), lower
// case. CREATE OR ALTER x and RECREATE x read as CREATE x, with the form kept in `Form`.
struct TStatementHead
{
    enum TForm { Plain, CreateOrAlter, Recreate };
    TForm Form = Plain;
    int Cut = -1;   // where the kept text starts after the rewritten "create"; -1 when not rewritten
    QString Text;   // the statement, CREATE OR ALTER / RECREATE rewritten as CREATE
    QString Word1;  // lower case
    QString Word2;
    QString Word(int n) const;  // n-th word of Text, lower case
};
TStatementHead ReadStatementHead(const QString& statement);
// The same rewriting applied to another text with the same word positions (the statement with its
// line breaks, when the head was read from the one-line copy).
QString RewriteLikeHead(const TStatementHead& head, const QString& text);
