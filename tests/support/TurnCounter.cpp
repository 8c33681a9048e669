/*
 * Accepts a client on a loopback port, connects to the target and copies bytes both ways until
 * either side ends, then accepts the next client. The constructor has the listener and the stop
 * pipe ready before it starts the thread that runs this loop. The destructor wakes the thread
 * through the pipe and joins it before closing the descriptors they share.
 */
#include "support/TurnCounter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace qvtest {

namespace {

sockaddr_in Loopback(int Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(Port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Writes all of Size bytes; false when the peer is gone.
bool WriteAll(int Fd, const char* Data, ssize_t Size) {
  while (Size > 0) {
    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(Fd, Data, static_cast<size_t>(Size), MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    Data += n;
    Size -= n;
  }
  return true;
}

} // namespace

TTurnCounter::TTurnCounter(int TargetPort) : Target_(TargetPort) {
  Listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system choose; getsockname then puts the chosen port in address.
  // The pipe comes last, so a failure leaves only the listener to close.
  if (Listener_ < 0 || ::bind(Listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(Listener_, 4) != 0 ||
      ::getsockname(Listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(Stop_, O_CLOEXEC) != 0) {
    if (Listener_ >= 0)
      ::close(Listener_);
    throw std::runtime_error("the relay cannot listen on a loopback port");
  }
  Port_ = ntohs(address.sin_port);
  Thread_ = std::thread([this] { Run(); });
}

TTurnCounter::~TTurnCounter() {
  // Run never reads this byte, so the pipe stays readable and whichever poll comes next sees it.
  const char byte = 0;
  (void)!::write(Stop_[1], &byte, 1);
  Thread_.join();
  ::close(Listener_);
  ::close(Stop_[0]);
  ::close(Stop_[1]);
}

void TTurnCounter::Run() {
  for (;;) {
    pollfd waiting[] = {{Listener_, POLLIN, 0}, {Stop_[0], POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0 || (waiting[1].revents & POLLIN) != 0)
      return;
    const int client = ::accept4(Listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target = Loopback(Target_);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      ::close(client);
      if (server >= 0)
        ::close(server);
      continue;
    }
    bool clientSpoke = false; // the last bytes came from the client
    bool open = true;
    while (open) {
      pollfd ends[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {Stop_[0], POLLIN, 0}};
      if (::poll(ends, 3, -1) < 0 || (ends[2].revents & POLLIN) != 0) {
        ::close(client);
        ::close(server);
        return;
      }
      for (int side = 0; side < 2 && open; ++side) {
        if ((ends[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
          continue;
        char buffer[16384];
        const ssize_t n = ::recv(ends[side].fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          open = false;
          break;
        }
        // Successive client reads count once: client, client, server, client makes 2 turns.
        if (side == 0 && !clientSpoke)
          ++Turns_;
        clientSpoke = side == 0;
        open = WriteAll(ends[1 - side].fd, buffer, n);
      }
    }
    ::close(client);
    ::close(server);
  }
}

} // namespace qvtest
