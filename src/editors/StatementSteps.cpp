/*
 * Applies an object editor's DDL through the data module's shared query and transaction, with a
 * guard that rolls back on any exit before the commit. Run first refuses texts the connection
 * cannot encode, then executes each statement and commits once. On failure it keeps the message,
 * the failing text and the connection's character set, which ShowErrorInEditorTerms uses to map
 * the server's position. The free helpers build and compare the texts editors send.
 */
#include "editors/StatementSteps.h"

#include <exception>

#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Logger.h"
#include "core/SQLUtils.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace {

// Rolls the transaction back unless it was committed; the shared query's parameter scanning is put
// back on in every case.
class TTransactionGuard {
public:
    TTransactionGuard(TIBTransaction* tr, TIBSQL* query) : m_tr(tr), m_query(query) {}
    // Runs on every exit, including an exception thrown by a statement, so the shared query never
    // stays with parameter scanning off.
    ~TTransactionGuard()
    {
        m_query->SetParamCheck(true);
        if (m_committed || !m_tr->InTransaction())
            return;
        // A destructor must not throw during unwinding, so a failing rollback is swallowed here.
        try {
            m_tr->Rollback();
        } catch (const EIBError&) {
            // The connection is gone or broken: closing it rolls back what is left.
        }
    }
    void Commit()
    {
        m_tr->Commit();
        m_committed = true;
    }

private:
    TIBTransaction* m_tr;
    TIBSQL* m_query;
    bool m_committed = false;
};

QString MessageOf(const std::exception& e)
{
    // The server error's own message is used in preference to the generic what() text.
    if (const auto* ib = dynamic_cast<const EIBError*>(&e))
        return ib->Message();
    return QString::fromUtf8(e.what());
}

// Where the blanks and comments in front of a statement end.
qsizetype LeadingCommentsEnd(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return i;
            i = close + 2;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            const qsizetype eol = text.indexOf(QLatin1Char('\n'), i);
            // A "--" comment with no line feed after it is likewise kept as statement text.
            if (eol < 0)
                return i;
            i = eol + 1;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

void TStatementSteps::SelectDatabase()
{
    if (DM() && m_dbIndex >= 0)
        DM()->SelectDatabase(m_dbIndex);
}

bool TStatementSteps::Run(const QList<TEditorStatement>& statements)
{
    m_error.clear();
    m_failedText.clear();
    m_failedCharset.clear();
    TDM* dm = DM();
    if (!dm) {
        m_error = QStringLiteral("No database is selected.");
        return false;
    }
    QStringList texts;
    for (const TEditorStatement& s : statements)
        texts << s.Text;
    int refusedAt = -1;
    // The check runs before any transaction work, so a refused text leaves the data module's
    // transaction exactly as it was.
    const QString refused = UnsendableObjectText(dm->Query->Database(), texts, &refusedAt);
    if (!refused.isEmpty()) {
        m_error = refused + QStringLiteral("\r\nNothing was changed.");
        // value() gives an empty string when no index was written.
        m_failedText = texts.value(refusedAt);
        return false;
    }
    QStringList executed;
    try {
        // Work already pending in the shared transaction is committed first, so the guard's
        // rollback undoes only these statements.
        if (dm->IBTran->InTransaction())
            dm->IBTran->Commit();
        TTransactionGuard guard(dm->IBTran, dm->Query);
        dm->IBTran->StartTransaction();
        for (const TEditorStatement& s : statements) {
            // Set before executing, so when a statement throws this names the text the server's
            // positions refer to.
            m_failedText = s.Text;
            dm->Query->Close();
            dm->Query->SetParamCheck(s.ParamCheck);
            dm->Query->SetSQL(s.Text);
            if (s.Bind)
                s.Bind(*dm->Query);
            dm->Query->ExecQuery();
            dm->Query->Close();
            executed << dm->Query->SQL();
        }
        // Cleared before the commit, so a failing commit blames no single statement.
        m_failedText.clear();
        guard.Commit();
    } catch (const std::exception& e) {
        m_error = MessageOf(e);
        // The character set is kept because the server counts columns in bytes of that encoding.
        if (dm->Query->Database())
            m_failedCharset = dm->Query->Database()->CharacterSet();
        return false;
    }
    // Logging happens only after the commit succeeded, and then every statement ran, so executed
    // lines up index by index with statements.
    if (TActionLogger* logger = ActionLogger())
        for (int i = 0; i < statements.size(); ++i)
            if (statements[i].Log)
                logger->LogStatement(m_dbIndex, executed[i], statements[i].Terminator);
    return true;
}

void TStatementSteps::ShowError() const
{
    MessageDlg(m_error, TMsgDlgType::Error, mbOK);
}

TErrorCaret TStatementSteps::ShowErrorInEditorTerms(const QString& ddl,
                                                    const std::function<TErrorCaret(const TErrorCaret&)>& inEditor) const
{
    // Positions are mapped only when the failed statement is the editor's DDL. Otherwise where
    // gives not found and the message keeps the server's numbers.
    const bool ddlFailed = m_failedText == ddl;
    auto where = [&](const TErrorCaret& at) { return ddlFailed ? inEditor(at) : TErrorCaret{}; };
    MessageDlg(MessageWithUserPositions(m_error, where), TMsgDlgType::Error, mbOK);
    // The same mapping gives the caret, not found when another statement failed.
    return where(ServerErrorPosition(m_error));
}

QString UnsendableObjectText(const TIBDatabase* database, const QStringList& texts, int* index)
{
    if (!database)
        return QString();
    for (int i = 0; i < texts.size(); ++i) {
        // Comments before the statement's first word are not kept by the server (the view editor's text
        // opens with its description as one): only from there on does a character count.
        const qsizetype start = LeadingCommentsEnd(texts[i]);
        // The first line number counts the line feeds in the skipped prefix. Example: two comment
        // lines before the statement give firstLine 3, so reported lines match the full text.
        const int firstLine = 1 + int(QStringView(texts[i]).left(start).count(u'\n'));
        try {
            database->EncodeStatement(texts[i].mid(start), firstLine, true);
        } catch (const EIBError& e) {
            // Only the first refused text is reported; the texts after it are not checked.
            if (index)
                *index = i;
            return e.Message();
        }
    }
    return QString();
}

bool SameDescription(const QString& stored, const QString& edited)
{
    // CR LF becomes LF before trimming, so "a\r\nb " and "a\nb" compare equal.
    auto comparable = [](QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(); };
    return comparable(stored) == comparable(edited);
}

QString SQLStringLiteral(const QString& text)
{
    QString doubled = text;
    // Example: it's becomes 'it''s'.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString CommentStatement(const QString& objectType, const QString& quotedName, const QString& description)
{
    return QStringLiteral("COMMENT ON %1 %2 IS %3")
        .arg(objectType, quotedName, description.isEmpty() ? QStringLiteral("NULL") : SQLStringLiteral(description));
}

QString StoredObjectName(const QString& typedName, int dialect)
{
    const QString name = typedName.trimmed();
    // Only in dialect 3 does a leading quote keep the name's case. Example: my_table becomes
    // MY_TABLE, and "my_table" in dialect 3 stays my_table.
    if (dialect == 3 && name.startsWith(QLatin1Char('"')))
        return UnquoteIdentifier(name);
    return name.toUpper();
}
