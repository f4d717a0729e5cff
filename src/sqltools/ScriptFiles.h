#pragma once
// What the script executor window keeps of its files, apart from the window: the recent-files list
// (".mru", section "ExecuteScript", keys "File_0" ... "File_9", most recent first) and the text of a
// script file.
//
// The recent-files list is read from the user's configuration folder, or, when the user has none yet,
// from "conf/.mru" beside the executable (an installed program's folder is shared and read-only, so
// nothing is written there); it is always written into the user's folder.
//
// Script files are bytes. A file that is valid UTF-8 is shown as such; any other file is taken as
// Latin-1, which maps each byte to one character and back, so its bytes reach the server and the disk
// unchanged.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TRecentScripts {
public:
    static constexpr int MaxFiles = 10;

    // userFile: the file written (and read when it exists); fallbackFile: read when userFile is missing.
    TRecentScripts(const QString& userFile, const QString& fallbackFile);
    // The program's locations: UserConfigDir()/.mru and <executable folder>/conf/.mru.
    static TRecentScripts ForProgram();

    const QStringList& Files() const { return m_files; }
    // Reads the list (up to ten names, in key order).
    void Load();
    // Puts the file first (moving it when listed) and keeps ten.
    void Add(const QString& fileName);
    // Writes the list; the error's message, or empty when written.
    QString Save() const;

private:
    QString m_userFile;
    QString m_fallbackFile;
    QStringList m_files;
};

struct TScriptText {
    QString Text;
    bool Latin1 = false;   // the bytes were not UTF-8

    static TScriptText FromBytes(const QByteArray& bytes);
    // The text in the file's encoding. A Latin-1 script that gained characters outside Latin-1 is
    // written as UTF-8 rather than losing them.
    static QByteArray ToBytes(const QString& text, bool latin1);
    // True when ToBytes gives the text one byte a character: a file that is no UTF-8, whose bytes are
    // what it holds (not text to be put into the connection's character set).
    static bool KeepsBytes(const QString& text, bool latin1);
};
