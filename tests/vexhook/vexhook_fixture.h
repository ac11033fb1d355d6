// A real message window with an own procedure, and implementers that write
// what they see into one shared log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/window/message_window.h"
#include "vexhook/vexhook.h"

namespace vexhook::tests {

using EventLog = std::vector<std::string>;

// Answers message * 10 and logs "own <message>".
struct OwnProcedure {
  EventLog* log;
  // Returns msg * 10, so sending 7 answers 70, which lets a test tell the own procedure's result
  // from one set by an implementer.
  std::intptr_t Proc(Handle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    log->push_back("own " + std::to_string(msg));
    return static_cast<std::intptr_t>(msg) * 10;
  }
  // The procedure is bound to this object, so the object has to outlive every window that uses it.
  platform::window::WindowProc AsProc() {
    return platform::window::MakeWindowProc<&OwnProcedure::Proc>(this);
  }
};

// Keeps the first five arguments of SubclassEndNotification. The defaulted == lets a whole vector
// of endings be compared in one assertion.
struct Ending {
  Handle hWnd;
  SubclassEndReason reason;
  std::int32_t number;
  std::string source;
  std::string description;
  friend bool operator==(const Ending&, const Ending&) = default;
};

// Holds references to WindowFunction's own arguments so onCall can change the message, the return
// value or the call control. It is valid only during that call.
struct CallValues {
  Handle& hWnd;
  std::int32_t& message;
  std::uintptr_t& wParam;
  std::intptr_t& lParam;
  std::intptr_t& returnValue;
  bool preProcess;
  WindProcCallControl& callControl;
};

// Logs "<name> pre" / "<name> post", then runs onCall when set.
class Recorder : public IWindFunc {
 public:
  Recorder(std::string name, EventLog& log) : name_(std::move(name)), log_(&log) {}

  std::function<void(CallValues&)> onCall;
  std::function<void()> onEnd;
  std::vector<Ending> endings;
  std::vector<bool> preProcessFlags;
  // The original procedure passed in on the most recent call.
  platform::window::WindowProc lastOriginal;

  void WindowFunction(Handle& hWnd, std::int32_t& message, std::uintptr_t& wParam,
                      std::intptr_t& lParam, std::intptr_t& returnValue, bool preProcess,
                      WindProcCallControl& callControl,
                      platform::window::WindowProc originalWindowProcedure) override {
    log_->push_back(name_ + (preProcess ? " pre" : " post"));
    preProcessFlags.push_back(preProcess);
    lastOriginal = originalWindowProcedure;
    // Built anew on each call because it refers to the current arguments.
    CallValues values{hWnd, message, wParam, lParam, returnValue, preProcess, callControl};
    if (onCall) onCall(values);
  }

  void SubclassEndNotification(Handle hWnd, SubclassEndReason reason, std::int32_t errorNumber,
                               const std::string& errorSource, const std::string& errorDescription,
                               const std::string&, std::int32_t, std::int32_t) override {
    // The help file, help context and last DLL error are dropped, since Ending does not compare
    // them.
    endings.push_back({hWnd, reason, errorNumber, errorSource, errorDescription});
    if (onEnd) onEnd();
  }

 private:
  std::string name_;
  EventLog* log_;
};

class VexhookTest : public ::testing::Test {
 protected:
  EventLog log;
  // A and B share the fixture's log with the own procedure, so the log shows the order of all
  // three.
  Recorder a{"A", log};
  Recorder b{"B", log};
  OwnProcedure own{&log};
  Library library;
  // A reference to the library's lazily created SubCls, which lives as long as the library.
  SubCls& subCls = library.PredeclaredSubCls();
  // Declared last so it is destroyed first, while own, A, B and the library still exist to take
  // its final calls.
  platform::window::MessageWindow window{own.AsProc()};

  // The window's destruction still calls the implementers: the callbacks,
  // which may hold the test body's locals, must not outlive the body.
  void TearDown() override {
    for (Recorder* recorder : {&a, &b}) {
      recorder->onCall = nullptr;
      recorder->onEnd = nullptr;
    }
  }

  Handle Hwnd() const { return window.Hwnd(); }
  // The call is synchronous, so the log is complete when it returns, and the result is whatever
  // the chain of procedures produced.
  std::intptr_t Send(std::uint32_t msg) { return platform::window::SendMessage(Hwnd(), msg, 0, 0); }
};

}  // namespace vexhook::tests
