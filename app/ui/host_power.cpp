#include "app/ui/host_power.h"

namespace orvantix {

HostPower::HostPower(Engine& engine, vexhook::SubCls& subCls, platform::window::Handle mainWindow,
                     platform::power::SuspendGuard* guard,
                     const platform::registry::RegistryView& registry,
                     platform::system::SystemServices& system)
    : engine_(engine),
      subCls_(subCls),
      mainWindow_(mainWindow),
      guard_(guard),
      registry_(registry),
      system_(system) {}

HostPower::~HostPower() {
  // Vexhook does not keep this object alive: it must not outlive the hook.
  if (hooked_) UnhookMessages();
}

void HostPower::HookMessages() {
  try {
    subCls_.SetSubclass(mainWindow_, this, vexhook::vexPostSubclass, false, true);
    subCls_.AddWindowMessage(mainWindow_, this,
                             static_cast<std::int32_t>(platform::power::kWmPowerBroadcast));
    hooked_ = true;
  } catch (const vexhook::VexhookError& e) {
    // The watch runs on without refusing suspend.
    engine_.Trace("Init", "Message hook failed: " + e.Description());
    return;
  }
  if (guard_) guard_->Watch(mainWindow_);
}

void HostPower::UnhookMessages() {
  if (guard_) guard_->Unwatch(mainWindow_);
  if (!hooked_) return;
  hooked_ = false;
  try {
    subCls_.SetSubclass(mainWindow_, this, vexhook::vexNoSubclass, true, true);
  } catch (const vexhook::VexhookError& e) {
    engine_.Trace("End", "Message unhook failed: " + e.Description());
  }
}

void HostPower::ApplyAPM(int apm) {
  engine_.SetAPM(apm);
  if (guard_) guard_->Query();
}

StandbyNote HostPower::ReadStandbyNote() const { return orvantix::ReadStandbyNote(registry_); }

ScreenSaverList HostPower::ScreenSavers() const {
  return ListScreenSavers(system_.SystemFolder(), engine_.State().SAVER);
}

void HostPower::IWindFunc_WindowFunction(platform::window::Handle& hWnd, std::int32_t& message,
                                         std::uintptr_t& wParam, std::intptr_t&,
                                         std::intptr_t& returnValue, bool,
                                         vexhook::WindProcCallControl&,
                                         platform::window::WindowProc) {
  if (hWnd == mainWindow_ &&
      message == static_cast<std::int32_t>(platform::power::kWmPowerBroadcast) &&
      wParam == platform::power::kPbtQuerySuspend && engine_.State().APM == 1)
    returnValue = platform::power::kBroadcastQueryDeny;
}

void HostPower::WindowFunction(platform::window::Handle& hWnd, std::int32_t& message,
                               std::uintptr_t& wParam, std::intptr_t& lParam,
                               std::intptr_t& returnValue, bool preProcess,
                               vexhook::WindProcCallControl& callControl,
                               platform::window::WindowProc originalWindowProcedure) {
  IWindFunc_WindowFunction(hWnd, message, wParam, lParam, returnValue, preProcess, callControl,
                           originalWindowProcedure);
}

void HostPower::SubclassEndNotification(platform::window::Handle, vexhook::SubclassEndReason,
                                        std::int32_t, const std::string&, const std::string&,
                                        const std::string&, std::int32_t, std::int32_t) {}

}  // namespace orvantix
