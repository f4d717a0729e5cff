/*
 * Helpers shared by the registration and creation dialogs. The file button and Alt+Down in a path
 * field both call BrowseForFile. It starts the file request from the field's current text and
 * writes a name back only when the request is confirmed. A registration is written in two steps:
 * AddRegistration appends the alias to the list, then StoreRegistration fills in the fields and
 * saves the file. Only after that are the object lists told about the new index.
 * CreateDatabaseStatement assembles the statement text and quotes every string through Literal.
 */
#include "shell/DatabaseDialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "model/DBObjects.h"

namespace dbdialogs {

namespace {

// Doubles each single quote and wraps the text in single quotes. For example, O'Neil becomes
// 'O''Neil', and an empty text becomes ''.
QString Literal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

void BrowseForFile(QLineEdit* path, bool mustExist)
{
    TFileNameRequest request;
    request.Title = QStringLiteral("Open");
    request.Filter = QStringLiteral("Interbase Databases (*.gdb)|Firebird Databases (*.fdb)|All Files (*)");
    request.DefaultExt = QStringLiteral("gdb");
    // The request starts from whatever the field holds; when AskFileName returns false the field
    // keeps its text.
    request.FileName = path->text();
    request.MustExist = mustExist;
    if (AskFileName(request))
        path->setText(request.FileName);
}

// Alt+Down in the path field opens the file dialog, as the button does.
class PathKeys : public QObject {
public:
    // The filter is parented to the line edit it watches, so it is deleted together with that
    // field.
    PathKeys(QLineEdit* path, bool mustExist) : QObject(path), m_path(path), m_mustExist(mustExist) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
                BrowseForFile(m_path, m_mustExist);
                // The key press is consumed here, so the line edit never handles Alt+Down itself.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_path;
    bool m_mustExist;
};

} // namespace

QStringList CharsetNames()
{
    return {"ASCII",     "BIG_5",    "CYRL",      "DOS437",      "DOS850",   "DOS852",  "DOS857",
            "DOS860",    "DOS861",   "DOS863",    "DOS865",      "EUCJ_0208", "GB_2312", "ISO8859_1",
            "KSC_5601",  "NEXT",     "NONE",      "OCTETS",      "SJIS_0208", "UNICODE_FSS", "UTF8",
            "WIN1250",   "WIN1251",  "WIN1252",   "WIN1253",     "WIN1254"};
}

void FillCharsets(QComboBox* box)
{
    box->clear();
    box->addItems(CharsetNames());
    // NONE is one of the names just added, so the box always starts on it.
    box->setCurrentText(QStringLiteral("NONE"));
}

void SetupPathField(QLineEdit* path, QToolButton* button, bool mustExist)
{
    QObject::connect(button, &QToolButton::clicked, path, [path, mustExist] { BrowseForFile(path, mustExist); });
    path->installEventFilter(new PathKeys(path, mustExist));
}

void MakeUpperCase(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end. Restoring the old position keeps typing in the
            // middle of the name from jumping to the end.
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

QString StripPathQuotes(const QString& path)
{
    // Only the first character is checked for a quote; the last character is dropped whatever it
    // is.
    if (path.startsWith(QLatin1Char('"')))
        return path.mid(1, path.size() - 2);
    return path;
}

void StoreRegistration(int index, const TRegistration& r)
{
    TDBList* list = DBList();
    list->SetDBPath(index, r.Path);
    list->SetUserName(index, r.UserName);
    list->SetUserPassword(index, r.Password);
    list->SetCharset(index, r.Charset);
    list->SetSQLDialect(index, r.Dialect);
    // The file is written once, after all five fields are set.
    list->Save();
}

int AddRegistration(const TRegistration& r)
{
    const int index = DBList()->Add(r.Alias);
    StoreRegistration(index, r);
    // The object lists learn the new index only after the entry holds its data. Without an object
    // model, only the registry changes.
    if (TDBObjects* objects = DBObjects())
        objects->InsertDatabase(index);
    return index;
}

QString CreateDatabaseStatement(const QString& path, const QString& user, const QString& password,
                                const QString& pageSize, const QString& charset)
{
    QString text = QStringLiteral("CREATE DATABASE ") + Literal(path) + QLatin1Char(' ');
    text += QStringLiteral("USER ") + Literal(user) + QStringLiteral(" PASSWORD ") + Literal(password) +
            QStringLiteral(" \r\n");
    text += QStringLiteral("PAGE_SIZE ") + pageSize + QStringLiteral("\r\n");
    // An empty charset and NONE both leave the clause out. For example, ("a.fdb", "u", "p",
    // "4096", "UTF8") gives CREATE DATABASE 'a.fdb' USER 'u' PASSWORD 'p' CR LF PAGE_SIZE 4096 CR
    // LF DEFAULT CHARACTER SET UTF8 CR LF.
    if (!charset.isEmpty() && charset != QLatin1String("NONE"))
        text += QStringLiteral(" DEFAULT CHARACTER SET ") + charset + QStringLiteral("\r\n");
    return text;
}

} // namespace dbdialogs
