// A loopback relay that counts a protocol's round trips: it forwards one TCP port to another
// byte for byte and counts the client's turns, the times the client speaks after the server did
// (or first). A client that waits for each answer before it sends again pays one turn per
// answer it waits for; what it sends together, without waiting, is one turn. The count needs no
// clock: it follows from the order of the bytes alone.
//
// One connection is relayed at a time, in a thread of the relay's own; it stops (and closes
// what is open) with the relay.
#pragma once

#include <atomic>
#include <thread>

namespace qvtest {

class TTurnCounter {
public:
  // Listens on a free loopback port and relays to 127.0.0.1:TargetPort. Throws
  // std::runtime_error when it cannot listen.
  explicit TTurnCounter(int TargetPort);
  TTurnCounter(const TTurnCounter&) = delete;
  TTurnCounter& operator=(const TTurnCounter&) = delete;
  ~TTurnCounter();

  int Port() const noexcept { return Port_; }
  // The client turns of every connection relayed so far (read once the client is done).
  int Turns() const noexcept { return Turns_.load(); }

private:
  void Run();

  int Target_ = 0;
  int Port_ = 0;
  int Listener_ = -1;
  int Stop_[2] = {-1, -1}; // a pipe: a byte written stops the relay
  std::atomic<int> Turns_{0};
  std::thread Thread_;
};

} // namespace qvtest
