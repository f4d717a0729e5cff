#pragma once
// TStatementSteps: how an object editor applies its DDL. The statements run on the data module's
// shared query and transaction, all of them in one transaction: they are committed together or, when
// one fails, rolled back together, so a failing statement never leaves half of a change behind. After
// the commit each executed text goes to the macro recorder with its terminator.
//
// No widgets here: a failure is given back as the server's message (ErrorMessage) and the editor
// decides how to show it (ShowError shows it in an error box).
#include <QList>
#include <QString>
#include <functional>

#include "sqltools/ServerErrorCaret.h"

class TIBDatabase;
class TIBSQL;

struct TEditorStatement {
    QString Text;
    // Off for texts that may hold a colon that is not a parameter (PSQL bodies, exception messages).
    bool ParamCheck = true;
    // The terminator the macro recorder writes after the statement (";", "^" for PSQL).
    QString Terminator = QStringLiteral(";");
    // Sets the statement's parameters (values go as parameters, never into the text).
    std::function<void(TIBSQL& query)> Bind = {};
    // Recorded by the macro recorder after the commit.
    bool Log = true;
};

class TStatementSteps {
public:
    explicit TStatementSteps(int dbIndex) : m_dbIndex(dbIndex) {}

    // Makes the editor's database the data module's current one.
    void SelectDatabase();

    // Runs the statements in one transaction of the data module and commits. On a failure the
    // transaction is rolled back, the parameter scanning of the shared query is back on, ErrorMessage
    // holds the server's message and the result is false. Nothing is shown. A statement holding text the
    // connection cannot carry (UnsendableObjectText) is refused before any is sent.
    bool Run(const QList<TEditorStatement>& statements);
    bool Run(const TEditorStatement& statement) { return Run(QList<TEditorStatement>{statement}); }

    // The message of the last failure; empty after a success.
    QString ErrorMessage() const { return m_error; }
    // The text of the statement that failed last (the one the server's line numbers refer to).
    QString FailedText() const { return m_failedText; }
    // The connection character set the failed text was sent in (the server's columns count its bytes).
    QString FailedCharset() const { return m_failedCharset; }
    // Shows ErrorMessage in an error box: the compile failed.
    void ShowError() const;
    // The same for an editor that holds the failed statement `ddl` or a part of it: the server counts
    // its positions over the statement it was sent (lines of the generated text, byte columns), so the
    // message names them as the editor's line and column (`inEditor` maps one; not found for a place
    // outside the editor's text, such as a generated header, which stays as the server wrote it). Gives
    // the first such place, where the caret goes; not found when another statement failed.
    TErrorCaret ShowErrorInEditorTerms(const QString& ddl,
                                       const std::function<TErrorCaret(const TErrorCaret&)>& inEditor) const;

private:
    int m_dbIndex;
    QString m_error;
    QString m_failedText;
    QString m_failedCharset;
};

// The statements an editor sends define objects: a character the connection cannot carry (one its
// character set lacks, or, over a connection without a character set, any beyond ASCII, which the
// server would keep as "?") would change text the user may not even have touched. The refusal of the
// first such character in the texts, naming it, its line and what to do; empty when every text can be
// sent. `index` receives the position of the refused text. The check every compile of an object makes
// before it sends anything.
QString UnsendableObjectText(const TIBDatabase* database, const QStringList& texts, int* index = nullptr);

// Two descriptions are the same for the database when they differ only in line ends (a memo gives LF
// where the server keeps CR LF) and surrounding blanks: a description is sent only when it changed.
bool SameDescription(const QString& stored, const QString& edited);

// A text as an SQL string literal: between single quotes, each quote inside doubled.
QString SQLStringLiteral(const QString& text);
// COMMENT ON <objectType> <quotedName> IS '<description>'; an empty description clears it (IS NULL).
QString CommentStatement(const QString& objectType, const QString& quotedName, const QString& description);
// The name as the server stores it when written as typed in a statement: a double-quoted name (dialect
// 3) loses its quotes and has doubled quotes undoubled; any other name is trimmed and upper-cased.
QString StoredObjectName(const QString& typedName, int dialect);
