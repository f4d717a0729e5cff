#pragma once
// TQueryHistory: the queries that ran in one SQL editor window, oldest first, and the one the editor
// shows. Each entry is one line: its line breaks are stored as the bytes 4 and 3 (EncodeLineBreaks), so
// a history file holds one query per line. An empty new query is the encoded line break alone.
//
// The window hands over its editor text and puts back the text the step gives; the class itself knows
// no widget.
#include <QString>
#include <QStringList>

class TQueryHistory {
public:
    const QStringList& Entries() const { return m_list; }
    int Index() const { return m_index; }
    bool IsEmpty() const { return m_list.isEmpty(); }

    // After a successful run of `editorText`; true when Previous Query becomes available.
    void Add(const QString& editorText);

    // Previous Query: keeps `editorText` in the current entry, then steps back. Returns false when
    // there is nothing before (the editor keeps its text); otherwise `editorText` becomes the earlier
    // query.
    bool Previous(QString& editorText);
    bool CanGoBack() const { return m_index > 0; }
    // Next Query: keeps `editorText` in the current entry, then steps on; at the last entry a
    // non-blank editor starts a new empty query (editorText emptied). False when nothing changed.
    bool Next(QString& editorText);

    // Writes one entry per line; raises TFileError (with the system's message) when it cannot.
    void SaveToFile(const QString& fileName) const;
    // Replaces the list with the file's lines and a new empty query after them; the list stays as it
    // was when the file cannot be read.
    void LoadFromFile(const QString& fileName);

    static bool IsBlank(const QString& entry);

private:
    QStringList m_list;
    int m_index = 0;
};
