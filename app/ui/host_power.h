// The main window's part in the host's power handling: it hooks the main
// window's power broadcast through Vexhook and answers suspend queries with
// a refusal while APM is 1, keeps the suspend guard asking, and gives the
// configuration dialog its standby note and screen-saver list.
#pragma once

#include <cstdint>
#include <string>

#include "app/engine/engine.h"
#include "app/engine/message_hook.h"
#include "app/ui/configuration.h"
#include "app/ui/screen_saver_list.h"
#include "app/ui/standby_note.h"
#include "platform/power/suspend_guard.h"
#include "platform/registry/registry_view.h"
#include "platform/system/system_services.h"
#include "vexhook/vexhook.h"

namespace orvantix {

class HostPower final : public vexhook::IWindFunc, public MessageHook, public PowerAndSavers {
 public:
  // guard may be null: then nobody asks the window but the host.
  HostPower(Engine& engine, vexhook::SubCls& subCls, platform::window::Handle mainWindow,
            platform::power::SuspendGuard* guard, const platform::registry::RegistryView& registry,
            platform::system::SystemServices& system);
  ~HostPower() override;
  HostPower(const HostPower&) = delete;
  HostPower& operator=(const HostPower&) = delete;

  // Start-up: post-processing of message 536 only. Shutdown: the hook ends.
  void HookMessages() override;
  void UnhookMessages() override;

  // The configuration dialog's OK: the new APM, and the guard asks at once.
  void ApplyAPM(int apm) override;
  // The configuration dialog's load: Label9 and Check2, and Combo1.
  StandbyNote ReadStandbyNote() const override;
  ScreenSaverList ScreenSavers() const override;

  void IWindFunc_WindowFunction(platform::window::Handle& hWnd, std::int32_t& message,
                                std::uintptr_t& wParam, std::intptr_t& lParam,
                                std::intptr_t& returnValue, bool preProcess,
                                vexhook::WindProcCallControl& callControl,
                                platform::window::WindowProc originalWindowProcedure);

  // IWindFunc; the end of the subscription needs no answer.
  void WindowFunction(platform::window::Handle& hWnd, std::int32_t& message, std::uintptr_t& wParam,
                      std::intptr_t& lParam, std::intptr_t& returnValue, bool preProcess,
                      vexhook::WindProcCallControl& callControl,
                      platform::window::WindowProc originalWindowProcedure) override;
  void SubclassEndNotification(platform::window::Handle hWnd, vexhook::SubclassEndReason reason,
                               std::int32_t errorNumber, const std::string& errorSource,
                               const std::string& errorDescription, const std::string& helpFile,
                               std::int32_t helpContext, std::int32_t lastDllError) override;

 private:
  Engine& engine_;
  vexhook::SubCls& subCls_;
  platform::window::Handle mainWindow_;
  platform::power::SuspendGuard* guard_;
  const platform::registry::RegistryView& registry_;
  platform::system::SystemServices& system_;
  bool hooked_ = false;
};

}  // namespace orvantix
