/*
 * Converts between a string list and its one-line comma form. ToCommaText quotes only the items
 * that need it. FromCommaText walks the text once with a single index: it reads each item quoted
 * or bare, then skips blanks and at most one comma.
 */
#include "CommaText.h"

namespace {

bool NeedsQuotes(const QString& item)
{
    // An empty item written bare would be lost at the end of the text: "a," reads back as the
    // single item "a".
    if (item.isEmpty())
        return true;
    for (QChar c : item)
        if (c.unicode() <= u' ' || c == u',' || c == u'"')
            return true;
    return false;
}

bool IsBlank(QChar c) { return c.unicode() <= u' '; }

} // namespace

QString ToCommaText(const QStringList& items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& item : items) {
        if (!NeedsQuotes(item)) {
            parts << item;
            continue;
        }
        QString quoted = item;
        // The item say "x" becomes "say ""x""", which the reader turns back into one quote per
        // pair.
        quoted.replace(u'"', QStringLiteral("\"\""));
        parts << u'"' + quoted + u'"';
    }
    return parts.join(u',');
}

QStringList FromCommaText(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // A doubled quote gives one quote, and a lone quote closes the item. When no
                    // closing quote comes, the item takes the rest of the text.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            // A bare item also ends at a blank, so "a b" reads as two items.
            while (i < n && text[i] != u',' && !IsBlank(text[i]))
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (i < n && IsBlank(text[i]))
            ++i;
        // Only one comma is consumed here. In "a,,b" the second comma starts an empty bare item,
        // which gives three items.
        if (i < n && text[i] == u',') {
            ++i;
            while (i < n && IsBlank(text[i]))
                ++i;
        }
    }
    return items;
}
