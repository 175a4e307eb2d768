// velmora-delay-proxy: a TCP proxy on loopback that holds every byte for a
// fixed time in each direction, so a program on this machine sees its
// database as if it stood across a stadium network. (The kernel here has no
// netem.) Each chunk read is written on after exactly the delay; order and
// content are kept, and a half-close is passed on once the data before it is.
//
//   velmora-delay-proxy --listen PORT --target PORT [--delay-us MICROSECONDS]
//
// Listens on 127.0.0.1:PORT only and forwards to 127.0.0.1:TARGET. Prints
// "listening on 127.0.0.1:PORT" once it accepts connections.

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

struct Options
{
    int listenPort = 0;
    int targetPort = 0;
    std::chrono::microseconds delay{1000};
};

struct Chunk
{
    Clock::time_point due;
    std::string bytes;
    size_t written = 0;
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

    bool mayRead() const { return !sourceEnded && queuedBytes < kMaxQueuedBytes; }
    bool finished() const { return endPassedOn && queue.empty(); }
};

struct Link
{
    int client = -1;
    int server = -1;
    Direction up;      // client to server
    Direction down;    // server to client
    bool broken = false;
};

void usage()
{
    std::fprintf(stderr, "usage: velmora-delay-proxy --listen PORT --target PORT [--delay-us MICROSECONDS]\n");
}

std::optional<int> portValue(const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<Options> parseOptions(int argc, char **argv)
{
    Options options;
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
            char *end = nullptr;
            const long long micros = std::strtoll(value, &end, 10);
            if (end == value || *end != '\0' || micros < 0 || micros > 10'000'000)
                return std::nullopt;
            options.delay = std::chrono::microseconds(micros);
        } else {
            return std::nullopt;
        }
    }
    if (options.listenPort == 0 || options.targetPort == 0)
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

class Proxy final
{
public:
    Proxy(const Options &options, int listener) : m_options(options), m_listener(listener) {}

    [[noreturn]] void run()
    {
        for (;;) {
            std::vector<pollfd> fds;
            std::vector<Link *> owners;   // link of each fds entry after the listener
            fds.push_back({m_listener, POLLIN, 0});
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
            dropFinishedLinks();
        }
    }

private:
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

    // Time until the first queued chunk or end-of-stream falls due; nullopt
    // when nothing waits for a time.
    std::optional<Clock::duration> timeUntilNextDue() const
    {
        std::optional<Clock::time_point> earliest;
        auto consider = [&earliest](const Direction &direction) {
            if (direction.blocked)
                return;
            std::optional<Clock::time_point> due;
            if (!direction.queue.empty())
                due = direction.queue.front().due;
            else if (direction.endDue && !direction.endPassedOn)
                due = direction.endDue;
            if (due && (!earliest || *due < *earliest))
                earliest = due;
        };
        for (const Link &link : m_links) {
            consider(link.up);
            consider(link.down);
        }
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
            link.client = client;
            link.server = server;
            link.up.from = client;
            link.up.to = server;
            link.down.from = server;
            link.down.to = client;
        }
    }

    void readFrom(int fd, Link &link)
    {
        Direction &direction = fd == link.client ? link.up : link.down;
        if (!direction.mayRead())
            return;
        std::string buffer(kReadSize, '\0');
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            buffer.resize(static_cast<size_t>(n));
            direction.queuedBytes += buffer.size();
            direction.queue.push_back({Clock::now() + m_options.delay, std::move(buffer), 0});
        } else if (n == 0) {
            direction.sourceEnded = true;
            direction.endDue = Clock::now() + m_options.delay;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            link.broken = true;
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
            if (chunk.written == chunk.bytes.size())
                direction.queue.pop_front();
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
