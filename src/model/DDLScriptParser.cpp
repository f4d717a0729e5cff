#include "model/DDLScriptParser.h"

#include "model/CompareShared.h"
#include "model/DDLStatementReader.h"
#include "model/ScriptModel.h"
#include "model/ScriptText.h"

using namespace scripttext;

QString GeneratorEntry(const TBaseRecord& schema, int i)
{
    return schema.Generators.Name(i) + u'=' + schema.Generators[i];
}

void DisposeSchema(TBaseRecord& schema)
{
    schema.Domains.Clear();
    schema.Generators.Clear();
    schema.Exceptions.Clear();
    schema.Indices.Clear();
    schema.Tables.Clear();
    schema.Views.Clear();
    schema.UDFs.Clear();
    schema.Procedures.Clear();
    schema.Functions.Clear();
    schema.Collations.Clear();
    schema.GeneratorStarts.Clear();
    schema.DefaultCollations.Clear();
    schema.Triggers.Clear();
    schema.Grants.Clear();
    schema.Roles.clear();
    schema.Descriptions.Clear();
    schema.Unknown.clear();
}

namespace {

bool IsQuoted(const QString& word)
{
    return word.startsWith(u'"') || word.startsWith(u'\'');
}

// An unquoted word in lower case, for keyword tests; a quoted word never equals a keyword.
QString Keyword(const QString& word)
{
    return IsQuoted(word) ? QString() : word.toLower();
}

// A clause as written, on one line: comments go first, a "--" comment would otherwise swallow the
// rest of the line it is joined into.
QString OneLine(const QString& text)
{
    QString s = StripComments(text);
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    return TrimBlanks(s);
}

// Every "--" comment replaced by blanks of the same length, so that positions stay those of the
// statement when its line breaks are joined.
QString BlankLineComments(QString text)
{
    ScanSql(text, 0, [](int) { return false; }, [&](int begin, int end) {
        if (text[begin] == u'-')
            for (int k = begin; k < end; ++k)
                text[k] = u' ';
    });
    return text;
}

// A text taken to the end of a statement (a body, a select, a message), trimmed, and without a "--"
// comment on its last line: a generator writes the terminator right after it.
QString StatementTail(const QString& text)
{
    const QString s = TrimBlanks(text);
    int cut = -1;
    ScanSql(s, 0, [](int) { return false; }, [&](int begin, int end) {
        if (end == s.size() && s[begin] == u'-')
            cut = begin;
    });
    return cut < 0 ? s : TrimBlanks(s.left(cut));
}

// The clause of `text` from `from` up to `to` (where the next word starts), as written, without the
// blanks at its end. The server stores a clause so: a comment between it and the next word, a "--"
// comment above all, is part of it.
QString WrittenClause(const QString& text, int from, int to)
{
    int end = to;
    while (end > from && text[end - 1].unicode() <= ' ')
        --end;
    return text.mid(from, end - from);
}

// Tabs and non-breaking blanks (byte 160) become blanks, but only in the SQL text itself: inside
// quoted strings and comments they are data, and in a UTF-8 script read as 8-bit text byte 160 is
// part of many letters (Cyrillic among them).
QString BlankTabsOutsideQuotes(QString text)
{
    ScanSql(text, 0, [&](int i) {
        if (text[i] == u'\t' || text[i].unicode() == 0xA0)
            text[i] = u' ';
        return false;
    });
    return text;
}

// The words of `text` separated by blanks and line breaks, without the PASSWORD clause, joined by
// single blanks: a connect statement must never carry the password into a generated script.
QStringList WordsWithoutPassword(const QString& text)
{
    QStringList words;
    bool skipNext = false;
    for (int n = 1;; ++n) {
        const QString w = Word(n, text, kLineBlank);
        if (w.isEmpty())
            break;
        if (skipNext) {
            skipNext = false;
            continue;
        }
        if (Keyword(w) == u"password") {
            skipNext = true;
            continue;
        }
        words << w;
    }
    return words;
}

// Position just past the bracket group that starts at the first non-blank character at or after
// `from`, or `from` itself when no bracket group starts there.
int PastBracketGroup(const QString& text, int from)
{
    int i = from;
    while (i < text.size() && text[i].unicode() <= ' ')
        ++i;
    if (i < text.size() && text[i] == u'(') {
        const int close = MatchingBracket(text, i);
        return close < 0 ? int(text.size()) : close + 1;
    }
    return from;
}

// The referential action after ON DELETE / ON UPDATE: "cascade", or two words ("set null",
// "no action", "set default").
QString ReadRule(const QString& text, int from)
{
    const QString w1 = Word(1, text.mid(from), kLineBlankParen).toLower();
    if (w1.isEmpty() || w1 == u"cascade")
        return w1;
    const QString w2 = Word(2, text.mid(from), kLineBlankParen).toLower();
    return w2.isEmpty() ? w1 : w1 + u' ' + w2;
}

void AppendName(QString& list, const QString& name)
{
    const QStringList names = list.split(u',', Qt::SkipEmptyParts);
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return;
    if (!list.isEmpty())
        list += u',';
    list += name;
}

void RemoveName(QString& list, const QString& name)
{
    QStringList names = list.split(u',', Qt::SkipEmptyParts);
    names.removeIf([&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    list = names.join(u',');
}

// Items of a table's bracket list (or of an ALTER TABLE), split at commas outside brackets, quotes
// and comments; each with the comments that follow its comma (or that it ends with) as description.
// The script engine gives a comment after the comma to the item before it whatever it says, so none
// of them is taken for a section header ("Check digit", "Total:").
struct TTableItem
{
    QString Text;
    QString Description;
};

QList<TTableItem> SplitTableItems(QString rest)
{
    QList<TTableItem> items;
    while (!TrimBlanks(rest).isEmpty()) {
        TTableItem item;
        item.Text = CopyUpToDelimiter(rest, u',');
        const bool comma = item.Text.size() < rest.size();
        rest = comma ? rest.mid(item.Text.size() + 1) : QString();
        if (comma)
            rest = SplitLeadingComments(rest, item.Description, true);
        item.Text = TrimBlanks(item.Text);
        if (item.Text.endsWith(QLatin1String("*/"))) {
            const int open = item.Text.indexOf(QLatin1String("/*"));
            item.Description = item.Text.mid(open);
            item.Text = TrimBlanks(item.Text.left(open));
        }
        if (!item.Text.isEmpty())
            items.append(item);
    }
    return items;
}

// ---- the parts of a column definition; `k` is the index of the token a clause starts at

// Token k in lower case when it lies outside brackets, else empty.
QString ColumnWord(const QString& item, const QList<Token>& tokens, int k)
{
    const int n = int(tokens.size());
    return k < n && tokens[k].depth == 0 ? Keyword(TokenText(item, tokens[k])) : QString();
}

// Index of the first token at or after `pos`, from token k on.
int TokenAtOrAfter(const QList<Token>& tokens, int k, int pos)
{
    const int n = int(tokens.size());
    int t = k;
    while (t < n && tokens[t].pos < pos)
        ++t;
    return t;
}

// The column's type; returns the index of the token after it.
int ReadColumnType(Domain_Rec& column, const QString& item, const QList<Token>& tokens)
{
    const int n = int(tokens.size());
    const auto word = [&](int k) { return ColumnWord(item, tokens, k); };
    // The type runs up to the first clause word outside brackets.
    int k = 1;
    for (; k < n; ++k) {
        const QString w = word(k);
        if (w == u"default" || w == u"not" || w == u"constraint" || w == u"collate" || w == u"references" ||
            w == u"check" || w == u"primary" || w == u"unique" || (w == u"generated" && word(k + 1) == u"by"))
            break;
    }
    if (n > 1) {
        const int typeEnd = k < n ? tokens[k].pos : int(item.size());
        column.TypeWritten = OneLine(item.mid(tokens[1].pos, typeEnd - tokens[1].pos));
        column.TypeText = NormalizeStatement(column.TypeWritten);
        // The server keeps the expression of a computed column as written.
        if (column.TypeText.contains(QLatin1String("COMPUTED")))
            column.TypeWritten = WrittenClause(item, tokens[1].pos, typeEnd);
    }
    return k;
}

// DEFAULT value or DEFAULT (expression); returns the index of the token after it.
int ReadColumnDefault(Domain_Rec& column, const QString& item, const QList<Token>& tokens, int k)
{
    const int n = int(tokens.size());
    const int valueEnd = PastBracketGroup(item, tokens[k].pos + tokens[k].len);
    const int clauseStart = tokens[k].pos;
    if (valueEnd > tokens[k].pos + tokens[k].len) {  // DEFAULT (expression)
        column.DefaultText = TrimBlanks(item.mid(tokens[k].pos + tokens[k].len,
                                                 valueEnd - tokens[k].pos - tokens[k].len));
        k = TokenAtOrAfter(tokens, k, valueEnd);
    } else {
        column.DefaultText = TokenText(item, tokens[k + 1]);
        k += 2;
    }
    column.DefaultWritten = WrittenClause(item, clauseStart, k < n ? tokens[k].pos : int(item.size()));
    return k;
}

// GENERATED BY DEFAULT AS IDENTITY [(START WITH n ...)] is one clause; returns the index of the token
// after it.
int ReadIdentityClause(Domain_Rec& column, const QString& item, const QList<Token>& tokens, int k)
{
    const int n = int(tokens.size());
    int last = k + 1;
    while (last < n && ColumnWord(item, tokens, last) != u"identity")
        ++last;
    const int clauseEnd =
        last < n ? PastBracketGroup(item, tokens[last].pos + tokens[last].len) : int(item.size());
    column.IdentityText = OneLine(item.mid(tokens[k].pos, clauseEnd - tokens[k].pos));
    return TokenAtOrAfter(tokens, k, clauseEnd);
}

// A column's UNIQUE, PRIMARY KEY, CHECK or REFERENCES clause, its name left to the caller; `k` is
// moved past it.
std::unique_ptr<Constr_Rec> ReadColumnConstraint(const QString& item, const QList<Token>& tokens, int& k,
                                                 const QString& columnWritten, const QString& columnKey)
{
    const int n = int(tokens.size());
    const auto word = [&](int k) { return ColumnWord(item, tokens, k); };
    const QString w = word(k);
    auto rec = std::make_unique<Constr_Rec>();
    const int after = tokens[k].pos + tokens[k].len;
    if (w == u"check") {
        const int end = PastBracketGroup(item, after);
        rec->Kind = ckCheck;
        rec->ColumnsWritten = OneLine(item.mid(after, end - after));
        rec->Columns = NormalizeStatement(rec->ColumnsWritten);
        const int checkStart = tokens[k].pos;
        k = TokenAtOrAfter(tokens, k, end);
        rec->CheckWritten = WrittenClause(item, checkStart, k < n ? tokens[k].pos : int(item.size()));
    } else if (w == u"references") {
        rec->Kind = ckForeignKey;
        rec->ColumnsWritten = u'(' + columnWritten + u')';
        rec->Columns = columnKey;
        const QString rest = item.mid(after);
        const int nameEnd = WordStart(1, rest, kLineBlankParen) +
                            int(Word(1, rest, kLineBlankParen).size());
        const int refEnd = after + PastBracketGroup(rest, nameEnd);
        rec->RefTableWritten = OneLine(item.mid(after, refEnd - after));
        rec->RefTable = NormalizeStatement(rec->RefTableWritten);
        k = TokenAtOrAfter(tokens, k, refEnd);
    } else {
        rec->Kind = w == u"unique" ? ckUnique : ckPrimaryKey;
        rec->ColumnsWritten = u'(' + columnWritten + u')';
        rec->Columns = columnKey;
        k += w == u"primary" && word(k + 1) == u"key" ? 2 : 1;
    }
    return rec;
}

class TDDLParser
{
public:
    TDDLParser(const QStringList& lines, TBaseRecord& schema, const QString& lineBreak)
        : m_reader(lines, lineBreak), m_schema(schema)
    {
    }

    void Run()
    {
        m_schema.Dialect = 1;
        m_schema.Names.clear();
        QString raw;
        int lastLine = 0;
        while (!CompareStopRequested.load() && m_reader.Next(raw, lastLine)) {
            if (CompareProgressHook)
                CompareProgressHook(CompareProgressBase.load() + m_reader.LineIndex(), CompareProgressMax.load());
            Statement(raw);
        }
    }

private:
    // ---- per statement ----------------------------------------------------------------------------

    void Statement(const QString& raw)
    {
        QString text = BlankTabsOutsideQuotes(raw);
        m_comments.clear();
        text = SplitLeadingComments(text, m_comments);
        if (text.isEmpty())
            return;
        const QString rawText = raw.right(text.size());  // the same statement, tabs kept
        QString oneLine = BlankLineComments(text);
        oneLine.replace(QLatin1String("\r\n"), QLatin1String("  "));
        oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
        m_head = ReadStatementHead(oneLine);
        m_line = m_head.Text;
        m_stmt = RewriteLikeHead(m_head, text);
        m_stmtRaw = RewriteLikeHead(m_head, rawText);
        m_raw = raw;
        Dispatch();
    }

    QString LineWord(int n) const { return Word(n, m_line, kBlankParen); }
    QString LineWordL(int n) const { return LineWord(n).toLower(); }
    int LineWordPos(int n) const { return WordStart(n, m_line, kBlankParen); }
    int LineWordEnd(int n) const
    {
        const int p = LineWordPos(n);
        return p >= m_line.size() ? int(m_line.size()) : p + int(LineWord(n).size());
    }
    QString ObjectName(int n = 3) const { return UnquoteScriptName(LineWord(n)); }
    QString Terminator() const { return m_reader.Terminator(); }
    bool Replaces() const { return m_head.Form != TStatementHead::Plain; }

    // A list entry for a CREATE statement: a new one, or for CREATE OR ALTER and RECREATE the
    // existing one emptied in place (so the object keeps its position).
    template <typename T>
    T* CreateEntry(TNamedList<T>& list, const QString& name)
    {
        if (Replaces()) {
            const int i = list.IndexOf(name);
            if (i >= 0)
                return list.Reset(i);
        }
        return list.Add(name);
    }

    void Dispatch()
    {
        const QString& w1 = m_head.Word1;
        const QString& w2 = m_head.Word2;
        const QString key = w1 + u' ' + w2;
        if (key == u"set term") {
            const QString terminator = Word(3, m_line, kBlanks);
            if (!terminator.isEmpty())
                m_reader.SetTerminator(terminator);
        } else if (key == u"set names") {
            m_schema.Names = Word(3, m_line, kBlanks);
        } else if (key == u"set sql") {
            m_schema.Dialect = StrToInt(LineWord(4));
        } else if (w1 == u"connect") {
            m_schema.Connect = WordsWithoutPassword(m_line).join(u' ');
        } else if (key == u"create database" || key == u"create schema") {
            CreateDatabase();
        } else if (key == u"create generator" || key == u"create sequence") {
            // Firebird 3 sets the current value of CREATE ... START WITH n to n, as SET GENERATOR does.
            int end = 0;
            const bool start = FindKeyword(m_line, QStringLiteral("start with"), Terminator(), 0, &end) >= 0;
            const QString startValue = start ? Word(1, m_line.mid(end), kBlanks) : QStringLiteral("0");
            QString* value = m_schema.Generators.Find(ObjectName());
            if (!value)
                value = m_schema.Generators.Add(ObjectName());
            *value = startValue;
            if (!m_comments.isEmpty())
                *m_schema.Descriptions.FindOrAdd(QStringLiteral("generator ") + ObjectName()) = m_comments;
            if (start)
                *m_schema.GeneratorStarts.FindOrAdd(ObjectName()) = startValue;
            else
                m_schema.GeneratorStarts.Remove(ObjectName());
        } else if (key == u"set generator") {
            if (QString* value = m_schema.Generators.Find(ObjectName()))
                *value = LineWord(5);
        } else if (key == u"alter sequence" || key == u"alter generator") {
            if (LineWordL(4) == u"restart" && LineWordL(5) == u"with")
                if (QString* value = m_schema.Generators.Find(ObjectName()))
                    *value = LineWord(6);
        } else if (w1 == u"drop" && Drop(w2)) {
        } else if (key == u"create exception" || key == u"alter exception") {
            Exception(w1 == u"alter");
        } else if (key == u"create domain") {
            CreateDomain();
        } else if (key == u"alter domain") {
            AlterDomain();
        } else if (w1 == u"create" && (w2 == u"index" || LineWordL(3) == u"index" || LineWordL(4) == u"index")) {
            CreateIndex();
        } else if (key == u"alter index") {
            if (Index_Rec* index = m_schema.Indices.Find(ObjectName()))
                index->Active = LineWordL(4) == u"active";
        } else if (key == u"create view" || key == u"alter view") {
            CreateView(w1 == u"alter");
        } else if (key == u"create table") {
            CreateTable();
        } else if (key == u"create global" && LineWordL(3) == u"temporary" && LineWordL(4) == u"table") {
            CreateTable(true);
        } else if (key == u"alter character" && LineWordL(3) == u"set" && LineWordL(5) == u"set"
                   && LineWordL(6) == u"default" && LineWordL(7) == u"collation") {
            *m_schema.DefaultCollations.FindOrAdd(ObjectName(4)) = ObjectName(8);
        } else if (key == u"create collation") {
            *CreateEntry(m_schema.Collations, ObjectName()) = TrimBlanks(StatementTail(m_stmt));
        } else if ((key == u"create function" || key == u"alter function") && SplitAtAs(m_scratch, nullptr)) {
            if (w1 == u"create")
                Procedure(CreateEntry(m_schema.Functions, ObjectName()), true);
            else if (Proc_Rec* function = m_schema.Functions.Find(ObjectName()))
                Procedure(function, false);
        } else if (key == u"alter table") {
            AlterTable();
        } else if (key == u"create procedure") {
            Procedure(CreateEntry(m_schema.Procedures, ObjectName()), true);
        } else if (key == u"alter procedure") {
            if (Proc_Rec* proc = m_schema.Procedures.Find(ObjectName()))
                Procedure(proc, false);
        } else if (key == u"create trigger") {
            Trigger(CreateEntry(m_schema.Triggers, ObjectName()), true);
        } else if (key == u"alter trigger") {
            if (Trigger_Rec* trigger = m_schema.Triggers.Find(ObjectName()))
                Trigger(trigger, false);
        } else if (key == u"declare external" && LineWordL(3) == u"function") {
            ExternalFunction();
        } else if (key == u"create role") {
            const QString role = ObjectName();
            if (!m_schema.Roles.contains(role, Qt::CaseInsensitive))
                m_schema.Roles.append(role);
        } else if (w1 == u"grant") {
            Grant(false);
        } else if (w1 == u"revoke") {
            Grant(true);
        } else if (key == u"comment on" && CommentOn()) {
        } else if (!IsSessionOrDataStatement(w1)) {
            QString comments;
            QString statement = SplitLeadingComments(m_raw, comments);
            // CREATE USER, ALTER USER, ALTER DATABASE ... : their passwords stay out of the record.
            if (w2 == u"user" || w2 == u"database" || w2 == u"mapping")
                statement = RemovePassword(statement);
            m_schema.Unknown.append(TrimBlanks(statement));
        }
    }

    // COMMENT ON <kind> <name> IS '...' | NULL: the description of an object the record holds, as a
    // comment like those written before statements. False for a kind or object it does not hold.
    bool CommentOn()
    {
        QString kind = LineWordL(3);
        int nameWord = 4;
        if ((kind == u"procedure" || kind == u"function") && LineWordL(4) == u"parameter") {
            kind = QStringLiteral("parameter");
            nameWord = 5;
        } else if (kind == u"external" && LineWordL(4) == u"function") {
            kind = QStringLiteral("function");
            nameWord = 5;
        } else if (kind == u"sequence") {
            kind = QStringLiteral("generator");
        }
        if (LineWordL(nameWord + 1) != u"is")
            return false;
        const QString description = CommentText(StatementTail(m_stmt.mid(LineWordPos(nameWord + 2))));
        const QString written = LineWord(nameWord);
        const int dot = QualifierDot(written);
        const QString name = UnquoteScriptName(dot < 0 ? written : written.left(dot));
        const QString sub = dot < 0 ? QString() : UnquoteScriptName(written.mid(dot + 1));
        QString* target = DescriptionOf(kind, name, sub);
        if (!target)
            return false;
        *target = description;
        return true;
    }

    QString* DescriptionOf(const QString& kind, const QString& name, const QString& sub)
    {
        const auto other = [&](const QString& k, const QString& n) {
            const QString key = k + u' ' + n;
            return m_schema.Descriptions.FindOrAdd(key);
        };
        if (kind == u"domain")
            return Field(m_schema.Domains.Find(name), &Domain_Rec::Description);
        if (kind == u"exception")
            return Field(m_schema.Exceptions.Find(name), &Except_Rec::Description);
        if (kind == u"index")
            return Field(m_schema.Indices.Find(name), &Index_Rec::Description);
        if (kind == u"procedure")
            return Field(m_schema.Procedures.Find(name), &Proc_Rec::Description);
        if (kind == u"trigger")
            return Field(m_schema.Triggers.Find(name), &Trigger_Rec::Description);
        if (kind == u"table" || kind == u"view") {
            if (Table_Rec* table = m_schema.Tables.Find(name))
                return &table->Description;
            return Field(m_schema.Views.Find(name), &View_Rec::Description);
        }
        if (kind == u"column" && !sub.isEmpty()) {
            if (Table_Rec* table = m_schema.Tables.Find(name))
                return Field(table->Columns.Find(sub), &Domain_Rec::Description);
            return m_schema.Views.Find(name) ? other(kind, name + u'.' + sub) : nullptr;
        }
        if (kind == u"parameter" && !sub.isEmpty())
            return other(kind, name + u'.' + sub);
        if (kind == u"function") {
            if (Udf_Rec* udf = m_schema.UDFs.Find(name))
                return &udf->Description;
            if (Proc_Rec* function = m_schema.Functions.Find(name))
                return &function->Description;
            return other(kind, name);
        }
        if (kind == u"generator")
            return m_schema.Generators.Find(name) ? other(kind, name) : nullptr;
        if (kind == u"role")
            return m_schema.Roles.contains(name, Qt::CaseInsensitive) ? other(kind, name) : nullptr;
        return nullptr;
    }

    template <typename T>
    static QString* Field(T* rec, QString T::*member)
    {
        return rec ? &(rec->*member) : nullptr;
    }

    // Position of the dot between "TABLE.COLUMN" outside double quotes; -1 when there is none.
    static int QualifierDot(const QString& written)
    {
        bool quoted = false;
        for (int i = 0; i < written.size(); ++i) {
            if (written[i] == u'"')
                quoted = !quoted;
            else if (written[i] == u'.' && !quoted)
                return i;
        }
        return -1;
    }

    // The text of a COMMENT ON as a description comment: quotes undoubled, an introducer
    // ("_UTF8 '...'") dropped; NULL and '' give none.
    static QString CommentText(const QString& value)
    {
        QString v = TrimBlanks(value);
        if (v.startsWith(u'_')) {
            const int quote = v.indexOf(u'\'');
            if (quote > 0)
                v = TrimBlanks(v.mid(quote));
        }
        if (v.size() < 2 || !v.startsWith(u'\'') || !v.endsWith(u'\''))
            return QString();
        QString text = v.mid(1, v.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        if (text.isEmpty())
            return QString();
        // Kept as it is, "*/" included: the generators write such a description with COMMENT ON.
        return QStringLiteral("/* ") + text + QStringLiteral(" */");
    }

    // DROP of a kind the record holds; an absent object is no error. False for other kinds.
    bool Drop(const QString& kind)
    {
        const QString name = ObjectName(kind == u"external" ? 4 : 3);
        if (kind == u"generator" || kind == u"sequence")
            m_schema.Generators.Remove(name);
        else if (kind == u"exception")
            m_schema.Exceptions.Remove(name);
        else if (kind == u"domain")
            m_schema.Domains.Remove(name);
        else if (kind == u"index")
            m_schema.Indices.Remove(name);
        else if (kind == u"view")
            m_schema.Views.Remove(name);
        else if (kind == u"table")
            m_schema.Tables.Remove(name);
        else if (kind == u"procedure")
            m_schema.Procedures.Remove(name);
        else if (kind == u"function")
            m_schema.Functions.Remove(name);
        else if (kind == u"collation")
            m_schema.Collations.Remove(name);
        else if (kind == u"trigger")
            m_schema.Triggers.Remove(name);
        else if (kind == u"external")
            m_schema.UDFs.Remove(name);
        else if (kind == u"role")
            m_schema.Roles.removeIf([&](const QString& r) { return r.compare(name, Qt::CaseInsensitive) == 0; });
        else
            return false;
        return true;
    }

    // Statements that carry no metadata: transaction control, client settings and data.
    static bool IsSessionOrDataStatement(const QString& w1)
    {
        static const QStringList kWords = {
            QStringLiteral("commit"),  QStringLiteral("rollback"), QStringLiteral("set"),
            QStringLiteral("insert"),  QStringLiteral("update"),   QStringLiteral("delete"),
            QStringLiteral("merge"),   QStringLiteral("select"),   QStringLiteral("execute"),
            QStringLiteral("show"),    QStringLiteral("input"),    QStringLiteral("output"),
            QStringLiteral("quit"),    QStringLiteral("exit"),     QStringLiteral("savepoint"),
            QStringLiteral("release"), QStringLiteral("with"),     QStringLiteral("edit"),
            QStringLiteral("shell"),   QStringLiteral("help"),     QStringLiteral("in")};
        return kWords.contains(w1);
    }

    // The statement without a PASSWORD clause (CREATE USER, ALTER USER, CREATE DATABASE ...); line
    // breaks outside the clause are kept.
    static QString RemovePassword(const QString& text)
    {
        const int p = FindKeyword(text, QStringLiteral("password"), QStringLiteral(";"));
        if (p < 0)
            return text;
        const int valueStart = p + 8;
        const QString value = Word(1, text.mid(valueStart), kLineBlank);
        const int valuePos = WordStart(1, text.mid(valueStart), kLineBlank);
        const int end = valueStart + (value.isEmpty() ? 0 : valuePos + int(value.size()));
        return RemovePassword(text.left(p) + text.mid(end));
    }

    void CreateDatabase()
    {
        // "connect <path> [user <name>]": page size, character set, files and the password stay out.
        QString connect = QStringLiteral("connect ") + Word(3, m_line, kBlanks);
        const QStringList words = WordsWithoutPassword(m_line);
        for (int i = 3; i + 1 < words.size(); ++i)
            if (Keyword(words[i]) == u"user") {
                connect += QStringLiteral(" user ") + words[i + 1];
                break;
            }
        m_schema.Connect = connect;
    }

    void Exception(bool alter)
    {
        const QString name = ObjectName();
        Except_Rec* rec = Replaces() ? CreateEntry(m_schema.Exceptions, name) : m_schema.Exceptions.FindOrAdd(name);
        rec->Message = StatementTail(m_stmt.mid(LineWordPos(4)));
        // ALTER EXCEPTION without a comment in front keeps the description it had.
        if (!alter || !m_comments.isEmpty())
            rec->Description = m_comments;
    }

    void CreateDomain()
    {
        const QString name = ObjectName();
        const int i = m_schema.Domains.IndexOf(name);
        Domain_Rec* d = i >= 0 ? m_schema.Domains.Reset(i) : m_schema.Domains.Add(name);
        d->Description = m_comments;
        const int typeStart = LineWordPos(LineWordL(4) == u"as" ? 5 : 4);
        QString rest = m_line.mid(typeStart);
        QString restStmt = m_stmt.mid(typeStart);  // same positions, line breaks kept
        const QString term = Terminator();
        const auto cut = [&](const QString& keyword, QString* value, QString* valueWithBreaks, QString* clause) {
            int end = 0;
            const int p = FindKeyword(rest, keyword, term, 0, &end);
            if (p < 0)
                return false;
            if (value)
                *value = TrimBlanks(rest.mid(end));
            if (valueWithBreaks)
                *valueWithBreaks = TrimBlanks(StripComments(restStmt.mid(end)));
            if (clause)
                *clause = WrittenClause(restStmt, p, int(restStmt.size()));
            rest.truncate(p);
            restStmt.truncate(p);
            return true;
        };
        cut(QStringLiteral("collate"), &d->Collation, nullptr, nullptr);
        cut(QStringLiteral("check"), nullptr, &d->CheckText, &d->CheckWritten);
        d->NotNull = cut(QStringLiteral("not null"), nullptr, nullptr, nullptr);
        cut(QStringLiteral("default"), &d->DefaultText, nullptr, &d->DefaultWritten);
        d->TypeWritten = TrimBlanks(StripComments(rest));
        d->TypeText = NormalizeStatement(rest);
    }

    void AlterDomain()
    {
        const int i = m_schema.Domains.IndexOf(ObjectName());
        if (i < 0)
            return;
        Domain_Rec* d = m_schema.Domains.Object(i);
        const QList<Token> tokens = Tokenize(m_line);
        const int n = int(tokens.size());
        // Clauses end at the next clause word outside brackets.
        const auto clauseEnd = [&](int from) {
            for (int k = from; k < n; ++k) {
                if (tokens[k].depth != 0)
                    continue;
                const QString w = Keyword(TokenText(m_line, tokens[k]));
                if (w == u"set" || w == u"add" || w == u"drop" || w == u"type")
                    return k;
            }
            return n;
        };
        const auto textUntil = [&](int from, int endToken, bool withBreaks) {
            const int end = endToken < n ? tokens[endToken].pos : int(m_line.size());
            return TrimBlanks(withBreaks ? StripComments(m_stmt.mid(from, end - from)) : m_line.mid(from, end - from));
        };
        const auto word = [&](int k) { return k < n ? Keyword(TokenText(m_line, tokens[k])) : QString(); };
        for (int k = 3; k < n;) {  // tokens 0..2: ALTER DOMAIN name
            const QString w = word(k);
            if (tokens[k].depth != 0) {
                ++k;
            } else if (w == u"set" && word(k + 1) == u"default") {
                const int end = clauseEnd(k + 2);
                d->DefaultText = k + 2 < n ? textUntil(tokens[k + 2].pos, end, false) : QString();
                d->DefaultWritten = WrittenClause(m_stmt, tokens[k + 1].pos, end < n ? tokens[end].pos : int(m_stmt.size()));
                k = end;
            } else if (w == u"set" && word(k + 1) == u"not") {
                d->NotNull = true;
                k += 3;
            } else if (w == u"add") {
                int c = k + 1;
                if (word(c) == u"constraint")
                    ++c;
                if (word(c) == u"check")
                    ++c;
                const int end = clauseEnd(c);
                // From the end of CHECK on, so that the condition keeps its brackets, as in CREATE DOMAIN.
                const int from = tokens[c - 1].pos + tokens[c - 1].len;
                d->CheckText = textUntil(from, end, true);
                d->CheckWritten = WrittenClause(m_stmt, tokens[c - 1].pos, end < n ? tokens[end].pos : int(m_stmt.size()));
                k = end;
            } else if (w == u"drop") {
                const QString what = word(k + 1);
                if (what == u"default") {
                    d->DefaultText.clear();
                    d->DefaultWritten.clear();
                } else if (what == u"not") {
                    d->NotNull = false;
                    ++k;
                } else {
                    d->CheckText.clear();
                    d->CheckWritten.clear();
                }
                k += 2;
            } else if (w == u"type") {
                const int end = clauseEnd(k + 1);
                if (k + 1 < n) {
                    d->TypeWritten = textUntil(tokens[k + 1].pos, end, false);
                    d->TypeText = NormalizeStatement(d->TypeWritten);
                }
                k = end;
            } else if (w == u"to" && k + 1 < n) {
                m_schema.Domains.Rename(i, UnquoteScriptName(TokenText(m_line, tokens[k + 1])));
                k += 2;
            } else {
                ++k;
            }
        }
    }

    void CreateIndex()
    {
        auto rec = std::make_unique<Index_Rec>();
        rec->Description = m_comments;
        int k = 2;
        if (LineWordL(k) == u"unique") {
            rec->Unique = true;
            ++k;
        }
        if (LineWordL(k) == u"desc" || LineWordL(k) == u"descending") {
            rec->Descending = true;
            ++k;
        } else if (LineWordL(k) == u"asc" || LineWordL(k) == u"ascending") {
            ++k;
        }
        const QString name = ObjectName(k + 1);  // word k is INDEX
        const QString on = TrimLeftNonPrintable(m_line.mid(LineWordPos(k + 3)));
        rec->OnWritten = TrimBlanks(StripComments(m_stmt.mid(LineWordPos(k + 3))));
        rec->OnText = NormalizeStatement(on);
        m_schema.Indices.Add(name, std::move(rec));
    }

    void CreateView(bool alter)
    {
        const QString name = ObjectName();
        View_Rec* view;
        if (alter || Replaces()) {
            const int i = m_schema.Views.IndexOf(name);
            if (alter && i < 0)
                return;
            view = i >= 0 ? m_schema.Views.Reset(i) : m_schema.Views.Add(name);
        } else {
            view = m_schema.Views.Add(name);
        }
        view->Description = m_comments;
        int asEnd = 0;
        const int as = FindKeyword(m_stmt, QStringLiteral("as"), Terminator(), 0, &asEnd);
        const int headerEnd = as < 0 ? int(m_stmt.size()) : as;
        view->SelectText = as < 0 ? QString() : TrimBlanks(m_stmtRaw.mid(asEnd));
        const int nameEnd = std::min(LineWordEnd(3), headerEnd);
        view->ColumnListWritten = OneLine(m_stmt.mid(nameEnd, headerEnd - nameEnd));
        view->ColumnList = view->ColumnListWritten.toLower();
    }

    // ---- tables ------------------------------------------------------------------------------------

    void CreateTable(bool temporary = false)
    {
        const int nameWord = temporary ? 5 : 3;
        const QString name = UnquoteScriptName(Word(nameWord, m_stmt, kLineBlankParen));
        Table_Rec* table = CreateEntry(m_schema.Tables, name);
        table->Description = m_comments;
        QString rest = m_stmt.mid(WordStart(nameWord + 1, m_stmt, kLineBlankParen));
        if (temporary) {
            // The ON COMMIT clause follows the bracket that closes the items.
            // `rest` starts inside the bracket of the items.
            const QString text = u'(' + StatementTail(rest);
            const int close = MatchingBracket(text, 0);
            const QString clause = close < 0 ? QString() : TrimBlanks(StripComments(text.mid(close + 1)));
            table->Temporary = clause.isEmpty() ? QStringLiteral("on commit delete rows") : NormalizeStatement(clause).toLower();
            if (close >= 0)
                rest = text.mid(1, close);
        }
        if (Keyword(Word(1, rest, kLineBlankParen)) == u"external") {
            int fileWord = 2;
            if (Keyword(Word(2, rest, kLineBlankParen)) == u"file")
                fileWord = 3;
            rest = rest.mid(WordStart(fileWord, rest, kLineBlankParen));
            int open = ScanSql(rest, 0, [&](int i) { return rest[i] == u'('; });
            if (open < 0)
                open = int(rest.size());
            table->ExternalFile = TrimBlanks(rest.left(open));
            rest = rest.mid(open + 1);
        }
        rest = StatementTail(rest);
        if (rest.endsWith(u')'))
            rest.chop(1);
        for (const TTableItem& item : SplitTableItems(rest))
            TableItem(*table, item.Text, item.Description);
    }

    void AlterTable()
    {
        // The items keep their comments: a check or computed column is stored as written.
        Table_Rec* table = m_schema.Tables.Find(UnquoteScriptName(Word(3, m_line, kBlankParen)));
        if (!table)
            return;
        const QString rest = m_stmt.mid(WordStart(4, m_line, kBlankParen));
        for (const TTableItem& item : SplitTableItems(rest)) {
            const QList<Token> tokens = Tokenize(item.Text);
            if (tokens.isEmpty())
                continue;
            const auto word = [&](int k) {
                return k < tokens.size() ? Keyword(TokenText(item.Text, tokens[k])) : QString();
            };
            const auto name = [&](int k) {
                return k < tokens.size() ? UnquoteScriptName(TokenText(item.Text, tokens[k])) : QString();
            };
            const QString w = word(0);
            if (w == u"drop") {
                if (word(1) == u"constraint")
                    table->Constraints.Remove(name(2));
                else
                    table->Columns.Remove(name(1));
            } else if (w == u"add" && tokens.size() > 1) {
                TableItem(*table, item.Text.mid(tokens[1].pos), QString());
            } else if (w == u"alter") {
                const int c = word(1) == u"column" ? 2 : 1;
                const int i = table->Columns.IndexOf(name(c));
                if (i < 0 || c + 1 >= tokens.size())
                    continue;
                Domain_Rec* column = table->Columns.Object(i);
                const QString what = word(c + 1);
                if (what == u"type" && c + 2 < tokens.size()) {
                    column->TypeWritten = WrittenClause(item.Text, tokens[c + 2].pos, int(item.Text.size()));
                    column->TypeText = NormalizeStatement(column->TypeWritten);
                    if (!column->TypeText.contains(QLatin1String("COMPUTED")))
                        column->TypeWritten = OneLine(column->TypeWritten);
                } else if (what == u"to" && c + 2 < tokens.size()) {
                    table->Columns.Rename(i, name(c + 2));
                } else if (what == u"set" && word(c + 2) == u"default" && c + 3 < tokens.size()) {
                    column->DefaultText = TrimBlanks(StripComments(item.Text.mid(tokens[c + 3].pos)));
                    column->DefaultWritten = WrittenClause(item.Text, tokens[c + 2].pos, int(item.Text.size()));
                } else if (what == u"drop" && word(c + 2) == u"default") {
                    column->DefaultText.clear();
                    column->DefaultWritten.clear();
                }
            }
        }
    }

    // One item of a table definition: a column or a table constraint.
    void TableItem(Table_Rec& table, const QString& item, const QString& description)
    {
        const QList<Token> tokens = Tokenize(item);
        if (tokens.isEmpty())
            return;
        QString constraintName;
        int k = 0;
        if (Keyword(TokenText(item, tokens[0])) == u"constraint" && tokens.size() > 2) {
            constraintName = UnquoteScriptName(TokenText(item, tokens[1]));
            k = 2;
        }
        const QString w = Keyword(TokenText(item, tokens[k]));
        const QString tail = item.mid(tokens[k].pos + tokens[k].len);
        const QString term = Terminator();
        auto rec = std::make_unique<Constr_Rec>();
        rec->Name = constraintName;
        rec->Description = description;
        if (w == u"primary" || w == u"unique" || w == u"check") {
            QString columns = tail;
            if (w == u"primary") {
                int end = 0;
                columns = FindKeyword(tail, QStringLiteral("key"), term, 0, &end) < 0 ? QString() : tail.mid(end);
            }
            rec->Kind = w == u"primary" ? ckPrimaryKey : w == u"unique" ? ckUnique : ckCheck;
            if (rec->Kind != ckCheck)
                TakeUsingIndex(columns, *rec);
            else  // a line comment that closes it is part of what the server stores
                rec->CheckWritten = TrimBlanks(item.mid(tokens[k].pos));
            rec->ColumnsWritten = OneLine(columns);
            rec->Columns = NormalizeStatement(columns);
        } else if (w == u"foreign") {
            int end = 0;
            const QString afterKey =
                FindKeyword(tail, QStringLiteral("key"), term, 0, &end) < 0 ? QString() : tail.mid(end);
            rec->Kind = ckForeignKey;
            ForeignKey(*rec, afterKey);
        } else {
            Column(table, item, tokens, description);
            return;
        }
        AddConstraint(table, std::move(rec));
    }

    // Keyed by its name, or unnamed by its columns ("FK" and the columns for a foreign key).
    Constr_Rec* AddConstraint(Table_Rec& table, std::unique_ptr<Constr_Rec> rec)
    {
        rec->Order = ++m_constraints;
        QString key = rec->Name;
        if (key.isEmpty())
            key = rec->Kind == ckForeignKey ? QLatin1String("FK") + rec->Columns : rec->Columns;
        return table.Constraints.Add(key, std::move(rec));
    }

    // Cuts "USING [ASC | DESC] INDEX name" off the text of a key into the record.
    void TakeUsingIndex(QString& text, Constr_Rec& rec) const
    {
        int end = 0;
        const int at = FindKeyword(text, QStringLiteral("using"), Terminator(), 0, &end);
        if (at < 0)
            return;
        const QString rest = text.mid(end);
        int w = 1;
        const QString order = Keyword(Word(w, rest, kLineBlankParen));
        if (order == u"asc" || order == u"ascending" || order == u"desc" || order == u"descending") {
            rec.IndexDescending = order.startsWith(u'd');
            ++w;
        }
        if (Keyword(Word(w, rest, kLineBlankParen)) == u"index")
            rec.IndexName = UnquoteScriptName(Word(w + 1, rest, kLineBlankParen));
        text.truncate(at);
    }

    // "(a, b) REFERENCES t (x) ON DELETE CASCADE ON UPDATE SET NULL USING INDEX i"
    void ForeignKey(Constr_Rec& rec, const QString& whole)
    {
        QString text = whole;
        TakeUsingIndex(text, rec);
        const QString term = Terminator();
        int refEnd = 0;
        const int ref = FindKeyword(text, QStringLiteral("references"), term, 0, &refEnd);
        const QString columns = ref < 0 ? text : text.left(ref);
        rec.ColumnsWritten = OneLine(columns);
        rec.Columns = NormalizeStatement(columns);
        if (ref >= 0)
            References(rec, text, refEnd);
    }

    // The referenced table (with its columns) and the rules, from `from` (just after REFERENCES).
    void References(Constr_Rec& rec, const QString& text, int from)
    {
        const QString term = Terminator();
        const QString rest = text.mid(from);
        const int nameStart = WordStart(1, rest, kLineBlankParen);
        const int nameEnd = nameStart + int(Word(1, rest, kLineBlankParen).size());
        const int refEnd = PastBracketGroup(rest, nameEnd);
        rec.RefTableWritten = OneLine(rest.left(refEnd));
        rec.RefTable = NormalizeStatement(rec.RefTableWritten);
        int end = 0;
        if (FindKeyword(rest, QStringLiteral("on delete"), term, refEnd, &end) >= 0)
            rec.OnDelete = ReadRule(rest, end);
        if (FindKeyword(rest, QStringLiteral("on update"), term, refEnd, &end) >= 0)
            rec.OnUpdate = ReadRule(rest, end);
    }

    void Column(Table_Rec& table, const QString& item, const QList<Token>& tokens, const QString& description)
    {
        auto column = std::make_unique<Domain_Rec>();
        column->Description = description;
        const QString columnWritten = TokenText(item, tokens[0]);
        const QString columnKey = NormalizeStatement(u'(' + columnWritten + u')');
        const int n = int(tokens.size());
        const auto word = [&](int k) { return ColumnWord(item, tokens, k); };
        int k = ReadColumnType(*column, item, tokens);
        QString constraintName;
        Constr_Rec* lastForeignKey = nullptr;
        Constr_Rec* added = nullptr;  // the last key read, for its USING INDEX
        while (k < n) {
            const QString w = word(k);
            if (w == u"collate" && k + 1 < n) {
                column->Collation = TokenText(item, tokens[k + 1]);
                k += 2;
            } else if (w == u"default" && k + 1 < n) {
                k = ReadColumnDefault(*column, item, tokens, k);
            } else if (w == u"not") {
                column->NotNull = true;
                k += word(k + 1) == u"null" ? 2 : 1;
            } else if (w == u"generated" && word(k + 1) == u"by") {
                k = ReadIdentityClause(*column, item, tokens, k);
            } else if (w == u"constraint" && k + 1 < n) {
                constraintName = UnquoteScriptName(TokenText(item, tokens[k + 1]));
                k += 2;
            } else if (w == u"unique" || w == u"primary" || w == u"check" || w == u"references") {
                auto rec = ReadColumnConstraint(item, tokens, k, columnWritten, columnKey);
                rec->Name = constraintName;
                constraintName.clear();
                added = AddConstraint(table, std::move(rec));
                lastForeignKey = added->Kind == ckForeignKey ? added : nullptr;
            } else if (w == u"on" && lastForeignKey && (word(k + 1) == u"delete" || word(k + 1) == u"update")) {
                const QString rule = ReadRule(item, tokens[k + 1].pos + tokens[k + 1].len);
                (word(k + 1) == u"delete" ? lastForeignKey->OnDelete : lastForeignKey->OnUpdate) = rule;
                k += 2 + int(rule.count(u' ')) + 1;
            } else if (w == u"using" && added) {
                // USING [ASC | DESC] INDEX name of the key just read
                QString clause = item.mid(tokens[k].pos);
                TakeUsingIndex(clause, *added);
                const QString order = word(k + 1);
                k += order == u"asc" || order == u"ascending" || order == u"desc" || order == u"descending" ? 4 : 3;
            } else {
                break;  // any other word ends the column
            }
        }
        table.Columns.Add(UnquoteScriptName(columnWritten), std::move(column));
    }

    // ---- procedures, triggers, external functions --------------------------------------------------

    // The body after the first AS, as written; the header before it on one line. False without AS.
    // `fromAs`, when given, receives the body with the word AS in front, as written.
    bool SplitAtAs(QString& header, QString* body, QString* fromAs = nullptr)
    {
        int asEnd = 0;
        const int as = FindKeyword(m_stmt, QStringLiteral("as"), Terminator(), 0, &asEnd);
        header = m_line.left(as < 0 ? int(m_line.size()) : as);
        if (body && as >= 0)
            *body = TrimBlanks(m_stmtRaw.mid(asEnd));
        if (fromAs && as >= 0)
            *fromAs = TrimBlanks(m_stmtRaw.mid(as));
        return as >= 0;
    }

    void Procedure(Proc_Rec* proc, bool create)
    {
        // A comment in front of ALTER describes the object too, as the script engine takes it (an
        // extract writes the description before the ALTER that gives the body).
        if (create || !m_comments.isEmpty())
            proc->Description = m_comments;
        QString header;
        proc->Body.clear();
        SplitAtAs(header, &proc->Body);
        const int nameEnd = std::min(LineWordEnd(3), int(header.size()));
        const QString rest = header.mid(nameEnd);
        // The parameters as written: the server stores a parameter's default as it was sent, with
        // the comment that closes it.
        const QString written = m_stmtRaw.mid(nameEnd, rest.size());
        int end = 0;
        const int returns = FindKeyword(rest, QStringLiteral("returns"), Terminator(), 0, &end);
        proc->InputParams = TrimBlanks(returns < 0 ? written : written.left(returns));
        proc->OutputParams = returns < 0 ? QString() : TrimBlanks(written.mid(end));
        ParameterDescriptions(ObjectName(), proc->InputParams);
        ParameterDescriptions(ObjectName(), proc->OutputParams);
    }

    // A comment that stands beside a parameter, as an extract writes it, is the parameter's
    // description, as COMMENT ON PROCEDURE PARAMETER gives it.
    void ParameterDescriptions(const QString& routine, const QString& list)
    {
        QString inner = TrimBlanks(list);
        if (!inner.startsWith(u'('))
            return;
        const int close = MatchingBracket(inner, 0);
        inner = inner.mid(1, (close < 0 ? int(inner.size()) : close) - 1);
        for (const TTableItem& item : SplitTableItems(inner)) {
            const QString name = UnquoteScriptName(Word(1, item.Text, kLineBlankParen));
            if (!item.Description.isEmpty() && !name.isEmpty())
                *m_schema.Descriptions.FindOrAdd(QStringLiteral("parameter ") + routine + u'.' + name) = item.Description;
        }
    }

    void Trigger(Trigger_Rec* trigger, bool create)
    {
        if (!create && !m_comments.isEmpty())
            trigger->Description = m_comments;
        if (create) {
            trigger->Description = m_comments;
            trigger->Active = true;
            trigger->Event.clear();
            trigger->Position = 0;
            trigger->TableName.clear();
        }
        QString header;
        QString body;
        QString fromAs;
        if (SplitAtAs(header, &body, &fromAs) || create) {
            trigger->Body = body;
            trigger->BodyWritten = fromAs;
        }
        header = StripComments(header.mid(std::min(LineWordEnd(3), int(header.size()))));
        // The header words after the name, in any of the orders Firebird accepts:
        //   FOR t [ACTIVE|INACTIVE] BEFORE INSERT OR UPDATE [POSITION n]
        //   [ACTIVE|INACTIVE] BEFORE INSERT [POSITION n] ON t
        //   [ACTIVE|INACTIVE] ON CONNECT [POSITION n]
        QStringList words;
        for (int n = 1;; ++n) {
            const QString w = Word(n, header, kLineBlank);
            if (w.isEmpty())
                break;
            words << w;
        }
        const auto lower = [&](int k) { return k < words.size() ? Keyword(words[k]) : QString(); };
        for (int k = 0; k < words.size();) {
            const QString w = lower(k);
            if ((w == u"for" || (w == u"on" && !trigger->Event.isEmpty())) && k + 1 < words.size()) {
                if (create)
                    trigger->TableName = UnquoteScriptName(words[k + 1]);
                k += 2;
            } else if (w == u"active" || w == u"inactive") {
                trigger->Active = w == u"active";
                ++k;
            } else if (w == u"before" || w == u"after" || w == u"on") {
                QStringList event{w};
                ++k;
                while (k < words.size() && lower(k) != u"position" && lower(k) != u"on" && lower(k) != u"for")
                    event << lower(k++);
                trigger->Event = event.join(u' ');
            } else if (w == u"position" && k + 1 < words.size()) {
                trigger->Position = StrToInt(words[k + 1]);
                k += 2;
            } else {
                ++k;
            }
        }
    }

    void ExternalFunction()
    {
        auto rec = std::make_unique<Udf_Rec>();
        rec->Description = m_comments;
        const QString term = Terminator();
        QString* fields[] = {&rec->Params, &rec->Returns, &rec->EntryPoint, &rec->ModuleName};
        static const QString kKeywords[] = {QStringLiteral("returns"), QStringLiteral("entry_point"),
                                            QStringLiteral("module_name")};
        int start = LineWordPos(5);
        for (int f = 0; f < 4 && start < m_line.size(); ++f) {
            int end = 0;
            const int next = f < 3 ? FindKeyword(m_line, kKeywords[f], term, start, &end) : -1;
            *fields[f] = TrimBlanks(m_line.mid(start, next < 0 ? -1 : next - start));
            if (next < 0)
                break;
            start = end;
        }
        m_schema.UDFs.Add(ObjectName(4), std::move(rec));
    }

    // ---- grants ------------------------------------------------------------------------------------

    // GRANT privileges ON [TABLE|PROCEDURE|...] object TO grantees [WITH GRANT OPTION]
    // GRANT role TO grantees [WITH ADMIN OPTION]
    // REVOKE [GRANT OPTION FOR] ... FROM grantees: takes the same bits away again.
    void Grant(bool revoke)
    {
        const QString semicolon = QStringLiteral(";");
        QString text = m_line.mid(LineWordEnd(1));
        int toEnd = 0;
        const int to = FindKeyword(text, revoke ? QStringLiteral("from") : QStringLiteral("to"), semicolon, 0, &toEnd);
        if (to < 0)
            return;
        QString grantees = text.mid(toEnd);
        QString left = text.left(to);
        quint8 optionBits = 0;
        bool optionFor = false;
        if (revoke)
            optionFor = TakeOptionFor(left, optionBits);
        optionBits |= TakeGranteeOptions(grantees);
        const GrantedObject granted = ReadGrantedObject(left);
        if (granted.objectName.isEmpty())
            return;
        GrantToEach(grantees, revoke, optionFor, optionBits, granted);
    }

    // What a GRANT gives or a REVOKE takes: the object, its kind and the privileges.
    struct GrantedObject {
        quint8 kind = gkRole;
        QString objectName;
        quint8 privileges = 0;
        QStringList updateColumns, referenceColumns;
    };

    // REVOKE GRANT OPTION FOR / ADMIN OPTION FOR: cut off the front of `left`; true when there was one.
    static bool TakeOptionFor(QString& left, quint8& optionBits)
    {
        const QString semicolon = QStringLiteral(";");
        int end = 0;
        if (FindKeyword(left, QStringLiteral("grant option for"), semicolon, 0, &end) >= 0) {
            optionBits = gpWithGrantOption;
            left = left.mid(end);
            return true;
        }
        if (FindKeyword(left, QStringLiteral("admin option for"), semicolon, 0, &end) >= 0) {
            optionBits = gpWithAdminOption;
            left = left.mid(end);
            return true;
        }
        return false;
    }

    // WITH GRANT / ADMIN OPTION and GRANTED BY cut off the grantee list; the option's bit.
    static quint8 TakeGranteeOptions(QString& grantees)
    {
        const QString semicolon = QStringLiteral(";");
        quint8 optionBits = 0;
        int withEnd = 0;
        const int with = FindKeyword(grantees, QStringLiteral("with"), semicolon, 0, &withEnd);
        if (with >= 0) {
            optionBits |= Keyword(Word(1, grantees.mid(withEnd), kLineBlank)) == u"grant"
                              ? gpWithGrantOption : gpWithAdminOption;
            grantees.truncate(with);
        }
        const int grantedBy = FindKeyword(grantees, QStringLiteral("granted by"), semicolon);
        if (grantedBy >= 0)
            grantees.truncate(grantedBy);
        return optionBits;
    }

    // "privileges ON [kind] object", or a role's name alone.
    static GrantedObject ReadGrantedObject(const QString& left)
    {
        const QString semicolon = QStringLiteral(";");
        GrantedObject granted;
        int onEnd = 0;
        const int on = FindKeyword(left, QStringLiteral("on"), semicolon, 0, &onEnd);
        if (on >= 0) {
            const QString object = TrimBlanks(left.mid(onEnd));
            const QString first = Keyword(Word(1, object, kLineBlank));
            static const QStringList kKindWords = {
                QStringLiteral("view"),     QStringLiteral("function"),  QStringLiteral("package"),
                QStringLiteral("generator"), QStringLiteral("sequence"), QStringLiteral("exception"),
                QStringLiteral("domain")};
            granted.kind = gkOther;
            int nameWord = 1;
            if (first == u"table") {
                granted.kind = gkTable;
                nameWord = 2;
            } else if (first == u"procedure") {
                granted.kind = gkProcedure;
                nameWord = 2;
            } else if (kKindWords.contains(first)) {
                nameWord = 2;
            }
            granted.objectName = UnquoteScriptName(Word(nameWord, object, kLineBlank));
            ReadPrivileges(left.left(on), granted);
        } else {
            granted.objectName = UnquoteScriptName(Word(1, TrimBlanks(left), kLineBlank));
        }
        return granted;
    }

    // The privilege words before ON, each with its bracketed column list.
    static void ReadPrivileges(const QString& privText, GrantedObject& granted)
    {
        quint8& privileges = granted.privileges;
        QStringList* columns = &granted.referenceColumns;
        for (const Token& t : Tokenize(privText)) {
            const QString w = TokenText(privText, t);
            if (t.depth > 0) {
                columns->append(UnquoteScriptName(w));
                continue;
            }
            const QString p = Keyword(w);
            if (p == u"select") privileges |= gpSelect;
            else if (p == u"delete") privileges |= gpDelete;
            else if (p == u"insert") privileges |= gpInsert;
            else if (p == u"update") privileges |= gpUpdate, columns = &granted.updateColumns;
            else if (p == u"references" || p == u"reference") privileges |= gpReference, columns = &granted.referenceColumns;
            else if (p == u"execute") privileges |= gpExecute;
            else if (p == u"all") privileges |= gpAll;
        }
    }

    void GrantToEach(const QString& grantees, bool revoke, bool optionFor, quint8 optionBits,
                     const GrantedObject& granted)
    {
        QString rest = grantees;
        while (!TrimBlanks(rest).isEmpty()) {
            const QString one = CopyUpToDelimiter(rest, u',');
            rest = one.size() < rest.size() ? rest.mid(one.size() + 1) : QString();
            const QString w1 = Word(1, one, kLineBlank);
            const QString w2 = Word(2, one, kLineBlank);
            if (w1.isEmpty())
                continue;
            const QString granteeName = UnquoteScriptName(w2.isEmpty() ? w1 : w2);
            if (revoke) {
                // REVOKE GRANT OPTION FOR ... takes only the option away.
                RevokeFrom(granteeName, granted.objectName, optionFor ? quint8(0) : granted.privileges, optionBits,
                           granted.updateColumns, granted.referenceColumns);
                continue;
            }
            GrantUser* user = m_schema.Grants.FindOrAdd(granteeName);
            if (user->GranteeType.isEmpty() && !w2.isEmpty())
                user->GranteeType = w1.toUpper();
            Grant_Rec* grant = user->Objects.Find(granted.objectName);
            if (!grant) {
                grant = user->Objects.Add(granted.objectName);
                grant->ObjectKind = granted.kind;
            }
            grant->Privileges |= granted.privileges | optionBits;
            for (const QString& c : granted.updateColumns)
                AppendName(grant->UpdateColumns, c);
            for (const QString& c : granted.referenceColumns)
                AppendName(grant->ReferenceColumns, c);
        }
    }

    void RevokeFrom(const QString& granteeName, const QString& objectName, quint8 privileges, quint8 optionBits,
                    const QStringList& updateColumns, const QStringList& referenceColumns)
    {
        const int u = m_schema.Grants.IndexOf(granteeName);
        if (u < 0)
            return;
        if (objectName == u"ALL") {  // REVOKE ALL ON ALL FROM grantee
            m_schema.Grants.Delete(u);
            return;
        }
        GrantUser* user = m_schema.Grants.Object(u);
        const int g = user->Objects.IndexOf(objectName);
        if (g < 0)
            return;
        Grant_Rec* grant = user->Objects.Object(g);
        const bool optionOnly = optionBits != 0 && privileges == 0;
        if (optionOnly) {
            grant->Privileges &= quint8(~optionBits);
        } else if (grant->ObjectKind == gkRole) {
            user->Objects.Delete(g);
        } else {
            if (!updateColumns.isEmpty() || !referenceColumns.isEmpty()) {
                // Privileges on some columns only: the privilege goes when its last column goes.
                for (const QString& c : updateColumns)
                    RemoveName(grant->UpdateColumns, c);
                for (const QString& c : referenceColumns)
                    RemoveName(grant->ReferenceColumns, c);
                if (!grant->UpdateColumns.isEmpty())
                    privileges &= quint8(~gpUpdate);
                if (!grant->ReferenceColumns.isEmpty())
                    privileges &= quint8(~gpReference);
            } else {
                if (privileges & gpUpdate)
                    grant->UpdateColumns.clear();
                if (privileges & gpReference)
                    grant->ReferenceColumns.clear();
            }
            grant->Privileges &= quint8(~privileges);
            if ((grant->Privileges & gpAll) == 0)
                user->Objects.Delete(g);
        }
        if (user->Objects.IsEmpty())
            m_schema.Grants.Delete(u);
    }

    TDDLStatementReader m_reader;
    TBaseRecord& m_schema;
    TStatementHead m_head;
    QString m_stmt;      // statement with line breaks, leading comments split off
    QString m_line;      // the same on one line (each CR LF two blanks: positions match m_stmt)
    QString m_raw;       // the statement as read
    QString m_stmtRaw;   // m_stmt with its tabs, for the texts the server stores (same positions)
    QString m_scratch;   // a header cut off by SplitAtAs where only its presence counts
    QString m_comments;  // its leading comments
    int m_constraints = 0;  // constraints read so far
};

}  // namespace

void ParseDDLScript(const QStringList& lines, TBaseRecord& schema, const QString& lineBreak)
{
    TDDLParser(lines, schema, lineBreak).Run();
}

QString CloseLineComment(const QString& text)
{
    bool open = false;
    ScanSql(text, 0, [](int) { return false; }, [&](int begin, int end) {
        open = end == text.size() && text[begin] == u'-';
    });
    return open ? text + QLatin1String("\r\n") : text;
}
