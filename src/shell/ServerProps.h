#pragma once
// TServerProps ("Server Properties"): a server's version, implementation and attached databases,
// read through the data module's server-properties service.
// TServerLog ("ServerLog"): the server's log file through the data module's log service.
#include "windowbase/BaseMDIForm.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;
class TServerSelect;

class TServerProps : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TServerProps(QWidget* parent = nullptr);
    void GetServerPropsExecute();

    QAction* GetServerProps;
    TServerSelect* Frame;
    QLineEdit* NoDB;
    QLineEdit* NoA;
    QPlainTextEdit* DBlistMemo;
    QLineEdit* SVersion;
    QLineEdit* SImplem;
};

class TServerLog : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TServerLog(QWidget* parent = nullptr);
    void GetServerLogExecute();

    QAction* GetServerLog;
    TServerSelect* Frame;
    QPlainTextEdit* Log;

protected:
    void FormShow() override;
};
