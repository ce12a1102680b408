#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace wordseeds {

// Small .doc and .docx files built from scratch, by name: one for each
// structure the readers know, the edges of their rules and the damage they
// report.
QList<QPair<QString, QByteArray>> builtDocuments();
// .doc files whose streams are damaged in the ways the reader checks for,
// each made from a well-formed one.
QList<QPair<QString, QByteArray>> damagedDocuments(const QByteArray &wellFormed);

} // namespace wordseeds
