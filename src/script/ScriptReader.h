#pragma once
// TScriptReader: cuts one statement after another off the lines of a script.
//
// A terminator ends a statement wherever it stands outside quoted strings and comments (also inside a
// word when the terminator is made of letters). Two kinds of comment hide terminators and quotes:
// /* */, and "--" up to the end of its line. A statement that begins with "/*" is that comment alone,
// ended by "*/". Lines holding nothing but blanks or a "--" comment between statements belong to no
// statement; a "--" comment inside a statement stays in its text (the server skips it). Lines of one
// statement are joined with the line end each had in the script (CR LF or LF), so a string literal or a
// stored source reaches the server with the bytes the file holds; lines given without their ends are
// joined with CR LF.
//
// The unread text is a position in a list of lines (a line and a column), so reading a script costs
// time linear in its size: no line is removed from the front, and neither the rest of the script nor
// the rest of a long line is copied per statement.
// The script engine (TKSNScript) owns one reader per engine and reuses it for every run.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TScriptReader {
public:
    // Starts a run over a copy of the lines (shared until a line is changed). crlf holds, per line,
    // whether the line ended with CR LF (else LF); when it does not match the lines, every line counts
    // as ending with CR LF.
    void Reset(const QList<QByteArray>& lines, const QList<bool>& crlf = {});

    // The next statement, without (statement) and with (statementWithEnd) its end mark; both empty
    // when only blank and comment lines are left. A statement that lacks its end mark at the end of the
    // script is the rest of the script.
    void GetNextStatement(QByteArray& statementWithEnd, QByteArray& statement);

    // 1-based position of endMark in text outside quotes and comments, 0 when there is none. When
    // lines is given, lines from lineIndex on are appended (after CR LF) while the search needs them,
    // and lineIndex advances past each appended line. Matching ignores ASCII letter case.
    static int FindTerminator(QByteArray& text, const QByteArray& endMark, const QByteArray& terminator,
                              const QList<QByteArray>* lines, qsizetype& lineIndex);

    // The text with every "--" comment (outside quotes and /* */) removed up to its line end; the line
    // break stays. When origin is given, it receives per byte of the result its position in text.
    static QByteArray WithoutLineComments(const QByteArray& text, QList<qsizetype>* origin = nullptr);

    bool AtEnd() const { return m_pos >= m_lines.size(); }
    // Lines read next (an included file), with their ends as in Reset; file names them in StatementPlace.
    void InsertLines(const QList<QByteArray>& lines, const QList<bool>& crlf = {}, const QString& file = QString());
    // Forgets every unread line.
    void Clear();

    QByteArray Terminator() const { return m_terminator; }
    void SetTerminator(const QByteArray& terminator) { m_terminator = terminator; }
    // Script lines consumed so far in the run.
    int LineCounter() const { return m_lineCounter; }
    // The script line (counted as LineCounter counts) on which the last statement read began.
    int StatementLine() const { return m_statementLine; }
    void SetLineCounter(int n) { m_lineCounter = n; }
    // Where a line of the last statement read stands (offset 0 its first line), counted in the file that
    // holds it: "line 2", or "line 8 of part.sql" for a line of an included file. Valid until lines are
    // inserted.
    QString StatementPlace(int offset = 0) const;
    // The last statement read begins in the script itself, not in a file an "$include" inserted.
    bool StatementInScript() const { return OriginOf(m_statementPos).file == 0; }
    // The line of its file on which the last statement read begins.
    int StatementFileLine() const { return OriginOf(m_statementPos).line; }
    qsizetype LinesLeft() const { return m_lines.size() - m_pos; }

    // Splits file or editor text into lines at LF, dropping the CR of a CR LF and a UTF-8 byte-order
    // mark at the start. When crlf is given, it receives per line whether a CR LF ended it.
    static QList<QByteArray> SplitLines(const QByteArray& text, QList<bool>* crlf = nullptr);

private:
    struct Origin {
        int file;   // index in m_files, 0 the script itself
        int line;   // 1-based, in that file
    };
    // Where the line at an index of m_lines comes from.
    Origin OriginOf(qsizetype index) const;
    // 0-based position of the (lower-case) mark in text from `from` on, or -1; see FindTerminator.
    // crlf, when given, is parallel to lines and chooses the break put before each fetched line.
    static qsizetype Scan(QByteArray& text, qsizetype from, const QByteArray& mark, const QByteArray& term,
                          const QList<QByteArray>* lines, const QList<bool>* crlf, qsizetype& lineIndex);
    // The first line not yet read begins only after m_col bytes.
    QList<QByteArray> m_lines;
    // Parallel to m_lines: the line ended with CR LF (else LF).
    QList<bool> m_crlf;
    qsizetype m_pos = 0;
    qsizetype m_col = 0;
    // Where the lines come from: from m_lines[Start] on (up to the next run), line FirstLine onwards of
    // file m_files[File] (0: the script itself). A few runs per include, not a number per line.
    struct OriginRun {
        qsizetype Start;
        int File;
        int FirstLine;
    };
    QList<OriginRun> m_origins;
    QStringList m_files;
    qsizetype m_statementPos = 0;   // index in m_lines of the first line of the last statement
    QByteArray m_terminator = ";";
    int m_lineCounter = 0;
    int m_statementLine = 0;
};
