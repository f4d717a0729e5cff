// Taking stored procedure and trigger sources apart into local declarations and body.
//
// The sources are read with a small lexer, so that "begin", "end" and ";" inside strings, quoted
// names and comments never count, and so that the Firebird 3 forms (initial values, cursors,
// sub-routines with their own begin ... end) are recognised: the outer begin is the last begin at the
// top level of the text, not the first one.
#include <QSet>

#include "core/SQLUtils.h"
#include "model/ModelSupport.h"
#include "model/SQLObject.h"

using namespace model;

namespace {

struct Tok {
    enum Kind { Word, Quoted, String, Comment, Punct };
    Kind kind;
    int start;
    int end;       // one past the last character
    QString lower; // words: lower case; punctuation: the character
};

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

QList<Tok> Lex(const QString& t, int from = 0, int to = -1)
{
    if (to < 0)
        to = t.size();
    QList<Tok> out;
    // One token per few characters: reserved at once, a long source does not regrow the list again and
    // again (each regrowth copies every token).
    out.reserve((to - from) / 4 + 16);
    int i = from;
    while (i < to) {
        const QChar c = t[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int s = i;
        if (c == '/' && i + 1 < to && t[i + 1] == '*') {
            const int e = t.indexOf("*/", i + 2);
            i = (e < 0 || e + 2 > to) ? to : e + 2;
            out.append({Tok::Comment, s, i, QString()});
        } else if (c == '-' && i + 1 < to && t[i + 1] == '-') {
            while (i < to && t[i] != '\n' && t[i] != '\r')
                ++i;
            out.append({Tok::Comment, s, i, QString()});
        } else if (c == '\'' || c == '"') {
            ++i;
            while (i < to) {
                if (t[i] == c) {
                    if (i + 1 < to && t[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append({c == '"' ? Tok::Quoted : Tok::String, s, i, QString()});
        } else if (IsWordChar(c)) {
            while (i < to && IsWordChar(t[i]))
                ++i;
            out.append({Tok::Word, s, i, t.mid(s, i - s).toLower()});
        } else {
            ++i;
            out.append({Tok::Punct, s, i, QString(c)});
        }
    }
    return out;
}

bool IsWord(const Tok& k, const char* w) { return k.kind == Tok::Word && k.lower == QLatin1String(w); }

// Words that never belong to the plain "declare variable name type [character set cs]" form.
const QSet<QString>& NonPlainWords()
{
    static const QSet<QString> words{"default", "not", "null", "collate", "cursor", "for", "of",
                                     "type", "scroll", "procedure", "function", "returns", "as",
                                     "begin", "end", "external", "engine", "deterministic"};
    return words;
}

QString UnquoteName(const QString& s)
{
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"'))
        return s.mid(1, s.size() - 2).replace("\"\"", "\"");
    return s;
}

// Control characters and line breaks inside a declaration's type become blanks.
QString Flatten(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return r.trimmed();
}

// One declaration's tokens without its comments and final ";", and the text of those comments (its
// description).
struct DeclarationParts {
    const QString& text;
    QList<Tok> code;
    QString description;

    // The declaration's text from code token `from` to code token `to`, both included.
    QString Text(int from, int to) const { return text.mid(code[from].start, code[to].end - code[from].start); }
};

DeclarationParts SplitDeclaration(const QString& chunkText)
{
    DeclarationParts parts{chunkText, {}, {}};
    QString comments;
    for (const Tok& k : Lex(chunkText)) {
        if (k.kind == Tok::Comment) {
            const QString c = chunkText.mid(k.start, k.end - k.start);
            if (c.startsWith("/*"))
                comments += c.mid(2, c.endsWith("*/") && c.size() >= 4 ? c.size() - 4 : c.size() - 2);
            else
                comments += c.mid(2);
        } else {
            parts.code.append(k);
        }
    }
    if (!parts.code.isEmpty() && parts.code.last().kind == Tok::Punct && parts.code.last().lower == ";")
        parts.code.removeLast();
    parts.description = comments.trimmed().left(1024);
    return parts;
}

// The plain form, "declare variable <name> <type words> [character set <cs>]", added with its type
// and character set; false when the declaration has another form or a type the record cannot hold.
bool AddPlainDeclaration(const DeclarationParts& d, TSQLParamList& locals)
{
    const QList<Tok>& code = d.code;
    if (!(code.size() >= 4 && IsWord(code[0], "declare") && IsWord(code[1], "variable")
          && (code[2].kind == Tok::Word || code[2].kind == Tok::Quoted)))
        return false;
    int charsetAt = -1;
    for (int i = 3; i < code.size(); ++i) {
        const Tok& k = code[i];
        if (k.kind == Tok::Word) {
            if (NonPlainWords().contains(k.lower))
                return false;
            if (k.lower == "character" && charsetAt < 0)
                charsetAt = i;
        } else if (k.kind != Tok::Punct || (k.lower != "(" && k.lower != ")" && k.lower != ",")) {
            return false;
        }
    }
    if (charsetAt >= 0 && !(charsetAt == code.size() - 3 && IsWord(code[charsetAt + 1], "set") && charsetAt > 3))
        return false;
    const QString type = Flatten(d.Text(3, charsetAt >= 0 ? charsetAt - 1 : code.size() - 1));
    // A type that the record cannot hold whole is kept as written instead.
    if (type.size() > 31 || code[2].end - code[2].start > 33)
        return false;
    TSQLParam* p = locals[locals.AddParam(UnquoteName(d.Text(2, 2)), type, -1)];
    if (charsetAt >= 0)
        p->Charset = d.Text(charsetAt + 2, charsetAt + 2).trimmed().left(31);
    p->Description = d.description;
    return true;
}

// Any other declaration keeps its text exactly; name and type are filled as well as they can be, for
// the lists that show them.
void AddKeptDeclaration(const DeclarationParts& d, TSQLParamList& locals)
{
    const QList<Tok>& code = d.code;
    int at = IsWord(code[0], "declare") ? 1 : 0;
    QString kindText;
    if (at < code.size() && (IsWord(code[at], "variable")))
        ++at;
    else if (at < code.size() && (IsWord(code[at], "procedure") || IsWord(code[at], "function"))) {
        kindText = code[at].lower.toUpper();
        ++at;
    }
    QString name;
    if (at < code.size() && (code[at].kind == Tok::Word || code[at].kind == Tok::Quoted)) {
        name = UnquoteName(d.Text(at, at));
        ++at;
    }
    if (kindText.isEmpty() && at < code.size() && (IsWord(code[at], "cursor") || IsWord(code[at], "scroll")))
        kindText = "CURSOR";
    if (kindText.isEmpty() && at < code.size()) {
        int last = at;
        while (last + 1 < code.size()) {
            const Tok& k = code[last + 1];
            if ((k.kind == Tok::Word && (k.lower == "not" || k.lower == "default" || k.lower == "collate"
                                         || k.lower == "character"))
                || (k.kind == Tok::Punct && k.lower == "="))
                break;
            ++last;
        }
        kindText = Flatten(d.Text(at, last));
    }
    TSQLParam* p = locals[locals.AddParam(name, kindText, -1)];
    p->Description = d.description;
    p->Declaration = d.text.trimmed();
}

void AddDeclaration(const QString& chunkText, TSQLParamList& locals)
{
    const DeclarationParts d = SplitDeclaration(chunkText);
    if (d.code.isEmpty())
        return;
    if (!AddPlainDeclaration(d, locals))
        AddKeptDeclaration(d, locals);
}

} // namespace

int model::FindKeyword(const QString& text, const QString& word)
{
    const QString w = word.toLower();
    for (const Tok& k : Lex(text))
        if (k.kind == Tok::Word && k.lower == w)
            return k.start;
    return -1;
}

namespace {

// The source from its first line that is not blank, each line ended by '\n'; empty when all are blank.
QString SourceFromFirstLine(const QString& Text)
{
    QStringList lines = SplitLines(Text);
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    QString t;
    for (const QString& l : lines)
        t += l + '\n';
    return t;
}

// Token indices of the outer begin and its end, and of the first "as" before it (-1 where absent).
struct OuterBlock {
    int begin = -1;
    int end = -1;
    int firstAs = -1;
};

// The outer begin: the last begin at the top level, with its matching end.
OuterBlock FindOuterBlock(const QList<Tok>& toks)
{
    int depth = 0, outerBegin = -1, outerEnd = -1, firstAs = -1;
    for (int i = 0; i < toks.size(); ++i) {
        const Tok& k = toks[i];
        if (k.kind != Tok::Word)
            continue;
        if (k.lower == "begin") {
            if (depth == 0) {
                outerBegin = i;
                outerEnd = -1;
            }
            ++depth;
        } else if (k.lower == "case") {
            ++depth;
        } else if (k.lower == "end") {
            if (depth > 0 && --depth == 0 && outerBegin >= 0 && outerEnd < 0)
                outerEnd = i;
        } else if (k.lower == "as" && depth == 0 && firstAs < 0 && outerBegin < 0) {
            firstAs = i;
        }
    }
    return {outerBegin, outerEnd, firstAs};
}

// The end offset of the declaration whose first token is head[i], or -1 when none ends; `j` is left
// on its last token.
int DeclarationEnd(const QList<Tok>& head, int i, int& j)
{
    j = i;
    while (j < head.size() && head[j].kind == Tok::Comment)
        ++j;
    const bool sub = j + 1 < head.size() && IsWord(head[j], "declare")
                     && (IsWord(head[j + 1], "procedure") || IsWord(head[j + 1], "function"));
    bool seenAs = false;
    int paren = 0, blocks = 0, chunkEnd = -1;
    for (; j < head.size(); ++j) {
        const Tok& k = head[j];
        if (k.kind == Tok::Punct) {
            if (k.lower == "(")
                ++paren;
            else if (k.lower == ")")
                --paren;
            else if (k.lower == ";" && paren == 0 && blocks == 0 && !(sub && seenAs)) {
                chunkEnd = k.end;
                break;
            }
        } else if (k.kind == Tok::Word) {
            if (k.lower == "begin" || k.lower == "case")
                ++blocks;
            else if (k.lower == "end" && blocks > 0) {
                if (--blocks == 0 && sub && seenAs) {
                    chunkEnd = k.end;
                    if (j + 1 < head.size() && head[j + 1].kind == Tok::Punct && head[j + 1].lower == ";")
                        chunkEnd = head[++j].end;
                    break;
                }
            } else if (sub && k.lower == "as" && paren == 0 && blocks == 0)
                seenAs = true;
        }
    }
    return chunkEnd;
}

// Declarations: each ends at its ";" at the top level; a sub-routine with a body ends after the
// end of that body.
void AddDeclarations(const QString& t, int headerStart, int headerEnd, TSQLParamList& Locals)
{
    const QList<Tok> head = Lex(t, headerStart, headerEnd);
    int chunkStart = headerStart;
    int i = 0;
    while (i < head.size()) {
        int j = i;
        const int chunkEnd = DeclarationEnd(head, i, j);
        if (chunkEnd < 0) {
            // What follows the last declaration: comments alone are dropped; code is kept as written.
            bool code = false;
            for (int k = i; k < head.size(); ++k)
                code = code || head[k].kind != Tok::Comment;
            if (code)
                AddDeclaration(t.mid(chunkStart, headerEnd - chunkStart), Locals);
            break;
        }
        AddDeclaration(t.mid(chunkStart, chunkEnd - chunkStart), Locals);
        chunkStart = chunkEnd;
        i = j + 1;
    }
}

// Body: between the outer begin and its end.
QString OuterBlockText(const QString& t, const QList<Tok>& toks, const OuterBlock& outer)
{
    QString b;
    if (outer.begin >= 0) {
        const int from = toks[outer.begin].end;
        b = outer.end >= 0 ? t.mid(from, toks[outer.end].start - from) : t.mid(from);
        if (outer.end < 0) {
            // No matching end: drop the last word, as the text would normally end with "end".
            int e = b.size();
            auto delim = [](QChar c) { return QString("\t\n\r *+-/:;<=>").contains(c); };
            while (e > 0 && delim(b[e - 1]))
                --e;
            while (e > 0 && !delim(b[e - 1]))
                --e;
            b = b.left(e);
        }
    }
    return b;
}

// The body without the line break after "begin", the one before "end" and the blank lines at its end.
QString TrimmedBody(QString b)
{
    int lead = 0;
    while (lead < b.size() && b[lead] == ' ')
        ++lead;
    if (b.size() - lead > 2 && (b[lead] == '\r' || b[lead] == '\n')) {
        int cut = lead + 1;
        if (b[lead] == '\r' && cut < b.size() && b[cut] == '\n')
            ++cut;
        b = b.mid(cut);
    }
    if (b.size() > 2 && b.endsWith('\n')) {
        b.chop(1);
        if (b.endsWith('\r'))
            b.chop(1);
    }
    QStringList bodyLines = SplitLines(b);
    while (!bodyLines.isEmpty() && bodyLines.last().trimmed().isEmpty())
        bodyLines.removeLast();
    QString body;
    for (const QString& l : bodyLines)
        body += l + '\n';
    return body;
}

} // namespace

bool SplitRoutineSource(const QString& Text, TSQLParamList& Locals, QString& Body, bool TriggerRules)
{
    const QString t = SourceFromFirstLine(Text);
    if (t.isEmpty())
        return false;

    const QList<Tok> toks = Lex(t);
    const OuterBlock outer = FindOuterBlock(toks);

    Locals.Clear();
    int headerStart = 0;
    if (TriggerRules && outer.firstAs >= 0)
        headerStart = toks[outer.firstAs].end;
    const int headerEnd = outer.begin >= 0 ? toks[outer.begin].start : t.size();
    AddDeclarations(t, headerStart, headerEnd, Locals);

    Body = TrimmedBody(OuterBlockText(t, toks, outer));
    return true;
}

QString RoutineParamName(const QString& Name, const QString& Body)
{
    if (SQLDialect() != 3)
        return Name;
    if (!IsPlainIdentifier(Name))
        return Q(Name);
    // A keyword (ORDER, USER) is refused bare as a parameter or variable name.
    if (IsQuotingKeyword(Name.toUpper()))
        return Q(Name);
    if (Name != Name.toUpper() && Body.contains('"' + Name + '"'))
        return Q(Name);
    return Name;
}

QString LocalDeclarationsText(const TSQLParamList& Locals, const QString& BodyForQuoting)
{
    QString text;
    for (const TSQLParam* p : Locals) {
        if (!p->Declaration.isEmpty()) {
            text += p->Declaration + "\r\n";
            continue;
        }
        if (p->ParameterName.isEmpty())
            continue;
        text += "     declare variable " + RoutineParamName(p->ParameterName, BodyForQuoting) + " " + p->DataType;
        if (!p->Charset.isEmpty() && p->Charset != "NONE")
            text += " character set " + p->Charset;
        if (!p->Description.isEmpty()) {
            QString d = p->Description;
            d.remove("\r\n");
            text += "   " + SQLComment("/*", d, " */");
        }
        text += ";\r\n";
    }
    if (text.endsWith("\r\n"))
        text.chop(2);
    return text;
}
