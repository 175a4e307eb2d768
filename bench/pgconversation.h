#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Follows one PostgreSQL connection message by message in both directions,
// however the bytes were split between reads, so that a proxy can tell where
// the client's COMMIT ends and where the server's answer to it ends. The
// client begins with startup packets (length, then body, no type byte); after
// the startup message every message in either direction is a type byte and
// an int32 length that counts itself. A request for TLS or GSS encryption is
// answered by the server with one byte: 'N' leaves the connection readable,
// anything else makes the rest of it unreadable here.
class PgConversation final
{
public:
    // Bytes the client sent, in order. Gives, for every COMMIT statement
    // sent as a simple query that ends within `bytes`, the offset just past
    // its last byte.
    std::vector<std::size_t> fromClient(std::string_view bytes);
    // Bytes the server sent, in order. Gives, for every ReadyForQuery that
    // ends within `bytes` (the end of the answer to a query), the offset
    // just past its last byte.
    std::vector<std::size_t> fromServer(std::string_view bytes);

    // False once the connection went over to encryption or a length made no
    // sense: nothing more is found in it.
    bool readable() const { return m_readable; }
    bool encrypted() const { return m_encrypted; }

    // Whether a simple query's text (without its terminating zero) commits
    // the transaction: COMMIT, COMMIT WORK, COMMIT TRANSACTION or END, in any
    // case, with spaces and a semicolon around it.
    static bool isCommit(std::string_view queryText);

private:
    // One direction's reader: the message under way and its first bytes.
    struct Reader
    {
        explicit Reader(bool typedFromStart) : typed(typedFromStart) {}

        bool typed;                   // false: startup packets, without a type byte
        char type = 0;
        std::string header;           // type byte (if typed) and length, while incomplete
        std::uint32_t bodyLeft = 0;   // bytes of the body still to come
        std::string body;             // the first kKeptBodyBytes of it
        bool inBody = false;
    };

    enum class Step { Continue, MessageEnded, Unreadable };
    // Takes bytes of one direction from `offset` on, up to the end of the
    // next message; `offset` moves past what was taken.
    Step take(Reader &reader, std::string_view bytes, std::size_t &offset);
    void startupPacketEnded();
    void stopReading(bool encrypted);

    // A COMMIT is short; a longer query is none, and its text is not kept.
    static constexpr std::size_t kKeptBodyBytes = 64;

    Reader m_client{false};
    Reader m_server{true};
    bool m_encryptionAnswerDue = false;   // the server's one-byte answer comes next
    bool m_readable = true;
    bool m_encrypted = false;
};
