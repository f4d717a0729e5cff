/*
 * Builds a hash from the upper-case keyword to its preferred spelling and rewrites words of text
 * through it. The hash is loaded by the first Acquire, from the keywords file or else from a
 * highlighter keyword list, and emptied by the last Release. While the hash is empty, both case
 * functions return their input unchanged.
 */
#include "Keywords.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include "DataM.h"

TKeywords& Keywords()
{
    // Function-local static, created on the first call.
    static TKeywords keywords;
    return keywords;
}

QString TKeywords::FileName() const
{
    if (!m_fileName.isEmpty())
        return m_fileName;
    return QCoreApplication::applicationDirPath() + QLatin1String("/conf/keywords.dat");
}

void TKeywords::Fill(const QStringList& words)
{
    // Rebuilds from scratch and skips blank lines. Given "select" then "SELECT", the key SELECT
    // keeps "select".
    m_spelling.clear();
    for (const QString& w : words) {
        const QString word = w.trimmed();
        if (word.isEmpty())
            continue;
        // The first spelling of a word wins, as the first of equal entries of a sorted list would.
        const QString key = word.toUpper();
        if (!m_spelling.contains(key))
            m_spelling.insert(key, word);
    }
}

void TKeywords::Acquire()
{
    // Only the call that takes the count from 0 to 1 loads; later calls just count.
    if (m_usage++ > 0)
        return;
    QFile file(FileName());
    if (file.exists() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Fill(QString::fromUtf8(file.readAll()).split(u'\n'));
        return;
    }
    // Uses the data module's current list when a data module exists, else the Firebird 1.0 list.
    // Splitting on runs of CR and LF avoids empty entries between the two.
    const QString highlighter = DM() ? DM()->SyntaxKeywords()
                                     : GetServerKeywords(skFirebird10);
    Fill(highlighter.split(QRegularExpression(QStringLiteral("[\r\n]+"))));
}

void TKeywords::Release()
{
    // A Release without a matching Acquire is ignored, so the count never goes below zero.
    if (m_usage == 0)
        return;
    if (--m_usage == 0)
        m_spelling.clear();
}

QString TKeywords::KeywordCase(const QString& word) const
{
    if (m_spelling.isEmpty())
        return word;
    return m_spelling.value(word.toUpper(), word);
}

namespace {
// The range from "(" to "/" covers ( ) * + , - . and /.
bool IsDelimiter(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || (u >= u'(' && u <= u'/') || u == u'=' ||
           u == u'[' || u == u'\\';
}
} // namespace

QString TKeywords::KeywordCaseText(const QString& text) const
{
    if (m_spelling.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    // Delimiters are copied one at a time, and each run of other characters is one word. In
    // "select a.id from t;" the words are select, a, id, from and "t;", because ";" is not a
    // delimiter.
    while (i < text.size()) {
        if (IsDelimiter(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && !IsDelimiter(text[j]))
            ++j;
        out += KeywordCase(text.mid(i, j - i));
        i = j;
    }
    return out;
}
