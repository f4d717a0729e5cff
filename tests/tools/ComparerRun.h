#pragma once
// Runs one comparison on TCompareThread as the comparer dialog does, without the dialog: the hooks
// connect through the registry and answer the stop question from a list.
#include <QObject>
#include <QQueue>
#include <gtest/gtest.h>

#include "core/DBList.h"
#include "core/Keywords.h"
#include "model/CompareShared.h"
#include "tools/CompareThread.h"
#include "tools/ToolThread.h"

namespace toolstest {

struct Side {
    int dbIndex = -1;       // a registered database, or
    QString fileName = {};  // a script file
};

struct CompareRun {
    bool paranoia = false;
    bool normalized = false;
    quint16 mask = 1023;
    // Called with each extraction progress step (position, maximum) on the graphical thread.
    std::function<void(TCompareThread&, int position)> onProgress = {};
    QQueue<bool> stopAnswers = {}; // answers to "Do you want to stop comparing ?"
    int stopQuestions = 0;
    QStringList statuses = {};

    struct Result {
        QString error;
        QByteArray script;
        QStringList dataLoss;
        bool cancelled = false;
    };

    Result Run(const Side& source, const Side& target)
    {
        QObject gui;
        TCompareThread worker(&gui);
        worker.SourceIsDatabase = source.dbIndex >= 0;
        worker.SourceIndex = source.dbIndex;
        worker.SourceFileName = source.fileName;
        worker.TargetIsDatabase = target.dbIndex >= 0;
        worker.TargetIndex = target.dbIndex;
        worker.TargetFileName = target.fileName;
        worker.NormalMode = !paranoia;
        worker.Normalized = normalized;
        worker.ObjectMask = mask;
        worker.OnStatus = [this](const QString& text) { statuses << text; };
        worker.OnProgress = [this, &worker](int position, int) {
            if (onProgress)
                onProgress(worker, position);
        };
        worker.OnConnect = [](int index) { return DBList()->Connect(index); };
        worker.OnAskStop = [this] {
            ++stopQuestions;
            return stopAnswers.isEmpty() ? false : stopAnswers.dequeue();
        };
        Keywords().Acquire();
        worker.KeywordCase = Keywords();
        CompareStopRequested = false;
        RunAndWait(worker);
        Keywords().Release();
        return {worker.ErrorText, worker.ResultLines, worker.DataLoss, worker.Cancelled};
    }
};

} // namespace toolstest
