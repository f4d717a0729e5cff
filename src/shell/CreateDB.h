#pragma once
// TCreateDB ("Create Database"): creates a database with a CREATE DATABASE statement and registers it.
// The creating connection speaks the chosen dialect, which the new database takes as its own. A failure
// (server unreachable, file exists, wrong password, alias refused) is shown and the dialog stays open
// with nothing registered.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Ui { class TCreateDB; }

class TCreateDB : public QDialog {
    Q_OBJECT
public:
    explicit TCreateDB(QWidget* parent = nullptr);
    ~TCreateDB() override;

    QLineEdit* DBName() const;
    QLineEdit* DBPath() const;
    QComboBox* Pagesize() const;
    QComboBox* CharSet() const;
    QSpinBox* SQLDialect() const;
    QLineEdit* UserName() const;
    QLineEdit* Passwd() const;
    QPushButton* OkBtn() const;
    // The registered index of the created database (-1 before).
    int NewIndex() const { return m_newIndex; }
    QString NewAlias() const { return m_newAlias; }

    bool OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TCreateDB* ui;
    int m_newIndex = -1;
    QString m_newAlias;
};
