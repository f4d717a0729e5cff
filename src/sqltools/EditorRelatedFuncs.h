#pragma once
// Editor helpers shared by every SQL window: applying the code-editor options to an editor and its
// highlighter, following a hyperlink on an object name, and generating the DDL of a named object.
#include <QString>
#include <functional>

struct TOptions;
class TSynEdit;

// Applies a given options record (the options dialog's preview passes its working copy). With a
// TSynKestrinSyn on the editor, its colours change for every editor that shares it.
void ApplyEditorOptionsFrom(TSynEdit* editor, const TOptions& options);
// The same with the program's options.
void ApplyEditorOptions(TSynEdit* editor);

// The hyperlink action of every editor window: opens the table, view or procedure named by the word in
// the registered database (its editor with the option OpenEditorOnHyperclick, otherwise its DDL in a
// preview). Nothing happens for a word that names none of them.
void OpenHyperlinkObject(const QString& word, int dbIndex);

// The explorer registers how it opens an object's editor (kind, stored name, registered index).
void SetOpenObjectEditorHook(std::function<void(int kind, const QString& name, int dbIndex)> hook);
// Opens the object's editor through that hook; without one (no explorer open) says so.
void OpenObjectEditor(int kind, const QString& name, int dbIndex);

// The DDL of one object of the data module's current database, by object kind (image -1) or by the
// explorer's image 68 to 75. Errors of the load (an object that does not exist ...) propagate as
// EIBError; an unknown kind or image gives an empty text.
QString GenerateObjectDDL(int image, int kind, const QString& name);
