#include "hytekengine.h"

#include "results/resultsstorage.h"
#include "wireresults.h"

void HytekEngine::readResultsOfTheLine()
{
    for (const ResultsOrigin origin : {ResultsOrigin::SetResults, ResultsOrigin::FinishLynxResults}) {
        m_results->setReader(origin, [origin](const QByteArray &content) {
            return WireResults::read(origin, QString::fromLatin1(content));
        });
    }
}

bool HytekEngine::storeResults(const QString &data, ResultsOrigin origin)
{
    const ResultsStorage::Stored stored = m_results->store(WireResults::arrived(origin, data));
    // Answered as stored right after; only once that answer is on the serial
    // line is a copy sent again a new sending, stored again. Killed before,
    // or the answer past its deadline and never sent, the copy is the same
    // heat.
    if (stored.claimsResend != 0
        && (m_replyDeadline.isForever() || m_replyDeadline.remainingTime() > kAnswerMarginMs))
        m_answeredAsStored.append({stored.claimsResend, m_repliesSent + 1});
    return stored.inDatabase;
}

void HytekEngine::replyWritten(quint64 replyNumber)
{
    while (!m_answeredAsStored.isEmpty() && m_answeredAsStored.constFirst().second <= replyNumber) {
        m_results->answerDelivered(m_answeredAsStored.constFirst().first);
        m_answeredAsStored.removeFirst();
    }
}
