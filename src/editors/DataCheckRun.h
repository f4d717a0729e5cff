#pragma once
// The data checks of a table compile read every row of the changed table and of the tables that
// reference it, which takes a while on large tables. They run on a thread of their own, on an
// attachment of its own, while the window goes on being drawn; a box says what is read and its Stop
// breaks the reading off.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Runs Work (checks of TTableDataCheck) on a worker thread and waits for it with the window alive,
// behind a modal box with Stop. Returns what Work returns; what it raises is raised here. Stop raises
// EMessageError ("The check of the data was stopped.").
QStringList RunDataCheck(QWidget* Parent, const QString& Table, const std::function<QStringList()>& Work);
