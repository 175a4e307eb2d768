/*
 * Splits the bytes of one PostgreSQL connection into messages in both directions. take fills a
 * Reader for each direction with the header and then the body, across calls, keeping only the
 * first body bytes. fromClient handles startup packets until the startup message makes the client
 * reader typed, then reports where COMMIT simple queries end. fromServer reports where each 'Z'
 * message ends and consumes the one-byte answer to an encryption request. m_readable is shared by
 * both directions, so when one sets it false, both stop.
 */
#include "pgconversation.h"

#include <algorithm>
#include <cctype>

namespace {

// Request codes a startup packet may carry instead of a protocol version.
constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssEncRequest = 80877104;
constexpr std::uint32_t kCancelRequest = 80877102;
// A startup packet is small; a longer one means the stream is not what we take it for.
constexpr std::uint32_t kLongestStartupPacket = 10000;

std::uint32_t bigEndian(std::string_view bytes)
{
    std::uint32_t value = 0;
    // This reads four bytes, big-endian. Headers are complete here, and a startup body has at
    // least four bytes because its length is at least 8.
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

std::vector<std::string> upperWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        // Splits on whitespace and semicolons and uppercases each byte: " commit work;" gives
        // COMMIT and WORK.
        if (std::isspace(static_cast<unsigned char>(c)) || c == ';') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

} // namespace

bool PgConversation::isCommit(std::string_view queryText)
{
    // Semicolons count as spaces here: "COMMIT;" commits, so does ";COMMIT".
    // "COM;MIT" is taken apart into two words and is no COMMIT.
    const std::vector<std::string> words = upperWords(queryText);
    // More than two words fail here, so "COMMIT AND CHAIN" and "COMMIT PREPARED 'x'" are not
    // commits, while "end transaction" is.
    if (words.empty() || words.size() > 2 || (words[0] != "COMMIT" && words[0] != "END"))
        return false;
    return words.size() == 1 || words[1] == "WORK" || words[1] == "TRANSACTION";
}

PgConversation::Step PgConversation::take(Reader &reader, std::string_view bytes, std::size_t &offset)
{
    if (!reader.inBody) {
        // A header split across calls is collected in reader.header until all of it has arrived.
        const std::size_t headerSize = reader.typed ? 5 : 4;
        const std::size_t wanted = std::min(headerSize - reader.header.size(), bytes.size() - offset);
        reader.header.append(bytes.substr(offset, wanted));
        offset += wanted;
        if (reader.header.size() < headerSize)
            return Step::Continue;
        const std::uint32_t length = bigEndian(std::string_view(reader.header).substr(reader.typed ? 1 : 0));
        // The length counts its own four bytes, so a length below 4 is impossible. A startup
        // packet also needs a four-byte code and is capped at kLongestStartupPacket.
        if (length < 4 || (!reader.typed && (length < 8 || length > kLongestStartupPacket)))
            return Step::Unreadable;
        reader.type = reader.typed ? reader.header[0] : 0;
        // A typed header with length 13 leaves 9 body bytes.
        reader.bodyLeft = length - 4;
        reader.body.clear();
        reader.inBody = true;
    }
    const std::size_t taken = std::min<std::size_t>(reader.bodyLeft, bytes.size() - offset);
    // At most kKeptBodyBytes + 1 bytes are kept; the one extra byte lets fromClient tell an
    // overlong query from one that fits. The rest of the body is skipped but still counted off
    // bodyLeft.
    if (reader.body.size() < kKeptBodyBytes + 1)
        reader.body.append(bytes.substr(offset, std::min(taken, kKeptBodyBytes + 1 - reader.body.size())));
    offset += taken;
    reader.bodyLeft -= static_cast<std::uint32_t>(taken);
    if (reader.bodyLeft > 0)
        return Step::Continue;
    // Only header and inBody are reset, so type and body stay readable by the caller until the
    // next message starts.
    reader.header.clear();
    reader.inBody = false;
    return Step::MessageEnded;
}

void PgConversation::startupPacketEnded()
{
    const std::uint32_t code = bigEndian(m_client.body);
    // After an SSL or GSS request the client reader stays untyped, because another startup packet
    // may follow an 'N'; a cancel request leaves it untyped as well.
    if (code == kSslRequest || code == kGssEncRequest)
        m_encryptionAnswerDue = true;   // another startup packet follows an 'N'
    else if (code != kCancelRequest)
        m_client.typed = true;          // the startup message: typed messages from here on
}

void PgConversation::stopReading(bool encrypted)
{
    m_readable = false;
    m_encrypted = encrypted;
}

std::vector<std::size_t> PgConversation::fromClient(std::string_view bytes)
{
    std::vector<std::size_t> commitEnds;
    std::size_t offset = 0;
    while (m_readable && offset < bytes.size()) {
        const Step step = take(m_client, bytes, offset);
        if (step == Step::Unreadable) {
            stopReading(false);
        } else if (step == Step::MessageEnded) {
            if (!m_client.typed) {
                startupPacketEnded();
            } else if (m_client.type == 'Q' && m_client.body.size() <= kKeptBodyBytes
                       && !m_client.body.empty() && m_client.body.back() == '\0') {
                const std::string_view text(m_client.body.data(), m_client.body.size() - 1);
                if (isCommit(text))
                    commitEnds.push_back(offset);
            }
        }
    }
    return commitEnds;
}

std::vector<std::size_t> PgConversation::fromServer(std::string_view bytes)
{
    std::vector<std::size_t> answerEnds;
    std::size_t offset = 0;
    while (m_readable && offset < bytes.size()) {
        if (m_encryptionAnswerDue) {
            m_encryptionAnswerDue = false;
            // The answer is one byte outside any message: 'N' is consumed and reading goes on.
            if (bytes[offset++] != 'N')
                stopReading(true);
            continue;
        }
        const Step step = take(m_server, bytes, offset);
        if (step == Step::Unreadable)
            stopReading(false);
        else if (step == Step::MessageEnded && m_server.type == 'Z')
            answerEnds.push_back(offset);
    }
    return answerEnds;
}
