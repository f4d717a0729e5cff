/*
 * Turns a stored text into the plain text a QTextDocument gives back for it, and merges a memo's
 * edit into the stored text. Edited maps each shown character to its stored position. It then
 * finds the changed stretch as the part between the longest common beginning and end, and splices
 * only that stretch into the stored text. When no map can be built, the edited text is returned as
 * it is.
 */
#include "sqltools/MemoText.h"

#include <QList>
#include <QTextDocument>
#include <optional>

namespace {

bool IsShownAsLineEnd(QChar c) { return c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029); }

// Per character of the shown text, where it begins in the stored one, and the stored text's length
// at the end; none when the shown text is no character-for-character picture of the stored one.
std::optional<QList<qsizetype>> ShownToStored(const QString& stored, const QString& shown)
{
    QList<qsizetype> at;
    // One entry per shown character plus one for the end position, hence size + 1.
    at.reserve(shown.size() + 1);
    qsizetype i = 0;
    for (const QChar c : shown) {
        if (i >= stored.size())
            return std::nullopt;
        at.append(i);
        const QChar s = stored[i];
        // A CR LF pair shows as one LF and so advances two stored characters: stored "a\r\nb"
        // shown as "a\nb" gives at = {0, 1, 3, 4}.
        if (c == s || (c == u'\n' && IsShownAsLineEnd(s)) || (c == u' ' && s == QChar(0x00A0)))
            i += s == u'\r' && c == u'\n' && i + 1 < stored.size() && stored[i + 1] == u'\n' ? 2 : 1;
        else
            return std::nullopt;
    }
    // Stored characters left over mean the shown text dropped some, so there is no
    // character-for-character map.
    if (i != stored.size())
        return std::nullopt;
    at.append(i);
    return at;
}

QString FirstLineEnd(const QString& stored)
{
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i] == u'\r')
            return i + 1 < stored.size() && stored[i + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
        if (stored[i] == u'\n')
            return QStringLiteral("\n");
    }
    return QStringLiteral("\n");
}

} // namespace

namespace MemoText {

QString Shown(const QString& stored)
{
    QTextDocument document;
    document.setPlainText(stored);
    return document.toPlainText();
}

QString Edited(const QString& stored, const QString& edited)
{
    const QString shown = Shown(stored);
    const auto at = ShownToStored(stored, shown);
    if (!at)
        return edited;
    qsizetype prefix = 0;
    const qsizetype common = qMin(shown.size(), edited.size());
    while (prefix < common && shown[prefix] == edited[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix in either text: shown "ab" and edited "abb" give
    // prefix 2 and suffix 0, so typed is "b".
    while (suffix < common - prefix && shown[shown.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    QString typed = edited.mid(prefix, edited.size() - suffix - prefix);
    // A line break the user typed takes the stored text's first line end, so a CR LF value stays
    // CR LF throughout.
    typed.replace(u'\n', FirstLineEnd(stored));
    // The cut points come from the map, so a CR LF just before or after the change keeps both of
    // its characters.
    return stored.left((*at)[prefix]) + typed + stored.mid((*at)[shown.size() - suffix]);
}

} // namespace MemoText
