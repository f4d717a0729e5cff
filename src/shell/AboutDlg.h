#pragma once
// TAboutDlg: the program's picture, name and build; nothing else.
#include <QDialog>

namespace Ui { class TAboutDlg; }

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);
    ~TAboutDlg() override;

private:
    Ui::TAboutDlg* ui;
};
