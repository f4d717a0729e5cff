#pragma once
// TDataLossDialog: the comparer's warning before its result is shown, "These statements of the
// script lose data:" with the statements in a list that scrolls, in a message box that fits the screen,
// so that its OK button stays on screen however many statements there are (a table dropped per line
// can make thousands).
#include <QStringList>

#include "core/gui/MessageBox.h"

class TDataLossDialog : public TMessageBox {
    Q_OBJECT
public:
    TDataLossDialog(const QStringList& statements, QWidget* parent = nullptr);

    QPlainTextEdit* List() const { return DetailsArea(); }
    QPushButton* OkButton() const { return Button(mbOK); }
};
