// velmora-delay-proxy: a TCP proxy on loopback that holds every byte for a
// fixed time in each direction, so a program on this machine sees its
// database as if it stood across a stadium network. (The kernel here has no
// netem.) Each chunk read is written on after exactly the delay; order and
// content are kept, and a half-close is passed on once the data before it is.
//
//   velmora-delay-proxy --listen PORT --target PORT [--delay-us MICROSECONDS]
//                       [--cut-after-commit-probability P [--seed N] [--refuse-for-ms MS]]
//
// Listens on 127.0.0.1:PORT only and forwards to 127.0.0.1:TARGET. Prints
// "listening on 127.0.0.1:PORT" once it accepts connections.
//
// With --cut-after-commit-probability the proxy reads the PostgreSQL protocol
// of every connection (unencrypted only: sslmode=disable) and, for each
// COMMIT with the chance P (the choices drawn from --seed, default 1), lets
// the COMMIT through to the server, waits for the server's whole answer and
// cuts the connection without passing any of it on: the client cannot know
// whether its transaction committed. With --refuse-for-ms the server then
// looks away for that long: every connection through the proxy is cut and new
// ones are refused. Each COMMIT, cut and refusal is printed on its own line.

#include "commitcutplan.h"
#include "pgconversation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Above this many bytes waiting in one direction the proxy stops reading that
// side until the other has taken some, like a socket buffer would.
constexpr size_t kMaxQueuedBytes = 8 * 1024 * 1024;
constexpr size_t kReadSize = 64 * 1024;
// Waking from a timer takes about a tenth of a millisecond here; the last
// stretch before a chunk is due is spent polling instead, so the delay holds
// to a few microseconds.
constexpr std::chrono::microseconds kSpinWindow{200};
// A server that has not answered a COMMIT held back this long is cut off all
// the same (it hangs, or was stopped).
constexpr std::chrono::seconds kLongestWithholding{30};
// Listening again after a refusal is retried this often while the port is taken.
constexpr std::chrono::milliseconds kListenRetry{100};

struct Options
{
    int listenPort = 0;
    int targetPort = 0;
    std::chrono::microseconds delay{1000};
    std::optional<double> cutProbability;   // given: COMMITs are looked for
    std::uint32_t seed = 1;
    std::chrono::milliseconds refuseFor{0};
};

struct Chunk
{
    Clock::time_point due;
    std::string bytes;
    size_t written = 0;
    bool endsWithCutCommit = false;   // once written, the answer to it is held back
};

// One direction of a connection: bytes read from `from` wait in the queue
// until they are due, then go to `to`.
struct Direction
{
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    size_t queuedBytes = 0;
    bool sourceEnded = false;      // `from` has sent its FIN
    std::optional<Clock::time_point> endDue;   // when the FIN is passed on
    bool endPassedOn = false;
    bool blocked = false;          // `to` took no more bytes: wait for POLLOUT
    bool held = false;             // nothing more is read from `from`: the link is about to be cut

    bool mayRead() const { return !sourceEnded && !held && queuedBytes < kMaxQueuedBytes; }
    bool finished() const { return endPassedOn && queue.empty(); }
};

struct Link
{
    int id = 0;
    int client = -1;
    int server = -1;
    Direction up;      // client to server
    Direction down;    // server to client
    bool broken = false;
    // With COMMITs looked for: where the protocol stands, and the COMMIT to
    // cut (its number) once it is on its way or at the server.
    std::optional<PgConversation> conversation;
    bool encryptionReported = false;
    int cutCommit = 0;
    std::optional<Clock::time_point> withholdingSince;   // the COMMIT reached the server
};

void usage()
{
    std::fprintf(stderr, "usage: velmora-delay-proxy --listen PORT --target PORT [--delay-us MICROSECONDS]\n"
                         "         [--cut-after-commit-probability P [--seed N] [--refuse-for-ms MILLISECONDS]]\n");
}

std::optional<int> portValue(const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<long long> wholeNumber(const char *text, long long lowest, long long highest)
{
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<double> probabilityValue(const char *text)
{
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

std::optional<Options> parseOptions(int argc, char **argv)
{
    Options options;
    bool seedGiven = false;
    bool refusalGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const char *value = argv[++i];
        if (name == "--listen" || name == "--target") {
            const std::optional<int> port = portValue(value);
            if (!port)
                return std::nullopt;
            (name == "--listen" ? options.listenPort : options.targetPort) = *port;
        } else if (name == "--delay-us") {
            const std::optional<long long> micros = wholeNumber(value, 0, 10'000'000);
            if (!micros)
                return std::nullopt;
            options.delay = std::chrono::microseconds(*micros);
        } else if (name == "--cut-after-commit-probability") {
            options.cutProbability = probabilityValue(value);
            if (!options.cutProbability)
                return std::nullopt;
        } else if (name == "--seed") {
            const std::optional<long long> seed = wholeNumber(value, 0, UINT32_MAX);
            if (!seed)
                return std::nullopt;
            options.seed = static_cast<std::uint32_t>(*seed);
            seedGiven = true;
        } else if (name == "--refuse-for-ms") {
            const std::optional<long long> millis = wholeNumber(value, 0, 600'000);
            if (!millis)
                return std::nullopt;
            options.refuseFor = std::chrono::milliseconds(*millis);
            refusalGiven = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.listenPort == 0 || options.targetPort == 0)
        return std::nullopt;
    // Without cuts a seed or a refusal would be silently of no use.
    if (!options.cutProbability && (seedGiven || refusalGiven))
        return std::nullopt;
    return options;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void makeNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The database client and server both turn Nagle off; a proxy that kept it
// on would add its own, much larger delay to small messages.
void prepareStream(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    makeNonBlocking(fd);
}

int listenOn(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(port);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    makeNonBlocking(fd);
    return fd;
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One line on standard output, at once: the bench reads it while we run.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

class Proxy final
{
public:
    Proxy(const Options &options, int listener) : m_options(options), m_listener(listener)
    {
        if (options.cutProbability)
            m_cutPlan.emplace(options.seed, *options.cutProbability);
    }

    [[noreturn]] void run()
    {
        for (;;) {
            listenAgainWhenDue();
            std::vector<pollfd> fds;
            std::vector<Link *> owners;   // link of each fds entry after the listener
            fds.push_back({m_listener, POLLIN, 0});   // -1 while refusing: left out
            owners.push_back(nullptr);
            for (Link &link : m_links) {
                for (const int fd : {link.client, link.server}) {
                    // A socket we wait for nothing on is left out: its hang-up
                    // would otherwise wake the loop again and again.
                    const short events = eventsFor(fd, link);
                    fds.push_back({events != 0 ? fd : -1, events, 0});
                    owners.push_back(&link);
                }
            }

            const std::optional<Clock::duration> wait = timeUntilNextDue();
            timespec timeout{};
            if (wait && *wait > kSpinWindow) {
                const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(*wait - kSpinWindow).count();
                timeout.tv_sec = static_cast<time_t>(nanos / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(nanos % 1'000'000'000);
            }
            const int ready = ppoll(fds.data(), fds.size(), wait ? &timeout : nullptr, nullptr);
            if (ready < 0 && errno != EINTR) {
                std::perror("velmora-delay-proxy: ppoll");
                std::exit(1);
            }

            if (ready > 0) {
                if (fds[0].revents & POLLIN)
                    acceptAll();
                for (size_t i = 1; i < fds.size(); ++i) {
                    if (fds[i].revents == 0)
                        continue;
                    Link &link = *owners[i];
                    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                        readFrom(fds[i].fd, link);
                    if (fds[i].revents & POLLOUT)
                        unblockWriter(fds[i].fd, link);
                }
            }
            for (Link &link : m_links) {
                flush(link.up, link);
                flush(link.down, link);
            }
            cutWhereTheServerTakesTooLong();
            dropFinishedLinks();
        }
    }

private:
    // What becomes of bytes read while COMMITs are looked for.
    enum class Passage { Forward, ForwardEndingWithCutCommit, Withhold };

    short eventsFor(int fd, const Link &link) const
    {
        const Direction &reading = fd == link.client ? link.up : link.down;
        const Direction &writing = fd == link.client ? link.down : link.up;
        short events = 0;
        if (reading.mayRead())
            events |= POLLIN;
        if (writing.blocked)
            events |= POLLOUT;
        return events;
    }

    // Time until the first queued chunk or end-of-stream falls due, or a
    // refusal or a wait for an answer ends; nullopt when nothing waits for a time.
    std::optional<Clock::duration> timeUntilNextDue() const
    {
        std::optional<Clock::time_point> earliest;
        auto considerTime = [&earliest](const std::optional<Clock::time_point> &due) {
            if (due && (!earliest || *due < *earliest))
                earliest = due;
        };
        auto consider = [&considerTime](const Direction &direction) {
            if (direction.blocked)
                return;
            if (!direction.queue.empty())
                considerTime(direction.queue.front().due);
            else if (direction.endDue && !direction.endPassedOn)
                considerTime(direction.endDue);
        };
        for (const Link &link : m_links) {
            consider(link.up);
            consider(link.down);
            if (link.withholdingSince)
                considerTime(*link.withholdingSince + kLongestWithholding);
        }
        considerTime(m_refusingUntil);
        if (!earliest)
            return std::nullopt;
        const Clock::duration wait = *earliest - Clock::now();
        return wait > Clock::duration::zero() ? wait : Clock::duration::zero();
    }

    void acceptAll()
    {
        for (;;) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const int server = connectTo(m_options.targetPort);
            if (server < 0) {
                std::fprintf(stderr, "velmora-delay-proxy: cannot reach 127.0.0.1:%d: %s\n",
                             m_options.targetPort, std::strerror(errno));
                close(client);
                continue;
            }
            prepareStream(client);
            prepareStream(server);
            Link &link = m_links.emplace_back();
            link.id = ++m_connections;
            link.client = client;
            link.server = server;
            link.up.from = client;
            link.up.to = server;
            link.down.from = server;
            link.down.to = client;
            if (m_cutPlan)
                link.conversation.emplace();
        }
    }

    void readFrom(int fd, Link &link)
    {
        Direction &direction = fd == link.client ? link.up : link.down;
        if (link.broken || !direction.mayRead())
            return;
        std::string buffer(kReadSize, '\0');
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            buffer.resize(static_cast<size_t>(n));
            const Passage passage = link.conversation ? follow(link, direction, buffer) : Passage::Forward;
            if (passage == Passage::Withhold)
                return;
            direction.queuedBytes += buffer.size();
            direction.queue.push_back({Clock::now() + m_options.delay, std::move(buffer), 0,
                                       passage == Passage::ForwardEndingWithCutCommit});
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        } else if (link.withholdingSince) {
            cut(link, "the server ended the connection before it answered");
        } else if (n == 0) {
            direction.sourceEnded = true;
            direction.endDue = Clock::now() + m_options.delay;
        } else {
            link.broken = true;
        }
    }

    // Finds the COMMITs in what the client sent and the ends of the server's
    // answers. A COMMIT chosen to be cut is the last thing read from the
    // client (`bytes` ends with it); the answer to it is read whole and
    // passed on to nobody, then the connection is cut.
    Passage follow(Link &link, Direction &direction, std::string &bytes)
    {
        PgConversation &conversation = *link.conversation;
        Passage passage = Passage::Forward;
        if (&direction == &link.up) {
            for (const size_t commitEnd : conversation.fromClient(bytes)) {
                ++m_commits;
                if (m_cutPlan->cutNext()) {
                    say("commit %d on connection %d: to be cut from its answer", m_commits, link.id);
                    link.cutCommit = m_commits;
                    bytes.resize(commitEnd);
                    direction.held = true;
                    passage = Passage::ForwardEndingWithCutCommit;
                    break;
                }
                say("commit %d on connection %d: let through", m_commits, link.id);
            }
        } else {
            const bool answered = !conversation.fromServer(bytes).empty();
            if (link.withholdingSince) {
                if (answered)
                    cut(link, "its answer withheld");
                passage = Passage::Withhold;
            }
        }
        if (conversation.encrypted() && !link.encryptionReported) {
            link.encryptionReported = true;
            say("connection %d is encrypted: its COMMITs cannot be seen (sslmode=disable lets them be)", link.id);
        }
        return passage;
    }

    // The COMMIT reached the server; its answer never reaches the client.
    void cut(Link &link, const char *how)
    {
        say("commit %d on connection %d reached the server; %s, connection cut", link.cutCommit, link.id, how);
        link.broken = true;
        if (m_options.refuseFor.count() > 0)
            refuseForAWhile();
    }

    // As if the server had gone away: every connection cut, new ones refused.
    void refuseForAWhile()
    {
        if (m_listener >= 0) {
            close(m_listener);
            m_listener = -1;
        }
        for (Link &link : m_links)
            link.broken = true;
        m_refusingUntil = Clock::now() + m_options.refuseFor;
        say("refusing connections for %lld ms", static_cast<long long>(m_options.refuseFor.count()));
    }

    void listenAgainWhenDue()
    {
        if (!m_refusingUntil || Clock::now() < *m_refusingUntil)
            return;
        m_listener = listenOn(m_options.listenPort);
        if (m_listener < 0) {
            m_refusingUntil = Clock::now() + kListenRetry;
            return;
        }
        m_refusingUntil.reset();
        say("accepting connections again");
    }

    void cutWhereTheServerTakesTooLong()
    {
        const Clock::time_point now = Clock::now();
        for (Link &link : m_links) {
            if (!link.broken && link.withholdingSince && now - *link.withholdingSince >= kLongestWithholding)
                cut(link, "no answer from the server in time");
        }
    }

    void unblockWriter(int fd, Link &link)
    {
        Direction &direction = fd == link.client ? link.down : link.up;
        direction.blocked = false;
    }

    void flush(Direction &direction, Link &link)
    {
        if (link.broken || direction.blocked)
            return;
        const Clock::time_point now = Clock::now();
        while (!direction.queue.empty() && direction.queue.front().due <= now) {
            Chunk &chunk = direction.queue.front();
            const ssize_t n = send(direction.to, chunk.bytes.data() + chunk.written,
                                   chunk.bytes.size() - chunk.written, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    direction.blocked = true;
                else if (errno != EINTR)
                    link.broken = true;
                return;
            }
            chunk.written += static_cast<size_t>(n);
            direction.queuedBytes -= static_cast<size_t>(n);
            if (chunk.written == chunk.bytes.size()) {
                // Whatever the server sends from now on is its answer to the COMMIT.
                if (chunk.endsWithCutCommit)
                    link.withholdingSince = now;
                direction.queue.pop_front();
            }
        }
        if (direction.queue.empty() && direction.endDue && !direction.endPassedOn
            && *direction.endDue <= now) {
            shutdown(direction.to, SHUT_WR);
            direction.endPassedOn = true;
        }
    }

    void dropFinishedLinks()
    {
        for (auto it = m_links.begin(); it != m_links.end();) {
            if (it->broken || (it->up.finished() && it->down.finished())) {
                close(it->client);
                close(it->server);
                it = m_links.erase(it);
            } else {
                ++it;
            }
        }
    }

    Options m_options;
    int m_listener = -1;
    std::list<Link> m_links;
    std::optional<CommitCutPlan> m_cutPlan;
    int m_connections = 0;
    int m_commits = 0;
    std::optional<Clock::time_point> m_refusingUntil;
};

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    // The default timer slack of 50 us would blur a delay of one millisecond.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    const int listener = listenOn(options->listenPort);
    if (listener < 0) {
        std::fprintf(stderr, "velmora-delay-proxy: cannot listen on 127.0.0.1:%d: %s\n",
                     options->listenPort, std::strerror(errno));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", options->listenPort);
    std::fflush(stdout);
    Proxy(*options, listener).run();
}
