// A mail with a 50 MB (and a 5 MB) attachment through Pelmora to a local SMTP sink,
// against curl uploading a message of the same size to the same sink in the
// same run; and how far the process's peak memory rises during the send.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/automation/component_registry.h"
#include "platform/automation/event_sinks.h"
#include "tarnix/pelmora_ids.h"

namespace {

namespace automation = platform::automation;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Answers every command and swallows mail data; counts what it received.
class SinkServer {
 public:
  // The address is zero-initialised, so port 0 lets the kernel pick a free loopback port;
  // getsockname reads it back before the thread starts.
  SinkServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listenFd_, 4);
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  // Run polls with a 50 ms timeout, so an idle server sees stop_ quickly; while a connection is
  // being served, join waits for the client to close it.
  ~SinkServer() {
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
  }
  std::uint16_t Port() const { return port_; }
  std::size_t DataBytes() const { return dataBytes_; }

 private:
  // Connections are accepted and served one at a time on this single thread.
  void Run() {
    while (!stop_) {
      pollfd entry{listenFd_, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      const int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd >= 0) Serve(fd);
    }
  }
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
  static void Reply(int fd, const char* text) { ::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }
  void Serve(int fd) {
    Reply(fd, "220 sink\r\n");
    std::string line;
    std::string tail;
    bool data = false;
    // Data is read in chunks of 1 << 18 = 262,144 bytes and parsed byte by byte.
    std::vector<char> buffer(1 << 18);
    for (;;) {
      const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        const char c = buffer[static_cast<std::size_t>(i)];
        // In data mode every byte is counted, the terminator included, and tail keeps the last
        // five bytes to find CRLF.CRLF.
        if (data) {
          ++dataBytes_;
          tail.push_back(c);
          if (tail.size() > 5) tail.erase(0, 1);
          if (tail == "\r\n.\r\n") {
            data = false;
            tail.clear();
            Reply(fd, "250 queued\r\n");
          }
          continue;
        }
        line.push_back(c);
        if (c != '\n') continue;
        // Only all-lower or all-upper case commands are recognised; any other line, EHLO, MAIL or
        // RCPT included, gets 250.
        if (line.starts_with("data") || line.starts_with("DATA")) {
          data = true;
          // Seeding tail with CRLF lets a message whose first bytes are ".\r\n" end at once, since
          // tail then reads "\r\n.\r\n".
          tail = "\r\n";
          Reply(fd, "354 go ahead\r\n");
        } else if (line.starts_with("quit") || line.starts_with("QUIT")) {
          Reply(fd, "221 bye\r\n");
        } else {
          Reply(fd, "250 ok\r\n");
        }
        // The line is cleared only after a full command ending in a newline.
        line.clear();
      }
    }
    ::close(fd);
  }

  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  // stop_ and dataBytes_ are atomic because the server thread writes them while the benchmark
  // thread reads them.
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> dataBytes_{0};
  std::thread thread_;
};

// atol skips the spaces after the field name and stops at " kB"; a missing field gives 0.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

// Writing 5 to clear_refs resets the peak resident set (VmHWM) to the current one, so the peak
// then covers only the send.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PelmoraAgainstCurl(benchmark::State& state) {
  // The argument is in megabytes, so 50 gives 52,428,800 bytes.
  const auto attachmentBytes = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
  // The folder name carries the process id, so two runs at once use separate folders.
  const fs::path folder =
      fs::temp_directory_path() / ("pelmora_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path attachment = folder / "big.bin";
  {
    // The fixed seed gives the same attachment bytes on every run.
    std::mt19937 random(1);
    std::string bytes(attachmentBytes, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(attachment, std::ios::binary) << bytes;
  }
  automation::ComponentRegistry registry({TARNIX_LIBRARY_DIR});
  registry.RegisterServer(tarnix::kPelmoraProgId, tarnix::kPelmoraClassId, tarnix::kTarnixLibrary);
  // The sink lives across iterations, so its byte count is cumulative and each send is measured as
  // a difference.
  SinkServer sink;

  for (auto _ : state) {
    namespace id = tarnix::dispid;
    automation::Ref<automation::IDispatch> control = registry.CreateObject(tarnix::kPelmoraProgId);
    bool connected = false;
    bool complete = false;
    bool failed = false;
    auto source = automation::QueryInterface<automation::IEventSource>(control);
    // The flags are ORed, so an event, once seen, stays recorded for the rest of the iteration.
    source->Advise(automation::MakeEventSink([&](automation::DispId event, auto) {
      connected |= event == tarnix::event::kConnected;
      complete |= event == tarnix::event::kMailSendComplete;
      failed |= event == tarnix::event::kError;
    }));
    automation::PutProperty(*control, id::kServer, "127.0.0.1");
    automation::PutProperty(*control, id::kPort, static_cast<std::int32_t>(sink.Port()));
    automation::PutProperty(*control, id::kSenderEmailAddress, "bench@example.org");
    automation::PutProperty(*control, id::kRecipients, "sink@example.org");
    automation::PutProperty(*control, id::kMessageBody, "A large attachment.");
    automation::PutProperty(*control, id::kAttachments, attachment.string());

    const std::size_t before = sink.DataBytes();
    // The peak is reset before rssBefore is read, so peakRise starts from the resident set at that
    // moment.
    ResetPeak();
    const long rssBefore = StatusKb("VmRSS:");
    const Clock::time_point start = Clock::now();
    automation::CallMethod(*control, id::kConnect);
    while (!connected && !failed) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (connected) automation::CallMethod(*control, id::kSendMail);
    // The time covers the connect, the wait for it and the SendMail call.
    const double pelmoraSeconds = Seconds(start);
    // With VmHWM at 180,000 KB and rssBefore at 120,000 KB, peakRise is 60,000 KB.
    const long peakRise = StatusKb("VmHWM:") - rssBefore;
    automation::CallMethod(*control, id::kDisconnect);
    const std::size_t mailBytes = sink.DataBytes() - before;
    // A skipped run still goes on to the curl upload, and its counters are still written.
    if (!complete) state.SkipWithError("the mail was not sent");

    // curl uploads a message of the same size to the same server.
    const fs::path message = folder / "message.eml";
    {
      // Lines of 78 bytes (76 plus CRLF) are written until the total reaches mailBytes, so 1000
      // bytes become 13 lines, 1014 bytes, after a 22-byte header.
      std::ofstream out(message, std::ios::binary);
      std::string line(76, 'A');
      line += "\r\n";
      out << "Subject: same size\r\n\r\n";
      for (std::size_t written = 0; written < mailBytes; written += line.size()) out << line;
    }
    const std::string command = "curl -s --url smtp://127.0.0.1:" + std::to_string(sink.Port()) +
                                " --mail-from bench@example.org --mail-rcpt sink@example.org"
                                " --upload-file " +
                                message.string();
    const Clock::time_point curlStart = Clock::now();
    // std::system runs the command through the shell and returns 0 only when curl exits with 0.
    const int curlStatus = std::system(command.c_str());
    const double curlSeconds = Seconds(curlStart);
    if (curlStatus != 0) state.SkipWithError("curl failed");

    state.counters["pelmora_s"] = pelmoraSeconds;
    state.counters["curl_s"] = curlSeconds;
    // A ratio above 1 means Pelmora took longer than curl.
    state.counters["ratio"] = pelmoraSeconds / curlSeconds;
    state.counters["mail_MB"] = static_cast<double>(mailBytes) / (1024.0 * 1024.0);
    state.counters["peak_rise_KB"] = static_cast<double>(peakRise);
  }
  // The folder is removed only after every iteration has finished.
  fs::remove_all(folder);
}
// Megabytes of attachment: the peak's rise must not follow the file's size.
BENCHMARK(BM_PelmoraAgainstCurl)
    ->Arg(5)
    ->Arg(50)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The application object exists before any benchmark runs, because the benchmarks pump its
  // events.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
