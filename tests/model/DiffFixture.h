/*
 * Builds the difference script of two script texts held in memory and returns it as bytes. Both
 * inputs are copied into buffers opened read-only and the output into a write-only one. `paranoia`
 * picks MakeParanoiaDifferenceScript over MakeDifferenceScript, and `normalized` and `loss` are
 * passed on unchanged.
 */
#pragma once
// The difference script between two script texts, written into memory.
#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include "model/DifferenceScript.h"

inline QByteArray DifferenceOf(const QByteArray& sa, const QByteArray& sb, bool paranoia, bool normalized = true,
                               QStringList* loss = nullptr)
{
    QByteArray a = sa, b = sb, out;
    QBuffer source(&a), target(&b), output(&out);
    source.open(QIODevice::ReadOnly);
    target.open(QIODevice::ReadOnly);
    output.open(QIODevice::WriteOnly);
    if (paranoia)
        MakeParanoiaDifferenceScript(source, target, output, normalized, loss);
    else
        MakeDifferenceScript(source, target, output, normalized, loss);
    return out;
}
