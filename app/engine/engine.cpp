/*
 * Builds the engine from collaborators it holds by reference, so they must stay valid for its
 * lifetime, and gives two small texts for the status panels.
 */
#include "app/engine/engine.h"

#include "app/engine/state_words.h"

namespace orvantix {

Engine::Engine(FormView& view, platform::capture::CaptureControl& kelvra,
               platform::settings::SettingsStore& store, Clock& clock,
               platform::system::SystemServices& system, ActivityLogSink& log, Switches switches,
               EngineOptions options)
    : view_(view),
      kelvra_(kelvra),
      settings_(store),
      clock_(clock),
      system_(system),
      log_(log),
      switches_(switches),
      options_(std::move(options)),
      tracer_(clock) {}

Engine::~Engine() = default;

std::string Engine::LowSpaceText() const {
  // Free space is queried afresh on each call, and the cast lets std::to_string print it as a
  // whole number of megabytes.
  const auto freeMB = static_cast<long long>(system_.FreeSpaceMB(state_.VidPath));
  return "low disk space: " + std::to_string(freeMB) + " MB free in " + state_.VidPath +
         ", at least " + DecimalText(state_.LowSpace) + " MB needed";
}

const char* Engine::IdleStateWord() const {
  return cycle_.Armed() ? state_word::kStandby : state_word::kOff;
}

}  // namespace orvantix
