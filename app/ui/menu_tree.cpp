/*
 * Lays out the main menu as one flat constant table in display order, from which the form builds
 * its menus. Nesting comes from the level field: each entry belongs to the closest earlier submenu
 * one level up. An entry carries at most one handler: a plain command for command and check items,
 * or an array command for radio items, which receives the entry's index. Submenus and separators
 * carry none.
 */
#include "app/ui/menu_tree.h"

#include "app/engine/menu_names.h"

namespace orvantix {

namespace {
using K = MenuKind;
// Radio entries sharing a name form one control array numbered from 1, and the clicked entry's
// index is the argument, so "5 minutes" under the recording submenu calls mnuRec_Click(6) and
// "Never" calls mnuRefresh_Click(7). The time-type pair (1, 2) and the recording times (1 to 6)
// share one submenu but are separate arrays split by a separator. Each separator has its own
// mnuDivN name. Suspend and the single "(none)" device placeholder are the only entries created
// disabled.
constexpr MenuEntry kTree[] = {
    {1, "&Start/Stop", menu::kStartStop, 0, K::kSubMenu, true},
    {2, "&Start", menu::kStart, 0, K::kCommand, true, &MenuCommands::mnuStart_Click},
    {2, "Start in &30 seconds", menu::kTimer, 0, K::kCommand, true, &MenuCommands::mnuTimer_Click},
    {1, "Sus&pend", menu::kSuspend, 0, K::kCommand, false, &MenuCommands::mnuSuspend_Click},
    {1, "Se&ttings", menu::kSettings, 0, K::kSubMenu, true},
    {2, "Video &Device", menu::kDeviceMain, 0, K::kSubMenu, true},
    {3, "(none)", menu::kDevice, 1, K::kRadio, false, nullptr, &MenuCommands::mnuDevice_Click},
    {2, "Video &Source", menu::kSource, 0, K::kCommand, true, &MenuCommands::mnuSource_Click},
    {2, "Video &Format", menu::kFormat, 0, K::kCommand, true, &MenuCommands::mnuFormat_Click},
    {2, "Video &Compression", menu::kCompress, 0, K::kCommand, true,
     &MenuCommands::mnuCompress_Click},
    {2, "-", "mnuDiv5", 0, K::kSeparator, true},
    {2, "&Capture &Audio", menu::kAudio, 0, K::kCheck, true, &MenuCommands::mnuAudio_Click},
    {2, "Audio F&ormat", menu::kAudioFormat, 0, K::kCommand, true,
     &MenuCommands::mnuAudioFormat_Click},
    {2, "-", "mnuDiv1", 0, K::kSeparator, true},
    {2, "&Sensitivity", menu::kSensitivityMain, 0, K::kSubMenu, true},
    {3, "&Very high", menu::kSensitivity, 1, K::kRadio, true, nullptr,
     &MenuCommands::mnuSensitivity_Click},
    {3, "&High", menu::kSensitivity, 2, K::kRadio, true, nullptr,
     &MenuCommands::mnuSensitivity_Click},
    {3, "&Medium", menu::kSensitivity, 3, K::kRadio, true, nullptr,
     &MenuCommands::mnuSensitivity_Click},
    {3, "&Low", menu::kSensitivity, 4, K::kRadio, true, nullptr,
     &MenuCommands::mnuSensitivity_Click},
    {3, "V&ery low", menu::kSensitivity, 5, K::kRadio, true, nullptr,
     &MenuCommands::mnuSensitivity_Click},
    {2, "&Stop recording after...", menu::kRecordingMain, 0, K::kSubMenu, true},
    {3, "...end of activity plus...", menu::kTimeType, 1, K::kRadio, true, nullptr,
     &MenuCommands::mnuTimeType_Click},
    {3, "...a &fixed time of...", menu::kTimeType, 2, K::kRadio, true, nullptr,
     &MenuCommands::mnuTimeType_Click},
    {3, "-", "mnuDiv10", 0, K::kSeparator, true},
    {3, "10 seconds", menu::kRec, 1, K::kRadio, true, nullptr, &MenuCommands::mnuRec_Click},
    {3, "20 seconds", menu::kRec, 2, K::kRadio, true, nullptr, &MenuCommands::mnuRec_Click},
    {3, "30 seconds", menu::kRec, 3, K::kRadio, true, nullptr, &MenuCommands::mnuRec_Click},
    {3, "1 minute", menu::kRec, 4, K::kRadio, true, nullptr, &MenuCommands::mnuRec_Click},
    {3, "2 minutes", menu::kRec, 5, K::kRadio, true, nullptr, &MenuCommands::mnuRec_Click},
    {3, "5 minutes", menu::kRec, 6, K::kRadio, true, nullptr, &MenuCommands::mnuRec_Click},
    {2, "&Refresh base image every...", menu::kRefreshBase, 0, K::kSubMenu, true},
    {3, "30 seconds", menu::kRefresh, 1, K::kRadio, true, nullptr, &MenuCommands::mnuRefresh_Click},
    {3, "1 minute", menu::kRefresh, 2, K::kRadio, true, nullptr, &MenuCommands::mnuRefresh_Click},
    {3, "5 minutes", menu::kRefresh, 3, K::kRadio, true, nullptr, &MenuCommands::mnuRefresh_Click},
    {3, "10 minutes", menu::kRefresh, 4, K::kRadio, true, nullptr, &MenuCommands::mnuRefresh_Click},
    {3, "30 minutes", menu::kRefresh, 5, K::kRadio, true, nullptr, &MenuCommands::mnuRefresh_Click},
    {3, "1 hour", menu::kRefresh, 6, K::kRadio, true, nullptr, &MenuCommands::mnuRefresh_Click},
    {3, "Never", menu::kRefresh, 7, K::kRadio, true, nullptr, &MenuCommands::mnuRefresh_Click},
    {3, "-", "mnuDiv9", 0, K::kSeparator, true},
    {3, "&No refresh when recording", menu::kSuspendRefresh, 0, K::kCheck, true,
     &MenuCommands::mnuSuspendRefresh_Click},
    {2, "-", "mnuDiv8", 0, K::kSeparator, true},
    {2, "Show Video &Statistics", menu::kStat, 0, K::kCheck, true, &MenuCommands::mnuStat_Click},
    {2, "-", "mnuDiv4", 0, K::kSeparator, true},
    {2, "&Configuration", menu::kConfig, 0, K::kCommand, true, &MenuCommands::mnuConfig_Click},
    {1, "&Log", menu::kLog, 0, K::kSubMenu, true},
    {2, "&Show log", menu::kLogShow, 0, K::kCommand, true, &MenuCommands::mnuLogShow_Click},
    {2, "&Clear log", menu::kLogClear, 0, K::kCommand, true, &MenuCommands::mnuLogClear_Click},
    {1, "&?", menu::kHelpMain, 0, K::kSubMenu, true},
    {2, "&Documentation", menu::kDoc, 0, K::kCommand, true, &MenuCommands::mnuDoc_Click},
    {2, "&Online Information", menu::kOnline, 0, K::kCommand, true, &MenuCommands::mnuOnline_Click},
    {2, "-", "mnuDiv6", 0, K::kSeparator, true},
    {2, "&About", menu::kAbout, 0, K::kCommand, true, &MenuCommands::mnuAbout_Click},
};
}  // namespace

// The span views the static array, so it stays valid for the whole run and nothing is copied; its
// size is the table's entry count.
std::span<const MenuEntry> MainMenuTree() { return kTree; }

}  // namespace orvantix
