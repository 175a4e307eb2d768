#include "hytekengine.h"

// Pending: written by the dispatcher work in progress.
HytekEngine::HytekEngine(const CompetitionSelection *selection, QObject *parent)
    : QObject(parent), m_selection(selection)
{
}

void HytekEngine::onHytekCommand(const QByteArray &) {}
void HytekEngine::sendReply(const QString &, const QString &, bool) {}
