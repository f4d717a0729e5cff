/*
 * Turns a procedure's input variables into editable rows and back. Build fills the rows from one
 * section of the initial-values file, the window edits them, Take copies them into the variables
 * before a session, and Save writes them back. Take and Save both convert through ValueOf, so a
 * date or time text that does not read stops either one. Date-like values are kept as day numbers,
 * split into a date and a tick count for the editors and joined again from them.
 */
#include "DebugInitValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "DebugVars.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "platform/clx/IniFiles.h"

namespace {

const QString kNull = QStringLiteral("null");
const QString kFileName = QStringLiteral(".kestrin_debugs");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// The time a time editor shows when nothing is saved: noon, in the server's ticks.
const qint64 kNoon = 12 * 3600 * kTicksPerSecond;

}  // namespace

// In dialect 1 "date" gets a date and a time editor, while "timestamp" and "time" fall through to
// Number there, as does any type not named here.
TInitEditor InitEditorFor(const QString& varType, int dialect)
{
    const QString t = varType.trimmed().toLower();
    if (IsCharType(t))
        return TInitEditor::Text;
    if (t == QLatin1String("date"))
        return dialect == 3 ? TInitEditor::Date : TInitEditor::DateTime;
    if (dialect == 3 && t == QLatin1String("timestamp"))
        return TInitEditor::DateTime;
    if (dialect == 3 && t == QLatin1String("time"))
        return TInitEditor::Time;
    return TInitEditor::Number;
}

QString DateEditText(const QDate& date) { return date.toString(kDateFormat); }
QString TimeEditText(qint64 ticks) { return TicksText(ticks); }

std::optional<QDate> ReadDateText(const QString& text)
{
    const QString t = text.trimmed();
    // Formats are tried in order and the first that reads wins; slashed texts are read day first.
    // A one-digit day or month fails the two-digit first format and is read by "d.M.yyyy".
    for (const QString& f : {kDateFormat, QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd"),
                             QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")}) {
        const QDate d = QDate::fromString(t, f);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<qint64> ReadTimeText(const QString& text) { return ReadTimeOfDay(text); }

QString CheckDateText(const QString& text)
{
    return ReadDateText(text) ? QString() : text + QStringLiteral(" not a valid date");
}

QString CheckTimeText(const QString& text)
{
    return ReadTimeText(text) ? QString() : text + QStringLiteral(" not a valid time");
}

bool NumberEditAccepts(const QString& resultingText)
{
    // Anchored, so the whole text must fit: "", "-", "12." and ",5" pass as starts of a number,
    // while "1.2.3", "+1" and "1e5" do not.
    static const QRegularExpression number(QStringLiteral("^-?\\d*([.,]\\d*)?$"));
    return number.match(resultingText).hasMatch();
}

QString TDebugInitValues::UserFileName() { return QDir(UserConfigDir()).filePath(kFileName); }

QString TDebugInitValues::ReadFileName()
{
    const QString user = UserFileName();
    if (QFileInfo::exists(user))
        return user;
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("conf/") + kFileName);
    return QFileInfo::exists(shipped) ? shipped : user;
}

QString TDebugInitValues::SectionName(const QString& alias, const QString& procedureName)
{
    // Only the procedure name is lower-cased: alias "Main" and procedure "MyProc" give
    // "Main\myproc".
    return alias + QLatin1Char('\\') + procedureName.toLower();
}

void TDebugInitValues::Build(const TInOutVar& vars, int dialect, const QString& alias, const QString& procedureName)
{
    const TMemIniFile file(ReadFileName());
    Build(vars, dialect, file, SectionName(alias, procedureName));
}

void TDebugInitValues::Build(const TInOutVar& vars, int dialect, const TMemIniFile& file, const QString& section)
{
    // Both lists start empty, so a second Build replaces the rows instead of adding to them.
    Rows.clear();
    LoadErrors.clear();
    for (const TSQLVar& v : vars) {
        if (v.Kind != vkInput)
            continue;
        TInitRow row;
        row.Name = v.Name;
        row.VarType = v.VarType;
        row.Editor = InitEditorFor(v.VarType, dialect);
        // A date-like row keeps these defaults, today and noon, when nothing readable is saved for
        // it.
        row.DateText = DateEditText(QDate::currentDate());
        row.TimeText = TimeEditText(kNoon);
        // A missing key reads as "null", and the comparison ignores case, so a saved "NULL" also
        // gives a NULL row.
        const QString saved = file.ReadString(section, v.Name, kNull);
        row.IsNull = saved.compare(kNull, Qt::CaseInsensitive) == 0;
        if (!row.IsNull && !saved.isEmpty()) {
            switch (row.Editor) {
            case TInitEditor::Text: row.Text = DecodeLineBreaks(saved); break;
            case TInitEditor::Number: row.Text = saved; break;
            default:
                try {
                    // Every date-like editor fills both texts from the day number. On a conversion
                    // error the defaults stay and the message goes to LoadErrors.
                    const TDayParts parts = SplitDays(ValueToDays(saved));
                    row.DateText = DateEditText(parts.Date);
                    row.TimeText = TimeEditText(parts.Ticks);
                } catch (const EDebugConvertError& e) {
                    LoadErrors << e.Message();
                }
            }
        }
        // A NULL text row shows an empty memo instead of the "0" default; NULL number rows keep
        // "0".
        if (row.Editor == TInitEditor::Text && row.IsNull)
            row.Text.clear();
        Rows << row;
    }
}

QString TDebugInitValues::ValueOf(const TInitRow& row) const
{
    if (row.Editor == TInitEditor::Text || row.Editor == TInitEditor::Number)
        return row.Text;
    // A Time row has no date editor, so its date part stays 1899-12-30; a Date row keeps ticks 0,
    // midnight.
    QDate date(1899, 12, 30);
    qint64 ticks = 0;
    if (row.Editor != TInitEditor::Time) {
        const auto d = ReadDateText(row.DateText);
        if (!d)
            throw EDebugConvertError(row.DateText + QStringLiteral(" not a valid date"));
        date = *d;
    }
    if (row.Editor != TInitEditor::Date) {
        const auto t = ReadTimeText(row.TimeText);
        if (!t)
            throw EDebugConvertError(row.TimeText + QStringLiteral(" not a valid time"));
        ticks = *t;
    }
    return DaysText(JoinDays(date, ticks));
}

bool TDebugInitValues::Take(TInOutVar& vars) const
{
    for (TSQLVar& v : vars)
        v.IsNull = true;
    for (const TInitRow& row : Rows) {
        // A row whose name has no variable in the list is skipped, and a variable with no row
        // stays NULL.
        TSQLVar* v = vars.Lookup(row.Name);
        // A NULL row's editor text means nothing, readable or not.
        if (!v || row.IsNull)
            continue;
        try {
            const QString value = ValueOf(row);
            v->Value = value;
            v->IsNull = false;
        } catch (const EDebugConvertError&) {
            // Returns at the first bad row: variables of rows already taken keep their values,
            // those of later rows stay NULL.
            MessageDlg(QStringLiteral("Error input data for variable ") + row.Name, TMsgDlgType::Error, mbOK);
            v->IsNull = true;
            return false;
        }
    }
    return true;
}

void TDebugInitValues::Save(const QString& alias, const QString& procedureName) const
{
    TMemIniFile file(ReadFileName());
    // The content read, possibly the shipped file's, is given the user's file name, so the update
    // below writes into the user's configuration folder.
    file.Rename(UserFileName(), false);
    Save(file, SectionName(alias, procedureName));
}

void TDebugInitValues::Save(TMemIniFile& file, const QString& section) const
{
    for (const TInitRow& row : Rows) {
        QString value = kNull;
        if (!row.IsNull) {
            // ValueOf can raise here; rows written before it then stay only in memory, since
            // UpdateFile is never reached.
            value = ValueOf(row);
            if (row.Editor == TInitEditor::Text)
                value = EncodeLineBreaks(value);
        }
        file.WriteString(section, row.Name, value);
    }
    // Creates the configuration folder when it does not exist yet, so that the first save can
    // write the file.
    QDir().mkpath(QFileInfo(file.FileName()).absolutePath());
    file.UpdateFile();
}
