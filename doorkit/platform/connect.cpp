// doorkit/platform/connect.cpp — a TCP connection to the port where the BBS waits for the door.
// The connection is made without blocking and waited for in poll(), so a host that never answers
// ends the start-up after a bounded wait instead of TCP's minutes of retries.
#include "doorkit/platform/connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace doorkit {
namespace {

// The BBS opens its port just before it starts the door, so an answer comes at once or never.
constexpr int kConnectTimeoutMs = 10000;

// Connects one socket to one address; returns the descriptor or -1 with errno set.
int ConnectOne(const addrinfo& address) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) return -1;
    int result = connect(fd, address.ai_addr, address.ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        do {
            result = poll(&wait, 1, kConnectTimeoutMs);
        } while (result < 0 && errno == EINTR);
        if (result == 0) {
            errno = ETIMEDOUT;
            result = -1;
        } else if (result > 0) {
            int failure = 0;
            socklen_t length = sizeof failure;
            result = getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
            if (result == 0 && failure != 0) {
                errno = failure;
                result = -1;
            }
        }
    }
    if (result != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    // The stream channel waits in poll() itself; keystrokes go out at once.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

}  // namespace

int ConnectToBbs(const std::string& host, const std::string& port, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (lookup != 0) {
        if (error) *error = "cannot find the host " + host + ": " + gai_strerror(lookup);
        return -1;
    }
    int fd = -1;
    int lastError = ECONNREFUSED;
    for (const addrinfo* address = found; address && fd < 0; address = address->ai_next) {
        fd = ConnectOne(*address);
        if (fd < 0) lastError = errno;
    }
    freeaddrinfo(found);
    if (fd < 0 && error) *error = "cannot connect to " + host + ":" + port + ": " + std::strerror(lastError);
    return fd;
}

}  // namespace doorkit
