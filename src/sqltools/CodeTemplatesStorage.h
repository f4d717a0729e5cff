#pragma once
// Keyboard templates: named snippets that an SQL editor expands when the user types a template's name
// and presses the template key (option TemplateShortcut of CodeEditor, Space by default).
//
// TCodeTemplatesStorage holds the templates in order, each with its expansion and its active flag. The
// expansion is kept encoded: every line break becomes the character of code 5, so that it fits on one
// line of the templates file. The file is "keyboardtemplates" in the configuration folder, an INI file:
//     [General]
//     TemplatesList=sf,"my tpl"          the names in order, as comma text
//     [sf]
//     Expansion=select | from           encoded
//     Active=1                           missing means active
// It is read from ConfigDir() and always written into the user's own folder (UserConfigDir()).
//
// The process has one store, CodeTemplates(): main() creates and loads it at start and saves it at the
// end; the Keyboard Templates dialog edits a copy and assigns it back. FillAutoComplete() gives an
// editor window's auto-completion component the active templates of that store.
#include <QList>
#include <QString>
#include <memory>

class TMemIniFile;
class TSynAutoComplete;

class TCodeTemplatesStorage {
public:
    static constexpr QChar LineBreakCode = QChar(5);
    static constexpr const char* FileName = "keyboardtemplates";

    TCodeTemplatesStorage();
    ~TCodeTemplatesStorage();
    TCodeTemplatesStorage(const TCodeTemplatesStorage& other);
    TCodeTemplatesStorage& operator=(const TCodeTemplatesStorage& other);

    // Appends an active template. The expansion is encoded unless it already holds the code-5 character.
    void Add(const QString& name, const QString& expansion);
    // Copies every template with its flag (the file object stays this store's own).
    void Assign(const TCodeTemplatesStorage& other);
    void Delete(int index);
    // Removes the first template of that name (letter case ignored); nothing when there is none.
    void DeleteByName(const QString& name);
    void Clear();

    int Count() const { return int(m_entries.size()); }
    QString Names(int index) const { return m_entries.at(index).name; }
    void SetName(int index, const QString& name) { m_entries[index].name = name; }
    // The index of the template of that name (letter case ignored, as the file's sections are); -1.
    int IndexOfName(const QString& name) const;
    bool Active(int index) const { return m_entries.at(index).active; }
    void SetActive(int index, bool active) { m_entries[index].active = active; }
    // The expansion with CR LF line breaks.
    QString Expansion(int index) const;
    // Stores the text encoded (CR LF, LF and CR each become one code-5 character).
    void SetExpansion(int index, const QString& text);
    // The expansion as stored, line breaks as code 5.
    QString EncodedExpansion(int index) const { return m_entries.at(index).encoded; }

    // Why a name cannot be given to a template, or empty when it can. exceptIndex is the template
    // being renamed (its own name in another letter case is allowed). A name must not be blank, must not
    // hold "=", "[", "]" or a line break (they break the file's sections and keys), and must not be the
    // name of another template in any letter case (the file's sections ignore case, so two such
    // templates would merge on saving and one would be lost).
    QString NameError(const QString& name, int exceptIndex = -1) const;

    // Replaces the templates with those of the file in ConfigDir(); a missing file gives none.
    void LoadFromFile();
    // Writes the templates into the user's file. Raises EIniFileError when it cannot be written.
    void SaveToFile();
    // The same, for an explicit file (tests, and the two above).
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName);

    // Fills the component's list with the active templates that have a name (a name line followed by
    // its body lines, each with "=" in front) and sets its shortcut from the options.
    void FillAutoComplete(TSynAutoComplete& component) const;

    static QString Encode(const QString& text);
    static QString Decode(const QString& encoded);

private:
    struct Entry {
        QString name;
        QString encoded;
        bool active = true;
    };
    QList<Entry> m_entries;
    std::unique_ptr<TMemIniFile> m_ini;   // the file object, kept from loading until the store goes
};

// The process's store; nullptr before CreateCodeTemplates() and after DestroyCodeTemplates().
TCodeTemplatesStorage* CodeTemplates();
// Creates the process's store and loads it from the templates file (a broken file gives no templates).
void CreateCodeTemplates();
// Saves (when save is true) and frees the process's store. Raises EIniFileError when the file cannot
// be written; the store is freed all the same.
void DestroyCodeTemplates(bool save = true);

// The process's templates into an editor's auto-completion component: its list is emptied when there
// is no store. Editor windows call it when they open and again on the options-changed event (2100).
void FillAutoComplete(TSynAutoComplete& component);
