#pragma once
// What the registration and creation dialogs share: the character-set list, the path field with its
// file button (and Alt+Down), the upper-case user name, the registration of an entry, and the text of
// a CREATE DATABASE statement.
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QToolButton;
class QWidget;

namespace dbdialogs {

// ASCII ... UNICODE_FSS, UTF8, WIN1250 ... WIN1254 (UTF8 after UNICODE_FSS, so that UTF8 databases can
// be made and registered).
QStringList CharsetNames();
void FillCharsets(QComboBox* box);
// The file button and Alt+Down in the path field ask for a file, starting from the field's text.
void SetupPathField(QLineEdit* path, QToolButton* button, bool mustExist);
// Letters typed into the field become upper case.
void MakeUpperCase(QLineEdit* edit);
// A path typed within double quotes loses its first and last characters.
QString StripPathQuotes(const QString& path);

struct TRegistration {
    QString Alias;
    QString Path;
    QString UserName;
    QString Password;   // empty: none stored
    QString Charset;
    int Dialect = 3;
};
// Stores the fields of a registration at `index` and writes the registry file.
void StoreRegistration(int index, const TRegistration& r);
// Adds the entry at the end of the registry, stores it, writes the file and makes room for it in the
// object lists; returns its registered index. The alias must have passed TDBList::CheckAlias.
int AddRegistration(const TRegistration& r);

// "CREATE DATABASE 'path' USER 'u' PASSWORD 'p' " CR LF "PAGE_SIZE n" CR LF [" DEFAULT CHARACTER SET cs" CR LF],
// every literal with its single quotes doubled. NONE writes no default character set.
QString CreateDatabaseStatement(const QString& path, const QString& user, const QString& password,
                                const QString& pageSize, const QString& charset);

} // namespace dbdialogs
